/*
 * Converts subtitle lines, with their words, tokens and marks, between JSON and value types.
 * SubtitleLine::fromJson reads the plain fields, then hands each nested list or object to the
 * reader of its type, and an exception there ends the whole read. toJson writes a smaller set
 * back. The methods that take a replacement value return a changed copy and leave the line itself
 * alone.
 */
#include "core/subtitles/subtitle_line.h"

#include "core/base/json.h"
#include "core/base/strict_json.h"

#include <charconv>
#include <string>

namespace {

const Json& itemObject(const Json& item, const char* what) { return json::expectObject(item, what); }

// An optional sign and ASCII digits that fit in 64 bits; nothing else.
std::optional<qint64> integerKey(const std::string& key) {
  const char* begin = key.data();
  const char* end = begin + key.size();
  // from_chars reads a minus but no plus, so the plus is skipped by hand; "+-5" is refused here,
  // since from_chars would otherwise accept the rest as -5.
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin == end || *begin == '-') return std::nullopt;
  }
  qint64 value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // from_chars stops at the first character it cannot use, so "7a" gives 7 with `stop` before the
  // end and is refused. An empty key or an overflow sets `error`.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

SubtitleWord SubtitleWord::fromJson(const Json& json) {
  SubtitleWord word;
  // Absent fields become empty text or zero; char_index alone stays none, so that toJson can leave
  // it out again.
  word.word = strict::text(json, "word").value_or(QString());
  word.start = strict::number(json, "start").value_or(0.0);
  word.end = strict::number(json, "end").value_or(0.0);
  word.charIndex = strict::integer(json, "char_index");
  return word;
}

Json SubtitleWord::toJson() const {
  Json out{{"word", json::toStd(word)}, {"start", start}, {"end", end}};
  if (charIndex) out["char_index"] = *charIndex;
  return out;
}

NlpToken NlpToken::fromJson(const Json& json) {
  // Keys the application does not keep are still held to their kind.
  strict::jsonText(json, "id");
  strict::jsonText(json, "subtitle_context_id");
  strict::text(json, "pos");
  strict::text(json, "xpos");
  strict::object(json, "feats");
  strict::integer(json, "start_char");
  strict::integer(json, "end_char");

  NlpToken token;
  // A token without an index is filed under 0 by readTokenMap.
  token.tokenIndex = strict::integer(json, "token_index").value_or(0);
  token.text = strict::text(json, "text").value_or(QString());
  token.lemma = strict::text(json, "lemma");
  token.upos = strict::text(json, "upos");
  token.head = strict::integer(json, "head");
  token.deprel = strict::text(json, "deprel");
  return token;
}

WordHighlight WordHighlight::fromJson(const Json& json) {
  // Called for its check alone; the result is dropped.
  strict::text(json, "word_text");
  return WordHighlight{strict::text(json, "label")};
}

TokenMap readTokenMap(const Json& list) {
  QList<TokenMap::Entry> entries;
  entries.reserve(static_cast<qsizetype>(list.size()));
  for (const Json& item : json::expectList(list, "\"tokens\"")) {
    NlpToken token = NlpToken::fromJson(itemObject(item, "a token"));
    // The index is copied out first, because the token is moved into the entry.
    const qint64 index = token.tokenIndex;
    entries.push_back({index, std::move(token)});
  }
  return TokenMap::fromEntries(std::move(entries));
}

MweMap readMweMap(const Json& object) {
  QList<MweMap::Entry> entries;
  for (const auto& [key, value] : json::expectObject(object, "\"token_to_mwe\"").items()) {
    const std::optional<qint64> index = integerKey(key);
    // An entry with an unusable key, or with a value that is not an object, is skipped, so it does
    // not cost the rest of the line.
    if (!index || !value.is_object()) continue;
    entries.push_back({*index, value});
  }
  return MweMap::fromEntries(std::move(entries));
}

SubtitleLine SubtitleLine::fromJson(const Json& json) {
  SubtitleLine line;
  line.id = strict::integer(json, "id").value_or(0);
  line.start = strict::number(json, "start").value_or(0.0);
  line.end = strict::number(json, "end").value_or(0.0);
  line.text = strict::text(json, "text").value_or(QString());
  // Absent words stay none, while an empty list gives an empty list. toJson keeps the difference:
  // no "words" key for the first, [] for the second.
  if (const Json* words = strict::objectList(json, "words")) {
    QList<SubtitleWord> list;
    list.reserve(static_cast<qsizetype>(words->size()));
    for (const Json& item : *words) list << SubtitleWord::fromJson(item);
    line.words = std::move(list);
  }
  if (const Json* highlights = strict::object(json, "highlights")) {
    HighlightMap map;
    for (const auto& [key, value] : highlights->items()) {
      map.insert(json::toQ(key), WordHighlight::fromJson(itemObject(value, "a highlight")));
    }
    line.highlights = std::move(map);
  }
  line.subtitleId = strict::jsonText(json, "subtitle_id");
  line.subtitleContextId = strict::jsonText(json, "subtitle_context_id");
  if (const Json* tokens = strict::objectList(json, "tokens")) line.tokens = readTokenMap(*tokens);
  if (const Json* mwe = strict::object(json, "token_to_mwe")) line.tokenToMwe = readMweMap(*mwe);
  return line;
}

Json SubtitleLine::toJson() const {
  // Marks, tokens and the two subtitle ids are not written, so a line read back from this output
  // lacks them.
  Json out{{"id", id}, {"start", start}, {"end", end}, {"text", json::toStd(text)}};
  if (words) {
    Json list = Json::array();
    for (const auto& word : *words) list.push_back(word.toJson());
    out["words"] = std::move(list);
  }
  return out;
}

SubtitleLine SubtitleLine::placeholder() {
  SubtitleLine line;
  // -1 sets it apart from 0, which fromJson gives a line without an id.
  line.id = -1;
  return line;
}

SubtitleLine SubtitleLine::withHighlights(std::optional<HighlightMap> value) const {
  SubtitleLine copy = *this;
  // Passing none removes the map altogether, which is a different state from the empty map that
  // mapSubtitleHighlights sets when it clears a line.
  copy.highlights = std::move(value);
  return copy;
}

SubtitleLine SubtitleLine::withSubtitleContextId(std::optional<QString> value) const {
  SubtitleLine copy = *this;
  copy.subtitleContextId = std::move(value);
  return copy;
}

SubtitleLine SubtitleLine::withTokens(std::optional<TokenMap> value) const {
  SubtitleLine copy = *this;
  // tokenToMwe stays as it was, so replacing both takes a second call, withTokenToMwe on the
  // result.
  copy.tokens = std::move(value);
  return copy;
}

SubtitleLine SubtitleLine::withTokenToMwe(std::optional<MweMap> value) const {
  SubtitleLine copy = *this;
  // The given map takes the place of the old one; nothing is merged.
  copy.tokenToMwe = std::move(value);
  return copy;
}
