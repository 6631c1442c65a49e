// Decks: named sets of flashcards, fed by labels (every card saved under one
// of the deck's labels belongs to it) and by cards added one by one.
#include <httplib.h>
#include "deck_state.h"
#include "dev_service.h"
#include "label_state.h"
#include "request_fields.h"
#include "review_state.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

using dev::DeckState;
using dev::DevService;
using dev::Json;
using dev::LabelState;
using dev::ReviewState;

namespace {

// Applies when the queue request has no limit parameter or an empty one; a given limit replaces it
// and has no upper bound here.
constexpr int kDefaultQueueLimit = 100;

// Cards asked for with "deck_ids" when a manual card was created. The decks,
// each owner's cards and each deck's own cards are indexed once: a card may
// name thousands of decks, and thousands of cards may name one deck.
void takeOverManualLinks(DevService& service) {
  // Works off the pending (card id, deck id) pairs and empties the list, so a second call returns
  // at once. The GET handlers below call it before they read decks, otherwise their counts and
  // queues would miss cards created with deck_ids.
  auto& reviews = service.module<ReviewState>();
  if (reviews.manualDeckLinks.empty()) return;
  // Keys point into the decks and cards themselves: copying 80,000 ids cost
  // more than the lookups, and more than in step with their number.
  auto& decks = service.module<DeckState>().decks;
  // The keys are views, so decks must not be added, removed or renamed by id while this map is in
  // use. The loop below changes just directReviewIds, which leaves the ids where they are.
  std::unordered_map<std::string_view, DeckState::Deck*> decksById;
  decksById.reserve(decks.size());
  for (auto& deck : decks) decksById.emplace(deck.id, &deck);
  std::unordered_map<std::string_view, std::unordered_set<std::string_view>> cardsOfOwner;
  // This set holds copies, unlike the two above: push_back on directReviewIds can reallocate the
  // vector and move its strings, which would leave views dangling.
  std::unordered_map<const DeckState::Deck*, std::unordered_set<std::string>> directOfDeck;
  for (const auto& [reviewId, deckId] : reviews.manualDeckLinks) {
    const auto found = decksById.find(deckId);
    // A link to a deck that does not exist is skipped here and then dropped by the clear at the
    // end, so it is not tried again later.
    if (found == decksById.end()) continue;
    DeckState::Deck& deck = *found->second;
    // try_emplace reports whether the owner is new, so an owner's cards are walked once, however
    // many links lead to that owner's decks.
    auto [owned, firstOfOwner] = cardsOfOwner.try_emplace(deck.userId);
    if (firstOfOwner) {
      for (const Json& card : reviews.cards(deck.userId)) {
        const Json& id = dev::field(card, "id");
        // get_ref yields the string inside the card rather than a copy, so the view is good for as
        // long as the card stays in place.
        if (id.is_string()) owned->second.insert(id.get_ref<const std::string&>());
      }
    }
    // The card must belong to the deck's owner. Without this test a link could put one user's card
    // id into another user's deck.
    if (!owned->second.count(reviewId)) continue;
    auto [direct, firstOfDeck] = directOfDeck.try_emplace(&deck);
    if (firstOfDeck) direct->second.insert(deck.directReviewIds.begin(), deck.directReviewIds.end());
    // The set insert fails for an id the deck already has, whether from before or from an earlier
    // link, so the id is appended once and new ids keep the order of the links.
    if (direct->second.insert(reviewId).second) deck.directReviewIds.push_back(reviewId);
  }
  reviews.manualDeckLinks.clear();
}

// The link between label and deck is stored on the label, in its deck_ids. A value there that is
// not an array counts as no link, which is why the type is tested before the search.
bool namesDeck(const Json& label, const std::string& deckId) {
  const Json& ids = dev::field(label, "deck_ids");
  const Json wanted(deckId);
  return ids.is_array() && std::find(ids.begin(), ids.end(), wanted) != ids.end();
}

// The labels that feed the deck, in the user's label order.
std::vector<const Json*> feedingLabels(DevService& service, const DeckState::Deck& deck) {
  // The pointers lead into the label store, so use them before labels are added or removed. The
  // callers here read them straight away.
  std::vector<const Json*> out;
  for (const auto& label : service.module<LabelState>().labelsOf(deck.userId)) {
    if (namesDeck(label, deck.id)) out.push_back(&label);
  }
  return out;
}

// Makes exactly the given labels of the user feed the deck.
void linkLabels(DevService& service, const std::string& userId, const std::string& deckId,
                const std::vector<std::string>& labelIds) {
  // An empty list unlinks the deck from all the user's labels, which is how deletion uses this
  // function. Ids that match none of the user's labels have no effect, so callers check them first
  // if that matters.
  const std::set<std::string> wantedIds(labelIds.begin(), labelIds.end());
  for (auto& label : service.module<LabelState>().labelsOf(userId)) {
    const bool wanted = wantedIds.count(label.value("id", std::string())) > 0;
    // operator[] adds a missing key as null, and the next line turns that into an empty array.
    // Labels that are not wanted get the array too.
    Json& ids = label["deck_ids"];
    if (!ids.is_array()) ids = Json::array();
    const bool linked = namesDeck(label, deckId);
    if (wanted && !linked) ids.push_back(deckId);
    // linked guarantees that find hits an element; erasing end() would be undefined.
    if (!wanted && linked) ids.erase(std::find(ids.begin(), ids.end(), Json(deckId)));
  }
}

// A card belongs by its own id or by its label, and the direct test comes first, so a card without
// a label can still be in the deck.
bool feedsDeck(const std::set<std::string>& directIds, const std::set<std::string>& labelIds,
               const Json& card) {
  if (directIds.count(card.value("id", std::string())) > 0) return true;
  auto label = card.find("label_id");
  if (label == card.end() || label->is_null()) return false;
  // A label_id that is not a string is compared by its JSON text: the number 7 matches the label
  // id "7".
  return labelIds.count(label->is_string() ? label->get<std::string>() : label->dump()) > 0;
}

// Walks the owner's cards once and copies the matches, so the result keeps the card order, and a
// card that is both added directly and labelled appears once. A direct id without a card yields
// nothing.
std::vector<Json> cardsOf(DevService& service, const DeckState::Deck& deck) {
  std::set<std::string> labelIds;
  for (const Json* label : feedingLabels(service, deck)) labelIds.insert(label->value("id", std::string()));
  const std::set<std::string> directIds(deck.directReviewIds.begin(), deck.directReviewIds.end());
  std::vector<Json> out;
  for (const auto& card : service.module<ReviewState>().cards(deck.userId)) {
    if (feedsDeck(directIds, labelIds, card)) out.push_back(card);
  }
  return out;
}

// card_count is worked out from the cards on each call, not stored, so it follows label changes
// without upkeep. The price is a walk over the owner's cards for each deck shown.
Json deckJson(DevService& service, const DeckState::Deck& deck) {
  Json labels = Json::array();
  for (const Json* label : feedingLabels(service, deck)) labels.push_back(*label);
  Json json{{"id", deck.id},
            {"name", deck.name},
            {"description", deck.description ? Json(*deck.description) : Json(nullptr)},
            {"is_system", deck.isSystem},
            {"labels", labels},
            {"card_count", cardsOf(service, deck).size()},
            {"created_at", deck.createdAt},
            {"updated_at", deck.updatedAt}};
  return json;
}

Json deckDetailJson(DevService& service, const DeckState::Deck& deck) {
  Json json = deckJson(service, deck);
  // One timestamp serves the whole answer, so the due count and the presented cards cannot
  // disagree about a card that falls due meanwhile.
  const std::string now = DevService::nowIso();
  const auto cards = cardsOf(service, deck);
  int due = 0;
  // The five boxes start at zero so that empty ones still appear in the answer.
  std::map<int, int> boxes{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
  Json list = Json::array();
  for (const auto& card : cards) {
    if (ReviewState::isDue(card, now)) ++due;
    const int bucket = card.value("bucket", 1);
    // Keeps stray buckets inside the five boxes: 0 counts in box 1 and 7 in box 5, while a card
    // without a bucket counts in box 1. The counts therefore add up to total.
    ++boxes[std::clamp(bucket, 1, 5)];
    list.push_back(ReviewState::present(card, now));
  }
  Json distribution = Json::object();
  // JSON object keys are text, so two cards in box 3 come out as "3": 2.
  for (const auto& [box, count] : boxes) distribution[std::to_string(box)] = count;
  json["total"] = cards.size();
  json["due"] = due;
  json["box_distribution"] = distribution;
  // This is the raw list of cards added by hand; cards that come in through a label appear just in
  // "cards".
  json["direct_review_ids"] = deck.directReviewIds;
  json["cards"] = list;
  return json;
}

// The three fields of a create or change, checked before anything changes.
struct DeckFields {
  std::string name;
  // Empty when the description is missing or blank; deckJson then shows null.
  std::optional<std::string> description;
  std::vector<std::string> labelIds;
  // Tells a missing label_ids from an empty one: on a change, missing keeps the present links and
  // [] removes them.
  bool labelsGiven = false;
};

// Fills out and returns true, or returns false after an error, when the caller must return without
// writing more. out may be half filled by then. selfId is the deck being changed, or empty for a
// new deck.
bool readDeckFields(DevService& service, const std::string& userId, const Json& body,
                    const std::string& selfId, DeckFields& out, httplib::Response& res) {
  dev::TextField name, description;
  if (!dev::readText(body, "name", name, res) || !dev::readText(body, "description", description, res))
    return false;
  out.labelsGiven = body.contains("label_ids");
  if (!dev::readTextList(body, "label_ids", out.labelIds, res, /*required=*/false)) return false;
  // The ids are checked against this user's own labels, so another user's label id gets the same
  // 422 as one that does not exist.
  std::set<std::string> known;
  for (const auto& label : service.module<LabelState>().labelsOf(userId))
    known.insert(label.value("id", std::string()));
  for (const auto& labelId : out.labelIds) {
    if (!known.count(labelId)) {
      DevService::sendDetail(res, 422, "Unknown label: " + labelId);
      return false;
    }
  }
  // A missing name and one made of spaces both end up empty here and get the 422 below, on a
  // change as well as on a create.
  out.name = name.value ? dev::trimmed(*name.value) : std::string();
  if (out.name.empty()) {
    DevService::sendDetail(res, 422, "name must not be empty");
    return false;
  }
  const DeckState::Deck* same = service.module<DeckState>().findByName(userId, out.name);
  // A deck may keep its own name on a change. On a create selfId is empty, so a deck found under
  // that name is a conflict.
  if (same && same->id != selfId) {
    DevService::sendDetail(res, 409, "A deck with this name already exists");
    return false;
  }
  // Trimming just decides whether the text is blank; a kept description is stored with its outer
  // spaces.
  if (description.value && !dev::trimmed(*description.value).empty()) out.description = *description.value;
  return true;
}

// Returns null once the 404 has been written, so callers only have to return.
DeckState::Deck* deckOr404(DevService& service, const std::string& userId, const std::string& id,
                           httplib::Response& res) {
  DeckState::Deck* deck = service.module<DeckState>().find(userId, id);
  if (!deck) DevService::sendDetail(res, 404, "Deck not found");
  return deck;
}

}  // namespace

DEVSERVICE_ROUTES(decks) {
  service.userRoute("GET", "/decks",
                    [&service](const httplib::Request&, httplib::Response& res, dev::User& user) {
                      takeOverManualLinks(service);
                      Json list = Json::array();
                      for (const auto& deck : service.module<DeckState>().decks) {
                        // The store holds the decks of all users together, hence the filter.
                        if (deck.userId == user.id) list.push_back(deckJson(service, deck));
                      }
                      DevService::sendJson(res, 200, list);
                    });

  service.userRoute(
      "POST", "/decks", dev::Body::object,
      [&service](const httplib::Request&, httplib::Response& res, dev::User& user, dev::Json& body) {
        DeckFields fields;
        if (!readDeckFields(service, user.id, body, std::string(), fields, res)) return;
        auto& deck = service.module<DeckState>().add(service, user.id, fields.name, fields.description);
        // The labels can be linked only after add, because the link needs the new deck's id.
        // Linking before the answer is built also makes its labels and card_count right.
        linkLabels(service, user.id, deck.id, fields.labelIds);
        DevService::sendJson(res, 201, deckJson(service, deck));
      });

  // The id group takes no slash, so it cannot swallow the "/queue" of a longer path.
  service.userRoute("GET", R"(/decks/([^/]+))",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      takeOverManualLinks(service);
                      if (auto* deck = deckOr404(service, user.id, req.matches[1], res)) {
                        DevService::sendJson(res, 200, deckDetailJson(service, *deck));
                      }
                    });

