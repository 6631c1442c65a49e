#pragma once

// The pass counter of a clip that plays one line a fixed number of times:
// each report at or past the line's end (in whole seconds), or of the
// media's end, ends a pass and either sends playback back to the start or,
// after the last pass, stops. A line whose end, rounded up to the whole
// second, lies past the media's length (a last line, a cue past a trimmed
// video's end, a five-second window near the end) is never reached by a
// position: playback stops at the media's end instead. A line wholly past
// the media's end (a transcript longer than its trimmed video) plays the
// video from its start once, and its first pass is its last. Reports that
// arrive while a seek is still in flight are from before it (libmpv plays on
// until the seek lands) and end no pass.

#include "core/player/video_player_types.h"

#include <optional>

class ClipRepeatRule {
 public:
  static constexpr int kPlays = 3;

  enum class Step { none, replay, stop };

  ClipRepeatRule(double startSeconds, double endSeconds);

  // One change report of the controller: its position, the media's
  // `length` (0 while unknown), and `atMediaEnd` while it reports playback
  // stopped at the media's end.
  Step onPosition(Duration position, Duration length, bool seeking, bool atMediaEnd);
  // Back to the first pass.
  void restart() { m_counter = 0; }

  // Passes ended since the last (re)start; 0 again after the stop.
  int counter() const { return m_counter; }
  double startSeconds() const { return m_start; }
  double endSeconds() const { return m_end; }
  // Where each pass starts in media `length` long: the start to the nearest
  // whole millisecond, within the media; none for a start that is no time.
  // The start comes from outside (a card's time stamp, a line).
  std::optional<Duration> startPosition(Duration length) const;
  // Whether the clip starts at the end of media `length` long (its start at
  // or past it), where the controller's play starts the video over.
  bool startsAtMediaEnd(Duration length) const;

 private:
  double m_start;
  double m_end;
  int m_counter = 0;
};
