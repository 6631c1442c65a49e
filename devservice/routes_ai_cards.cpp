// Cards that an AI client proposed through an MCP connection link, waiting
// for the learner, and the links themselves. Accepting a card makes it a
// flashcard in the deck the client suggested (created when missing).
#include <httplib.h>
#include "ai_card_state.h"
#include "deck_state.h"
#include "dev_service.h"
#include "request_fields.h"
#include "review_state.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <random>
#include <sstream>
#include <unordered_map>

using dev::AiCardState;
using dev::DevService;
using dev::Json;

namespace {

constexpr const char* kFallbackDeckName = "AI suggestions";

std::string randomSecret() {
  static std::mt19937_64 rng{std::random_device{}()};
  std::ostringstream out;
  out << std::hex << rng() << rng();
  return out.str();
}

Json optionalText(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// The link as listed: the connection secret is shown only once, on creation.
Json linkJson(const AiCardState::Link& link) {
  return Json{{"id", link.id},
              {"label", link.label},
              {"created_at", link.createdAt},
              {"last_used_at", optionalText(link.lastUsedAt)},
              {"revoked_at", optionalText(link.revokedAt)}};
}

// Now in UTC with microseconds, as the service stamps a link's last use.
std::string nowIsoMicros() {
  const auto now = std::chrono::system_clock::now();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::ostringstream out;
  out << std::put_time(&tm, "%Y-%m-%dT%H:%M:%S") << '.' << std::setw(6) << std::setfill('0') << us << 'Z';
  return out.str();
}

// The texts of a client's proposal, each moved out of it; null and absent
// give the field's fallback. Anything but text is refused: a proposal is
// listed inside a card inside a list, so a value nested as deep as a body
// may be made the whole list too deep for the client to read, and an accept
// read a non-text front as text and failed.
bool takeProposalTexts(Json& body, Json& card, httplib::Response& res) {
  const std::pair<const char*, Json> fields[] = {{"front_text", ""},
                                                 {"back_text", ""},
                                                 {"suggested_deck_name", ""},
                                                 {"source", "mcp"},
                                                 {"examples", nullptr}};
  for (const auto& [key, fallback] : fields) {
    dev::TextField text;
    if (!dev::readText(body, key, text, res)) return false;
    card[key] = text.value ? Json(std::move(*text.value)) : fallback;
  }
  return true;
}

bool isPending(const Json& card) { return card.value("status", std::string()) == "pending"; }

// The user's decks by name, indexed in one pass; a deck named for the first
// time is made. Accepting thousands of suggestions at once searched every
// deck once per card.
class DecksByName {
 public:
  DecksByName(DevService& service, std::string userId) : m_service(service), m_userId(std::move(userId)) {
    const auto& decks = service.module<dev::DeckState>().decks;
    for (std::size_t i = 0; i < decks.size(); ++i) {
      if (decks[i].userId == m_userId) m_positions.emplace(decks[i].name, i);
    }
  }
  // Positions stay valid: decks are only added while this lives.
  dev::DeckState::Deck& named(const std::string& name) {
    auto& decks = m_service.module<dev::DeckState>();
    if (const auto found = m_positions.find(name); found != m_positions.end())
      return decks.decks[found->second];
    dev::DeckState::Deck& made = decks.add(m_service, m_userId, name, std::nullopt);
    m_positions.emplace(name, decks.decks.size() - 1);
    return made;
  }

 private:
  DevService& m_service;
  std::string m_userId;
  std::unordered_map<std::string, std::size_t> m_positions;
};

// Turns a pending suggestion into a flashcard of its suggested deck.
void accept(DevService& service, const std::string& userId, Json& card, DecksByName& decks) {
  const std::string front = card.value("front_text", std::string());
  auto& reviews = service.module<dev::ReviewState>();
  Json& review = reviews.addCard(service, userId,
                                 Json{{"card_type", "manual"},
                                      {"front_text", front},
                                      {"word_ref", front},
                                      {"back_text", card.value("back_text", std::string())}});
  std::string deckName = dev::trimmed(card.value("suggested_deck_name", std::string()));
  if (deckName.empty()) deckName = kFallbackDeckName;
  dev::DeckState::Deck& deck = decks.named(deckName);
  // A new card cannot be in the deck yet: no search of the deck's list (an
  // accept-all of thousands would search it once per card).
  deck.directReviewIds.push_back(review["id"].get<std::string>());
  card["status"] = "accepted";
  card["deck_id"] = deck.id;
  card["review_id"] = review["id"];
}

// The edited texts of an accept, checked before anything changes.
bool applyEdits(const Json& body, Json& card, httplib::Response& res) {
  dev::TextField front, back;
  if (!dev::readText(body, "front_text", front, res) || !dev::readText(body, "back_text", back, res))
    return false;
  const std::string newFront =
      front.value ? dev::trimmed(*front.value) : card.value("front_text", std::string());
  const std::string newBack = back.value ? dev::trimmed(*back.value) : card.value("back_text", std::string());
  if (newFront.empty() || newBack.empty()) {
    DevService::sendDetail(res, 422, "front_text and back_text must not be empty");
    return false;
  }
  card["front_text"] = newFront;
  card["back_text"] = newBack;
  return true;
}

}  // namespace

DEVSERVICE_ROUTES(ai_cards) {
  service.userRoute("GET", "/ai-cards/count",
                    [&service](const httplib::Request&, httplib::Response& res, dev::User& user) {
                      const auto& cards = service.module<AiCardState>().cards;
                      const auto count = std::count_if(cards.begin(), cards.end(), [&](const auto& c) {
                        return c.userId == user.id && isPending(c.json);
                      });
                      DevService::sendJson(res, 200, Json{{"count", count}});
                    });

  service.userRoute("GET", "/ai-cards",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      const std::string status = dev::queryParam(req, "status");
                      Json list = Json::array();
                      for (const auto& c : service.module<AiCardState>().cards) {
                        if (c.userId != user.id) continue;
                        if (!status.empty() && c.json.value("status", std::string()) != status) continue;
                        list.push_back(c.json);
                      }
                      // Uncompressed (the charset keeps cpp-httplib from
                      // packing it): brotli took 700 ms over 500 suggestions.
                      res.status = 200;
                      res.set_content(list.dump(), "application/json; charset=utf-8");
                    });

