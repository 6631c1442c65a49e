#include "core/review/review.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/lenient_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Clamps while the number still has 64 bits: 4294967298 gives 5, where narrowing it to int first
// would give 2.
int clampBox(qint64 box) { return static_cast<int>(std::clamp<qint64>(box, 1, 5)); }

// The fallback stands in for a missing value only. A number too large for int is held at the
// limit, so 3000000000 becomes 2147483647 and does not wrap to a negative count.
int toInt(std::optional<qint64> value, int fallback) {
  if (!value) return fallback;
  return static_cast<int>(
      std::clamp<qint64>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The order of the keys is their precedence: the search ends at the first one that yields text.
std::optional<QString> firstText(const Json& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (auto t = lenient::text(object, key)) return t;
  }
  return std::nullopt;
}

// Takes the result of a lookup as it is, so a null pointer means that no time stamp was found.
std::optional<double> timestampOf(const Json* value) {
  if (!value) return std::nullopt;
  return lenient::asDouble(value);
}

// Two ways of writing a record's JSON form from one description of it: a
// JSON value, or text appended straight to a buffer (the offline state holds
// thousands of records, and building the value first costs more than the
// rest of a grade).
struct DomSink {
  // Borrowed, not owned: the value must outlive the sink.
  Json& obj;
  // Assigning to a key that is already there replaces its value, while TextSink would write the
  // key twice. The two forms agree only as long as a write function gives each key once.
  void str(const char* key, const QString& v) { obj[key] = json::toStd(v); }
  void time(const char* key, const QDateTime& v) { obj[key] = json::toStd(json::formatTime(v)); }
  void num(const char* key, qint64 v) { obj[key] = v; }
  void real(const char* key, double v) { obj[key] = v; }
  void boolean(const char* key, bool v) { obj[key] = v; }
  void null(const char* key) { obj[key] = nullptr; }
  void value(const char* key, const Json& v) { obj[key] = v; }
  template <typename Fill>
  void object(const char* key, Fill&& fill) {
    // The child is filled through a sink of its own and moved in when complete. The fill function
    // gets the same kind of sink as its parent, so one generic lambda serves both forms.
    Json child = Json::object();
    DomSink sink{child};
    fill(sink);
    obj[key] = std::move(child);
  }
};

void appendEscapedUtf8(QByteArray& out, const QByteArray& utf8) {
  static const char* hex = "0123456789abcdef";
  for (const char ch : utf8) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast matters where char is signed: the bytes of a non-ASCII letter would be negative
        // there, compare as less than 0x20 and be escaped one by one. As unsigned values they are
        // 0x80 or more and pass through unchanged.
        if (static_cast<unsigned char>(ch) < 0x20) {
          out += "\\u00";
          // The two hex digits of the byte follow the fixed zeros: 0x1B gives 1 and then b.
          out += hex[(ch >> 4) & 0x0F];
          out += hex[ch & 0x0F];
        } else {
          out += ch;
        }
    }
  }
}

// As json::dump escapes the UTF-8 form of the text. Plain ASCII, by far the
// most common, is copied without converting the string first.
void appendEscaped(QByteArray& out, const QString& text) {
  out += '"';
  const QChar* data = text.constData();
  const qsizetype n = text.size();
  bool plain = true;
  // Stops at the first character that needs escaping or more than one UTF-8 byte, so only text
  // that is plain throughout pays for a full scan.
  for (qsizetype i = 0; i < n && plain; ++i) {
    const char16_t c = data[i].unicode();
    plain = c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\';
  }
  if (plain) {
    // Plain text takes one byte per character, so n more bytes are enough. The write pointer is
    // taken after resize, which may move the buffer.
    const qsizetype at = out.size();
    out.resize(at + n);
    char* dest = out.data() + at;
    for (qsizetype i = 0; i < n; ++i) dest[i] = static_cast<char>(data[i].unicode());
  } else {
    appendEscapedUtf8(out, text.toUtf8());
  }
  out += '"';
}

template <typename Integer>
void appendInteger(QByteArray& out, Integer v) {
  // The longest 64-bit values, -9223372036854775808 and 18446744073709551615, take 20 characters
  // each, so the conversion cannot run out of room and its error code needs no check.
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, result.ptr - buf);
}

