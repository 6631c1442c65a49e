#pragma once

// Line lookups by time over a video's lines sorted by start. They bisect,
// so they run on every key press, position event or double tap. A start
// that is not a number counts as later than any time.

#include "core/subtitles/subtitle_line.h"

#include <QList>

// The line shown at `seconds`: the last line starting at or before it, when
// `seconds` is not past that line's end (both ends inclusive); -1 otherwise.
// A longer, earlier line that still covers the time is not considered.
qsizetype findSubtitleIndexAt(const QList<SubtitleLine>& lines, double seconds);
// The first line starting strictly after `seconds`; -1 when none does.
qsizetype findFirstSubtitleAfter(const QList<SubtitleLine>& lines, double seconds);
// The last line starting strictly before `seconds`; -1 when none does.
qsizetype findLastSubtitleBefore(const QList<SubtitleLine>& lines, double seconds);
