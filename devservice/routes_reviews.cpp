// Flashcards: all cards, grades (idempotent per client event id, refused when
// the card changed since the client last saw it), statistics, history and
// hand-written cards.
#include <httplib.h>
#include "dev_service.h"
#include "library_state.h"
#include "request_fields.h"
#include "review_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <optional>
#include <set>
#include <sstream>

using dev::DevService;
using dev::Json;
using dev::LibraryState;
using dev::ReviewState;

namespace {

constexpr long long kHistoryPageSizeMax = 100;

// A missing key and a value of another type both come back as an empty string, so callers test for
// both with one empty() check.
std::string text(const Json& body, const char* key) {
  auto it = body.find(key);
  return (it != body.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// std::stoi throws on text that does not start with a number and on values outside int; both end
// in the fallback, so a bad query value never fails the request. Trailing text is ignored: "90abc"
// gives 90.
int intParam(const httplib::Request& req, const char* key, int fallback) {
  if (!req.has_param(key)) return fallback;
  try {
    return std::stoi(req.get_param_value(key));
  } catch (...) {
    return fallback;
  }
}

// Local calendar day of a UTC time text, for a time zone `offsetMinutes` east.
std::string localDay(const std::string& iso, int offsetMinutes) {
  // Shifts the time before cutting it to a day, because the offset can move it over midnight:
  // 2024-05-01T23:30:00Z with an offset of 120 becomes 2024-05-02. Only the first 19 characters
  // are parsed, which drops fractions of a second and the trailing Z.
  std::tm tm{};
  std::istringstream in(iso.substr(0, 19));
  in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%S");
  // Text that does not parse is not refused: its first ten characters stand in as the day, with no
  // offset applied.
  if (in.fail()) return iso.substr(0, 10);
  // timegm and gmtime_r both work in UTC, so the time zone of the server has no effect on the
  // result.
  std::time_t t = timegm(&tm) + static_cast<std::time_t>(offsetMinutes) * 60;
  std::tm local{};
  gmtime_r(&t, &local);
  std::ostringstream out;
  out << std::put_time(&local, "%Y-%m-%d");
  return out.str();
}

// Applies one grade to a card and returns the answer to send. A null result means the error
// response is already written to `res`, so the caller must send nothing more. All refusals come
// before the first write to the card.
Json gradeCard(DevService& service, const std::string& userId, const std::string& cardId, const Json& body,
               httplib::Response& res) {
  auto& state = service.module<ReviewState>();
  auto& user = state.forUser(userId);
  const std::string eventId = text(body, "client_event_id");
  auto correct = body.find("correct");
  auto expected = body.find("expected_version");
  if (eventId.empty() || correct == body.end() || !correct->is_boolean()) {
    DevService::sendDetail(res, 422, "correct and client_event_id are required");
    return nullptr;
  }
  // Checked before the card changes: a refused field must leave no half grade.
  const Json& responseTime = dev::field(body, "response_time_ms");
  if (!responseTime.is_null() && !responseTime.is_number_integer()) {
    DevService::sendDetail(res, 422, "response_time_ms must be a whole number");
    return nullptr;
  }
  // The replay check must come before the version check. The first grade raised state_version, so
  // a retry that still carries the old expected_version would otherwise get 409 instead of its
  // answer. The flag is set on a copy; the stored answer keeps idempotent_replay false.
  if (auto seen = user.gradeAnswers.find(eventId); seen != user.gradeAnswers.end()) {
    Json replay = seen->second;
    replay["idempotent_replay"] = true;
    return replay;
  }
  Json* card = state.findCard(userId, cardId);
  if (!card) {
    DevService::sendDetail(res, 404, "Review not found");
    return nullptr;
  }
  const long long version = card->value("state_version", 0LL);
  // The version check is optional: a missing or null expected_version skips it. With the card at
  // version 3, a client sending 3 is accepted and the card moves to 4; a second client still
  // sending 3 gets 409. The type is tested first, so get<long long>() runs only on an integer.
  if (expected != body.end() && !expected->is_null() &&
      (!expected->is_number_integer() || expected->get<long long>() != version)) {
    DevService::sendDetail(res, 409, "Review state has changed; reload the card");
    return nullptr;
  }
  // The old box is kept in a local because the card is overwritten next, while the history entry
  // needs both the old and the new box.
  const int before = card->value("bucket", 1);
  const int after = ReviewState::nextBucket(before, correct->get<bool>());
  (*card)["bucket"] = after;
  (*card)["due_at"] = ReviewState::isoFromNow(std::chrono::hours(24) * ReviewState::intervalDays(after));
  (*card)["state_version"] = version + 1;
  (*card)["last_reviewed_at"] = DevService::nowIso();
  // The time given by the client goes into the history only, where stats() uses it to pick the
  // day. The card's own last_reviewed_at and due_at are set from the service's clock.
  const std::string reviewedAt =
      text(body, "reviewed_at").empty() ? DevService::nowIso() : text(body, "reviewed_at");
  // The entry copies word_ref, falling back to front_text, so history and statistics can name the
  // word without looking up the card.
  user.history.push_back(Json{{"id", service.newId("grade")},
                              {"review_id", cardId},
                              {"word_ref", card->value("word_ref", card->value("front_text", std::string()))},
                              {"result", correct->get<bool>() ? "remembered" : "forgot"},
                              {"before_box", before},
                              {"after_box", after},
                              {"due_at", (*card)["due_at"]},
                              {"response_time_ms", responseTime.is_null() ? Json(0) : responseTime},
                              {"reviewed_at", reviewedAt},
                              {"client_event_id", eventId}});
  Json answer{{"id", cardId},
              {"bucket", after},
              {"due_at", (*card)["due_at"]},
              {"state_version", version + 1},
              {"client_event_id", eventId},
              {"idempotent_replay", false}};
  // Remembered only once the grade has been applied. A refused request leaves its event id unused,
  // so the client can correct it and send the same id again.
  user.gradeAnswers[eventId] = answer;
  return answer;
}

// Works in two passes: the cards give the present state (boxes, due, mastered), and the history
// gives what was done over time (days, streak, accuracy, problem words). `total` therefore counts
// cards, while `accuracy` is a share of grades.
Json stats(ReviewState::UserReviews& user, int offsetMinutes) {
  const std::string now = DevService::nowIso();
  const std::string today = localDay(now, offsetMinutes);
  int reviewedToday = 0, remembered = 0, forgot = 0, due = 0, mastered = 0;
  Json boxes = Json::object();
  // Filled in advance so that empty boxes appear as 0 in the answer.
  for (int b = 1; b <= 5; ++b) boxes[std::to_string(b)] = 0;
  for (const auto& card : user.cards) {
    // A bucket outside the five boxes is counted in the nearest one, so a 7 lands in box 5 and
    // also counts as mastered.
    const int bucket = std::clamp(card.value("bucket", 1), 1, 5);
    boxes[std::to_string(bucket)] = boxes[std::to_string(bucket)].get<int>() + 1;
    if (bucket == 5) ++mastered;
    if (ReviewState::isDue(card, now)) ++due;
  }
  // The map sorts its day keys as text, which for YYYY-MM-DD is also date order, so the activity
  // list built from it runs from the oldest day to the newest.
  std::map<std::string, std::pair<int, int>> days;   // day -> (remembered, forgot)
  std::map<std::string, std::pair<int, int>> words;  // review id -> (forgot, reviews)
  std::map<std::string, std::string> wordRefs;
  for (const auto& h : user.history) {
    const bool ok = h.value("result", std::string()) == "remembered";
    (ok ? remembered : forgot)++;
    const std::string day = localDay(h.value("reviewed_at", now), offsetMinutes);
    if (day == today) ++reviewedToday;
    (ok ? days[day].first : days[day].second)++;
    // Grades of remembered, forgot, forgot for one card leave (2, 3) here.
    auto& w = words[h.value("review_id", std::string())];
    w.second++;
    if (!ok) w.first++;
    // Overwritten by each later entry, so a card whose text was edited between grades is listed
    // under the wording of its last recorded grade.
    wordRefs[h.value("review_id", std::string())] = h.value("word_ref", std::string());
  }
  // Consecutive local days with a grade, ending today (or yesterday, when
  // nothing was graded yet today).
  int streak = 0;
  // Starts at yesterday when today has no grade, so a streak is not lost before the day is over.
  // With grades yesterday and the day before only, back runs 1, 2, 3 and stops with a streak of 2.
  // The lookup uses count() because days[day] would insert the missing day and add it to the
  // activity list.
  for (int back = days.count(today) ? 0 : 1;; ++back) {
    const std::string day = localDay(ReviewState::isoFromNow(-std::chrono::hours(24) * back), offsetMinutes);
    if (!days.count(day)) break;
    ++streak;
  }
  Json activity = Json::array();
  for (const auto& [day, counts] : days) {
    const int total = counts.first + counts.second;
    // Multiplying by 1000 and dividing by 10 after rounding gives a percentage with one decimal: 2
    // of 3 is 666.67, then 667, then 66.7.
    activity.push_back(Json{{"date", day + "T00:00:00Z"},
                            {"reviewed", total},
                            {"remembered", counts.first},
                            {"forgot", counts.second},
                            {"accuracy", total ? std::round(1000.0 * counts.first / total) / 10.0 : 0.0}});
  }
  Json problems = Json::array();
  for (const auto& [id, w] : words) {
    // Cards never forgotten are left out. The rest follow the order of their review ids, not the
    // number of failures.
    if (w.first == 0) continue;
    problems.push_back(Json{{"review_id", id},
                            {"word_ref", wordRefs[id]},
                            {"forgot_count", w.first},
                            {"review_count", w.second}});
  }
  const int total = remembered + forgot;
  return Json{{"total", static_cast<int>(user.cards.size())},
              {"due_now", due},
              {"reviewed_today", reviewedToday},
              {"accuracy", total ? std::round(1000.0 * remembered / total) / 10.0 : 0.0},
              {"daily_streak", streak},
              {"remembered_count", remembered},
              {"forgot_count", forgot},
              {"mastered_count", mastered},
              {"box_distribution", boxes},
              {"recent_activity", activity},
              {"problem_words", problems}};
}

}  // namespace

DEVSERVICE_ROUTES(reviews) {
  service.userRoute(
      "GET", "/reviews/all", [&service](const httplib::Request&, httplib::Response& res, dev::User& user) {
        // Read once, so all cards are split into due and upcoming against the same moment.
        const std::string now = DevService::nowIso();
        Json due = Json::array(), later = Json::array();
        for (const auto& card : service.module<ReviewState>().cards(user.id)) {
          (ReviewState::isDue(card, now) ? due : later).push_back(ReviewState::present(card, now));
        }
        const auto total = due.size() + later.size();
        DevService::sendJson(res, 200, Json{{"due", due}, {"upcoming", later}, {"total", total}});
      });

  service.userRoute(
      "POST", R"(/reviews/([^/]+)/grade)", dev::Body::json,
      [&service](const httplib::Request& req, httplib::Response& res, dev::User& user, dev::Json& body) {
        if (!body.is_object()) return DevService::sendDetail(res, 422, "Request body must be an object");
        Json answer = gradeCard(service, user.id, req.matches[1], body, res);
        // A null answer means gradeCard has already written the error; sending here as well would
        // replace it.
        if (!answer.is_null()) DevService::sendJson(res, 200, answer);
      });

  service.userRoute("GET", "/reviews/stats",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      // Minutes east of UTC, as localDay expects. Without the parameter, days are
                      // UTC days.
                      const int offset = intParam(req, "timezone_offset_minutes", 0);
                      DevService::sendJson(res, 200,
                                           stats(service.module<ReviewState>().forUser(user.id), offset));
                    });

  service.userRoute("GET", "/reviews/history",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      const auto paging = dev::readPaging(req, res, 20, kHistoryPageSizeMax);
                      if (!paging) return;
                      const auto& history = service.module<ReviewState>().forUser(user.id).history;
                      const std::size_t total = history.size();
                      // Grades are appended at the back, so the newest has index total - 1 and the
                      // loop counts down from there. With 45 entries, a size of 20 and an offset
                      // of 40, it takes indexes 4 to 0. The test skip < total also keeps the
                      // unsigned index from wrapping; an offset past the end gives an empty list.
                      Json items = Json::array();
                      // Newest first.
                      for (std::size_t skip = paging->offset(), n = 0;
                           skip < total && n < static_cast<std::size_t>(paging->size); ++skip, ++n)
                        items.push_back(history[total - 1 - skip]);
                      // Signed, for the rounded-up division below: 45 entries at size 20 give 64 /
                      // 20 = 3 pages, 40 give 59 / 20 = 2, and none give 0. The size must be at
                      // least 1.
                      const long long size = paging->size;
                      DevService::sendJson(res, 200,
                                           Json{{"items", items},
                                                {"page", paging->page},
                                                {"page_size", size},
                                                {"total", total},
                                                {"total_pages", (static_cast<long long>(total) + size - 1) / size}});
                    });

