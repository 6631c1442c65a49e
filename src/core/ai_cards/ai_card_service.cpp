/*
 * Lists suggested cards, accepts or rejects them, and manages connection links, all through the
 * shared ApiClient. Answers become typed objects or plain counts, and failures go to the caller as
 * they were raised, since nothing here catches them. Creating a link is the guarded action:
 * createOnce is given sendToken to make the request and findToken to pick out, from a fresh
 * listing, a link that was made after all.
 */
#include "core/ai_cards/ai_card_service.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/config/api_endpoints.h"
#include "core/net/api_client.h"
#include "core/net/create_once.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// "count" and "accepted_count": a number (cut to a whole one) or null.
int _countOf(const Json& answer, const char* key) {
  const Json& object = json::expectObject(answer, key);
  const Json* value = json::find(object, key);
  // A missing key and an explicit null both count as zero; a value of another kind, such as the
  // text "3", throws.
  if (!value || value->is_null()) return 0;
  if (!value->is_number()) {
    throw FormatError(QStringLiteral("Expected a number or null for \"%1\", got %2")
                          .arg(QLatin1String(key), QLatin1String(value->type_name())));
  }
  // Clamped to what an int holds: a cast of a larger value is undefined, and
  // reading a large unsigned or 64-bit value as int wrapped it.
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // Unsigned has to be tested first, because is_number_integer() is true for unsigned values too.
  // Read as qint64, 18446744073709551615 would become -1; here it is cut to 2147483647.
  if (value->is_number_unsigned()) return static_cast<int>(std::min<quint64>(value->get<quint64>(), kMax));
  if (value->is_number_integer())
    return static_cast<int>(std::clamp<qint64>(value->get<qint64>(), kMin, kMax));
  const double number = std::trunc(value->get<double>());
  // Must come before the clamp: comparisons with NaN are false, so clamp would return it unchanged
  // and the cast to int would be undefined. Other doubles are cut toward zero, 2.9 to 2 and -2.9
  // to -2.
  if (std::isnan(number)) return 0;
  return static_cast<int>(std::clamp<double>(number, kMin, kMax));
}

}  // namespace

QCoro::Task<int> AICardService::countPending() {
  auto request = ApiClient::instance().get(QStringLiteral("/ai-cards/count"));
  const ApiResponse response = co_await request;
  co_return _countOf(response.data, "count");
}

QCoro::Task<QList<AISuggestedCard>> AICardService::listCards() {
  auto request = ApiClient::instance().get(
      QStringLiteral("/ai-cards"), QueryParams{{QStringLiteral("status"), QStringLiteral("pending")}});
  const ApiResponse response = co_await request;
  co_return json::readObjectList<AISuggestedCard>(response.data, "suggested cards");
}

QCoro::Task<AISuggestedCard> AICardService::acceptCard(QString id, std::optional<QString> frontText,
                                                       std::optional<QString> backText) {
  // Starts as an object so that a call without texts sends {} and not null. A text that is none
  // leaves its key out, while a blank one is sent as an empty string.
  Json body = Json::object();
  if (frontText) body["front_text"] = frontText->trimmed().toStdString();
  if (backText) body["back_text"] = backText->trimmed().toStdString();
  auto request = ApiClient::instance().post(ApiEndpoints::aiCardAccept(id), std::move(body));
  const ApiResponse response = co_await request;
  co_return AISuggestedCard::fromJson(json::expectObject(response.data, "an accepted card"));
}

QCoro::Task<AISuggestedCard> AICardService::rejectCard(QString id) {
  auto request = ApiClient::instance().post(ApiEndpoints::aiCardReject(id));
  const ApiResponse response = co_await request;
  co_return AISuggestedCard::fromJson(json::expectObject(response.data, "a rejected card"));
}

QCoro::Task<int> AICardService::acceptAll(QStringList ids) {
  // An explicit array, so that an empty id list is sent as [] and not as null.
  Json list = Json::array();
  for (const auto& id : ids) list.push_back(id.toStdString());
  auto request =
      ApiClient::instance().post(QStringLiteral("/ai-cards/accept-all"), Json{{"ids", std::move(list)}});
  const ApiResponse response = co_await request;
  // This is the number the service reports, which need not equal the number of ids sent.
  co_return _countOf(response.data, "accepted_count");
}

QCoro::Task<QList<MCPLinkToken>> AICardService::listTokens() {
  auto request = ApiClient::instance().get(QStringLiteral("/mcp/tokens"));
  const ApiResponse response = co_await request;
  co_return json::readObjectList<MCPLinkToken>(response.data, "connection links");
}

// held carries the ids of links known before this attempt; findToken leaves those out, so an older
// link with the same label is not taken for the new one.
QCoro::Task<MCPLinkToken> AICardService::createToken(QString label, HeldIds held) {
  CreateAttempt attempt{QStringLiteral("connection link"), SentForm().text("label", label), std::move(held)};
  auto creating = createOnce<MCPLinkToken>(
      std::move(attempt), [label]() { return sendToken(label); },
      [label](HeldIds before) { return findToken(label, std::move(before)); });
  co_return co_await creating;
}

QCoro::Task<MCPLinkToken> AICardService::sendToken(QString label) {
  auto request =
      ApiClient::instance().post(QStringLiteral("/mcp/tokens"), Json{{"label", label.toStdString()}});
  const ApiResponse response = co_await request;
  co_return MCPLinkToken::fromJson(json::expectObject(response.data, "a new connection link"));
}

QCoro::Task<std::optional<MCPLinkToken>> AICardService::findToken(QString label, HeldIds held) {
  // The temporary service is gone before the listing is awaited. That works because listTokens
  // reads no member of it; if it ever does, the service must be kept in a local.
  auto listing = AICardService().listTokens();
  const QList<MCPLinkToken> links = co_await listing;
  std::optional<MCPLinkToken> found;
  for (const MCPLinkToken& link : links) {
    // The label must match exactly and the link must not be revoked. With "a" held and the listing
    // a, b, both labelled "Laptop", the result is b; if several links qualify, the last one listed
    // wins.
    if (!held.contains(link.id) && !link.revokedAt && link.label == label) found = link;
  }
  co_return found;
}

QCoro::Task<void> AICardService::revokeToken(QString id) {
  auto request = ApiClient::instance().del(ApiEndpoints::mcpToken(id));
  // The answer is not read: finishing without an exception is the only sign of success.
  co_await request;
}
