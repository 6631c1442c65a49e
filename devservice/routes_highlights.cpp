// Words the learner marked in subtitle lines. Saving one also makes the
// flashcard for it, which the answer carries under "review".
#include <httplib.h>
#include "access_rules.h"
#include "dev_service.h"
#include "highlight_state.h"
#include "label_state.h"
#include "library_state.h"
#include "request_fields.h"
#include "review_state.h"
#include "transcript_state.h"

#include <algorithm>
#include <sstream>

using dev::DevService;
using dev::HighlightState;
using dev::Json;
using dev::ReviewState;
using dev::TranscriptState;

namespace {

// The highlight key: lower case, runs of white space made one blank.
std::string normalised(const std::string& word) {
  // Reading with >> drops leading and trailing white space too, so "  Give \t Up " becomes "give
  // up". Text of nothing but white space gives "", which the POST handler uses to refuse blank
  // words.
  std::istringstream in(word);
  std::string piece, out;
  while (in >> piece) out += (out.empty() ? "" : " ") + piece;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Finds the card through its "highlight_id". The scan only reads; the pointer comes from findCard,
// so that callers can change the stored card through it. Gives null when no card belongs to the
// highlight, and callers must check for that.
Json* cardOfHighlight(DevService& service, const std::string& userId, const std::string& highlightId) {
  for (const auto& card : service.module<ReviewState>().cards(userId)) {
    if (card.value("highlight_id", std::string()) == highlightId) {
      return service.module<ReviewState>().findCard(userId, card.value("id", std::string()));
    }
  }
  return nullptr;
}

// `highlight` must already hold "id", "highlight_word", "subtitle_context_id" and "label_id"
// (which may be null), because reading through a const Json adds no missing keys. The result
// refers to the card as stored by ReviewState, not to the local one, which has been moved from.
Json& makeCard(DevService& service, const std::string& userId, const Json& highlight,
               const TranscriptState::ContextHit& context) {
  Json card{{"card_type", "highlight"},
            {"highlight_id", highlight["id"]},
            {"word_ref", highlight["highlight_word"]},
            {"subtitle_context", Json{{"id", highlight["subtitle_context_id"]}, {"text", context.text}}},
            {"video", Json{{"id", context.videoId}}},
            {"timestamp", context.start}};
  // A card without a label has no "label_id" key, whereas a highlight stores null. setCardLabel
  // keeps the same rule.
  if (!highlight["label_id"].is_null()) card["label_id"] = highlight["label_id"];
  return service.module<ReviewState>().addCard(service, userId, std::move(card));
}

// Translates a highlight's null label into a missing key on the card, so that relabelling leaves a
// card in the same form as makeCard would.
void setCardLabel(Json& card, const Json& labelId) {
  if (labelId.is_null()) {
    card.erase("label_id");
  } else {
    card["label_id"] = labelId;
  }
}

}  // namespace

DEVSERVICE_ROUTES(highlights) {
  service.userRoute("GET", "/highlights",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      // Presence is tested apart from the value: without the parameter all the
                      // user's highlights are listed, but an empty "subtitle_context_id=" still
                      // filters, for highlights whose context id is empty.
                      const bool filtered = req.has_param("subtitle_context_id");
                      const std::string contextId = dev::queryParam(req, "subtitle_context_id");
                      Json list = Json::array();
                      for (const auto& h : service.module<HighlightState>().highlights) {
                        // The list holds the marks of all users together, so each reader has to
                        // filter by owner.
                        if (h.userId != user.id) continue;
                        if (filtered && h.json.value("subtitle_context_id", std::string()) != contextId)
                          continue;
                        list.push_back(h.json);
                      }
                      DevService::sendJson(res, 200, list);
                    });