// The shortest text that reads back as the same double, as json::dump
// writes it ("3.0", "1e+21"; not-a-number and infinities as null).
void appendReal(QByteArray& out, double v) {
  // Has to come before the conversion, which accepts finite numbers only.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[64];
  // An internal routine of the JSON library, not part of its public interface, so check this call
  // when the library is updated. It writes no terminating zero; the length comes from the returned
  // end.
  const char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end - buf);
}

void appendDumped(QByteArray& out, const Json& v) {
  // No indentation, and non-ASCII text stays as UTF-8. With the replace handler, a broken byte
  // sequence becomes the replacement character; the default handler would throw.
  const std::string text = v.dump(-1, ' ', false, Json::error_handler_t::replace);
  out.append(text.data(), static_cast<qsizetype>(text.size()));
}

// Plain printable ASCII is copied; anything else is left to json::dump,
// which also replaces bytes that are not UTF-8.
void appendString(QByteArray& out, const std::string& text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
  });
  if (!plain) {
    appendDumped(out, Json(text));
    return;
  }
  out += '"';
  out.append(text.data(), static_cast<qsizetype>(text.size()));
  out += '"';
}

// A value written as json::dump writes it, without its serializer's set-up
// for every card.
void appendValue(QByteArray& out, const Json& v) {
  // Signed and unsigned integers are kept apart because an unsigned value above
  // 9223372036854775807 would turn negative if read as int64.
  switch (v.type()) {
    case Json::value_t::null:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      appendInteger(out, v.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      appendInteger(out, v.get<std::uint64_t>());
      return;
    case Json::value_t::number_float:
      appendReal(out, v.get<double>());
      return;
    case Json::value_t::string:
      appendString(out, v.get_ref<const std::string&>());
      return;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : v) {
        if (!first) out += ',';
        first = false;
        // Recurses, so the stack depth follows the nesting of the value.
        appendValue(out, item);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        // These keys come from the value itself and may need escaping, unlike the fixed names that
        // TextSink::key copies.
        appendString(out, it.key());
        out += ':';
        appendValue(out, it.value());
      }
      out += '}';
      return;
    }
    // Binary and discarded values have no case above and take the library's own path.
    default:
      appendDumped(out, v);
  }
}

// Writes exactly what json::dump of the DomSink's value would give.
struct TextSink {
  QByteArray& out;
  // Belongs to one object level: it is true until that object's first key is written, which is
  // what keeps a comma from following the opening brace.
  bool first = true;
  // The name is copied without escaping, so it must be plain ASCII without quotes or backslashes.
  // Each value method calls this first, since it also places the comma.
  void key(const char* k) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += k;
    out += "\":";
  }
  void str(const char* k, const QString& v) {
    key(k);
    appendEscaped(out, v);
  }
  void time(const char* k, const QDateTime& v) {
    key(k);
    out += '"';
    // The time goes between the quotes unescaped, and has to be the same text that
    // json::formatTime gives DomSink.
    json::appendTime(out, v);
    out += '"';
  }
  void num(const char* k, qint64 v) {
    key(k);
    appendInteger(out, v);
  }
  void real(const char* k, double v) {
    key(k);
    appendReal(out, v);
  }
  void boolean(const char* k, bool v) {
    key(k);
    out += v ? "true" : "false";
  }
  void null(const char* k) {
    key(k);
    out += "null";
  }
  void value(const char* k, const Json& v) {
    key(k);
    appendValue(out, v);
  }
  template <typename Fill>
  void object(const char* k, Fill&& fill) {
    key(k);
    out += '{';
    // A new sink starts with its own first flag. Reusing this one would put a comma before the
    // child's first key.
    TextSink sink{out};
    fill(sink);
    out += '}';
  }
};

template <typename Sink>
void writeTime(Sink& sink, const char* key, const std::optional<QDateTime>& time) {
  if (time)
    sink.time(key, *time);
  else
    sink.null(key);
}

template <typename Sink>
void writeContext(const ReviewContext& c, Sink& sink) {
  if (c.id) sink.str("id", *c.id);
  sink.str("text", c.text);
}

