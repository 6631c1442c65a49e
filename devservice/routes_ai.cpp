// The service's AI: word explanations in the shared word-details schema
// (written here by a deterministic stand-in, or imported from an external AI
// chat), the learner's like or dislike of one, usage counts and Ask-AI.
#include <httplib.h>
#include "ai_usage_state.h"
#include "demo_lexicon.h"
#include "dev_service.h"
#include "request_fields.h"

#include <set>

using dev::DevService;
using dev::Json;

namespace {

// The module's store of explanations, shared by the word-details, import and feedback handlers and
// by the seed, which reach it through service.module. A result is identified for lookup by user,
// textKey and context together, and for rating by user and id.
struct AiState {
  struct Result {
    std::string id;
    std::string userId;
    std::string textKey;                 // the term, lower case, trimmed
    std::optional<std::string> context;  // the sentence
    Json details;                        // without "id" and "feedback"
    Json feedback;                       // "like", "dislike" or null
  };
  // Oldest first: handlers and the seed only append. find depends on this order, and a push_back
  // may move the elements, so a Result pointer must not be used after one.
  std::vector<Result> results;

  // textKey must already be lower case, since the comparison is exact. A missing context equals
  // only another missing context: a request without a sentence does not match a result stored with
  // one, nor one stored with an empty sentence. The pointer leads into results, not to a copy.
  Result* find(const std::string& userId, const std::string& textKey,
               const std::optional<std::string>& context) {
    // The newest explanation wins.
    for (auto it = results.rbegin(); it != results.rend(); ++it) {
      if (it->userId == userId && it->textKey == textKey && it->context == context) return &*it;
    }
    // Null tells the POST handler to make a new explanation and the GET handler to answer 404.
    return nullptr;
  }
};

// Works on a copy, so the stored details stay free of both keys. Feedback is added at answer time
// and thus shows the current rating, null until the learner gives one.
Json answerOf(const AiState::Result& result) {
  Json out = result.details;
  out["id"] = result.id;
  out["feedback"] = result.feedback;
  return out;
}

// The search is exact, including case: "Take off" is not found in "The plane will take off", which
// gives an empty list. A term that occurs several times is still listed once.
Json bolded(const std::string& text, const std::string& term) {
  return text.find(term) == std::string::npos ? Json::array() : Json::array({term});
}

// A stand-in for the service's AI: the demo dictionary where it knows the
// term, plain templates elsewhere; always valid against the schema.
Json explain(const std::string& term, const std::optional<std::string>& context) {
  // Null for a term the dictionary lacks, so every use of entry below needs its own fallback.
  const dev::LexiconEntry* entry = dev::findLexiconEntry(term);
  // Without an entry a space decides: "run" becomes "word", "run out" becomes "other_phrase". Both
  // are among the types that followsSchema accepts.
  std::string type =
      entry ? entry->expressionType : (term.find(' ') == std::string::npos ? "word" : "other_phrase");
  const std::string definition =
      entry ? entry->gloss : "The meaning of \"" + term + "\" in everyday English.";
  // The learner's own sentence goes before the dictionary's example, and the template comes last.
  const std::string sentence = context.value_or(entry ? entry->example : "\"" + term + "\" is used here.");
  const std::string translation = entry ? entry->translation : "«" + term + "»";
  const std::string inContext = "Here \"" + term + "\" means: " + definition;
  Json examples = Json::array();
  // Three shapes, because the schema asks for exactly three examples. The dictionary's example may
  // hold the term in another form or case; bolded then gives an empty list for it.
  const std::string shapes[] = {"I heard the word \"" + term + "\" today.",
                                "Can you use \"" + term + "\" in a sentence?",
                                entry ? entry->example : "Try to remember \"" + term + "\"."};
  for (const auto& s : shapes) {
    // The translation is just a Persian label followed by the English sentence, with no bold terms
    // of its own.
    examples.push_back(Json{{"sentence", s},
                            {"sentence_bold_terms", bolded(s, term)},
                            {"translation", "ترجمه: " + s},
                            {"translation_bold_terms", Json::array()}});
  }
  // These keys and their nesting mirror the checks in followsSchema, so a change to the shape must
  // be made in both places. The id and feedback are left to answerOf.
  return Json{{"detected_term", term},
              {"expression_type", type},
              {"definition", Json{{"text", definition},
                                  {"bold_terms", Json::array()},
                                  {"meaning_in_context", inContext},
                                  {"meaning_in_context_bold_terms", bolded(inContext, term)}}},
              {"translation", Json{{"word", translation},
                                   {"word_bold_terms", Json::array()},
                                   {"sentence", Json{{"english", sentence},
                                                     {"english_bold_terms", bolded(sentence, term)},
                                                     {"translation", "ترجمه: " + sentence},
                                                     {"translation_bold_terms", Json::array()}}}}},
              {"examples", examples}};
}

// An empty array passes, which matters because explanations often carry empty bold lists.
bool isTextList(const Json& v) {
  if (!v.is_array()) return false;
  for (const auto& item : v) {
    if (!item.is_string()) return false;
  }
  return true;
}

// Checks that the keys in texts hold strings and those in lists hold arrays of strings. Keys not
// named are let through.
bool hasFields(const Json& object, std::initializer_list<const char*> texts,
               std::initializer_list<const char*> lists) {
  if (!object.is_object()) return false;
  for (const char* k : texts) {
    // contains must come first: subscripting a const Json with an absent key is undefined.
    if (!object.contains(k) || !object[k].is_string()) return false;
  }
  for (const char* k : lists) {
    if (!object.contains(k) || !isTextList(object[k])) return false;
  }
  return true;
}

// An imported answer must follow the word-details schema.
bool followsSchema(const Json& d) {
  // Built once, on the first call, and kept for later ones.
  static const std::set<std::string> types{"word",     "phrasal_verb",   "idiom",
                                           "compound", "multiword_verb", "other_phrase"};
  // Has to run before the type lookup, since get<std::string> throws on a value that is not text.
  if (!hasFields(d, {"detected_term", "expression_type"}, {})) return false;
  if (!types.count(d["expression_type"].get<std::string>())) return false;
  // Nested parts go through hasFields too, which turns down anything but an object before its keys
  // are read.
  if (!hasFields(dev::field(d, "definition"), {"text", "meaning_in_context"},
                 {"bold_terms", "meaning_in_context_bold_terms"})) {
    return false;
  }
  const Json& translation = dev::field(d, "translation");
  if (!hasFields(translation, {"word"}, {"word_bold_terms"})) return false;
  if (!hasFields(dev::field(translation, "sentence"), {"english", "translation"},
                 {"english_bold_terms", "translation_bold_terms"})) {
    return false;
  }
  const Json& examples = dev::field(d, "examples");
  // Neither more nor fewer than three, the number explain produces.
  if (!examples.is_array() || examples.size() != 3) return false;
  for (const auto& e : examples) {
    if (!hasFields(e, {"sentence", "translation"}, {"sentence_bold_terms", "translation_bold_terms"}))
      return false;
  }
  return true;
}

// The common fields of a word-details request: text (required), context.
bool readTerm(const Json& body, std::string& text, std::optional<std::string>& context,
              httplib::Response& res) {
  // videoId and subtitleId are read only so that a value of the wrong type is refused; what they
  // hold is not used.
  dev::TextField t, c, videoId, subtitleId;
  if (!dev::readText(body, "text", t, res) || !dev::readText(body, "context", c, res) ||
      !dev::readText(body, "video_id", videoId, res) ||
      !dev::readText(body, "subtitle_id", subtitleId, res)) {
    return false;
  }
  // A missing text and one of spaces alone both end up empty here and get the same 422.
  text = t.value ? dev::trimmed(*t.value) : std::string();
  if (text.empty()) {
    DevService::sendDetail(res, 422, "text is required");
    return false;
  }
  // Kept exactly as sent, neither trimmed nor lower-cased, so a sentence that differs by one space
  // is a different key for find.
  context = c.value;
  return true;
}

// Every block kind the client draws: outlined sections, a table with a
// right-aligned column, a list numbered with ")", bullets, a rule, inline
// code and a Persian phrase.
std::string markdownAnswer(const std::string& question, const std::string& category) {
  if (category == "grammar") {
    return "## Rule\n\nYou asked: *" + question +
           "*. Use the **present perfect** for a past action that matters now.\n\n"
           "## Structure / Formation\n\n"
           "| Subject | Auxiliary | Participle | Uses |\n|:---|:---:|---|---:|\n"
           "| I / you / we / they | have | lived | 128 |\n| he / she / it | has | lived | 64 |\n\n"
           "1) Start with the subject.\n2) Add `have` or `has`.\n3) Finish with the past participle.\n\n"
           "---\n\n## Common mistakes\n\n- *I have seen him yesterday* mixes a finished time with the "
           "perfect.\n- In Persian the idea reads \"\u0627\u06cc\u0646\u062c\u0627 \u0632\u0646\u062f\u06af\u06cc "
           "\u06a9\u0631\u062f\u0647\u200c\u0627\u0645\" (I have lived here).";
  }
  if (category == "vocabulary") {
    return "## Meaning\n\nYou asked: *" + question +
           "*. The **core meaning** is to stop trying; in Persian "
           "\u062f\u0633\u062a \u06a9\u0634\u06cc\u062f\u0646.\n\n"
           "## Examples\n\n| Sentence | Register | Frequency |\n|:---|---|---:|\n"
           "| Don't give up now. | neutral | 92 |\n| She gave up smoking. | informal | 71 |\n\n"
           "1) Note the core meaning.\n2) Learn one collocation: `give up hope`.\n3) Write your own example.\n\n"
           "---\n\n### Synonyms & Antonyms\n\n- quit, abandon\n- persist, carry on";
  }
  // Reached for "general", the one category left after the ask handler's check.
  return "You asked: *" + question +
         "*\n\nA short answer: practise a little every day, and **review** your cards.";
}

// Returns a reference, so callers count directly in the stored usage.
dev::AiUsageState::Usage& usageOf(DevService& service, const std::string& userId) {
  return service.module<dev::AiUsageState>().usage[userId];
}

}  // namespace

