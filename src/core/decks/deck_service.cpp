#include "core/decks/deck_service.h"

#include "core/base/json.h"
#include "core/config/api_endpoints.h"
#include "core/net/api_client.h"

namespace {

constexpr int kQueueLimit = 100;

Json _nullIfBlank(const std::optional<QString>& text) {
  if (!text) return nullptr;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return nullptr;
  return trimmed.toStdString();
}

Json _deckBody(const QString& name, const std::optional<QString>& description, const QStringList& labelIds) {
  Json ids = Json::array();
  for (const auto& id : labelIds) ids.push_back(id.toStdString());
  return Json{{"name", name.toStdString()},
              {"description", _nullIfBlank(description)},
              {"label_ids", std::move(ids)}};
}

}  // namespace

QCoro::Task<QList<Deck>> DeckService::listDecks() {
  auto request = ApiClient::instance().get(QStringLiteral("/decks"));
  const ApiResponse response = co_await request;
  co_return json::readObjectList<Deck>(response.data, "the deck list");
}

QCoro::Task<DeckDetail> DeckService::getDeck(QString id) {
  auto request = ApiClient::instance().get(ApiEndpoints::deck(id));
  const ApiResponse response = co_await request;
  co_return DeckDetail::fromJson(json::expectObject(response.data, "a deck"));
}

QCoro::Task<Deck> DeckService::createDeck(QString name, std::optional<QString> description,
                                          QStringList labelIds) {
  auto request = ApiClient::instance().post(QStringLiteral("/decks"), _deckBody(name, description, labelIds));
  const ApiResponse response = co_await request;
  co_return Deck::fromJson(json::expectObject(response.data, "a new deck"));
}

QCoro::Task<Deck> DeckService::updateDeck(QString id, QString name, std::optional<QString> description,
                                          QStringList labelIds) {
  auto request = ApiClient::instance().patch(ApiEndpoints::deck(id), _deckBody(name, description, labelIds));
  const ApiResponse response = co_await request;
  co_return Deck::fromJson(json::expectObject(response.data, "a changed deck"));
}

QCoro::Task<void> DeckService::deleteDeck(QString id) {
  auto request = ApiClient::instance().del(ApiEndpoints::deck(id));
  co_await request;
}

QCoro::Task<QList<ReviewCard>> DeckService::getDueQueue(QString deckId) {
  auto request = ApiClient::instance().get(
      ApiEndpoints::deckQueue(deckId), QueryParams{{QStringLiteral("limit"), QString::number(kQueueLimit)}});
  const ApiResponse response = co_await request;
  co_return json::readObjectList<ReviewCard>(response.data, "the due queue");
}

QCoro::Task<bool> DeckService::addReview(QString deckId, QString reviewId) {
  auto request = ApiClient::instance().post(ApiEndpoints::deckReview(deckId, reviewId));
  const ApiResponse response = co_await request;
  co_return json::boolOrNull(json::expectObject(response.data, "the answer to adding a card"), "added")
      .value_or(false);
}

QCoro::Task<void> DeckService::removeReview(QString deckId, QString reviewId) {
  auto request = ApiClient::instance().del(ApiEndpoints::deckReview(deckId, reviewId));
  co_await request;
}
