/*
 * Keeps a user's review state as one JSON text and holds the decoded form in a cache shared by the
 * whole process. A read fetches the text, answers from the cache when the bytes are the same, and
 * otherwise decodes: first with the quick reader, then with the general parser. Text that both
 * refuse is backed up, salvaged list by list and replaced. A write encodes, persists, caches and
 * then notifies, in that order. Nothing here locks, so callers that read, change and write a state
 * must keep others out meanwhile.
 */
#include "core/review/review_local_store.h"

#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/platform/clock.h"
#include "core/platform/key_value_store.h"
#include "core/review/review_local_store_reader.h"
#include "core/review/review_state_events.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {

const char* const kCards = "cards";
const char* const kPending = "pending_events";
const char* const kFailed = "failed_events";

// A missing or null field counts as an empty list; another type throws, which sends the read to
// setAsideDamaged. The reference points into `json` or at the shared empty list, so `json` must
// outlive it.
const Json& listField(const Json& json, const char* key) {
  static const Json kEmpty = Json::array();
  const Json* v = json::find(json, key);
  if (!v || v->is_null()) return kEmpty;
  if (!v->is_array()) throw FormatError(QString::fromLatin1(key) + QStringLiteral(" is not a list"));
  return *v;
}

// encodeURIComponent: everything but ASCII letters, digits and - _ . ! ~ * ' ( )
QString encodeComponent(const QString& text) {
  static const char* hex = "0123456789ABCDEF";
  const QByteArray utf8 = text.toUtf8();
  QString out;
  out.reserve(utf8.size());
  for (const char ch : utf8) {
    // Made unsigned first, since a negative char would give a negative index into `hex`. The
    // letter é is the UTF-8 bytes C3 A9; for C3 the shift gives 12 and the mask 3, and both bytes
    // together become %C3%A9.
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      QByteArrayView("-_.!~*'()").contains(static_cast<char>(c));
    if (keep) {
      out += QLatin1Char(static_cast<char>(c));
    } else {
      out += QLatin1Char('%');
      out += QLatin1Char(hex[c >> 4]);
      out += QLatin1Char(hex[c & 0x0F]);
    }
  }
  return out;
}

// A decoded state with the exact bytes it stands for. `prefs` serves only to compare addresses: an
// entry made with another store object does not count.
struct CachedState {
  const KeyValueStore* prefs = nullptr;
  QByteArray text;
  ReviewLocalState state;
};

QHash<QString, CachedState>& stateCache() {
  static QHash<QString, CachedState> cache;
  return cache;
}

// The pointer leads into the hash and holds only until the cache next changes; read copies the
// state at once. Comparing the whole text means that a value changed behind this cache is simply
// decoded again.
const ReviewLocalState* cachedState(const KeyValueStore& prefs, const QString& key, const QByteArray& text) {
  auto it = stateCache().constFind(key);
  if (it == stateCache().constEnd() || it->prefs != &prefs || it->text != text) return nullptr;
  return &it->state;
}

}  // namespace

const ReviewLocalState& ReviewLocalState::empty() {
  static const ReviewLocalState kEmpty;
  return kEmpty;
}

namespace {

// The grades waiting and set aside, read leniently: a damaged one becomes a
// failed record dated `failedAt`.
void readEvents(ReviewLocalState& state, const Json& pending, const Json& failed, const QDateTime& failedAt,
                bool* repaired) {
  state.pendingEvents.reserve(static_cast<qsizetype>(pending.size()));
  for (const Json& item : pending) {
    try {
      if (!item.is_object()) throw FormatError(QStringLiteral("Review event is not an object"));
      state.pendingEvents.push_back(ReviewGradeEvent::fromJson(item));
    } catch (const std::exception& e) {
      // A value that is not an object is wrapped to keep it: 5 becomes {"unparsed_value":5}.
      const Json event = item.is_object() ? item : Json{{"unparsed_value", item}};
      state.failedEvents.push_back(
          ReviewFailedGradeEvent{event, QStringLiteral("Malformed local review event: ") + exceptionText(e),
                                 std::nullopt, failedAt});
      if (repaired) *repaired = true;
    }
  }
  for (const Json& item : failed) {
    try {
      state.failedEvents.push_back(ReviewFailedGradeEvent::fromJson(item));
    } catch (const std::exception&) {
      // With no object to keep, the element is dropped and `repaired` stays as it was, since no
      // record was dated.
      if (!item.is_object()) continue;
      state.failedEvents.push_back(ReviewFailedGradeEvent{
          item, QStringLiteral("Malformed failed review event record"), std::nullopt, failedAt});
      if (repaired) *repaired = true;
    }
  }
}

}  // namespace

