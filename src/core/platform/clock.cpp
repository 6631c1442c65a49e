/*
 * Holds the process-wide clock, a SystemClock until setInstance() puts another in its place.
 */
#include "core/platform/clock.h"

#include "core/base/process_wide.h"

namespace {
ProcessWide<Clock> clockInstance{[]() -> std::unique_ptr<Clock> { return std::make_unique<SystemClock>(); }};
}  // namespace

Clock& Clock::instance() { return clockInstance.get(); }

void Clock::setInstance(std::unique_ptr<Clock> clock) { clockInstance.install(std::move(clock)); }
