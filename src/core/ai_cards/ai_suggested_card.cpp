#include "core/ai_cards/ai_suggested_card.h"

#include "core/base/json.h"
#include "core/base/lenient_json.h"

namespace {

QString _text(const Json& json, const char* key, const QString& fallback = {}) {
  return lenient::text(json, key).value_or(fallback);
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
  token.revokedAt = lenient::asDateTime(json, "revoked_at");
  token.mcpUrl = lenient::text(json, "mcp_url");
  return token;
}