template <typename Sink>
void writeCard(const ReviewCard& c, Sink& sink) {
  sink.str("id", c.id);
  if (c.highlightId) sink.str("highlight_id", *c.highlightId);
  sink.str("card_type", c.cardType);
  if (c.backText) sink.str("back_text", *c.backText);
  sink.num("state_version", c.stateVersion);
  sink.num("bucket", c.bucket);
  if (c.dueAt) sink.time("due_at", *c.dueAt);
  if (c.serverIsDue) sink.boolean("is_due", *c.serverIsDue);
  // The front text is stored under "word_ref" for each card and again under "front_text" for a
  // manual one. The reader tries "front_text" first, and both hold the same text, so either
  // restores it.
  sink.str("word_ref", c.frontText);
  if (c.isManual()) sink.str("front_text", c.frontText);
  if (c.labelId) sink.str("label_id", *c.labelId);
  // The header is stored as a plain string under "label", with the label's id beside it in
  // "label_id". ReviewCard::fromJson accepts this flat shape as well as a label object.
  if (c.labelHeader) sink.str("label", *c.labelHeader);
  if (c.subtitleContext)
    sink.object("subtitle_context", [&](auto& inner) { writeContext(*c.subtitleContext, inner); });
  if (c.video) sink.value("video", **c.video);
  if (c.timestamp) sink.real("timestamp", *c.timestamp);
}

template <typename Sink>
void writeApiEvent(const ReviewGradeEvent& e, Sink& sink) {
  sink.boolean("correct", e.correct);
  sink.str("client_event_id", e.clientEventId);
  sink.time("reviewed_at", e.reviewedAt);
  sink.num("response_time_ms", e.responseTimeMs);
  sink.num("expected_version", e.expectedVersion);
}

template <typename Sink>
void writeEvent(const ReviewGradeEvent& e, Sink& sink) {
  sink.str("review_id", e.reviewId);
  writeApiEvent(e, sink);
  sink.num("local_bucket", e.localBucket);
  sink.time("local_due_at", e.localDueAt);
  sink.num("previous_bucket", e.previousBucket);
  writeTime(sink, "previous_due_at", e.previousDueAt);
  sink.num("previous_state_version", e.previousStateVersion);
  // Null here says that the flag was known to be unset. Leaving the key out would read back as
  // true, with the previous state marked unknown.
  if (e.previousServerIsDue)
    sink.boolean("previous_server_is_due", *e.previousServerIsDue);
  else
    sink.null("previous_server_is_due");
  sink.boolean("previous_state_known", e.previousStateKnown);
}

template <typename Sink>
void writeFailed(const ReviewFailedGradeEvent& f, Sink& sink) {
  // The event is embedded as it was found, without passing through ReviewGradeEvent, so a record
  // that cannot be parsed is still kept whole.
  sink.value("event", f.event);
  sink.str("reason", f.reason);
  if (f.statusCode) sink.num("status_code", *f.statusCode);
  sink.time("failed_at", f.failedAt);
}

template <typename Record, typename Write>
Json toDom(const Record& record, Write write) {
  // Starts as an object because a default Json value is null, and would stay null if the write
  // function gave no key.
  Json out = Json::object();
  DomSink sink{out};
  write(record, sink);
  return out;
}

template <typename Record, typename Write>
void toText(const Record& record, QByteArray& out, Write write) {
  // Adds to what the buffer already holds; separators between records are up to the caller. The
  // braces are written here because the sink writes only the members.
  out += '{';
  TextSink sink{out};
  write(record, sink);
  out += '}';
}

}  // namespace

// ---- ReviewContext

ReviewContext ReviewContext::fromJson(const Json& json) {
  ReviewContext c;
  // "id" wins over "subtitle_context_id". The id may stay empty, while a missing text becomes an
  // empty string.
  c.id = firstText(json, {"id", "subtitle_context_id"});
  c.text = firstText(json, {"text", "sentence"}).value_or(QString());
  return c;
}

Json ReviewContext::toJson() const {
  Json out = Json::object();
  DomSink sink{out};
  writeContext(*this, sink);
  return out;
}

// ---- ReviewCard

