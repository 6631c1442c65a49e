/*
 * Reads review cards, grade events, grade answers and statistics from JSON, and writes back those
 * that have a toJson. Cards accept several spellings and nestings of the same field and settle
 * them by a fixed order of preference. Grade events and grade results are stricter: without their
 * essential fields they throw FormatError. Grade events have two written forms, a short one from
 * toApiJson and a full one from toJson that fromJson can read back. Boxes read from JSON are
 * clamped to 1 to 5, and counts are clamped to the range of int.
 */
#include "models/review.h"

#include "core/exceptions.h"
#include "utils/lenient_json.h"

#include <algorithm>
#include <limits>

namespace {

// Pulls a stray box to the nearest end instead of failing: 0 becomes 1 and 9 becomes 5.
int clampBox(qint64 box) { return static_cast<int>(std::clamp<qint64>(box, 1, 5)); }

// The fallback stands in for a missing value only; a value too large for int becomes the nearest
// limit, not the fallback.
int toInt(std::optional<qint64> value, int fallback) {
  if (!value) return fallback;
  return static_cast<int>(std::clamp<qint64>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A value that must be a boolean when present; anything else fails the read.
std::optional<bool> strictOptBool(const Json& object, const char* key) {
  const Json* v = lenient::present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) throw FormatError(QString::fromLatin1(key) + QStringLiteral(" is not a boolean"));
  return v->get<bool>();
}

// The order of the keys is their priority: the first one that yields a text wins and later ones
// are not looked at.
std::optional<QString> firstText(const Json& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (auto t = lenient::text(object, key)) return t;
  }
  return std::nullopt;
}

// Accepts the null pointer of a failed lookup, so the caller can chain its fallbacks without
// checking the last one.
std::optional<double> timestampOf(const Json* value) {
  if (!value) return std::nullopt;
  return lenient::asDouble(value);
}

// Gives an explicit null rather than leaving the key out. ReviewGradeEvent::fromJson relies on
// that: a null "previous_due_at" means there was no due time, a missing key means the previous
// state is not known.
Json timeOrNull(const std::optional<QDateTime>& time) {
  if (!time) return nullptr;
  return json::toStd(json::formatTime(*time));
}

}  // namespace

// ---- ReviewContext

ReviewContext ReviewContext::fromJson(const Json& json) {
  ReviewContext c;
  c.id = firstText(json, {"id", "subtitle_context_id"});
  c.text = firstText(json, {"text", "sentence"}).value_or(QString());
  return c;
}

// Writes only the preferred key names, so a context read from "sentence" is written as "text". The
// id is left out when there is none.
Json ReviewContext::toJson() const {
  Json out = Json::object();
  if (id) out["id"] = json::toStd(*id);
  out["text"] = json::toStd(text);
  return out;
}

// ---- ReviewCard

