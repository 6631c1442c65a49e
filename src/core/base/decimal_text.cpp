#include "core/base/decimal_text.h"

#include <array>
#include <charconv>
#include <cmath>

QString decimalText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (value == std::trunc(value)) return QString::number(value, 'f', 1);
  // Fixed notation of the shortest round trip: a double below 1 needs at most
  // 1074 places after the point, far below this buffer.
  std::array<char, 1200> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc()) return QString::number(value, 'g', 17);
  return QString::fromLatin1(buffer.data(), static_cast<qsizetype>(result.ptr - buffer.data()));
}
