/*
 * Turns the JSON of suggested cards and connection links into their structs. Plain texts go
 * through _text, which puts a fallback in place of a value that cannot be read, while optional
 * ones stay unset. A link's last use is read twice, once as a time and once as text, because
 * QDateTime stops at milliseconds.
 */
#include "core/ai_cards/ai_suggested_card.h"

#include "core/base/json.h"
#include "core/base/lenient_json.h"

#include <QRegularExpression>

namespace {

QString _text(const Json& json, const char* key, const QString& fallback = {}) {
  return lenient::text(json, key).value_or(fallback);
}

// The fraction's fourth to sixth digits of an ISO-8601 time ("...:07.123456Z"
// gives 456); digits beyond the sixth are dropped, a shorter fraction counts
// as padded with zeros.
int _microsBeyondMillis(const QString& time) {
  static const QRegularExpression fraction(QStringLiteral("T\\d{2}:\\d{2}:\\d{2}[.,](\\d+)"));
  const QRegularExpressionMatch match = fraction.match(time);
  if (!match.hasMatch()) return 0;
  // Padding on the right keeps each digit at its place value: ".1234" becomes "123400" and gives
  // 400, where the bare digits would give 4.
  const QString digits = match.captured(1).left(6).leftJustified(6, QLatin1Char('0'));
  return digits.mid(3).toInt();
}

}  // namespace

AISuggestedCard AISuggestedCard::fromJson(const Json& json) {
  AISuggestedCard card;
  card.id = _text(json, "id");
  card.frontText = _text(json, "front_text");
  card.backText = _text(json, "back_text");
  card.suggestedDeckName = _text(json, "suggested_deck_name");
  card.source = _text(json, "source", QStringLiteral("mcp"));
  card.examples = lenient::text(json, "examples");
  return card;
}

MCPLinkToken MCPLinkToken::fromJson(const Json& json) {
  MCPLinkToken token;
  token.id = _text(json, "id");
  token.label = _text(json, "label");
  token.lastUsedAt = lenient::asDateTime(json, "last_used_at");
  // Without a readable time the micros stay 0.
  if (token.lastUsedAt) token.lastUsedAtMicros = _microsBeyondMillis(lenient::text(json, "last_used_at").value_or(QString()));
  token.revokedAt = lenient::asDateTime(json, "revoked_at");
  token.mcpUrl = lenient::text(json, "mcp_url");
  return token;
}
