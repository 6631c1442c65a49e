/*
 * Reads a dictionary answer from JSON from the outside in: the lookup result reads its entries,
 * and each entry reads its senses and sounds. The lists all pass through listOf, with objectItems
 * on top of it for nested records and _stringList for plain texts. A list of the wrong kind stops
 * the whole lookup, whereas an unusable item inside a list is only left out.
 */
#include "core/dictionary/dictionary_records.h"

#include "core/base/json.h"
#include "core/base/lenient_json.h"
#include "core/base/strict_json.h"

namespace {

// The items of a list key: none when absent or null; a value of any other
// kind than a list fails the read (the answer is not what it claims to be).
const Json* listOf(const Json& object, const char* key) {
  const Json* value = lenient::present(object, key);
  // Nothing here catches this failure, so a wrong kind deep inside one sense also fails the entry
  // and the result around it.
  if (value && !value->is_array()) strict::wrongKind(key, "a list", *value);
  return value;
}

template <typename T>
QList<T> objectItems(const Json& object, const char* key) {
  QList<T> out;
  if (const Json* list = listOf(object, key)) {
    for (const Json& item : *list) {
      // Items that are not objects are skipped, so a list of one object, 3 and null gives one
      // record. An object that fails in its own fromJson still fails the read.
      if (item.is_object()) out << T::fromJson(item);
    }
  }
  return out;
}

}  // namespace

// Trims each text and drops blank ones but keeps order and repeats: " a ", "", "b", "b" gives a,
// b, b. DictionarySense reads its lists through it as well.
QStringList DictionaryPosEntry::_stringList(const Json& object, const char* key) {
  QStringList out;
  if (const Json* list = listOf(object, key)) {
    for (const Json& item : *list) {
      const QString text = json::text(item).trimmed();
      if (!text.isEmpty()) out << text;
    }
  }
  return out;
}

DictionarySense DictionarySense::fromJson(const Json& json) {
  DictionarySense sense;
  sense.m_glosses = DictionaryPosEntry::_stringList(json, "glosses");
  sense.m_tags = DictionaryPosEntry::_stringList(json, "tags");
  sense.m_examples = DictionaryPosEntry::_stringList(json, "examples");
  return sense;
}

DictionarySound DictionarySound::fromJson(const Json& json) {
  DictionarySound sound;
  sound.m_ipa = lenient::text(json, "ipa");
  sound.m_oggUrl = lenient::text(json, "ogg_url");
  sound.m_mp3Url = lenient::text(json, "mp3_url");
  return sound;
}

// The MP3 is preferred, and a URL that is present but empty is passed over: an empty mp3_url with
// an ogg_url of "a.ogg" gives "a.ogg". Without a usable URL the result is unset.
std::optional<QString> DictionarySound::playableUrl() const {
  if (m_mp3Url && !m_mp3Url->isEmpty()) return m_mp3Url;
  if (m_oggUrl && !m_oggUrl->isEmpty()) return m_oggUrl;
  return std::nullopt;
}

DictionaryPosEntry DictionaryPosEntry::fromJson(const Json& json) {
  DictionaryPosEntry entry;
  entry.m_pos = lenient::text(json, "pos").value_or(QString());
  entry.m_senses = objectItems<DictionarySense>(json, "senses");
  entry.m_sounds = objectItems<DictionarySound>(json, "sounds");
  entry.m_etymologyText = lenient::text(json, "etymology_text");
  entry.m_synonyms = _stringList(json, "synonyms");
  entry.m_antonyms = _stringList(json, "antonyms");
  return entry;
}

DictionaryLookupResult DictionaryLookupResult::fromJson(const Json& json) {
  DictionaryLookupResult result;
  // An answer that names no source is put down to this default, so the field is filled in either
  // case.
  result.m_source = lenient::text(json, "source").value_or(QStringLiteral("wiktionary"));
  result.m_matchedTerm = lenient::text(json, "matched_term");
  result.m_matchType = lenient::text(json, "match_type");
  result.m_posEntries = objectItems<DictionaryPosEntry>(json, "pos_entries");
  return result;
}

// True only when a match type other than "exact" comes together with a matched term, so after a
// true result the term can be read without a further test. A missing match type counts as no
// fallback.
bool DictionaryLookupResult::usedFallbackMatch() const {
  return m_matchType && *m_matchType != QLatin1String("exact") && m_matchedTerm;
}
