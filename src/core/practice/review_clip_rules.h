#pragma once

// The rules of a word card's source clip that need no player: which line the
// clip repeats, which line the strip shows at a position, and how the strip
// turns a line into marked words.

#include "core/labels/label_service.h"
#include "core/subtitles/subtitle_line.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace review_clip {

// How long the clip runs when there are no lines to choose from.
inline constexpr double kFallbackSeconds = 5.0;
// The target word's colour when no label colours it.
inline constexpr quint32 kTargetColor = 0xFFFFEB3B;

// The first line, in list order, with start <= seconds <= end; none when no
// line spans it.
const SubtitleLine* lineSpanning(const QList<SubtitleLine>& lines, double seconds);

// The line the clip repeats for a card's time stamp: the first spanning
// line, else the one whose start is nearest (the first of equally near
// ones), else a made line (id -1) of five seconds from the time stamp.
SubtitleLine chooseClipLine(const QList<SubtitleLine>& lines, double timestamp);

// The strip's key of a word: every character that is neither an ASCII word
// character nor whitespace removed, trimmed, lower-cased. Letters outside
// ASCII go too, so "café" becomes "caf".
QString normalForm(const QString& word);

// A token that is only punctuation gets no word of its own.
bool isPunctuationToken(const QString& text);

// The colour of a label header in the strip: its colour, else the accent blue.
quint32 highlightColor(const std::optional<QString>& header, const LabelColors& colors);

struct StripWord {
  QString text;  // as written in the line, punctuation included
  QString normalForm;
  bool isTarget = false;
  std::optional<WordHighlight> highlight;
  std::optional<quint32> color;  // 0xAARRGGBB; none: plain white text

  bool isEmphasised() const { return isTarget || highlight.has_value(); }
  bool operator==(const StripWord&) const = default;
};

// The words of a line as the strip draws them, with their tokens given out
// in ascending token index (punctuation tokens skipped), their highlights
// (directly, or through the multi-word expression of their token) and colours.
QList<StripWord> stripWords(const SubtitleLine& line, const QString& targetWord, const LabelColors& colors);

}  // namespace review_clip
