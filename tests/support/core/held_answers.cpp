/*
 * Zeroes the count before signalling, so answers requested during the signal count anew.
 */
#include "support/core/held_answers.h"

void HeldAnswers::release() {
  waiting = 0;
  Q_EMIT released();
}
