/*
 * Keeps one process-wide, replaceable card builder, created on first use; resetting assigns over
 * it, so references already held stay valid.
 */
#include "ui/practice/review_card_slot.h"

#include "ui/practice/review_card_content.h"

namespace {

ReviewCardSlot cardSlot() {
  ReviewCardSlot slot;
  slot.build = [](const ReviewCardArgs& args) -> QWidget* { return new ReviewCardContent(args); };
  return slot;
}

}  // namespace

ReviewCardSlot& ReviewCardSlot::instance() {
  static ReviewCardSlot slot = cardSlot();
  return slot;
}

void ReviewCardSlot::reset() { instance() = cardSlot(); }
