#include "core/platform/clock.h"

namespace {
std::unique_ptr<Clock>& clockSlot() {
  static std::unique_ptr<Clock> clock;
  return clock;
}
}  // namespace

Clock& Clock::instance() {
  auto& slot = clockSlot();
  if (!slot) slot = std::make_unique<SystemClock>();
  return *slot;
}

void Clock::setInstance(std::unique_ptr<Clock> clock) { clockSlot() = std::move(clock); }