ReviewCard ReviewCard::fromJson(const Json& json) {
  ReviewCard c;
  const Json* highlight = lenient::object(json, "highlight");
  // Stands in for a missing highlight so that the lookups below need no null test. It is a named
  // local because hl may refer to it until the end of the function.
  const Json empty = Json::object();
  const Json& hl = highlight ? *highlight : empty;

  c.id = lenient::text(json, "id").value_or(QString());
  c.highlightId = lenient::text(json, "highlight_id");
  if (!c.highlightId) c.highlightId = lenient::text(hl, "id");
  // A card without a type counts as a highlight, so isManual() is true only when the type says so.
  c.cardType = lenient::text(json, "card_type").value_or(QStringLiteral("highlight"));
  c.backText = lenient::text(json, "back_text");
  c.stateVersion = lenient::asInt(json, "state_version").value_or(0);
  // "box" is consulted only when no "bucket" is found. An unreadable number gives box 1, and one
  // out of range is clamped, so 9 becomes 5.
  const Json* bucket = lenient::present(json, "bucket");
  c.bucket = clampBox(lenient::asInt(bucket ? bucket : lenient::present(json, "box")).value_or(1));
  c.dueAt = lenient::asDateTime(json, "due_at");
  c.serverIsDue = json::boolOrNull(json, "is_due");

  // The card's own keys come first, in this order; the word inside the highlight is used only when
  // none of them gives text.
  if (auto t = firstText(json, {"front_text", "word_ref", "highlight_word"})) {
    c.frontText = *t;
  } else {
    c.frontText = lenient::text(hl, "highlight_word").value_or(QString());
  }

  // The card's label comes before the highlight's. It may be an object with an id and a header, or
  // just the header as a string; labelObject is set only for the first shape.
  const Json* label = lenient::present(json, "label");
  if (!label) label = lenient::present(hl, "label");
  const Json* labelObject = (label && label->is_object()) ? label : nullptr;
  if (labelObject) c.labelId = lenient::text(*labelObject, "id");
  // Without an id in the label object, the highlight's "label_id" is tried before the card's own.
  if (!c.labelId) c.labelId = lenient::text(hl, "label_id");
  if (!c.labelId) c.labelId = lenient::text(json, "label_id");
  if (labelObject) c.labelHeader = firstText(*labelObject, {"header", "name"});
  if (!c.labelHeader && label && label->is_string()) c.labelHeader = json::toQ(label->get<std::string>());
  if (!c.labelHeader) c.labelHeader = lenient::text(json, "label_header");

  const Json* context = lenient::object(json, "subtitle_context");
  if (!context) context = lenient::object(json, "context");
  if (context) {
    c.subtitleContext = ReviewContext::fromJson(*context);
  } else if (lenient::present(json, "subtitle_context_id")) {
    // The flat form of a context, with its fields next to the card's. It needs the id: a
    // "context_text" alone makes no context.
    c.subtitleContext = ReviewContext{lenient::text(json, "subtitle_context_id"),
                                      lenient::text(json, "context_text").value_or(QString())};
  }

  if (const Json* video = lenient::object(json, "video")) c.video = *video;

  // The card's own time stamp comes first, then the context's "timestamp", then its "start". The
  // tests are on the pointer and not the number, so a time stamp of 0 is kept. A flat context
  // leaves the pointer null and offers no time of its own.
  const Json* ts = lenient::present(json, "timestamp");
  if (!ts && context) ts = lenient::present(*context, "timestamp");
  if (!ts && context) ts = lenient::present(*context, "start");
  c.timestamp = timestampOf(ts);
  return c;
}

Json ReviewCard::toJson() const {
  return toDom(*this, [](const auto& r, auto& k) { writeCard(r, k); });
}

void ReviewCard::appendJson(QByteArray& out) const {
  toText(*this, out, [](const auto& r, auto& k) { writeCard(r, k); });
}

bool ReviewCard::isDueAt(const QDateTime& time) const {
  // A known due time decides alone: with one in the future, the card is not due even if the
  // service's flag is true. The comparison includes the exact moment. With neither value the card
  // is not due.
  if (dueAt) return *dueAt <= time;
  return serverIsDue.value_or(false);
}

ReviewCard ReviewCard::copyWith(int newBucket, qint64 newStateVersion, std::optional<QDateTime> newDueAt,
                                std::optional<bool> newServerIsDue, bool clearDueAt,
                                bool clearServerIsDue) const {
  ReviewCard c = *this;
  // Taken as given, without the 1..5 clamp of fromJson, so the caller must pass a valid box.
  c.bucket = newBucket;
  c.stateVersion = newStateVersion;
  // An empty newDueAt means "keep", so removing the due time needs a flag of its own; the same
  // holds for the service flag below.
  if (clearDueAt)
    c.dueAt.reset();
  else if (newDueAt)
    c.dueAt = newDueAt;
  if (clearServerIsDue)
    c.serverIsDue.reset();
  else if (newServerIsDue)
    c.serverIsDue = newServerIsDue;
  return c;
}

