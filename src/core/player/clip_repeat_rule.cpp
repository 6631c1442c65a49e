#include "core/player/clip_repeat_rule.h"

#include "core/player/player_positions.h"

ClipRepeatRule::ClipRepeatRule(double startSeconds, double endSeconds)
    : m_start(startSeconds), m_end(endSeconds) {}

std::optional<Duration> ClipRepeatRule::startPosition(Duration length) const {
  return positionFromSeconds(m_start, length);
}

ClipRepeatRule::Step ClipRepeatRule::onPosition(Duration position, bool seeking, bool atMediaEnd) {
  if (seeking) return Step::none;
  // Whole seconds on purpose: a line ending at 14.2 s plays until 15.0 s.
  if (!atMediaEnd && static_cast<double>(wholeSeconds(position)) < m_end) return Step::none;
  ++m_counter;
  if (m_counter >= kPlays) {
    m_counter = 0;
    return Step::stop;
  }
  return Step::replay;
}
