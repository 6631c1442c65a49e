#include "core/subtitles/subtitle_line_lookup.h"

namespace {

// The first index whose start is not `before` the time; a start that is not
// a number is never before it. Without branches on the comparison: the
// halves taken are as unpredictable as the times asked, and a mispredicted
// branch per step cost more than the step.
template <typename Before>
qsizetype partitionPoint(const QList<SubtitleLine>& lines, Before before) {
  qsizetype length = lines.size();
  if (length == 0) return 0;
  const SubtitleLine* first = lines.constData();
  const SubtitleLine* base = first;
  while (length > 1) {
    const qsizetype half = length / 2;
    base = before(base[half]) ? base + half : base;
    length -= half;
  }
  return (base - first) + (before(*base) ? 1 : 0);
}

}  // namespace

qsizetype findSubtitleIndexAt(const QList<SubtitleLine>& lines, double seconds) {
  const qsizetype after =
      partitionPoint(lines, [seconds](const SubtitleLine& line) { return line.start <= seconds; });
  const qsizetype index = after - 1;
  if (index < 0 || !(seconds <= lines[index].end)) return -1;
  return index;
}

qsizetype findFirstSubtitleAfter(const QList<SubtitleLine>& lines, double seconds) {
  const qsizetype index =
      partitionPoint(lines, [seconds](const SubtitleLine& line) { return line.start <= seconds; });
  return index < lines.size() ? index : -1;
}

qsizetype findLastSubtitleBefore(const QList<SubtitleLine>& lines, double seconds) {
  return partitionPoint(lines, [seconds](const SubtitleLine& line) { return line.start < seconds; }) - 1;
}
