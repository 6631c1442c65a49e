/*
 * Turns a percentage into text, testing for non-finite values first because trunc leaves infinity
 * unchanged.
 */
#include "core/practice/practice_text.h"

#include <cmath>

namespace practice {

QString _formatPercent(double value) {
  if (!std::isfinite(value)) return QStringLiteral("–");
  if (value == std::trunc(value)) return QString::number(value, 'f', 0);
  return QString::number(value, 'f', 1);
}

}  // namespace practice