// ---- HighlightReviewResponse

HighlightReviewResponse HighlightReviewResponse::fromJson(const Json& answer) {
  const Json* review = lenient::object(answer, "review");
  if (!review) throw FormatError(QStringLiteral("Highlight response is missing review"));
  // The review's own keys win; the highlight fills in what the review lacks.
  Json merged = answer;
  for (auto it = review->begin(); it != review->end(); ++it) merged[it.key()] = it.value();
  // Read from the untouched answer, because in merged the review's "id" may already have replaced
  // the highlight's. Saved under "highlight_id", the highlight's id survives beside the card's.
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
  // These five values identify the grade and its outcome, and no default could stand in for them.
  // The type test on "correct" also keeps get<bool>() below from throwing the library's own
  // exception in place of FormatError.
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
  // Falls back to the version the grade was made against, so expectedVersion has to be read before
  // this.
  e.previousStateVersion = lenient::asInt(json, "previous_state_version").value_or(e.expectedVersion);

  // Three outcomes: a boolean is kept, null means no flag, and a missing or mistyped value becomes
  // true. In the last case previousStateKnown turns out false, which marks the value as a default.
  const Json* serverIsDue = json::find(json, "previous_server_is_due");
  if (serverIsDue && serverIsDue->is_boolean())
    e.previousServerIsDue = serverIsDue->get<bool>();
  else if (serverIsDue && serverIsDue->is_null())
    e.previousServerIsDue = std::nullopt;
  else
    e.previousServerIsDue = true;

  const Json* dueAt = json::find(json, "previous_due_at");
  const Json* known = json::find(json, "previous_state_known");
  // True only when the record itself says so and the previous state can be read back. An
  // unreadable "previous_due_at" leaves previousDueAt empty just as null does; testing the raw
  // value tells the two apart, so only null counts as "had no due time".
  e.previousStateKnown = json::find(json, "previous_bucket") && dueAt &&
                         json::find(json, "previous_state_version") && serverIsDue &&
                         (dueAt->is_null() || e.previousDueAt) &&
                         (serverIsDue->is_null() || serverIsDue->is_boolean()) && known &&
                         known->is_boolean() && known->get<bool>();
  return e;
}

Json ReviewGradeEvent::toApiJson() const {
  // Leaves out the review id and the local and previous state, which only the stored form carries.
  return toDom(*this, [](const auto& r, auto& k) { writeApiEvent(r, k); });
}

Json ReviewGradeEvent::toJson() const {
  return toDom(*this, [](const auto& r, auto& k) { writeEvent(r, k); });
}

void ReviewGradeEvent::appendJson(QByteArray& out) const {
  toText(*this, out, [](const auto& r, auto& k) { writeEvent(r, k); });
}

ReviewGradeEvent ReviewGradeEvent::withPreviousStateFrom(const ReviewGradeEvent& other) const {
  ReviewGradeEvent e = *this;
  // The five previous fields move together, since previousStateKnown describes the other four. The
  // grade itself, with its ids, answer, times and local result, stays that of this event.
  e.previousBucket = other.previousBucket;
  e.previousDueAt = other.previousDueAt;
  e.previousStateVersion = other.previousStateVersion;
  e.previousServerIsDue = other.previousServerIsDue;
  e.previousStateKnown = other.previousStateKnown;
  return e;
}

// ---- ReviewFailedGradeEvent

ReviewFailedGradeEvent ReviewFailedGradeEvent::fromJson(const Json& json) {
  const Json* event = lenient::object(json, "event");
  if (!event) throw FormatError(QStringLiteral("Failed review event is missing event data"));
  ReviewFailedGradeEvent f;
  // Kept as raw JSON and not parsed, so a malformed grade does not stop the failed record from
  // loading.
  f.event = *event;
  f.reason = lenient::text(json, "reason").value_or(QStringLiteral("Unknown sync failure"));
  // The status stays empty when there is no readable code, and the 0 is never used because the
  // code is known to be there.
  if (auto code = lenient::asInt(json, "status_code")) f.statusCode = toInt(code, 0);
  // A missing or unreadable time becomes the epoch, so the record still loads.
  f.failedAt = lenient::asDateTime(json, "failed_at").value_or(lenient::epoch());
  return f;
}

