/*
 * Holds the decks of all users in one list; lookups and removal match the owner together with the
 * id or name. The pointers and references handed out point into a vector, so a later add or remove
 * can leave them dangling.
 */
#include "deck_state.h"

#include <algorithm>

namespace dev {

// Takes the id from the service's counter and gives both timestamps the same value. Names are not
// checked for duplicates; findByName gives the oldest match.
DeckState::Deck& DeckState::add(DevService& service, const std::string& userId, std::string name,
                                std::optional<std::string> description, bool isSystem) {
  Deck deck;
  deck.id = service.newId("deck");
  deck.userId = userId;
  deck.name = std::move(name);
  deck.description = std::move(description);
  deck.isSystem = isSystem;
  deck.createdAt = deck.updatedAt = DevService::nowIso();
  decks.push_back(std::move(deck));
  return decks.back();
}

DeckState::Deck* DeckState::find(const std::string& userId, const std::string& deckId) {
  auto it = std::find_if(decks.begin(), decks.end(),
                         [&](const Deck& d) { return d.userId == userId && d.id == deckId; });
  return it == decks.end() ? nullptr : &*it;
}

DeckState::Deck* DeckState::findByName(const std::string& userId, const std::string& name) {
  auto it = std::find_if(decks.begin(), decks.end(),
                         [&](const Deck& d) { return d.userId == userId && d.name == name; });
  return it == decks.end() ? nullptr : &*it;
}

bool DeckState::remove(const std::string& userId, const std::string& deckId) {
  const auto before = decks.size();
  decks.erase(std::remove_if(decks.begin(), decks.end(),
                             [&](const Deck& d) { return d.userId == userId && d.id == deckId; }),
              decks.end());
  // The size changes only if a deck matched, so an unknown id or another user's deck gives false.
  return decks.size() != before;
}

bool DeckState::addDirect(Deck& deck, const std::string& reviewId) {
  auto& ids = deck.directReviewIds;
  // Keeps each card at most once, in the order added.
  if (std::find(ids.begin(), ids.end(), reviewId) != ids.end()) return false;
  ids.push_back(reviewId);
  return true;
}

}  // namespace dev