  service.userRoute(
      "POST", "/highlights", dev::Body::object,
      [&service](const httplib::Request&, httplib::Response& res, dev::User& user, dev::Json& body) {
        // A TextField tells an absent field from a null one through `present` and `value`. When
        // readText gives false the refusal is already in `res`, so the handler just returns.
        dev::TextField contextId, word, labelId;
        if (!dev::readText(body, "subtitle_context_id", contextId, res) ||
            !dev::readText(body, "highlight_word", word, res) ||
            !dev::readText(body, "label_id", labelId, res)) {
          return;
        }
        if (!contextId.value || !word.value || normalised(*word.value).empty()) {
          return DevService::sendDetail(res, 422, "subtitle_context_id and highlight_word are required");
        }
        // Optional: null is stored as null. A number written as 2.0 is refused, since JSON parsing
        // makes it a floating-point value.
        const Json& wordIdx = dev::field(body, "word_idx");
        if (!wordIdx.is_null() && !wordIdx.is_number_integer()) {
          return DevService::sendDetail(res, 422, "word_idx must be a whole number");
        }
        // A line of a lesson the caller may not read is not there for them,
        // as the lesson's transcripts are not (context ids are sequential).
        auto& library = service.module<dev::LibraryState>();
        // Captures by reference, so it may only be used while this handler runs; findContext calls
        // it with the id of the video a line belongs to.
        const auto readable = [&library, &user](const std::string& videoId) {
          return dev::transcriptReadableBy(library, videoId, user);
        };
        // An unknown line and one the caller may not read give the same 404, so the answer does
        // not tell them apart.
        const auto context = service.module<TranscriptState>().findContext(*contextId.value, readable);
        if (!context) return DevService::sendDetail(res, 404, "Subtitle context not found");
        // A word goes under one of the caller's own labels: one deleted
        // meanwhile is refused, not stored as a dangling id.
        if (labelId.value && !service.module<dev::LabelState>().find(user.id, *labelId.value)) {
          return DevService::sendDetail(res, 404, "Label not found");
        }
        const Json label = labelId.value ? Json(*labelId.value) : Json(nullptr);

        // Saving a word that is already marked in this line relabels it.
        auto& state = service.module<HighlightState>();
        // A mark is identified by user, line and normalised word. "Give  Up" therefore finds a
        // stored "give up", and `word_idx` plays no part in the match.
        Json* highlight = nullptr;
        for (auto& h : state.highlights) {
          if (h.userId == user.id && h.json.value("subtitle_context_id", std::string()) == *contextId.value &&
              normalised(h.json.value("highlight_word", std::string())) == normalised(*word.value)) {
            highlight = &h.json;
          }
        }
        int status = 200;
        if (highlight) {
          (*highlight)["label_id"] = label;
          (*highlight)["updated_at"] = DevService::nowIso();
        } else {
          // 201 tells the client that a new mark was made; relabelling an existing one answers
          // 200.
          status = 201;
          state.highlights.push_back({user.id, Json{{"id", service.newId("hl")},
                                                    {"subtitle_context_id", *contextId.value},
                                                    {"highlight_word", dev::trimmed(*word.value)},
                                                    {"word_idx", wordIdx},
                                                    {"label_id", label},
                                                    {"context_text", context->text},
                                                    {"created_at", DevService::nowIso()},
                                                    {"updated_at", nullptr}}});
          // Taken only after push_back, because growing the list may move its elements and leave
          // earlier pointers dangling.
          highlight = &state.highlights.back().json;
        }
        // Looked up for old and new marks alike: a new highlight has no card yet, and an existing
        // one whose card is gone gets a fresh one here.
        Json* card = cardOfHighlight(service, user.id, (*highlight)["id"].get<std::string>());
        if (card) {
          setCardLabel(*card, label);
        } else {
          card = &makeCard(service, user.id, *highlight, *context);
        }
        // A copy, so that "review" goes into the answer without being stored in the highlight.
        Json answer = *highlight;
        answer["review"] = ReviewState::present(*card);
        DevService::sendJson(res, status, answer);
      });