  service.userRoute(
      "POST", R"(/ai-cards/([^/]+)/accept)", dev::Body::object,
      [&service](const httplib::Request& req, httplib::Response& res, dev::User& user, dev::Json& body) {
        AiCardState::Card* card = service.module<AiCardState>().find(user.id, req.matches[1]);
        if (!card) return DevService::sendDetail(res, 404, "Suggested card not found");
        if (!isPending(card->json))
          return DevService::sendDetail(res, 409, "Suggested card is no longer pending");
        Json edited = card->json;
        if (!applyEdits(body, edited, res)) return;
        DecksByName decks(service, user.id);
        accept(service, user.id, edited, decks);
        card->json = std::move(edited);
        DevService::sendJson(res, 200, card->json);
      });

  service.userRoute("POST", R"(/ai-cards/([^/]+)/reject)",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      AiCardState::Card* card = service.module<AiCardState>().find(user.id, req.matches[1]);
                      if (!card) return DevService::sendDetail(res, 404, "Suggested card not found");
                      if (!isPending(card->json))
                        return DevService::sendDetail(res, 409, "Suggested card is no longer pending");
                      card->json["status"] = "rejected";
                      DevService::sendJson(res, 200, card->json);
                    });

  service.userRoute(
      "POST", "/ai-cards/accept-all", dev::Body::object,
      [&service](const httplib::Request&, httplib::Response& res, dev::User& user, dev::Json& body) {
        std::vector<std::string> ids;
        if (!dev::readTextList(body, "ids", ids, res)) return;
        int accepted = 0;
        // The user's cards indexed once, not searched once per id: both lists
        // come from clients.
        std::unordered_map<std::string, AiCardState::Card*> byId;
        for (auto& card : service.module<AiCardState>().cards) {
          if (card.userId == user.id) byId.emplace(card.json.value("id", std::string()), &card);
        }
        DecksByName decks(service, user.id);
        for (const auto& id : ids) {
          const auto found = byId.find(id);
          if (found == byId.end() || !isPending(found->second->json)) continue;
          accept(service, user.id, found->second->json, decks);
          ++accepted;
        }
        DevService::sendJson(res, 200, Json{{"accepted_count", accepted}});
      });

  service.userRoute("GET", "/mcp/tokens",
                    [&service](const httplib::Request&, httplib::Response& res, dev::User& user) {
                      Json list = Json::array();
                      for (const auto& link : service.module<AiCardState>().links) {
                        if (link.userId == user.id) list.push_back(linkJson(link));
                      }
                      DevService::sendJson(res, 200, list);
                    });

  service.userRoute(
      "POST", "/mcp/tokens", dev::Body::object,
      [&service](const httplib::Request& req, httplib::Response& res, dev::User& user, dev::Json& body) {
        dev::TextField label;
        if (!dev::readText(body, "label", label, res)) return;
        if (!label.value || dev::trimmed(*label.value).empty()) {
          return DevService::sendDetail(res, 422, "label must not be empty");
        }
        AiCardState::Link link{
            service.newId("mcp"), user.id, *label.value, randomSecret(), DevService::nowIso(), {}, {}};
        service.module<AiCardState>().links.push_back(link);
        Json answer = linkJson(link);
        answer["token"] = link.secret;
        answer["mcp_url"] = "http://" + req.get_header_value("Host") + "/mcp/" + link.secret;
        DevService::sendJson(res, 201, answer);
      });

  service.userRoute("DELETE", R"(/mcp/tokens/([^/]+))",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      for (auto& link : service.module<AiCardState>().links) {
                        if (link.userId != user.id || link.id != req.matches[1]) continue;
                        if (!link.revokedAt) link.revokedAt = DevService::nowIso();
                        res.status = 204;
                        return;
                      }
                      DevService::sendDetail(res, 404, "Connection link not found");
                    });
}