DEVSERVICE_ROUTES(ai) {
  service.userRoute(
      "POST", "/ai/word-details", dev::Body::object,
      [&service](const httplib::Request&, httplib::Response& res, dev::User& user, dev::Json& body) {
        std::string text;
        std::optional<std::string> context;
        // Comes before the counters, so a refused request is not counted.
        if (!readTerm(body, text, context, res)) return;
        auto& state = service.module<AiState>();
        auto& usage = usageOf(service, user.id);
        ++usage.requests;
        // A fixed 120 plus a quarter of the bytes, rounded down. "take off" (8) with "The plane
        // will take off in ten minutes." (39) gives 47 / 4 = 11, so 131. A repeated request is
        // charged this as well.
        usage.inputTokens += 120 + static_cast<long>(text.size() + context.value_or("").size()) / 4;
        // Imported explanations are found here too, as they share the list and the key. "Take off"
        // and "take off" meet in one result, whose detected_term keeps its stored spelling.
        if (AiState::Result* cached = state.find(user.id, dev::lowerCase(text), context)) {
          ++usage.cacheHits;
          return DevService::sendJson(res, 200, answerOf(*cached));
        }
        // Charged only for a newly made explanation; a cache hit has returned already.
        usage.outputTokens += 380;
        // The key is lower-cased but explain gets the text as typed, so that its bold terms match
        // the learner's spelling in the sentence.
        state.results.push_back({service.newId("airesult"), user.id, dev::lowerCase(text), context,
                                 explain(text, context), nullptr});
        DevService::sendJson(res, 200, answerOf(state.results.back()));
      });

  // Only looks up: it neither creates an explanation nor changes the usage counts.
  service.userRoute("GET", "/ai/word-details",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      const std::string text = dev::trimmed(dev::queryParam(req, "text"));
                      if (text.empty()) return DevService::sendDetail(res, 422, "text is required");
                      std::optional<std::string> context;
                      // Keeps an absent context apart from an empty one, because find treats them
                      // as different keys.
                      if (req.has_param("context")) context = req.get_param_value("context");
                      AiState::Result* result =
                          service.module<AiState>().find(user.id, dev::lowerCase(text), context);
                      if (!result) return DevService::sendDetail(res, 404, "No stored word details");
                      DevService::sendJson(res, 200, answerOf(*result));
                    });

  // Stores an explanation made elsewhere without touching the usage counts. An older result with
  // the same key stays in the list, but find now returns the imported one.
  service.userRoute(
      "POST", "/ai/word-details/import", dev::Body::object,
      [&service](const httplib::Request&, httplib::Response& res, dev::User& user, dev::Json& body) {
        std::string text;
        std::optional<std::string> context;
        if (!readTerm(body, text, context, res)) return;
        dev::TextField provider;
        if (!dev::readText(body, "provider", provider, res)) return;
        if (!provider.value || provider.value->empty())
          return DevService::sendDetail(res, 422, "provider is required");
        if (!followsSchema(dev::field(body, "details")))
          return DevService::sendDetail(res, 422, "details do not follow the word-details schema");
        // Moves the details out of the body, so this must follow the schema check and nothing may
        // read them from the body afterwards.
        Json stored = std::move(body["details"]);
        // An id or feedback sent by the client is dropped; the service assigns its own id and the
        // rating starts at null.
        stored.erase("id");
        stored.erase("feedback");
        // Stored inside the details, so answerOf returns it with them. It replaces any provider
        // the details brought along.
        stored["provider"] = *provider.value;
        auto& state = service.module<AiState>();
        state.results.push_back(
            {service.newId("airesult"), user.id, dev::lowerCase(text), context, stored, nullptr});
        DevService::sendJson(res, 201, answerOf(state.results.back()));
      });

  service.userRoute(
      "PUT", R"(/ai/results/([^/]+)/feedback)", dev::Body::object,
      [&service](const httplib::Request& req, httplib::Response& res, dev::User& user, dev::Json& body) {
        const Json& given = dev::field(body, "rating");
        // A rating that is missing or not text becomes empty and fails the check below. Null is
        // refused too, so a rating can be switched here but not cleared.
        const std::string rating = given.is_string() ? given.get<std::string>() : "";
        if (rating != "like" && rating != "dislike") {
          return DevService::sendDetail(res, 422, "rating must be \"like\" or \"dislike\"");
        }
        for (auto& result : service.module<AiState>().results) {
          // Another user's result is skipped like an unknown id, so both end in the same 404.
          if (result.userId != user.id || result.id != req.matches[1]) continue;
          result.feedback = rating;
          return DevService::sendJson(res, 200, Json{{"id", result.id}, {"rating", rating}});
        }
        DevService::sendDetail(res, 404, "AI result not found");
      });

  service.userRoute("GET", "/ai/usage",
                    [&service](const httplib::Request&, httplib::Response& res, dev::User& user) {
                      const auto& u = usageOf(service, user.id);
                      // cached_input_tokens counts the fixed 120 of each hit, so 3 hits give 360.
                      // These are already part of input_tokens and are therefore not added to the
                      // total.
                      DevService::sendJson(res, 200,
                                           Json{{"request_count", u.requests},
                                                {"input_tokens", u.inputTokens},
                                                {"output_tokens", u.outputTokens},
                                                {"total_tokens", u.inputTokens + u.outputTokens},
                                                {"cached_input_tokens", u.cacheHits * 120},
                                                {"reasoning_tokens", 0},
                                                {"cache_hits", u.cacheHits}});
                    });

  service.userRoute(
      "POST", "/ai/ask", dev::Body::object,
      [&service](const httplib::Request&, httplib::Response& res, dev::User& user, dev::Json& body) {
        dev::TextField text, category;
        if (!dev::readText(body, "text", text, res) || !dev::readText(body, "category", category, res))
          return;
        if (!text.value || dev::trimmed(*text.value).empty())
          return DevService::sendDetail(res, 422, "text is required");
        // A missing category becomes empty and is refused like an unknown one: there is no
        // default.
        const std::string c = category.value.value_or("");
        if (c != "vocabulary" && c != "grammar" && c != "general") {
          return DevService::sendDetail(res, 422, "category must be vocabulary, grammar or general");
        }
        auto& usage = usageOf(service, user.id);
        // Questions share the counters with explanations, but at a flat 80 and 150 whatever their
        // length. Answers are not stored, so asking again is charged in full.
        ++usage.requests;
        usage.inputTokens += 80;
        usage.outputTokens += 150;
        DevService::sendJson(res, 200,
                             Json{{"id", service.newId("ask")},
                                  {"category", c},
                                  {"answer_markdown", markdownAnswer(dev::trimmed(*text.value), c)}});
      });
}

// Some past AI use of the demo learner, so the settings screen shows a count,
// and one explanation it already asked for: "take off" in the first demo
// video's third line, so that a click there shows the explanation at once.
DEVSERVICE_SEED(ai) {
  // Held to the end of the seed, covering both the usage and the results.
  auto g = service.lock();
  dev::User* demo = service.findUserByEmail(DevService::demoEmail());
  if (!demo) return;
  auto& usage = usageOf(service, demo->id);
  // Usage already present means the whole seed is skipped, the stored explanation included, so a
  // second run adds no duplicate.
  if (usage.requests > 0) return;
  usage = dev::AiUsageState::Usage{42, 6100, 12845, 7};
  const std::string sentence = "The plane will take off in ten minutes.";
  // The key is written in lower case because find expects it so. The sentence must equal the
  // context a client sends, character for character, or the click would produce a new explanation.
  service.module<AiState>().results.push_back(
      {service.newId("airesult"), demo->id, "take off", sentence, explain("take off", sentence), nullptr});
}
