/*
 * Hands out one shared notifier object, created on the first call.
 */
#include "core/review/review_state_events.h"

ReviewStateEvents& ReviewStateEvents::instance() {
  static ReviewStateEvents events;
  return events;
}