ReviewCard ReviewCard::fromJson(const Json& json) {
  ReviewCard c;
  const Json* highlight = lenient::object(json, "highlight");
  // A named object, so that hl can refer to it for the rest of the method. With it, a card without
  // a highlight runs through the same lookups and simply finds nothing.
  const Json empty = Json::object();
  const Json& hl = highlight ? *highlight : empty;

  c.id = lenient::text(json, "id").value_or(QString());
  c.highlightId = lenient::text(json, "highlight_id");
  // The card's own "highlight_id" goes first; the id of the nested highlight only fills the gap.
  if (!c.highlightId) c.highlightId = lenient::text(hl, "id");
  c.cardType = lenient::text(json, "card_type").value_or(QStringLiteral("highlight"));
  c.backText = lenient::text(json, "back_text");
  c.stateVersion = lenient::asInt(json, "state_version").value_or(0);
  // Presence decides between the two names, not readability. With a "bucket" that does not read as
  // a number and a "box" of 4 the result is 1, because "box" is not consulted once "bucket" is
  // present.
  const Json* bucket = lenient::present(json, "bucket");
  c.bucket = clampBox(lenient::asInt(bucket ? bucket : lenient::present(json, "box")).value_or(1));
  c.dueAt = lenient::asDateTime(json, "due_at");
  // Strict, unlike the texts around it: a present value that is not a boolean throws and the card
  // is not read at all.
  c.serverIsDue = strictOptBool(json, "is_due");

  // Texts on the card itself beat the word inside the highlight. If none of them exists the front
  // text is empty, which is not treated as an error.
  if (auto t = firstText(json, {"front_text", "word_ref", "highlight_word"})) {
    c.frontText = *t;
  } else {
    c.frontText = lenient::text(hl, "highlight_word").value_or(QString());
  }

  // A label may be an object or a plain string, on the card or in its highlight, and the card's
  // own comes first. labelObject is set for the object form only, so the lines below can tell the
  // two apart.
  const Json* label = lenient::present(json, "label");
  if (!label) label = lenient::present(hl, "label");
  const Json* labelObject = (label && label->is_object()) ? label : nullptr;
  if (labelObject) c.labelId = lenient::text(*labelObject, "id");
  // The highlight's "label_id" is asked before the card's own, the reverse of the order used for
  // the label itself.
  if (!c.labelId) c.labelId = lenient::text(hl, "label_id");
  if (!c.labelId) c.labelId = lenient::text(json, "label_id");
  if (labelObject) c.labelHeader = firstText(*labelObject, {"header", "name"});
  // Reads the plain string form, which is also how toJson writes the header, so a card written
  // there gets its header back here.
  if (!c.labelHeader && label && label->is_string()) c.labelHeader = json::toQ(label->get<std::string>());
  if (!c.labelHeader) c.labelHeader = lenient::text(json, "label_header");

  // Two names for a nested context are tried first. Failing both, the flat keys on the card build
  // one, but only when "subtitle_context_id" is present; "context_text" alone gives no context.
  const Json* context = lenient::object(json, "subtitle_context");
  if (!context) context = lenient::object(json, "context");
  if (context) {
    c.subtitleContext = ReviewContext::fromJson(*context);
  } else if (lenient::present(json, "subtitle_context_id")) {
    c.subtitleContext = ReviewContext{lenient::text(json, "subtitle_context_id"),
                                      lenient::text(json, "context_text").value_or(QString())};
  }

  if (const Json* video = lenient::object(json, "video")) c.video = *video;

  // Looks on the card, then at the context's "timestamp", then at its "start". The first one
  // present is final, even if it does not read as a number. A context built from the flat keys has
  // no part in this, as the context pointer is null then.
  const Json* ts = lenient::present(json, "timestamp");
  if (!ts && context) ts = lenient::present(*context, "timestamp");
  if (!ts && context) ts = lenient::present(*context, "start");
  c.timestamp = timestampOf(ts);
  return c;
}

// Optional fields are left out when empty instead of being written as null. The label is flattened
// to "label_id" and a string under "label", both of which fromJson accepts.
Json ReviewCard::toJson() const {
  Json out = Json::object();
  out["id"] = json::toStd(id);
  if (highlightId) out["highlight_id"] = json::toStd(*highlightId);
  out["card_type"] = json::toStd(cardType);
  if (backText) out["back_text"] = json::toStd(*backText);
  out["state_version"] = stateVersion;
  out["bucket"] = bucket;
  if (dueAt) out["due_at"] = json::toStd(json::formatTime(*dueAt));
  if (serverIsDue) out["is_due"] = *serverIsDue;
  // Written for each card, with "front_text" added for manual ones. Both carry the same string, so
  // it does not matter that fromJson prefers "front_text".
  out["word_ref"] = json::toStd(frontText);
  if (isManual()) out["front_text"] = json::toStd(frontText);
  if (labelId) out["label_id"] = json::toStd(*labelId);
  if (labelHeader) out["label"] = json::toStd(*labelHeader);
  if (subtitleContext) out["subtitle_context"] = subtitleContext->toJson();
  if (video) out["video"] = *video;
  if (timestamp) out["timestamp"] = *timestamp;
  return out;
}