Json ReviewFailedGradeEvent::toJson() const {
  return toDom(*this, [](const auto& r, auto& k) { writeFailed(r, k); });
}

void ReviewFailedGradeEvent::appendJson(QByteArray& out) const {
  toText(*this, out, [](const auto& r, auto& k) { writeFailed(r, k); });
}

// ---- ReviewGradeResult

ReviewGradeResult ReviewGradeResult::fromJson(const Json& json) {
  const auto id = lenient::text(json, "id");
  const auto bucket = lenient::asInt(json, "bucket");
  const auto dueAt = lenient::asDateTime(json, "due_at");
  const auto version = lenient::asInt(json, "state_version");
  // Read for their type only: a replay flag of another kind means the answer is not ours to trust.
  json::boolOrNull(json, json::find(json, "idempotent_replay") ? "idempotent_replay" : "was_idempotent");
  // No defaults here: a made-up box, due time or version would pass for the service's answer. A
  // box out of range is still accepted and clamped below, so 0 becomes 1.
  if (!id || id->isEmpty() || !bucket || !dueAt || !version) {
    throw FormatError(QStringLiteral("Malformed review grade response"));
  }
  return ReviewGradeResult{clampBox(*bucket), *dueAt, *version};
}

// ---- statistics and history

ReviewActivity ReviewActivity::fromJson(const Json& json) {
  // An entry with an unreadable date is kept and dated at the epoch.
  return ReviewActivity{lenient::asDateTime(json, "date").value_or(lenient::epoch()),
                        toInt(lenient::asInt(json, "reviewed"), 0),
                        lenient::asDouble(json, "accuracy").value_or(0.0)};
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
  auto remembered = lenient::asInt(json, "remembered_count");
  // The "_count" key is preferred; the short one is read only when the first gives no integer.
  // Being optional, a count of 0 still counts as found.
  s.rememberedCount = toInt(remembered ? remembered : lenient::asInt(json, "remembered"), 0);
  auto forgot = lenient::asInt(json, "forgot_count");
  s.forgotCount = toInt(forgot ? forgot : lenient::asInt(json, "forgot"), 0);
  s.masteredCount = toInt(lenient::asInt(json, "mastered_count"), 0);
  // The box numbers are used as they come, without clamping, and a box that the answer does not
  // mention has no entry in the map.
  for (const auto& [box, count] : lenient::intMap(json, "box_distribution"))
    s.boxDistribution[box] = toInt(count, 0);
  for (const Json* item : lenient::mapList(json, "recent_activity"))
    s.recentActivity << ReviewActivity::fromJson(*item);
  for (const Json* item : lenient::mapList(json, "problem_words"))
    s.problemWords << ReviewProblemWord::fromJson(*item);
  return s;
}

ReviewHistoryEvent ReviewHistoryEvent::fromJson(const Json& json) {
  ReviewHistoryEvent e;
  e.wordRef = lenient::text(json, "word_ref");
  e.result = lenient::text(json, "result").value_or(QString());
  // A missing or unreadable box shows as box 1, so an event may carry a box the service never
  // stated.
  e.beforeBox = clampBox(lenient::asInt(json, "before_box").value_or(1));
  e.afterBox = clampBox(lenient::asInt(json, "after_box").value_or(1));
  e.reviewedAt = lenient::asDateTime(json, "reviewed_at").value_or(lenient::epoch());
  return e;
}

ReviewHistoryPage ReviewHistoryPage::fromJson(const Json& json) {
  // A page without its list of events is no page: shown as one, it would
  // read as an empty history.
  const Json* items = json.is_object() ? json::find(json, "items") : nullptr;
  // An empty list passes this test and gives a valid page without events; only a missing list or
  // another type is refused.
  if (!items || !items->is_array()) throw FormatError(QStringLiteral("Review history page is missing items"));
  ReviewHistoryPage p;
  for (const Json* item : lenient::mapList(json, "items")) p.items << ReviewHistoryEvent::fromJson(*item);
  // Missing numbers read as page 1 of 0, the same as the defaults of the struct.
  p.page = toInt(lenient::asInt(json, "page"), 1);
  p.totalPages = toInt(lenient::asInt(json, "total_pages"), 0);
  return p;
}
