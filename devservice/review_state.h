#pragma once

// Each user's flashcards as the service keeps them: card objects in creation
// order, the grades applied (by client event id, for idempotent replays) and
// the grade history. Route modules reach it with service.module<ReviewState>()
// while holding service.lock().

#include "dev_service.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace dev {

struct ReviewState {
  struct UserReviews {
    std::vector<Json> cards;                   // card objects, in creation order
    std::map<std::string, Json> gradeAnswers;  // client_event_id -> first answer given
    std::vector<Json> history;                 // applied grades, oldest first
  };

  std::map<std::string, UserReviews> users;
  // Direct card-to-deck connections asked for when a manual card is created
  // with "deck_ids": (card id, deck id), for the deck routes to take over.
  std::vector<std::pair<std::string, std::string>> manualDeckLinks;

  UserReviews& forUser(const std::string& userId) { return users[userId]; }
  const std::vector<Json>& cards(const std::string& userId) { return users[userId].cards; }

  // Adds a card for the user, filling what is missing: "id" (a new "rev_"
  // id), "card_type" "highlight", "state_version" 0, "bucket" 1, "due_at"
  // now, "created_at" now. Returns the stored object.
  Json& addCard(DevService& service, const std::string& userId, Json card);
  Json* findCard(const std::string& userId, const std::string& cardId);
  bool removeCard(const std::string& userId, const std::string& cardId);

  // The card as the service answers it: with "is_due" computed for now.
  static Json present(const Json& card, const std::string& nowIso = DevService::nowIso());
  static bool isDue(const Json& card, const std::string& nowIso = DevService::nowIso());
  // UTC ISO-8601 with milliseconds and "Z", `offset` from now.
  static std::string isoFromNow(std::chrono::milliseconds offset);
  // The Leitner box after a grade and its interval in days.
  static int nextBucket(int bucket, bool correct);
  static int intervalDays(int bucket);
};

}  // namespace dev
