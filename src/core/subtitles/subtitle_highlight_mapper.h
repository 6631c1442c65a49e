#pragma once

// Puts the user's marked words into the highlight maps of a video's lines,
// keyed by the highlight key, with the header of each mark's label.

#include "core/subtitles/subtitle_line.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// One mark as the mapper takes it.
struct SubtitleHighlightData {
  QString subtitleContextId;
  QString highlightWord;
  std::optional<QString> header;  // the label's header, if any
};

// The key a word or phrase is marked under: trimmed, lower-cased, runs of
// white space made one blank. Empty means no key. The overlay and the panel
// look their words up with it too.
QString highlightKey(const QString& text);

// Replaces, in place, the lines that the marks belong to by copies with the
// marks added. Lines whose context id is in `replaceContextIds` first lose
// the marks they had (an empty map), so a removed or relabelled mark goes.
// Marks of unknown lines and words without a key are skipped.
void mapSubtitleHighlights(QList<SubtitleLine>& lines, const QList<SubtitleHighlightData>& highlights,
                           const QSet<QString>& replaceContextIds = {});