// A known due time decides alone, and the moment itself already counts as due. The server's flag
// is asked only without a due time, and with neither the card is not due.
bool ReviewCard::isDueAt(const QDateTime& time) const {
  if (dueAt) return *dueAt <= time;
  return serverIsDue.value_or(false);
}

// An empty optional means "keep the old value", so emptying a field needs its own clear flag, and
// that flag wins when a new value is passed too. The bucket is stored as given, without the clamp
// that fromJson applies.
ReviewCard ReviewCard::copyWith(int newBucket, qint64 newStateVersion, std::optional<QDateTime> newDueAt,
                                std::optional<bool> newServerIsDue, bool clearDueAt, bool clearServerIsDue) const {
  ReviewCard c = *this;
  c.bucket = newBucket;
  c.stateVersion = newStateVersion;
  if (clearDueAt) c.dueAt.reset();
  else if (newDueAt) c.dueAt = newDueAt;
  if (clearServerIsDue) c.serverIsDue.reset();
  else if (newServerIsDue) c.serverIsDue = newServerIsDue;
  return c;
}

// ---- HighlightReviewResponse

HighlightReviewResponse HighlightReviewResponse::fromJson(const Json& answer) {
  // The answer describes a highlight with its review nested inside. Both are flattened into one
  // object so that ReviewCard::fromJson can read it like an ordinary card.
  const Json* review = lenient::object(answer, "review");
  if (!review) throw FormatError(QStringLiteral("Highlight response is missing review"));
  // The review's own keys win; the highlight fills in what the review lacks.
  Json merged = answer;
  for (auto it = review->begin(); it != review->end(); ++it) merged[it.key()] = it.value();
  // Taken from the untouched answer, since the review's id may have replaced "id" in merged. With
  // answer id "h1" and review id "r1" the card gets id "r1" and highlightId "h1". Setting it after
  // the loop also overrides a "highlight_id" from the review.
  const Json* id = json::find(answer, "id");
  merged["highlight_id"] = id ? *id : Json(nullptr);
  return HighlightReviewResponse{ReviewCard::fromJson(merged)};
}

// ---- ReviewGradeEvent

ReviewGradeEvent ReviewGradeEvent::fromJson(const Json& json) {
  const auto reviewId = lenient::text(json, "review_id");
  const auto clientEventId = lenient::text(json, "client_event_id");
  const Json* correct = json::find(json, "correct");
  const auto reviewedAt = lenient::asDateTime(json, "reviewed_at");
  const auto localDueAt = lenient::asDateTime(json, "local_due_at");
  // Without these five fields the event cannot be used, so it is refused as a whole; the remaining
  // ones have defaults.
  if (!reviewId || reviewId->isEmpty() || !clientEventId || clientEventId->isEmpty() || !correct ||
      !correct->is_boolean() || !reviewedAt || !localDueAt) {
    throw FormatError(QStringLiteral("Malformed local review grade event"));
  }
  ReviewGradeEvent e;
  e.reviewId = *reviewId;
  e.correct = correct->get<bool>();
  e.clientEventId = *clientEventId;
  e.reviewedAt = *reviewedAt;
  e.expectedVersion = lenient::asInt(json, "expected_version").value_or(0);
  e.localDueAt = *localDueAt;
  e.responseTimeMs = lenient::asInt(json, "response_time_ms").value_or(0);
  e.localBucket = clampBox(lenient::asInt(json, "local_bucket").value_or(1));
  e.previousBucket = clampBox(lenient::asInt(json, "previous_bucket").value_or(1));
  e.previousDueAt = lenient::asDateTime(json, "previous_due_at");
  // Needs expectedVersion to be read already, as it serves as the fallback.
  e.previousStateVersion = lenient::asInt(json, "previous_state_version").value_or(e.expectedVersion);

  // Three outcomes: a boolean is kept, null means there was no flag, and a missing key or another
  // type counts as true. In that last case previousStateKnown below ends up false, so the assumed
  // value is not taken for a recorded one.
  const Json* serverIsDue = json::find(json, "previous_server_is_due");
  if (serverIsDue && serverIsDue->is_boolean()) e.previousServerIsDue = serverIsDue->get<bool>();
  else if (serverIsDue && serverIsDue->is_null()) e.previousServerIsDue = std::nullopt;
  else e.previousServerIsDue = true;

  const Json* dueAt = json::find(json, "previous_due_at");
  const Json* known = json::find(json, "previous_state_known");
  // The stored flag is not enough by itself. The four other "previous_" keys must exist, the due
  // time must be null or readable, and the server flag null or boolean. An event with
  // "previous_state_known" true but no "previous_bucket" therefore reads as not known.
  e.previousStateKnown = json::find(json, "previous_bucket") && dueAt &&
                         json::find(json, "previous_state_version") && serverIsDue &&
                         (dueAt->is_null() || e.previousDueAt) &&
                         (serverIsDue->is_null() || serverIsDue->is_boolean()) && known && known->is_boolean() &&
                         known->get<bool>();
  return e;
}

