#pragma once

// Decks and the labels that feed them, read leniently from the service:
// every field has a default, and only a mistyped flag fails a read.

#include "core/base/json_fwd.h"
#include "core/labels/label.h"
#include "core/review/review.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <set>

struct Deck {
  QString id;
  QString name;
  std::optional<QString> description;
  bool isSystem = false;
  QList<LabelHint> labels;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> updatedAt;

  static Deck fromJson(const Json& json);
};

// A deck opened with its cards. `directReviewIds` names the cards added one by
// one rather than through the deck's labels.
struct DeckDetail : Deck {
  int total = 0;
  int due = 0;
  std::map<int, int> boxDistribution;
  std::set<QString> directReviewIds;
  QList<ReviewCard> cards;

  // A malformed card fails the whole read.
  static DeckDetail fromJson(const Json& json);
};
