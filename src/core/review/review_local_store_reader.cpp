/*
 * Reads the stored text in one forward pass, with a cursor that knows JSON's tokens and functions
 * that know the order of the keys. readCanonical walks the frame and calls `card` for each element
 * of the first list; the two event lists are built as JSON values. The first mismatch travels up
 * as false and everything read so far is thrown away, so half-filled outputs do not matter. A key
 * added to the card writer must be added here at the same place, or a text holding it falls back
 * to the general parser.
 */
#include "core/review/review_local_store_reader.h"

#include "core/base/json.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace review_store_reader {
namespace {

// A cursor over the text. Every reader returns false (or nothing) as soon as
// the text leaves the layout it knows; the caller then gives up.
class Cursor {
 public:
  // Keeps bare pointers into `text`, which must stay alive and unchanged while the cursor is used.
  explicit Cursor(const QByteArray& text) : m_p(text.constData()), m_end(text.constData() + text.size()) {}

  using Mark = const char*;
  Mark mark() const { return m_p; }
  void reset(Mark at) { m_p = at; }
  bool atEnd() const { return m_p == m_end; }
  bool take(char c) {
    if (m_p == m_end || *m_p != c) return false;
    ++m_p;
    return true;
  }
  bool take(const char* literal) {
    // The length is compared first, so that memcmp never reads past the end; on a mismatch the
    // cursor does not move.
    const auto n = static_cast<std::ptrdiff_t>(std::strlen(literal));
    if (m_end - m_p < n || std::memcmp(m_p, literal, static_cast<size_t>(n)) != 0) return false;
    m_p += n;
    return true;
  }
  // The '\0' at the end matches no case in `value`, which then asks `number`, and that refuses an
  // empty rest.
  char peek() const { return m_p == m_end ? '\0' : *m_p; }

