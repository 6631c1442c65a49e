/*
 * Rebuilds the practice data of the demo account inside the service's review, deck, label and AI
 * card modules. Every scenario first clears the account's old data; "practice-many" then adds
 * labels, cards, decks, history and suggestions, in an order where later steps use the ids that
 * earlier ones return. Contents follow from loop indexes, so boxes, labels and grades are spread
 * the same way on each run, while times are set relative to now. The whole change happens under
 * the service's lock.
 */
#include "practice_scenarios.h"

#include "ai_card_state.h"
#include "deck_state.h"
#include "dev_service.h"
#include "label_state.h"
#include "review_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

namespace dev {

namespace {

// These sizes depend on each other. Indexes below kWordCards are word cards and the rest manual
// ones; the manual decks need (20 - 10) * 100 = 1,000 of the 2,000 manual cards. The history's 365
// * 20 = 7,300 grades stay below 8,000, so they refer to word cards only. kLabelDecks must not
// exceed kLabels, as each such deck takes a label of its own.
constexpr int kCards = 10000;
constexpr int kWordCards = 8000;
constexpr int kLabels = 40;
constexpr int kDecks = 20;
constexpr int kLabelDecks = 10;
constexpr int kCardsPerDeck = 100;
constexpr int kHistoryDays = 365;
constexpr int kGradesPerDay = 20;
constexpr int kSuggestions = 500;

// Review data is kept per user and can be cleared whole, but decks and suggestions sit in lists
// shared by all users, so only this user's entries are removed there. Labels are left alone;
// addLabels clears them itself.
void clearPractice(DevService& service, const std::string& userId) {
  auto& reviews = service.module<ReviewState>().forUser(userId);
  reviews.cards.clear();
  reviews.history.clear();
  reviews.gradeAnswers.clear();
  auto& decks = service.module<DeckState>().decks;
  decks.erase(std::remove_if(decks.begin(), decks.end(), [&](const auto& d) { return d.userId == userId; }),
              decks.end());
  auto& suggestions = service.module<AiCardState>().cards;
  suggestions.erase(std::remove_if(suggestions.begin(), suggestions.end(),
                                   [&](const auto& c) { return c.userId == userId; }),
                    suggestions.end());
}

// Pads to four digits, so names sort as text in number order up to 9999: ("Label", 3) gives "Label
// 0003". snprintf cuts a text that is too long for the buffer instead of writing past it.
std::string numbered(const char* prefix, int n) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s %04d", prefix, n);
  return buffer;
}

std::vector<std::string> addLabels(DevService& service, const std::string& userId) {
  auto& labels = service.module<LabelState>().labelsOf(userId);
  labels.clear();
  static const char* const kColors[] = {"#FF7043", "#42A5F5", "#66BB6A", "#AB47BC", "#FFCA28"};
  std::vector<std::string> ids;
  // The five colours repeat in turn. The ids keep creation order, since addCards and addDecks pick
  // labels by position.
  for (int i = 0; i < kLabels; ++i) {
    ids.push_back(service.module<LabelState>()
                      .add(service, userId, numbered("Label", i + 1), kColors[i % 5], i == 0)
                      .value("id", std::string()));
  }
  return ids;
}

// Every fifth card in each box; one in sixteen due now.
std::vector<std::string> addCards(DevService& service, const std::string& userId,
                                  const std::vector<std::string>& labelIds) {
  using std::chrono::hours;
  auto& state = service.module<ReviewState>();
  std::vector<std::string> ids;
  ids.reserve(kCards);
  for (int i = 0; i < kCards; ++i) {
    const bool manual = i >= kWordCards;
    const int bucket = 1 + i % 5;
    // Cards at multiples of 16 are overdue by 1, 17 or 33 hours, which makes 10,000 / 16 = 625 due
    // cards; card 32 gets -(1 + 32) = -33. The others fall due 1 to 700 hours ahead, so card 17
    // comes up in 18 hours. As 16 and 5 share no factor, the due cards spread evenly over the
    // boxes, 125 in each.
    const int dueInHours = i % 16 == 0 ? -(1 + i % 48) : 1 + i % 700;
    Json card{{"card_type", manual ? "manual" : "highlight"},
              {"word_ref", numbered(manual ? "Question" : "word", i)},
              {"back_text", numbered("meaning", i)},
              {"state_version", 1 + i % 4},
              {"bucket", bucket},
              {"due_at", ReviewState::isoFromNow(hours(dueInHours))}};
    if (manual) {
      card["front_text"] = card["word_ref"];
    } else {
      card["highlight_id"] = "hl_many_" + std::to_string(i);
      card["subtitle_context"] = Json{{"id", "ctx_many_" + std::to_string(i)}, {"text", "A sentence with it."}};
      card["timestamp"] = 3.0 * (i % 1000);
      // Half of the word cards carry a label, a hundred per label.
      if (i % 80 < kLabels) card["label_id"] = labelIds[static_cast<std::size_t>(i % 80)];
    }
    // Card i must end up at ids[i]: addDecks and addHistory find cards by index, not by content.
    ids.push_back(state.addCard(service, userId, std::move(card)).value("id", std::string()));
  }
  return ids;
}

void addDecks(DevService& service, const std::string& userId, const std::vector<std::string>& labelIds,
              const std::vector<std::string>& cardIds) {
  auto& decks = service.module<DeckState>();
  for (int d = 0; d < kDecks; ++d) {
    auto& deck = decks.add(service, userId, numbered("Deck", d + 1), std::string("A deck of the many-cards scenario"),
                           d == 0);
    // A label deck gets no cards directly; the label records the deck's id instead, and addCards
    // has given each label a hundred cards. Deck d takes label d, so labels from the eleventh on
    // feed no deck. The lookup is dereferenced unchecked, which relies on labelIds coming from
    // addLabels for the same user.
    if (d < kLabelDecks) {
      Json& label = *service.module<LabelState>().find(userId, labelIds[static_cast<std::size_t>(d)]);
      label["deck_ids"].push_back(deck.id);
    } else {
      // A hundred of the hand-written cards each, added one by one.
      const int first = kWordCards + (d - kLabelDecks) * kCardsPerDeck;
      for (int i = first; i < first + kCardsPerDeck; ++i)
        DeckState::addDirect(deck, cardIds[static_cast<std::size_t>(i)]);
    }
  }
}

void addHistory(DevService& service, const std::string& userId, const std::vector<std::string>& cardIds) {
  auto& history = service.module<ReviewState>().forUser(userId).history;
  history.reserve(kHistoryDays * kGradesPerDay);
  for (int day = kHistoryDays - 1; day >= 0; --day) {
    for (int g = 0; g < kGradesPerDay; ++g) {
      // Unique for each pair of day and g, from 0 to 7,299, which keeps the grade and event ids
      // distinct and grades no card twice. The extra minute in "reviewed_at" keeps even day 0, g 0
      // in the past; g 19 lies 571 minutes back, so the days do not overlap.
      const int n = day * kGradesPerDay + g;
      const std::string& id = cardIds[static_cast<std::size_t>(n % kCards)];
      // Every fourth grade is a failure and sends the card back to box 1; a success moves it up
      // one box, at most to 5. So n = 4 goes from 5 to 1, n = 7 from 3 to 4, and n = 9 stays in 5.
      const bool remembered = n % 4 != 0;
      const int before = 1 + n % 5;
      const int after = remembered ? std::min(before + 1, 5) : 1;
      history.push_back(Json{{"id", "grade_many_" + std::to_string(n)},
                             {"review_id", id},
                             {"word_ref", numbered("word", n % kCards)},
                             {"result", remembered ? "remembered" : "forgot"},
                             {"before_box", before},
                             {"after_box", after},
                             {"response_time_ms", 1500},
                             {"reviewed_at", ReviewState::isoFromNow(-std::chrono::hours(24) * day -
                                                                    std::chrono::minutes(30 * g + 1))},
                             {"client_event_id", "event_many_" + std::to_string(n)}});
    }
  }
}

// The suggested deck names run from "Deck 0001" to "Deck 0020", the names addDecks gives its
// decks, with 25 suggestions for each. "examples" is present on every suggestion and null on the
// odd ones.
void addSuggestions(DevService& service, const std::string& userId) {
  auto& cards = service.module<AiCardState>().cards;
  for (int i = 0; i < kSuggestions; ++i) {
    // Markdown backs; every other one with examples.
    cards.push_back({userId, Json{{"id", "aicard_many_" + std::to_string(i)},
                                  {"front_text", numbered("suggestion", i)},
                                  {"back_text", "**" + numbered("suggested meaning", i) + "**, with *emphasis*\n\n- one use\n- another use"},
                                  {"suggested_deck_name", numbered("Deck", 1 + i % kDecks)},
                                  {"source", "mcp"},
                                  {"examples", i % 2 == 0 ? Json(numbered("An example sentence", i)) : Json(nullptr)},
                                  {"status", "pending"},
                                  {"deck_id", nullptr},
                                  {"review_id", nullptr},
                                  {"created_at", DevService::nowIso()}}});
  }
}

// One due card of each kind the review card shows differently.
void addReviewCardKinds(DevService& service, const std::string& userId) {
  using std::chrono::hours;
  auto& state = service.module<ReviewState>();
  struct Kind {
    const char* word;
    const char* back;
    std::optional<const char*> sentence;  // none: no source sentence
    int bucket;
  };
  const Kind kinds[] = {
      // Stored AI details for its sentence (the demo's seed) and a dictionary entry.
      {"take off", "leave the ground", "The plane will take off in ten minutes.", 2},
      // No stored details (404).
      {"serendipity", "happy chance", "It was pure serendipity that we met at the station.", 1},
      // A sentence whose text is "".
      {"wander", "walk without aim", "", 3},
      // No sentence at all.
      {"reluctant", "unwilling", std::nullopt, 4},
      // A word the lexicon lacks.
      {"zephyrine", "like a soft west wind", "A zephyrine breeze came through the window.", 5},
  };
  // Raised inside the card's initializer, at "highlight_id". Braced initializers run left to
  // right, so "due_at" below sees the new value: "hl_kind_1" is due since one hour, "hl_kind_5"
  // since five. Moving "due_at" above "highlight_id" would shift those times.
  int n = 0;
  for (const Kind& k : kinds) {
    Json card{{"card_type", "highlight"},
              {"word_ref", k.word},
              {"back_text", k.back},
              {"state_version", 1},
              {"bucket", k.bucket},
              {"highlight_id", "hl_kind_" + std::to_string(++n)},
              {"due_at", ReviewState::isoFromNow(hours(-n))}};
    // Tests whether a sentence was given, not whether it has text: "" still writes a
    // "subtitle_context" with empty text, while nullopt leaves the key out.
    if (k.sentence) card["subtitle_context"] = Json{{"id", "ctx_kind_" + std::to_string(n)}, {"text", *k.sentence}};
    state.addCard(service, userId, std::move(card));
  }
  state.addCard(service, userId,
                Json{{"card_type", "manual"},
                     {"word_ref", "How do you say 'thank you' in Persian?"},
                     {"front_text", "How do you say 'thank you' in Persian?"},
                     {"back_text",
                      "## Short answer\n\n**merci** in everyday speech, *mamnoon* a little warmer.\n\n"
                      "- **kheyli mamnoon**: thank you very much\n- **sepasgozaram**: I am grateful (formal)\n\n"
                      "Use `merci` with friends. <img src=x> stays text."},
                     {"state_version", 1},
                     {"bucket", 1},
                     {"due_at", ReviewState::isoFromNow(hours(-10))}});
}

}  // namespace

// The list of accepted names: main checks a name here before seeding, and applyPracticeScenario
// refuses one that is missing, so a new scenario has to be added here as well as below.
bool isPracticeScenario(const std::string& name) {
  return name == "practice-empty" || name == "practice-many" || name == "practice-review-card";
}

bool applyPracticeScenario(DevService& service, const std::string& name) {
  if (!isPracticeScenario(name)) return false;
  // Held until the function returns, so code that takes the same lock never sees the data half
  // replaced. The helpers above take no lock themselves and count on this one.
  auto guard = service.lock();
  User* demo = service.findUserByEmail(DevService::demoEmail());
  if (!demo) return false;
  // For "practice-empty" this is the whole scenario; neither branch below applies to it.
  clearPractice(service, demo->id);
  if (name == "practice-many") {
    const std::vector<std::string> labelIds = addLabels(service, demo->id);
    const std::vector<std::string> cardIds = addCards(service, demo->id, labelIds);
    addDecks(service, demo->id, labelIds, cardIds);
    addHistory(service, demo->id, cardIds);
    addSuggestions(service, demo->id);
  }
  if (name == "practice-review-card") addReviewCardKinds(service, demo->id);
  return true;
}

}  // namespace dev