// Leaves out the review id and the local and previous state, which only toJson adds.
Json ReviewGradeEvent::toApiJson() const {
  Json out = Json::object();
  out["correct"] = correct;
  out["client_event_id"] = json::toStd(clientEventId);
  out["reviewed_at"] = json::toStd(json::formatTime(reviewedAt));
  out["response_time_ms"] = responseTimeMs;
  out["expected_version"] = expectedVersion;
  return out;
}

Json ReviewGradeEvent::toJson() const {
  Json out = Json::object();
  out["review_id"] = json::toStd(reviewId);
  // Copies the short form key by key, so a field added to toApiJson is also stored, though
  // fromJson must learn to read it.
  const Json api = toApiJson();
  for (auto it = api.begin(); it != api.end(); ++it) out[it.key()] = it.value();
  out["local_bucket"] = localBucket;
  out["local_due_at"] = json::toStd(json::formatTime(localDueAt));
  out["previous_bucket"] = previousBucket;
  out["previous_due_at"] = timeOrNull(previousDueAt);
  out["previous_state_version"] = previousStateVersion;
  // Null must be written out here: if the key were left out, fromJson would read the flag as true.
  out["previous_server_is_due"] = previousServerIsDue ? Json(*previousServerIsDue) : Json(nullptr);
  out["previous_state_known"] = previousStateKnown;
  return out;
}

// Takes over the previous state as one group, while the grade, ids, times and expected version
// stay those of this event. A new previous field has to be added here too, or the copy would mix
// two states.
ReviewGradeEvent ReviewGradeEvent::withPreviousStateFrom(const ReviewGradeEvent& other) const {
  ReviewGradeEvent e = *this;
  e.previousBucket = other.previousBucket;
  e.previousDueAt = other.previousDueAt;
  e.previousStateVersion = other.previousStateVersion;
  e.previousServerIsDue = other.previousServerIsDue;
  e.previousStateKnown = other.previousStateKnown;
  return e;
}

// ---- ReviewFailedGradeEvent

ReviewFailedGradeEvent ReviewFailedGradeEvent::fromJson(const Json& json) {
  // The event is kept as raw JSON and not parsed, so even one that ReviewGradeEvent::fromJson
  // would refuse can be recorded. Only a missing event object is an error.
  const Json* event = lenient::object(json, "event");
  if (!event) throw FormatError(QStringLiteral("Failed review event is missing event data"));
  ReviewFailedGradeEvent f;
  f.event = *event;
  f.reason = lenient::text(json, "reason").value_or(QStringLiteral("Unknown sync failure"));
  // Stays empty without a readable code, so the fallback of 0 passed to toInt does not come into
  // play.
  if (auto code = lenient::asInt(json, "status_code")) f.statusCode = toInt(code, 0);
  f.failedAt = lenient::asDateTime(json, "failed_at").value_or(lenient::epoch());
  return f;
}

Json ReviewFailedGradeEvent::toJson() const {
  Json out = Json::object();
  out["event"] = event;
  out["reason"] = json::toStd(reason);
  if (statusCode) out["status_code"] = *statusCode;
  out["failed_at"] = json::toStd(json::formatTime(failedAt));
  return out;
}

