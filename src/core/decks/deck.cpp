/*
 * Reads decks from JSON, either as listed or opened with their cards. DeckDetail reads the shared
 * fields through Deck::fromJson from the same object and then adds its counts, ids and cards.
 * Whole numbers arrive as 64-bit values and are clamped before they are stored as int.
 */
#include "core/decks/deck.h"

#include "core/base/json.h"
#include "core/base/lenient_json.h"

#include <algorithm>
#include <limits>

namespace {

// The deck file's whole numbers: a number truncated, anything else read from
// its text, otherwise 0.
int _clampInt(qint64 v) {
  // A bare cast could turn a large count negative; here 3000000000 becomes 2147483647.
  return static_cast<int>(
      std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int _asInt(const Json* value) { return _clampInt(lenient::asInt(value).value_or(0)); }

}  // namespace

Deck Deck::fromJson(const Json& json) {
  Deck deck;
  deck.id = lenient::text(json, "id").value_or(QString());
  deck.name = lenient::text(json, "name").value_or(QString());
  deck.description = lenient::text(json, "description");
  deck.isSystem = json::boolOrNull(json, "is_system").value_or(false);
  for (const Json* label : lenient::mapList(json, "labels")) deck.labels << LabelHint::fromJson(*label);
  deck.createdAt = lenient::asDateTime(json, "created_at");
  deck.updatedAt = lenient::asDateTime(json, "updated_at");
  return deck;
}

DeckDetail DeckDetail::fromJson(const Json& json) {
  DeckDetail detail;
  // The cast assigns only the Deck part of the object, leaving the fields DeckDetail adds at their
  // defaults until they are read below.
  static_cast<Deck&>(detail) = Deck::fromJson(json);
  detail.total = _asInt(lenient::present(json, "total"));
  detail.due = _asInt(lenient::present(json, "due"));
  for (const auto& [box, count] : lenient::intMap(json, "box_distribution")) {
    detail.boxDistribution[box] = _clampInt(count);
  }
  // A missing or null value, or one that is not an array, leaves the set empty and does not fail
  // the read. Repeated ids collapse into one.
  if (const Json* ids = lenient::present(json, "direct_review_ids"); ids && ids->is_array()) {
    for (const Json& id : *ids) detail.directReviewIds.insert(json::text(id));
  }
  for (const Json* card : lenient::mapList(json, "cards")) detail.cards << ReviewCard::fromJson(*card);
  return detail;
}