  service.userRoute(
      "POST", "/reviews/manual", dev::Body::json,
      [&service](const httplib::Request&, httplib::Response& res, dev::User& user, dev::Json& body) {
        const std::string front = text(body, "front_text");
        const std::string back = text(body, "back_text");
        if (front.empty() || back.empty())
          return DevService::sendDetail(res, 422, "front_text and back_text are required");
        // word_ref repeats the front text because grading copies word_ref into the history, where
        // the statistics pick it up.
        Json card{{"card_type", "manual"}, {"front_text", front}, {"word_ref", front}, {"back_text", back}};
        if (!dev::field(body, "label_id").is_null()) card["label_id"] = std::move(body["label_id"]);
        auto& state = service.module<ReviewState>();
        // `card` is moved from here, so the id and the response below are read through the
        // reference to the stored card.
        Json& stored = state.addCard(service, user.id, std::move(card));
        if (auto decks = body.find("deck_ids"); decks != body.end() && decks->is_array()) {
          // Each deck once, however often the list names it.
          std::set<std::string> named;
          for (const auto& d : *decks) {
            // insert().second is true only the first time an id is seen, and entries that are not
            // strings are skipped: ["a", "a", 5] makes one link.
            if (d.is_string() && named.insert(d.get<std::string>()).second)
              state.manualDeckLinks.emplace_back(stored["id"].get<std::string>(), d.get<std::string>());
          }
        }
        DevService::sendJson(res, 201, ReviewState::present(stored));
      });

