#include "core/ai/ai_usage_summary.h"

#include "core/base/json.h"
#include "core/base/strict_json.h"

#include <array>

AiUsageSummary AiUsageSummary::fromJson(const Json& json) {
  // Every count is checked, though only one is kept: an answer of the wrong
  // shape fails the read instead of showing a made-up zero.
  static constexpr std::array kCounts{"request_count", "input_tokens",        "output_tokens",
                                      "total_tokens",  "cached_input_tokens", "reasoning_tokens",
                                      "cache_hits"};
  const Json& object = json::expectObject(json, "the AI usage");
  for (const char* key : kCounts) strict::wholePart(object, key);
  AiUsageSummary summary;
  summary.m_outputTokens = strict::wholePart(object, "output_tokens", 0);
  return summary;
}

QString AiUsageSummary::formatCount(qint64 count) {
  // Digits of the magnitude, computed without negating (the most negative
  // number has no positive counterpart).
  QString digits;
  qint64 rest = count;
  do {
    const auto digit = static_cast<int>(rest % 10);
    digits.prepend(QLatin1Char(static_cast<char>('0' + (digit < 0 ? -digit : digit))));
    rest /= 10;
  } while (rest != 0);

  QString out;
  if (count < 0) out += QLatin1Char('-');
  for (qsizetype i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(',');
    out += digits[i];
  }
  return out;
}
