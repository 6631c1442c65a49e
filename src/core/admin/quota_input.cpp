/*
 * Converts between a quota in bytes and the text of an input field. readQuotaInput first checks
 * for the untouched pre-filled text, which yields the stored bytes exactly; other text goes
 * through parseQuotaNumber, is multiplied by its unit and rounded. A result holds either bytes or
 * a refusal text, and both routes enforce the same limits.
 */
#include "core/admin/quota_input.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double kGiB = 1073741824.0;

const char* const kInvalid = "Enter a valid non-negative quota. Bytes must be a whole number.";
const char* const kTooLarge = "Quota is too large.";

// Whether a decimal text that the double cannot hold is too large rather
// than too small: the power of ten of its first significant digit.
bool overflows(const std::string& mantissa, long long exponent) {
  long long magnitude = 0;
  const auto point = mantissa.find('.');
  const std::string whole = mantissa.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : mantissa.substr(point + 1);
  const auto firstWhole = whole.find_first_not_of('0');
  if (firstWhole != std::string::npos) {
    // The value is 0.d… times ten to this magnitude: "123.4" gives 3 and "0.00123" gives -2. So
    // "1e400" sums to 401 and is too large, while "0.001e-400" sums to -402 and is too small.
    magnitude = static_cast<long long>(whole.size() - firstWhole);
  } else {
    const auto firstFraction = fraction.find_first_not_of('0');
    if (firstFraction == std::string::npos) return false;  // zero
    magnitude = -static_cast<long long>(firstFraction);
  }
  return magnitude + exponent > 0;
}

}  // namespace

// Bytes leaves the switch and shares the final return, which also covers a value outside the enum.
QString quotaUnitLabel(QuotaUnit unit) {
  switch (unit) {
    case QuotaUnit::gib:
      return QStringLiteral("GiB");
    case QuotaUnit::mb:
      return QStringLiteral("MB");
    case QuotaUnit::bytes:
      break;
  }
  return QStringLiteral("bytes");
}

double quotaUnitMultiplier(QuotaUnit unit) {
  switch (unit) {
    case QuotaUnit::gib:
      return kGiB;
    case QuotaUnit::mb:
      return 1048576.0;
    case QuotaUnit::bytes:
      break;
  }
  return 1.0;
}

QString quotaPrefill(qint64 bytes) { return QString::number(static_cast<double>(bytes) / kGiB, 'f', 2); }

std::optional<double> parseQuotaNumber(const QString& text) {
  // Groups are sign, mantissa and exponent digits with their sign. "5." and ".5" match; "." and
  // "1,5" do not.
  static const QRegularExpression number(
      QStringLiteral(R"(^([+-]?)(\d+\.?\d*|\.\d+)(?:[eE]([+-]?\d+))?$)"));
  static const QRegularExpression infinity(QStringLiteral("^([+-]?)(inf|infinity)$"),
                                           QRegularExpression::CaseInsensitiveOption);
  const QString trimmed = text.trimmed();
  // The sign is kept apart and applied at the end because from_chars does not accept a leading
  // "+".
  const double sign = trimmed.startsWith(QLatin1Char('-')) ? -1.0 : 1.0;
  if (infinity.match(trimmed).hasMatch()) return sign * std::numeric_limits<double>::infinity();
  const QRegularExpressionMatch match = number.match(trimmed);
  if (!match.hasMatch()) return std::nullopt;
  // from_chars reads the C form whatever the process locale is.
  const std::string unsignedText = trimmed.mid(match.capturedLength(1)).toStdString();
  double value = 0;
  const auto [end, error] = std::from_chars(unsignedText.data(), unsignedText.data() + unsignedText.size(), value);
  // from_chars leaves `value` unchanged here and does not tell too large from too small. An
  // exponent too long even for 64 bits is judged by its sign alone, so "1e99999999999999999999"
  // becomes infinity; "1e-400" becomes 0.
  if (error == std::errc::result_out_of_range) {
    const QString exponentText = match.captured(3);
    bool exponentFits = false;
    const long long exponent = exponentText.isEmpty() ? 0 : exponentText.toLongLong(&exponentFits);
    const bool huge = exponentText.isEmpty() || exponentFits ? overflows(match.captured(2).toStdString(), exponent)
                                                             : !exponentText.startsWith(QLatin1Char('-'));
    value = huge ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc() || end != unsignedText.data() + unsignedText.size()) {
    return std::nullopt;
  }
  return sign * value;
}

QuotaInput readQuotaInput(const QString& text, QuotaUnit unit, qint64 storedBytes) {
  // Typed as a new value, "0.49" GiB would give 526133494 bytes instead of the 524288000 of a
  // stored 500 MiB. The match is on the untrimmed text, so an added blank already counts as an
  // edit.
  if (unit == QuotaUnit::gib && text == quotaPrefill(storedBytes)) {
    // The stored quota passes the same refusals as a typed one: a listed
    // "unlimited" of -1 or the largest 64-bit value must not be sent back.
    if (storedBytes < 0) return {std::nullopt, QString::fromLatin1(kInvalid)};
    if (storedBytes > kMaxQuotaBytes) return {std::nullopt, QString::fromLatin1(kTooLarge)};
    return {storedBytes, QString()};
  }
  const std::optional<double> number = parseQuotaNumber(text);
  // Infinity counts as not whole, so "inf" is refused as invalid in bytes but as too large in GiB
  // or MB.
  const bool notWhole = number && (!std::isfinite(*number) || std::trunc(*number) != *number);
  if (!number || *number < 0 || (unit == QuotaUnit::bytes && notWhole)) {
    return {std::nullopt, QString::fromLatin1(kInvalid)};
  }
  const double product = *number * quotaUnitMultiplier(unit);
  // This must precede llround, whose result is unspecified when it does not fit. 8388608 GiB is
  // 2^53, one above the limit, and is refused; 1.5 MB passes as 1572864.
  if (!std::isfinite(product) || product > static_cast<double>(kMaxQuotaBytes)) {
    return {std::nullopt, QString::fromLatin1(kTooLarge)};
  }
  // Halves away from zero; -0 comes out as 0.
  return {static_cast<qint64>(std::llround(product)), QString()};
}
