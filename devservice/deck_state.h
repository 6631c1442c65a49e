#pragma once

// Each user's decks and the cards added to each one by one. Cards live in
// ReviewState; the labels that feed a deck name it in their "deck_ids"
// (LabelState).

#include "dev_service.h"

#include <optional>
#include <string>
#include <vector>

namespace dev {

struct DeckState {
  struct Deck {
    std::string id;
    std::string userId;
    std::string name;
    std::optional<std::string> description;
    bool isSystem = false;
    std::vector<std::string> directReviewIds;
    std::string createdAt;
    std::string updatedAt;
  };

  std::vector<Deck> decks;  // creation order

  Deck& add(DevService& service, const std::string& userId, std::string name,
            std::optional<std::string> description, bool isSystem = false);
  Deck* find(const std::string& userId, const std::string& deckId);
  Deck* findByName(const std::string& userId, const std::string& name);
  bool remove(const std::string& userId, const std::string& deckId);
  // Adds a card to a deck directly; false when it was already there.
  static bool addDirect(Deck& deck, const std::string& reviewId);
};

}  // namespace dev