  service.userRoute(
      "PATCH", R"(/decks/([^/]+))", dev::Body::object,
      [&service](const httplib::Request& req, httplib::Response& res, dev::User& user, dev::Json& body) {
        DeckState::Deck* deck = deckOr404(service, user.id, req.matches[1], res);
        if (!deck) return;
        if (deck->isSystem) return DevService::sendDetail(res, 403, "System decks cannot be changed");
        DeckFields fields;
        // All checks finish before the first assignment, so a refused change leaves the deck as it
        // was.
        if (!readDeckFields(service, user.id, body, deck->id, fields, res)) return;
        deck->name = fields.name;
        // The description is replaced as a whole: a body without one clears the old text, unlike
        // label_ids.
        deck->description = fields.description;
        if (fields.labelsGiven) linkLabels(service, user.id, deck->id, fields.labelIds);
        deck->updatedAt = DevService::nowIso();
        DevService::sendJson(res, 200, deckJson(service, *deck));
      });

  service.userRoute("DELETE", R"(/decks/([^/]+))",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      DeckState::Deck* deck = deckOr404(service, user.id, req.matches[1], res);
                      if (!deck) return;
                      if (deck->isSystem)
                        return DevService::sendDetail(res, 403, "System decks cannot be deleted");
                      // Unlink first, or the labels would keep the id of a deck that is gone. The
                      // deck must not be used after remove.
                      linkLabels(service, user.id, deck->id, {});
                      service.module<DeckState>().remove(user.id, deck->id);
                      res.status = 204;
                    });

  service.userRoute("GET", R"(/decks/([^/]+)/queue)",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      takeOverManualLinks(service);
                      DeckState::Deck* deck = deckOr404(service, user.id, req.matches[1], res);
                      if (!deck) return;
                      int limit = kDefaultQueueLimit;
                      if (const std::string text = dev::queryParam(req, "limit"); !text.empty()) {
                        try {
                          // stoi throws both for text without a leading number, such as "abc", and
                          // for a number too large for int; either way the answer is 422.
                          limit = std::stoi(text);
                        } catch (...) {
                          return DevService::sendDetail(res, 422, "limit must be a whole number");
                        }
                        if (limit < 1) return DevService::sendDetail(res, 422, "limit must be at least 1");
                      }
                      const std::string now = DevService::nowIso();
                      std::vector<Json> due;
                      for (const auto& card : cardsOf(service, *deck)) {
                        if (ReviewState::isDue(card, now)) due.push_back(card);
                      }
                      // due_at is compared as text, which matches time order as long as the stamps
                      // share one format. A card without due_at sorts first, and equal stamps keep
                      // the card order because the sort is stable.
                      std::stable_sort(due.begin(), due.end(), [](const Json& a, const Json& b) {
                        return a.value("due_at", std::string()) < b.value("due_at", std::string());
                      });
                      Json list = Json::array();
                      for (const auto& card : due) {
                        // The cut comes after the sort, so with limit 2 and three due cards the
                        // two with the earliest due_at are sent.
                        if (static_cast<int>(list.size()) >= limit) break;
                        list.push_back(ReviewState::present(card, now));
                      }
                      DevService::sendJson(res, 200, list);
                    });

  service.userRoute("POST", R"(/decks/([^/]+)/reviews/([^/]+))",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      DeckState::Deck* deck = deckOr404(service, user.id, req.matches[1], res);
                      if (!deck) return;
                      const std::string reviewId = req.matches[2];
                      // The lookup goes by the user's id as well, so a card has to be found among
                      // that user's own before it joins the deck.
                      if (!service.module<ReviewState>().findCard(user.id, reviewId)) {
                        return DevService::sendDetail(res, 404, "Review not found");
                      }
                      // Adding the same card again still answers 200, but with added false and
                      // updated_at untouched.
                      const bool added = DeckState::addDirect(*deck, reviewId);
                      if (added) deck->updatedAt = DevService::nowIso();
                      DevService::sendJson(
                          res, 200, Json{{"deck_id", deck->id}, {"review_id", reviewId}, {"added", added}});
                    });

  service.userRoute("DELETE", R"(/decks/([^/]+)/reviews/([^/]+))",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      DeckState::Deck* deck = deckOr404(service, user.id, req.matches[1], res);
                      if (!deck) return;
                      auto& ids = deck->directReviewIds;
                      // Searches just the cards added by hand. A card that is in the deck through
                      // a label alone gets the 404, and one that is in both ways stays in the deck
                      // after this removal.
                      auto it = std::find(ids.begin(), ids.end(), std::string(req.matches[2]));
                      if (it == ids.end())
                        return DevService::sendDetail(res, 404, "Card was not added to this deck");
                      ids.erase(it);
                      deck->updatedAt = DevService::nowIso();
                      res.status = 204;
                    });
}