// ---- ReviewGradeResult

ReviewGradeResult ReviewGradeResult::fromJson(const Json& json) {
  const auto id = lenient::text(json, "id");
  const auto bucket = lenient::asInt(json, "bucket");
  const auto dueAt = lenient::asDateTime(json, "due_at");
  const auto version = lenient::asInt(json, "state_version");
  // Read for their type only: a replay flag of another kind means the answer is not ours to trust.
  strictOptBool(json, json::find(json, "idempotent_replay") ? "idempotent_replay" : "was_idempotent");
  // The id is required as proof of a complete answer but not handed on. An odd bucket is clamped
  // rather than refused, so 7 is returned as 5.
  if (!id || id->isEmpty() || !bucket || !dueAt || !version) {
    throw FormatError(QStringLiteral("Malformed review grade response"));
  }
  return ReviewGradeResult{clampBox(*bucket), *dueAt, *version};
}

// ---- statistics and history

ReviewActivity ReviewActivity::fromJson(const Json& json) {
  return ReviewActivity{lenient::asDateTime(json, "date").value_or(lenient::epoch()),
                        toInt(lenient::asInt(json, "reviewed"), 0), lenient::asDouble(json, "accuracy").value_or(0.0)};
}

ReviewProblemWord ReviewProblemWord::fromJson(const Json& json) {
  return ReviewProblemWord{lenient::text(json, "word_ref").value_or(QString()),
                           toInt(lenient::asInt(json, "forgot_count"), 0),
                           toInt(lenient::asInt(json, "review_count"), 0)};
}

ReviewStats ReviewStats::fromJson(const Json& json) {
  ReviewStats s;
  s.total = toInt(lenient::asInt(json, "total"), 0);
  s.reviewedToday = toInt(lenient::asInt(json, "reviewed_today"), 0);
  s.accuracy = lenient::asDouble(json, "accuracy").value_or(0.0);
  s.dailyStreak = toInt(lenient::asInt(json, "daily_streak"), 0);
  // The longer name wins if it yields a number, otherwise the shorter one is tried. Unlike the
  // card's bucket, an unreadable first value does not block the second.
  auto remembered = lenient::asInt(json, "remembered_count");
  s.rememberedCount = toInt(remembered ? remembered : lenient::asInt(json, "remembered"), 0);
  auto forgot = lenient::asInt(json, "forgot_count");
  s.forgotCount = toInt(forgot ? forgot : lenient::asInt(json, "forgot"), 0);
  s.masteredCount = toInt(lenient::asInt(json, "mastered_count"), 0);
  for (const auto& [box, count] : lenient::intMap(json, "box_distribution")) s.boxDistribution[box] = toInt(count, 0);
  for (const Json* item : lenient::mapList(json, "recent_activity")) s.recentActivity << ReviewActivity::fromJson(*item);
  for (const Json* item : lenient::mapList(json, "problem_words")) s.problemWords << ReviewProblemWord::fromJson(*item);
  return s;
}

ReviewHistoryEvent ReviewHistoryEvent::fromJson(const Json& json) {
  ReviewHistoryEvent e;
  e.wordRef = lenient::text(json, "word_ref");
  e.result = lenient::text(json, "result").value_or(QString());
  e.beforeBox = clampBox(lenient::asInt(json, "before_box").value_or(1));
  e.afterBox = clampBox(lenient::asInt(json, "after_box").value_or(1));
  // An event without a readable time stays in the history, dated to the epoch.
  e.reviewedAt = lenient::asDateTime(json, "reviewed_at").value_or(lenient::epoch());
  return e;
}

ReviewHistoryPage ReviewHistoryPage::fromJson(const Json& json) {
  ReviewHistoryPage p;
  for (const Json* item : lenient::mapList(json, "items")) p.items << ReviewHistoryEvent::fromJson(*item);
  // A missing page number means the first page, while a missing page total reads as 0.
  p.page = toInt(lenient::asInt(json, "page"), 1);
  p.totalPages = toInt(lenient::asInt(json, "total_pages"), 0);
  return p;
}