  service.userRoute(
      "PATCH", R"(/reviews/([^/]+))", dev::Body::json,
      [&service](const httplib::Request& req, httplib::Response& res, dev::User& user, dev::Json& body) {
        // Points at the stored card, so the assignments below edit it in place and no separate
        // save follows.
        Json* card = service.module<ReviewState>().findCard(user.id, req.matches[1]);
        if (!card) return DevService::sendDetail(res, 404, "Review not found");
        if (card->value("card_type", std::string()) != "manual") {
          return DevService::sendDetail(res, 400, "Only manual cards can be edited");
        }
        // Handled before the other fields because it is the only one that can be refused; a 422
        // here leaves the whole card unchanged. word_ref follows the new text, as it does on
        // creation.
        if (body.contains("front_text")) {
          const std::string front = text(body, "front_text");
          if (front.empty()) return DevService::sendDetail(res, 422, "front_text must not be empty");
          (*card)["front_text"] = front;
          (*card)["word_ref"] = front;
        }
        if (body.contains("back_text")) (*card)["back_text"] = text(body, "back_text");
        // Three cases: a missing label_id keeps the label, null removes the field, and another
        // value replaces it. Removing the field matches creation, which does not store a null
        // label.
        if (body.contains("label_id")) {
          if ((body)["label_id"].is_null())
            card->erase("label_id");
          else
            (*card)["label_id"] = std::move(body["label_id"]);
        }
        DevService::sendJson(res, 200, ReviewState::present(*card));
      });