// Decks of the demo learner: two fed by labels, two filled card by card.
DEVSERVICE_SEED(reviews_decks) {
  auto g = service.lock();
  dev::User* demo = service.findUserByEmail(DevService::demoEmail());
  if (!demo) return;
  auto& decks = service.module<DeckState>();
  // This deck's name serves as the mark that the seed has run; while it exists, nothing below is
  // added again.
  if (decks.findByName(demo->id, "Everyday words")) return;
  const auto& cards = service.module<ReviewState>().cards(demo->id);
  // Gives the id of the first card with this word, or an empty string, which the loops below take
  // as "skip this word".
  auto idOf = [&](const char* word) {
    for (const auto& card : cards) {
      if (card.value("word_ref", std::string()) == word) return card.value("id", std::string());
    }
    return std::string();
  };
  // Finds a label by its header. An empty result passes through linkLabels without matching a
  // label that has an id.
  auto labelId = [&](const char* header) {
    for (const auto& label : service.module<LabelState>().labelsOf(demo->id)) {
      if (label.value("header", std::string()) == header) return label.value("id", std::string());
    }
    return std::string();
  };
  auto& vocabulary =
      decks.add(service, demo->id, "Vocabulary", std::string("Every word saved as vocabulary"), true);
  linkLabels(service, demo->id, vocabulary.id, {labelId("Vocabulary")});
  // Just the id is kept, as a copy. Each deck reference in this seed is finished with before the
  // next add, so it does not matter whether add moves the decks.
  const std::string phrasesId = decks.add(service, demo->id, "Idioms and phrasal verbs", std::nullopt).id;
  linkLabels(service, demo->id, phrasesId, {labelId("Idiom"), labelId("Phrasal verb")});

  auto& everyday =
      decks.add(service, demo->id, "Everyday words", std::string("Words met in the demo videos"));
  for (const char* word : {"serendipity", "reluctant", "thorough", "wander", "meticulous"}) {
    // Words without a card are left out, so the deck may start with fewer cards than words listed
    // and holds no empty id.
    if (const std::string id = idOf(word); !id.empty()) DeckState::addDirect(everyday, id);
  }
  auto& travel = decks.add(service, demo->id, "Travel phrases", std::nullopt);
  for (const char* word : {"take off", "to look forward to"}) {
    if (const std::string id = idOf(word); !id.empty()) DeckState::addDirect(travel, id);
  }
}
