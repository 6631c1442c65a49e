/*
 * Keeps flashcards per user in memory and works out when they fall due. Cards stay loose JSON
 * objects: addCard fills in the fields that the scheduling reads, findCard and removeCard scan one
 * user's list by "id", and present answers a copy so that the computed flag never reaches the
 * stored card. The bucket helpers hold no state: one turns a grade into a box, the other a box
 * into days.
 */
#include "review_state.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace dev {

// The returned reference points into the user's vector, so a later addCard or removeCard for that
// user can leave it dangling.
Json& ReviewState::addCard(DevService& service, const std::string& userId, Json card) {
  const std::string now = DevService::nowIso();
  if (!card.contains("id") || !card["id"].is_string() || card["id"].get<std::string>().empty()) {
    card["id"] = service.newId("rev");
  }
  if (!card.contains("card_type")) card["card_type"] = "highlight";
  if (!card.contains("state_version")) card["state_version"] = 0;
  if (!card.contains("bucket")) card["bucket"] = 1;
  if (!card.contains("due_at")) card["due_at"] = now;
  if (!card.contains("created_at")) card["created_at"] = now;
  auto& list = users[userId].cards;
  list.push_back(std::move(card));
  return list.back();
}

Json* ReviewState::findCard(const std::string& userId, const std::string& cardId) {
  auto it = users.find(userId);
  if (it == users.end()) return nullptr;
  for (auto& card : it->second.cards) {
    if (card.value("id", std::string()) == cardId) return &card;
  }
  return nullptr;
}

bool ReviewState::removeCard(const std::string& userId, const std::string& cardId) {
  auto it = users.find(userId);
  if (it == users.end()) return false;
  auto& list = it->second.cards;
  const auto before = list.size();
  // Takes out every card with this id, whereas findCard stops at the first.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Json& c) { return c.value("id", std::string()) == cardId; }),
             list.end());
  return list.size() != before;
}

bool ReviewState::isDue(const Json& card, const std::string& nowIso) {
  auto due = card.find("due_at");
  if (due == card.end() || !due->is_string()) return false;
  // Every time here is written in one UTC form, so text order is time order.
  return due->get<std::string>() <= nowIso;
}

Json ReviewState::present(const Json& card, const std::string& nowIso) {
  Json out = card;
  out["is_due"] = isDue(card, nowIso);
  return out;
}

std::string ReviewState::isoFromNow(std::chrono::milliseconds offset) {
  const auto at = std::chrono::system_clock::now() + offset;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::ostringstream out;
  // Padding keeps the fraction at three digits (7 ms gives ".007"), without which text order would
  // no longer follow time.
  out << std::put_time(&tm, "%Y-%m-%dT%H:%M:%S") << '.' << std::setw(3) << std::setfill('0') << (ms % 1000)
      << 'Z';
  return out.str();
}

int ReviewState::nextBucket(int bucket, bool correct) {
  // Clamping comes first, so a stored 0 counts as box 1 and a correct grade moves it to 2; box 5
  // stays at 5.
  const int current = std::clamp(bucket, 1, 5);
  return correct ? std::min(current + 1, 5) : 1;
}

int ReviewState::intervalDays(int bucket) {
  static const int days[] = {1, 3, 7, 14, 30};
  return days[std::clamp(bucket, 1, 5) - 1];
}

}  // namespace dev
