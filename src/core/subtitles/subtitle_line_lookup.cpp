#include "core/subtitles/subtitle_line_lookup.h"

#include <algorithm>
#include <iterator>

namespace {

// The first index whose start is not `before` the time; a start that is not
// a number is never before it.
template <typename Before>
qsizetype partitionPoint(const QList<SubtitleLine>& lines, Before before) {
  const auto it = std::partition_point(lines.cbegin(), lines.cend(), before);
  return std::distance(lines.cbegin(), it);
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
