/*
 * Sends the deck requests and turns the answers into decks and cards. Each call takes a request
 * from the shared ApiClient, awaits it and, where a result is expected, checks the kind of the
 * answer while reading it. Only createDeck goes through createOnce, which it gives one function
 * that sends the deck and another that looks for a deck already stored by a failed attempt. The
 * service object itself holds no state.
 */
#include "core/decks/deck_service.h"

#include "core/base/json.h"
#include "core/config/api_endpoints.h"
#include "core/net/api_client.h"

namespace {

// The number of cards getDueQueue asks for. It makes one request and asks for no further page.
constexpr int kQueueLimit = 100;

// Gives JSON null for a missing or blank text and the trimmed text otherwise: "  " becomes null
// and " a " becomes "a". findNewDeck compares descriptions through it too, so both sides are
// brought to the form that was sent.
Json _nullIfBlank(const std::optional<QString>& text) {
  if (!text) return nullptr;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return nullptr;
  return trimmed.toStdString();
}

Json _deckBody(const QString& name, const std::optional<QString>& description, const QStringList& labelIds) {
  // Starts as an explicit array because a default Json is null; a deck without labels therefore
  // sends [].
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

// An id of dots only makes ApiEndpoints::deck throw inside the coroutine, so the caller meets that
// ApiException when it awaits the task, as it does a failed request.
QCoro::Task<DeckDetail> DeckService::getDeck(QString id) {
  auto request = ApiClient::instance().get(ApiEndpoints::deck(id));
  const ApiResponse response = co_await request;
  co_return DeckDetail::fromJson(json::expectObject(response.data, "a deck"));
}

namespace {

QCoro::Task<Deck> sendNewDeck(QString name, std::optional<QString> description, QStringList labelIds) {
  auto request = ApiClient::instance().post(QStringLiteral("/decks"), _deckBody(name, description, labelIds));
  const ApiResponse response = co_await request;
  co_return Deck::fromJson(json::expectObject(response.data, "a new deck"));
}

// The service keeps one deck of a name (trimmed), so a new deck holding the
// name, description and labels sent, not held before, is the one made.
QCoro::Task<std::optional<Deck>> findNewDeck(QString name, std::optional<QString> description,
                                             QStringList labelIds, HeldIds held) {
  // The temporary DeckService is gone before the list arrives. That works because listDecks uses
  // no member; state added to the class would have to outlive this call.
  auto reading = DeckService().listDecks();
  // The parameters are read again after this wait, so they are taken by value and live in the
  // coroutine's own frame.
  const QList<Deck> listed = co_await reading;
  // Compared as sets, so order and repeats do not count: sent labels a, b match a deck listed with
  // b, a.
  const QSet<QString> sentLabels(labelIds.begin(), labelIds.end());
  for (const Deck& deck : listed) {
    // The name is sent as typed, so both sides are trimmed here: " Verbs " finds "Verbs". A deck
    // in `held` was there before the attempt and cannot be its result.
    if (held.contains(deck.id) || deck.name.trimmed() != name.trimmed()) continue;
    if (_nullIfBlank(deck.description) != _nullIfBlank(description)) continue;
    QSet<QString> heldLabels;
    for (const LabelHint& label : deck.labels) heldLabels.insert(label.id);
    if (heldLabels == sentLabels) co_return deck;
  }
  co_return std::nullopt;
}

}  // namespace

QCoro::Task<Deck> DeckService::createDeck(QString name, std::optional<QString> description,
                                          QStringList labelIds, HeldIds held) {
  // The labels in the order they were chosen are the same labels.
  SentForm sent = SentForm()
                      .text("name", name)
                      .text("description", description.value_or(QString()).trimmed())
                      .idSet("label_ids", labelIds);
  // `sent` and `held` are moved away here and must not be used below; the lookup gets its held ids
  // as the argument `before`.
  CreateAttempt attempt{QStringLiteral("deck"), std::move(sent), std::move(held)};
  // The lambdas keep their own copies and are not coroutines themselves. They pass those copies by
  // value to a free function, so the task it returns does not depend on the lambda still being
  // there.
  auto creating = createOnce<Deck>(
      std::move(attempt), [name, description, labelIds]() { return sendNewDeck(name, description, labelIds); },
      [name, description, labelIds](HeldIds before) {
        return findNewDeck(name, description, labelIds, std::move(before));
      });
  co_return co_await creating;
}

// The body names all three fields every time, so the caller also passes the current values of
// those it does not mean to change. A blank description is sent as null and an empty label list as
// [].
QCoro::Task<Deck> DeckService::updateDeck(QString id, QString name, std::optional<QString> description,
                                          QStringList labelIds) {
  auto request = ApiClient::instance().patch(ApiEndpoints::deck(id), _deckBody(name, description, labelIds));
  const ApiResponse response = co_await request;
  co_return Deck::fromJson(json::expectObject(response.data, "a changed deck"));
}

// The answer is not looked at; the task finishing without an exception is the sign of success.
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

// Both ids travel in the path and no body is sent. An answer object without "added" counts as
// false, while one that is not an object fails the call.
QCoro::Task<bool> DeckService::addReview(QString deckId, QString reviewId) {
  auto request = ApiClient::instance().post(ApiEndpoints::deckReview(deckId, reviewId));
  const ApiResponse response = co_await request;
  co_return json::boolOrNull(json::expectObject(response.data, "the answer to adding a card"), "added")
      .value_or(false);
}

// Uses the same path as addReview, and only the HTTP method tells the two apart.
QCoro::Task<void> DeckService::removeReview(QString deckId, QString reviewId) {
  auto request = ApiClient::instance().del(ApiEndpoints::deckReview(deckId, reviewId));
  co_await request;
}