ReviewLocalState ReviewLocalState::fromJson(const Json& json, const QDateTime& now, bool* repaired) {
  // All three lists are checked before any element is read, so a field of the wrong type throws
  // without partial work.
  const Json& cards = listField(json, kCards);
  const Json& pending = listField(json, kPending);
  const Json& failed = listField(json, kFailed);

  ReviewLocalState state;
  state.cards.reserve(static_cast<qsizetype>(cards.size()));
  for (const Json& item : cards) {
    if (!item.is_object()) continue;
    try {
      ReviewCard card = ReviewCard::fromJson(item);
      if (!card.id.isEmpty()) state.cards.push_back(std::move(card));
    } catch (const std::exception&) {
      // A card that cannot be read is left out; the next refresh brings it back.
    }
  }
  readEvents(state, pending, failed, now.toUTC(), repaired);
  return state;
}

ReviewLocalState ReviewLocalState::decode(const QByteArray& text, const QDateTime& now, bool* repaired) {
  // The layout this store writes is read without building the cards' JSON
  // first: the first grade after start decodes the whole state.
  if (auto parts = review_store_reader::readCanonical(text)) {
    ReviewLocalState state;
    state.cards = std::move(parts->cards);
    readEvents(state, parts->pendingEvents, parts->failedEvents, now.toUTC(), repaired);
    return state;
  }
  Json json;
  try {
    json = Json::parse(text.constBegin(), text.constEnd());
  } catch (const Json::exception& e) {
    // Turned into FormatError because that is the one type `read` catches to start the salvage.
    throw FormatError(QString::fromUtf8(e.what()));
  }
  if (!json.is_object()) throw FormatError(QStringLiteral("Review state is not a JSON object"));
  return fromJson(json, now, repaired);
}

Json ReviewLocalState::toJson() const {
  Json out = Json::object();
  Json& c = out[kCards] = Json::array();
  for (const auto& card : cards) c.push_back(card.toJson());
  Json& p = out[kPending] = Json::array();
  for (const auto& event : pendingEvents) p.push_back(event.toJson());
  Json& f = out[kFailed] = Json::array();
  for (const auto& record : failedEvents) f.push_back(record.toJson());
  return out;
}

// The bytes must match what readCanonical expects: this key order, no spaces, all three lists
// present. Another layout still decodes, but by the slower general path.
QByteArray ReviewLocalState::encode() const {
  // Sized from the last state written, so that the buffer rarely grows.
  static qsizetype lastSize = 0;
  QByteArray out;
  // With 1000 cards and 2 pending events the estimate is 400000 + 900 + 64 = 400964 bytes; had the
  // last text been 440000 bytes, 440000 + 55000 = 495000 would win.
  out.reserve(
      std::max<qsizetype>(lastSize + lastSize / 8, cards.size() * 400 + pendingEvents.size() * 450 + 64));
  out += "{\"cards\":[";
  for (qsizetype i = 0; i < cards.size(); ++i) {
    if (i) out += ',';
    cards[i].appendJson(out);
  }
  out += "],\"pending_events\":[";
  for (qsizetype i = 0; i < pendingEvents.size(); ++i) {
    if (i) out += ',';
    pendingEvents[i].appendJson(out);
  }
  out += "],\"failed_events\":[";
  for (qsizetype i = 0; i < failedEvents.size(); ++i) {
    if (i) out += ',';
    failedEvents[i].appendJson(out);
  }
  out += "]}";
  lastSize = out.size();
  return out;
}

QString KeyValueReviewLocalStore::keyFor(const QString& userId) {
  return QStringLiteral("review_state_v1_") + encodeComponent(userId);
}

QString KeyValueReviewLocalStore::damagedKeyFor(const QString& userId, const QByteArray& text) {
  // Outside the "review_state_v1_" key space, and named after the damaged
  // text: a second, different damaged state never replaces the first, and
  // the same text is never kept twice.
  const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(16);
  return QStringLiteral("review_state_damaged_v1_") + encodeComponent(userId) + QLatin1Char('_') +
         QString::fromLatin1(digest);
}

