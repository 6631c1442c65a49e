#pragma once

// Texts of the practice screens' numbers.

#include <QString>

namespace practice {

// A percentage without its sign: the whole number for a whole value ("87"),
// else one decimal place ("66.7"); "–" for a value that is not finite.
QString _formatPercent(double value);

}  // namespace practice