  service.userRoute(
      "PATCH", R"(/highlights/([^/]+))", dev::Body::object,
      [&service](const httplib::Request& req, httplib::Response& res, dev::User& user, dev::Json& body) {
        dev::TextField labelId;
        if (!dev::readText(body, "label_id", labelId, res)) return;
        // Null is a valid value and clears the label, so only a body without the key is refused.
        if (!labelId.present) return DevService::sendDetail(res, 422, "label_id is required");
        Json* highlight = service.module<HighlightState>().find(user.id, req.matches[1]);
        if (!highlight) return DevService::sendDetail(res, 404, "Highlight not found");
        const Json label = labelId.value ? Json(*labelId.value) : Json(nullptr);
        (*highlight)["label_id"] = label;
        (*highlight)["updated_at"] = DevService::nowIso();
        // The card repeats the highlight's label, so both change together. A highlight without a
        // card is still relabelled.
        if (Json* card = cardOfHighlight(service, user.id, req.matches[1])) setCardLabel(*card, label);
        DevService::sendJson(res, 200, *highlight);
      });
}

// The marks behind the demo learner's highlight cards (saved from the first
// demo video), under the demo labels, so that the player shows them coloured.
DEVSERVICE_SEED(reviews_highlights) {
  // Held until the seed ends, as the loop below changes cards and highlights together.
  auto g = service.lock();
  dev::User* demo = service.findUserByEmail(DevService::demoEmail());
  if (!demo) return;
  auto& state = service.module<HighlightState>();
  // Marks of any user, not just the demo learner's, stop the seeding, so a second run adds no
  // duplicates.
  if (!state.highlights.empty()) return;
  // Finds a label by its exact name. The labels must be seeded before this runs: without them it
  // gives null, the marks get no label and the cards keep what they have.
  auto labelId = [&](const char* header) {
    for (const auto& label : service.module<dev::LabelState>().labelsOf(demo->id)) {
      if (label.value("header", std::string()) == header) return Json(label.value("id", std::string()));
    }
    return Json(nullptr);
  };
  // Iterates by reference, since the label is written into the stored card itself.
  for (auto& card : service.module<ReviewState>().forUser(demo->id).cards) {
    const std::string highlightId = card.value("highlight_id", std::string());
    // Only cards made from a highlight name both a highlight and a subtitle line; the others have
    // nothing to mark.
    if (highlightId.empty() || !card.contains("subtitle_context")) continue;
    const std::string contextId = card["subtitle_context"].value("id", std::string());
    // The predicate accepts every video, as no caller's access is in question here.
    const auto context =
        service.module<TranscriptState>().findContext(contextId, [](const std::string&) { return true; });
    if (!context) continue;
    const std::string word = card.value("word_ref", std::string());
    // Phrases go under their own label, so the demo shows two colours.
    const Json label = labelId(word.find(' ') == std::string::npos ? "Vocabulary" : "Phrasal verb");
    if (!label.is_null()) card["label_id"] = label;
    // Index of the first line word that begins like the saved word.
    const std::string key = normalised(word);
    // For "give up" this is "give". Without a blank, find gives npos and substr keeps the whole
    // word.
    const std::string first = key.substr(0, key.find(' '));
    // Stays null when no word of the line matches.
    Json wordIdx = nullptr;
    std::istringstream in(context->text);
    std::string piece;
    for (int i = 0; in >> piece; ++i) {
      // rfind with position 0 tests only the start of the piece. "party" therefore finds "Party,"
      // despite the comma and "give" finds "gives", but "giving" does not match.
      if (normalised(piece).rfind(first, 0) == 0) {
        wordIdx = i;
        break;
      }
    }
    // Reuses the id the card already names, which is what lets cardOfHighlight find the card when
    // the mark is relabelled later.
    state.highlights.push_back({demo->id, Json{{"id", highlightId},
                                               {"subtitle_context_id", contextId},
                                               {"highlight_word", word},
                                               {"word_idx", wordIdx},
                                               {"label_id", label},
                                               {"context_text", context->text},
                                               {"created_at", card.value("created_at", DevService::nowIso())},
                                               {"updated_at", nullptr}}});
  }
}