ReviewLocalState ReviewLocalState::salvage(const QByteArray& text, const QDateTime& now,
                                           QStringList* lostFields) {
  // Without exceptions a failed parse gives a discarded value, which is not an object and so falls
  // into the branch below.
  Json json = Json::parse(text.constBegin(), text.constEnd(), nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) {
    if (lostFields)
      *lostFields = {QString::fromLatin1(kCards), QString::fromLatin1(kPending),
                     QString::fromLatin1(kFailed)};
    return empty();
  }
  for (const char* key : {kCards, kPending, kFailed}) {
    const Json* v = json::find(json, key);
    if (!v || v->is_null() || v->is_array()) continue;
    // fromJson throws on a list field of another type, so such a field is emptied first. With
    // cards set to 5 beside a proper pending_events list, the pending grades survive and only
    // `cards` is reported lost; a missing or null field is not reported.
    json[key] = Json::array();
    if (lostFields) lostFields->push_back(QString::fromLatin1(key));
  }
  return fromJson(json, now);
}

QDateTime KeyValueReviewLocalStore::now() const { return (m_clock ? *m_clock : Clock::instance()).now(); }

ReviewLocalState KeyValueReviewLocalStore::read(const QString& userId) {
  KeyValueStore& prefs = KeyValueStore::instance();
  const QString key = keyFor(userId);
  const std::optional<QByteArray> text = prefs.getUtf8(key);
  if (!text) return ReviewLocalState::empty();
  if (const ReviewLocalState* cached = cachedState(prefs, key, *text)) return *cached;
  // One moment serves decoding and salvage alike, so the records made by this read bear the same
  // date.
  const QDateTime at = now();
  try {
    bool repaired = false;
    ReviewLocalState state = ReviewLocalState::decode(*text, at, &repaired);
    // Records dated at reading must be dated anew until they are written.
    if (!repaired) stateCache().insert(key, CachedState{&prefs, *text, state});
    return state;
  } catch (const FormatError& e) {
    return setAsideDamaged(prefs, userId, *text, e, at);
  }
}

ReviewLocalState KeyValueReviewLocalStore::setAsideDamaged(KeyValueStore& prefs, const QString& userId,
                                                           const QByteArray& text, const FormatError& error,
                                                           const QDateTime& at) {
  const QString key = keyFor(userId);
  stateCache().remove(key);
  const QString backup = damagedKeyFor(userId, text);
  // An absent backup compares unequal. When an earlier read kept this text but could not replace
  // it, the backup and the error log are not repeated.
  const bool keptBefore = prefs.getUtf8(backup) == text;
  if (!keptBefore && !prefs.trySetUtf8(backup, text)) throw error;  // never drop the only copy
  QStringList lost;
  const ReviewLocalState salvaged = ReviewLocalState::salvage(text, at, &lost);
  if (!keptBefore) {
    AppLogger::error(QStringLiteral("ReviewLocalStore: Damaged review state set aside"), error,
                     Json{{"user_id", json::toStd(userId)},
                          {"backup_key", json::toStd(backup)},
                          {"reset", json::toStd(lost.join(QStringLiteral(", ")))}});
  }
  // What still reads replaces the damaged text; when that fails, the next
  // read salvages again from the same text, which is already kept.
  const QByteArray repaired = salvaged.encode();
  // Cached only under the text that was really stored; after a failure the cache holds nothing for
  // this key and the next read comes here again. Unlike write, this does not notify
  // ReviewStateEvents.
  if (prefs.trySetUtf8(key, repaired)) {
    stateCache().insert(key, CachedState{&prefs, repaired, salvaged});
  } else {
    AppLogger::warning(QStringLiteral("ReviewLocalStore: Could not replace damaged review state"),
                       Json{{"user_id", json::toStd(userId)}});
  }
  return salvaged;
}

void KeyValueReviewLocalStore::write(const QString& userId, const ReviewLocalState& state) {
  KeyValueStore& prefs = KeyValueStore::instance();
  const QString key = keyFor(userId);
  const QByteArray text = state.encode();
  // A failed write throws before the cache and the listeners learn of the new state.
  if (!prefs.trySetUtf8(key, text)) {
    throw ReviewStoreError(QStringLiteral("Could not persist local review state"));
  }
  stateCache().insert(key, CachedState{&prefs, text, state});
  // Last, so that a listener that reads the state at once gets the new one from the cache.
  ReviewStateEvents::instance().notifyChanged(userId);
}