// A stand-in for an AI chat client that holds a connection URL: a POST on it
// proposes one flashcard for the link's owner. The real MCP protocol is not
// spoken; this is enough to see a proposal travel from a link to the list.
DEVSERVICE_ROUTES(mcp_client) {
  service.route("POST", R"(!/mcp/([^/]+))", [&service](const httplib::Request& req, httplib::Response& res) {
    auto guard = service.lock();
    AiCardState::Link* link = nullptr;
    for (auto& candidate : service.module<AiCardState>().links) {
      if (candidate.secret == req.matches[1].str() && !candidate.revokedAt) link = &candidate;
    }
    if (!link) return DevService::sendDetail(res, 401, "Unknown or revoked connection link");
    std::optional<Json> body = dev::objectBody(req, res);
    if (!body) return;
    Json card{{"id", nullptr}};
    if (!takeProposalTexts(*body, card, res)) return;
    link->lastUsedAt = nowIsoMicros();
    card["id"] = service.newId("aicard");
    card["status"] = "pending";
    card["deck_id"] = nullptr;
    card["review_id"] = nullptr;
    card["created_at"] = DevService::nowIso();
    service.module<AiCardState>().cards.push_back({link->userId, card});
    DevService::sendJson(res, 201, card);
  });
}

// Suggestions from an AI client for the demo learner, and the link it used.
DEVSERVICE_SEED(reviews_ai_cards) {
  auto g = service.lock();
  dev::User* demo = service.findUserByEmail(DevService::demoEmail());
  if (!demo) return;
  auto& state = service.module<AiCardState>();
  if (!state.cards.empty()) return;
  // Outside text of every kind a client may send: Markdown and HTML-looking
  // texts, an empty deck name, no source, examples of spaces only.
  const Json seeds[] = {
      {{"front_text", "break the ice"},
       {"back_text", "to make people feel **more relaxed** when they first meet"},
       {"suggested_deck_name", "Idioms"},
       {"source", "mcp"},
       {"examples", "She told a joke to break the ice.\nThe game broke the ice at the party."}},
      {{"front_text", "run out of"},
       {"back_text", "to have *no more* of something:\n\n- milk\n- time"},
       {"suggested_deck_name", ""},
       {"examples", "   "}},
      {{"front_text", "<b>eager</b>"},
       {"back_text", "<img src=file:///etc/passwd> wanting **very much** to do something"},
       {"suggested_deck_name", "Travel words"},
       {"source", "chat"},
       {"examples", nullptr}},
      {{"front_text", "itinerary"},
       {"back_text", "a planned route of a journey"},
       {"suggested_deck_name", "Travel words"},
       {"source", "mcp"},
       {"examples", "Our itinerary includes three cities."}},
  };
  for (const Json& seed : seeds) {
    Json card{{"id", service.newId("aicard")}};
    card.update(seed);
    card["status"] = "pending";
    card["deck_id"] = nullptr;
    card["review_id"] = nullptr;
    card["created_at"] = DevService::nowIso();
    state.cards.push_back({demo->id, std::move(card)});
  }
  state.links.push_back({service.newId("mcp"), demo->id, "Desktop AI chat", randomSecret(),
                         "2026-01-10T08:00:00.000Z", std::string("2026-01-12T18:30:00.123456Z"), std::nullopt});
  state.links.push_back({service.newId("mcp"), demo->id, "Old laptop chat", randomSecret(),
                         "2025-11-02T09:00:00.000Z", std::nullopt, std::string("2025-12-01T12:00:00.000Z")});
}
