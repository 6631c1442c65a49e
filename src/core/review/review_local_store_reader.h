#pragma once

// The quick reader of the stored review state. The store writes one fixed
// layout (ReviewLocalState::encode: no spaces, the cards' keys in one order);
// a text in that layout is read here straight into the records, without
// building the JSON tree of ten thousand cards first. Anything else (spaces,
// keys in another order, values of an unexpected kind, \u escapes) gives
// nothing, and the caller reads the text the general way, so the result is
// always what the general reader gives.

#include "core/base/json.h"
#include "core/review/review.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace review_store_reader {

struct Parts {
  QList<ReviewCard> cards;
  Json pendingEvents;  // the two lists, for the general record readers
  Json failedEvents;
};

std::optional<Parts> readCanonical(const QByteArray& text);

}  // namespace review_store_reader