  service.userRoute("DELETE", R"(/reviews/([^/]+))",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      auto& state = service.module<ReviewState>();
                      Json* card = state.findCard(user.id, req.matches[1]);
                      if (!card) return DevService::sendDetail(res, 404, "Review not found");
                      if (card->value("card_type", std::string()) != "manual") {
                        return DevService::sendDetail(res, 400, "Only manual cards can be deleted");
                      }
                      // `card` must not be used after this call, since the card it points to is
                      // gone.
                      state.removeCard(user.id, req.matches[1]);
                      res.status = 204;
                    });
}

// A dozen cards for the demo learner across the five boxes; some are due now.
DEVSERVICE_SEED(reviews) {
  // Held until the function returns, so looking for existing cards and adding new ones happen
  // under one lock.
  auto g = service.lock();
  dev::User* demo = service.findUserByEmail(DevService::demoEmail());
  if (!demo) return;
  auto& state = service.module<ReviewState>();
  // Seeds only a learner without cards, so running it again adds no duplicates and leaves existing
  // progress alone.
  if (!state.cards(demo->id).empty()) return;
  using std::chrono::hours;
  struct Seed {
    const char* word;
    const char* back;
    const char* sentence;
    int bucket;
    int dueInHours;  // negative: due already
    bool manual;
  };
  const Seed seeds[] = {
      {"serendipity", "happy chance", "It was pure serendipity that we met at the station.", 1, -30, false},
      {"reluctant", "unwilling", "She was reluctant to leave the party so early.", 1, -2, false},
      {"take off", "leave the ground", "The plane will take off in ten minutes.", 2, -5, false},
      {"thorough", "complete, careful", "The doctor gave him a thorough examination.", 2, 20, false},
      {"wander", "walk without aim", "We wandered through the old town all afternoon.", 3, -1, false},
      {"give up", "stop trying", "Don't give up just because it is hard.", 3, 96, false},
      {"meticulous", "very careful", "He keeps meticulous notes of every experiment.", 4, 200, false},
      {"nevertheless", "even so", "It was raining; nevertheless, we went out.", 4, -8, false},
      {"cosy", "warm and comfortable", "The cafe was small but cosy.", 5, 500, false},
      {"bewildered", "confused", "The tourists looked bewildered by the map.", 5, 300, false},
      {"How do you say 'thank you' in Persian?", "merci / mamnoon", "", 1, -3, true},
      {"to look forward to", "to be excited about", "", 2, 48, true},
  };
  // A word card carries its video as the library lists it. The sentences
  // are lines of the first demo video (a local file once ffmpeg made it);
  // "reluctant" plays a streamed lesson instead, which has no transcript.
  auto libraryVideo = [&service](const std::string& id) -> std::optional<Json> {
    // Returns a copy, so each card carries its own snapshot of the video entry.
    for (const Json& video : service.module<LibraryState>().videos) {
      if (video.value("id", std::string()) == id) return video;
    }
    return std::nullopt;
  };
  // Depends on the library list being filled by now. A video not found there is no error: its
  // cards are simply stored without a video field.
  const std::optional<Json> sentenceVideo = libraryVideo("demo0001-video");
  const std::optional<Json> streamedVideo = libraryVideo("teach001-lesson");
  // Counts word cards only, so manual rows leave no gaps in the generated ids. It is raised before
  // use, so the first card gets hl_demo_1 and timestamp 12, the second hl_demo_2 and 24.
  int n = 0;
  for (const Seed& s : seeds) {
    // Due times are relative to the moment of seeding, so the mix of due and upcoming cards is the
    // same whenever it runs: -30 means due 30 hours ago, 96 means due in four days.
    Json card{{"card_type", s.manual ? "manual" : "highlight"},
              {"word_ref", s.word},
              {"back_text", s.back},
              {"state_version", 1},
              {"bucket", s.bucket},
              {"due_at", ReviewState::isoFromNow(hours(s.dueInHours))}};
    if (s.manual) {
      card["front_text"] = s.word;
    } else {
      card["highlight_id"] = "hl_demo_" + std::to_string(++n);
      card["subtitle_context"] = Json{{"id", "ctx_demo_" + std::to_string(n)}, {"text", s.sentence}};
      card["timestamp"] = 12.0 * n;
      // Picks "reluctant" by its position as the second word card, so reordering the seed rows
      // would give the streamed lesson to another word.
      const std::optional<Json>& video = n == 2 ? streamedVideo : sentenceVideo;
      if (video) card["video"] = *video;
    }
    state.addCard(service, demo->id, std::move(card));
  }
}