  // A JSON string as UTF-8, its escapes resolved. \u escapes, raw control
  // characters and invalid UTF-8 are left to the general reader.
  bool string(std::string& out) {
    if (!take('"')) return false;
    out.clear();
    const char* start = m_p;
    bool ascii = true;
    while (m_p != m_end) {
      const auto c = static_cast<unsigned char>(*m_p);
      if (c == '"') {
        // `start` marks the first byte not yet copied, so plain runs go over in one piece: a,
        // backslash, n, b is appended as a, a line feed and b.
        out.append(start, static_cast<size_t>(m_p - start));
        ++m_p;
        // UTF-8 is checked only when a byte of 0x80 or more was seen.
        return ascii || QByteArrayView(out.data(), static_cast<qsizetype>(out.size())).isValidUtf8();
      }
      if (c < 0x20) return false;
      if (c >= 0x80) ascii = false;
      if (c == '\\') {
        out.append(start, static_cast<size_t>(m_p - start));
        if (++m_p == m_end) return false;
        switch (*m_p) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          default:
            return false;
        }
        start = ++m_p;
        continue;
      }
      ++m_p;
    }
    return false;
  }
  bool qstring(QString& out) {
    // Most stored texts are plain ASCII without escapes: made straight from
    // the stored bytes.
    if (peek() == '"') {
      const char* p = m_p + 1;
      while (p != m_end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++p;
      }
      // m_p has not moved during the scan, so giving up here lets escapedQString begin again at
      // the opening quote. Latin-1 fits because only ASCII bytes got this far.
      if (p != m_end && *p == '"') {
        out = QString::fromLatin1(m_p + 1, p - m_p - 1);
        m_p = p + 1;
        return true;
      }
    }
    return escapedQString(out);
  }
  // Values that repeat across cards (card type, label id and name) share
  // one string: fewer allocations, and less memory for the state.
  bool sharedQString(QString& out, QHash<QByteArray, QString>& pool) {
    const Mark at = mark();
    if (!qstring(out)) return false;
    // The key is the stored bytes between the quotes, borrowed for the lookup: for "word" the
    // cursor moved 6 bytes and the key has 4.
    const QByteArray bytes = QByteArray::fromRawData(at + 1, (m_p - at) - 2);
    const auto it = pool.constFind(bytes);
    if (it != pool.constEnd() && *it == out) {
      out = *it;
    } else if (pool.size() < 4096) {
      // Stored with its own copy of the bytes. Past 4096 entries new strings are still read but no
      // longer pooled, which bounds the pool.
      pool.insert(QByteArray(bytes.constData(), bytes.size()), out);
    }
    return true;
  }
  bool escapedQString(QString& out) {
    if (!string(m_buffer)) return false;
    out = QString::fromUtf8(m_buffer.data(), static_cast<qsizetype>(m_buffer.size()));
    return true;
  }
  bool integer(qint64& out) {
    Json n;
    if (!number(n) || !n.is_number_integer()) return false;
    // A value such as 9223372036854775808 would turn negative in a qint64.
    if (n.is_number_unsigned() && n.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return false;
    out = n.get<qint64>();
    return true;
  }
  bool boolean(bool& out) {
    if (take("true")) {
      out = true;
      return true;
    }
    if (take("false")) {
      out = false;
      return true;
    }
    return false;
  }
  // Any JSON value without spaces, built as the general parser builds it.
  bool value(Json& out, int depth = 0) {
    // Bounds the recursion; deeper nesting is left to the general parser.
    if (depth > 64) return false;
    switch (peek()) {
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case '{': {
        ++m_p;
        out = Json::object();
        if (take('}')) return true;
        do {
          std::string key;
          if (!string(key) || !take(':')) return false;
          if (out.contains(key)) return false;  // let the general reader decide
          Json item;
          if (!value(item, depth + 1)) return false;
          out.emplace(std::move(key), std::move(item));
        } while (take(','));
        return take('}');
      }
      case '[': {
        ++m_p;
        out = Json::array();
        if (take(']')) return true;
        do {
          Json item;
          if (!value(item, depth + 1)) return false;
          out.push_back(std::move(item));
        } while (take(','));
        return take(']');
      }
      case 't':
      case 'f': {
        bool b = false;
        if (!boolean(b)) return false;
        out = b;
        return true;
      }
      case 'n':
        if (!take("null")) return false;
        out = nullptr;
        return true;
      default:
        return number(out);
    }
  }

  static bool digits(const char*& p, const char* end) {
    const char* from = p;
    while (p != end && *p >= '0' && *p <= '9') ++p;
    return p != from;
  }
  // JSON's number grammar exactly, then the value as the general parser
  // types it: unsigned, negative whole, or real.
  bool number(Json& out) {
    // `p` runs ahead and m_p moves only once the whole number is accepted.
    const char* start = m_p;
    const char* p = m_p;
    if (p != m_end && *p == '-') ++p;
    if (p == m_end) return false;
    if (*p == '0') {
      // A zero stands alone before the point or exponent. Of 012 only the 0 is taken, and the
      // caller then fails on the 1, where it expects a comma or a closing bracket.
      ++p;
    } else if (!digits(p, m_end)) {
      return false;
    }
    bool real = false;
    if (p != m_end && *p == '.') {
      ++p;
      if (!digits(p, m_end)) return false;
      real = true;
    }
    if (p != m_end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p != m_end && (*p == '+' || *p == '-')) ++p;
      if (!digits(p, m_end)) return false;
      real = true;
    }
    std::from_chars_result result{};
    if (real) {
      double d = 0;
      result = std::from_chars(start, p, d);
      out = d;
    } else if (*start == '-') {
      std::int64_t i = 0;
      result = std::from_chars(start, p, i);
      out = i;
    } else {
      std::uint64_t u = 0;
      result = std::from_chars(start, p, u);
      out = u;
    }
    // A number too large for its type, such as 18446744073709551616, ends here with an error code
    // and goes to the general parser.
    if (result.ec != std::errc() || result.ptr != p) return false;
    m_p = p;
    return true;
  }

 private:
  const char* m_p;
  const char* m_end;
  std::string m_buffer;
};

// The next key of the layout when it is `name`; the cursor stays put when
// the key is another (an optional one that was not written).
bool key(Cursor& in, bool& first, const char* name) {
  const Cursor::Mark at = in.mark();
  // The closing quote is part of the match, so asking for label does not accept label_id. `first`
  // spares the comma before an object's first key and is cleared only on a match, so skipped
  // optional keys leave it as it was.
  if ((first || in.take(',')) && in.take('"') && in.take(name) && in.take("\":")) {
    first = false;
    return true;
  }
  in.reset(at);
  return false;
}

