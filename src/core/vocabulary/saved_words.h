#pragma once

// The Saved tab's collection: the user's marks (every highlight, in the
// service's order) placed on the lines they belong to. A mark whose context
// id names no line, or that has no word, is skipped; the word is trimmed and
// lower-cased; of several marks of one word (in the library: of one word in
// one video) the one on the line with the smallest start stays, the first
// met on equal starts. Sorted by word in UTF-16 code units (the library then
// by the video's title, none as ""). A field of the wrong kind (a number as
// the word) throws FormatError: the caller reports the failed load.

#include "core/base/json_fwd.h"
#include "core/labels/label_service.h"
#include "core/vocabulary/vocabulary_records.h"

#include <QHash>
#include <QList>
#include <QString>

// `labels`: the label cache, label id -> label object.
QList<VocabularyItem> collectSavedWords(const QList<Json>& highlights, const QList<SubtitleLine>& lines,
                                        const Json& labels);

// `transcripts`: video id -> its cached lines; videos without an entry add none.
QList<LibraryVocabularyItem> collectLibrarySavedWords(const QList<Json>& highlights,
                                                      const QList<Video>& videos,
                                                      const QHash<QString, QList<SubtitleLine>>& transcripts,
                                                      const Json& labels);

// A saved card's colour (0xAARRGGBB): its label's, the blue accent without a
// label or for a label the colours do not know.
quint32 highlightColor(const LabelColors& colors, const std::optional<QString>& labelHeader);
