#include "core/player/clip_repeat_rule.h"

#include "core/player/player_positions.h"

ClipRepeatRule::ClipRepeatRule(double startSeconds, double endSeconds)
    : m_start(startSeconds), m_end(endSeconds) {}

std::optional<Duration> ClipRepeatRule::startPosition(Duration length) const {
  return positionFromSeconds(m_start, length);
}

bool ClipRepeatRule::startsAtMediaEnd(Duration length) const {
  if (length <= Duration{0}) return false;
  const std::optional<Duration> start = startPosition(length);
  return start && *start >= length;
}

ClipRepeatRule::Step ClipRepeatRule::onPosition(Duration position, Duration length, bool seeking,
                                                bool atMediaEnd) {
  if (seeking) return Step::none;
  // Whole seconds on purpose: a line ending at 14.2 s plays until 15.0 s.
  if (!atMediaEnd && static_cast<double>(wholeSeconds(position)) < m_end) return Step::none;
  ++m_counter;
  // A line wholly past the media's end has nothing of its own to play: its
  // pass starts at the end, where play starts the video over, so the whole
  // video was its pass; another would play the whole video again.
  if (m_counter >= kPlays || startsAtMediaEnd(length)) {
    m_counter = 0;
    return Step::stop;
  }
  return Step::replay;
}
