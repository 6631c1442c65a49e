/*
 * Reads decks, their labels and a deck's detail from JSON, and writes a label back.
 * DeckDetail::fromJson builds its base part through Deck::fromJson, which passes the entries of
 * "labels" to LabelHint::fromJson, while "cards" go to ReviewCard::fromJson. Values the lenient
 * helpers cannot supply fall back to an empty text, 0 or false, so an incomplete deck still loads.
 */
#include "models/deck.h"

#include "utils/lenient_json.h"

#include <algorithm>
#include <limits>

namespace {

// The deck file's whole numbers: a number truncated, anything else read from
// its text, otherwise 0.
int _clampInt(qint64 v) {
  // Saturates rather than wraps: 3000000000 becomes 2147483647, a value a bare cast to int could
  // not keep in order.
  return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int _asInt(const Json* value) { return _clampInt(lenient::asInt(value).value_or(0)); }

// Each element of a list turned into text; anything but a list gives none.
QStringList _textList(const Json& json, const char* key) {
  QStringList out;
  if (const Json* list = json::find(json, key); list && list->is_array()) {
    for (const auto& item : *list) out << json::text(item);
  }
  return out;
}

}  // namespace

LabelHint LabelHint::fromJson(const Json& json) {
  LabelHint label;
  label.id = lenient::text(json, "id").value_or(QString());
  label.header = lenient::text(json, "header").value_or(QString());
  label.color = lenient::text(json, "color").value_or(QString::fromLatin1(kDefaultColor));
  label.isSystem = json::boolOrNull(json, "is_system").value_or(false);
  label.deckIds = _textList(json, "deck_ids");
  return label;
}

Json LabelHint::toJson() const {
  Json ids = Json::array();
  for (const auto& id : deckIds) ids.push_back(id.toStdString());
  return Json{{"id", id.toStdString()},
              {"header", header.toStdString()},
              {"color", color.toStdString()},
              {"is_system", isSystem},
              {"deck_ids", std::move(ids)}};
}

Deck Deck::fromJson(const Json& json) {
  Deck deck;
  deck.id = lenient::text(json, "id").value_or(QString());
  deck.name = lenient::text(json, "name").value_or(QString());
  // Stays optional, unlike id and name, so a description that was not given remains recognisable
  // after the read.
  deck.description = lenient::text(json, "description");
  deck.isSystem = json::boolOrNull(json, "is_system").value_or(false);
  for (const Json* label : lenient::mapList(json, "labels")) deck.labels << LabelHint::fromJson(*label);
  deck.createdAt = lenient::asDateTime(json, "created_at");
  deck.updatedAt = lenient::asDateTime(json, "updated_at");
  return deck;
}

DeckDetail DeckDetail::fromJson(const Json& json) {
  DeckDetail detail;
  // Assigns the Deck part alone; the fields DeckDetail adds are untouched here and filled below.
  static_cast<Deck&>(detail) = Deck::fromJson(json);
  detail.total = _asInt(lenient::present(json, "total"));
  detail.due = _asInt(lenient::present(json, "due"));
  // Counts get the same clamp as the totals, but box numbers are taken as they come, without the 1
  // to 5 limit ReviewCard puts on its bucket.
  for (const auto& [box, count] : lenient::intMap(json, "box_distribution")) {
    detail.boxDistribution[box] = _clampInt(count);
  }
  for (const auto& id : _textList(json, "direct_review_ids")) detail.directReviewIds.insert(id);
  for (const Json* card : lenient::mapList(json, "cards")) detail.cards << ReviewCard::fromJson(*card);
  return detail;
}