// A card exactly as ReviewCard::appendJson writes it; the values are what
// ReviewCard::fromJson reads from those keys.
bool card(Cursor& in, ReviewCard& c, QHash<QByteArray, QString>& pool) {
  if (!in.take('{')) return false;
  bool first = true;
  if (!key(in, first, "id") || !in.qstring(c.id)) return false;
  QString text;
  if (key(in, first, "highlight_id")) {
    if (!in.qstring(text)) return false;
    c.highlightId = text;
  }
  if (!key(in, first, "card_type") || !in.sharedQString(c.cardType, pool)) return false;
  if (key(in, first, "back_text")) {
    if (!in.qstring(text)) return false;
    c.backText = text;
  }
  qint64 number = 0;
  if (!key(in, first, "state_version") || !in.integer(c.stateVersion)) return false;
  if (!key(in, first, "bucket") || !in.integer(number)) return false;
  // Clamped while still 64 bits wide, so that a huge number cannot wrap in the cast: 0 becomes 1
  // and 7 becomes 5.
  c.bucket = static_cast<int>(std::clamp<qint64>(number, 1, 5));
  if (key(in, first, "due_at")) {
    if (!in.qstring(text)) return false;
    c.dueAt = json::parseTime(text);
  }
  if (key(in, first, "is_due")) {
    bool due = false;
    if (!in.boolean(due)) return false;
    c.serverIsDue = due;
  }
  if (!key(in, first, "word_ref") || !in.qstring(c.frontText)) return false;
  // front_text wins over word_ref when both are there.
  if (key(in, first, "front_text") && !in.qstring(c.frontText)) return false;
  if (key(in, first, "label_id")) {
    if (!in.sharedQString(text, pool)) return false;
    c.labelId = text;
  }
  if (key(in, first, "label")) {
    if (!in.sharedQString(text, pool)) return false;
    c.labelHeader = text;
  }
  if (key(in, first, "subtitle_context")) {
    ReviewContext context;
    if (!in.take('{')) return false;
    // The nested object tracks its own first key, apart from the card's.
    bool inner = true;
    if (key(in, inner, "id")) {
      if (!in.qstring(text)) return false;
      context.id = text;
    }
    if (!key(in, inner, "text") || !in.qstring(context.text) || !in.take('}')) return false;
    c.subtitleContext = context;
  }
  if (key(in, first, "video")) {
    Json video;
    // Only an object is a video; anything else goes to the general reader.
    if (in.peek() != '{' || !in.value(video)) return false;
    c.video = std::move(video);
  }
  if (key(in, first, "timestamp")) {
    Json seconds;
    if (!in.value(seconds) || !seconds.is_number()) return false;
    c.timestamp = seconds.get<double>();
  }
  // A key unknown here, or one out of order, is met instead of the brace and ends the quick read.
  return in.take('}');
}

}  // namespace

std::optional<Parts> readCanonical(const QByteArray& text) {
  Cursor in(text);
  Parts parts;
  QHash<QByteArray, QString> pool;
  if (!in.take("{\"cards\":[")) return std::nullopt;
  // The loop needs at least one card, so the empty list is taken first.
  if (!in.take(']')) {
    do {
      ReviewCard c;
      if (!card(in, c, pool)) return std::nullopt;
      // Cards without an id are dropped, as in ReviewLocalState::fromJson.
      if (!c.id.isEmpty()) parts.cards.push_back(std::move(c));
    } while (in.take(','));
    if (!in.take(']')) return std::nullopt;
  }
  // Only a list is accepted; the general reader treats null as empty and refuses other types.
  if (!in.take(",\"pending_events\":") || in.peek() != '[' || !in.value(parts.pendingEvents))
    return std::nullopt;
  if (!in.take(",\"failed_events\":") || in.peek() != '[' || !in.value(parts.failedEvents))
    return std::nullopt;
  // Even a line feed after the last brace makes the text not canonical.
  if (!in.take('}') || !in.atEnd()) return std::nullopt;
  return parts;
}

}  // namespace review_store_reader
