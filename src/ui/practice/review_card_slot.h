#pragma once

// Where the review card plugs into the session modal. The slot builds the
// card from its inputs: ReviewCardContent unless a test replaced the
// builder; reset() brings the card back.

#include "ui/practice/review_session.h"

#include <functional>

class QWidget;

struct ReviewCardSlot {
  std::function<QWidget*(const ReviewCardArgs&)> build;

  static ReviewCardSlot& instance();
  static void reset();
};
