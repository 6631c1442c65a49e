#pragma once

// The dictionary's answer to a lookup, grouped by part of speech. Read
// leniently (text from any value, items that are not objects skipped), but a
// list key holding something other than a list, null or nothing fails the
// read with a FormatError.

#include "core/base/json_fwd.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DictionarySense {
 public:
  static DictionarySense fromJson(const Json& json);

  const QStringList& glosses() const { return m_glosses; }
  const QStringList& tags() const { return m_tags; }
  const QStringList& examples() const { return m_examples; }

 private:
  QStringList m_glosses;
  QStringList m_tags;
  QStringList m_examples;
};

class DictionarySound {
 public:
  static DictionarySound fromJson(const Json& json);

  const std::optional<QString>& ipa() const { return m_ipa; }
  const std::optional<QString>& oggUrl() const { return m_oggUrl; }
  const std::optional<QString>& mp3Url() const { return m_mp3Url; }
  // The mp3 link when it is not empty, else the ogg link likewise, else none.
  std::optional<QString> playableUrl() const;

 private:
  std::optional<QString> m_ipa;
  std::optional<QString> m_oggUrl;
  std::optional<QString> m_mp3Url;
};

class DictionaryPosEntry {
 public:
  static DictionaryPosEntry fromJson(const Json& json);

  // "" when the answer gives none.
  const QString& pos() const { return m_pos; }
  const QList<DictionarySense>& senses() const { return m_senses; }
  const QList<DictionarySound>& sounds() const { return m_sounds; }
  const std::optional<QString>& etymologyText() const { return m_etymologyText; }
  const QStringList& synonyms() const { return m_synonyms; }
  const QStringList& antonyms() const { return m_antonyms; }

  // Each item's text form, trimmed, empties dropped; absent or null gives
  // an empty list.
  static QStringList _stringList(const Json& object, const char* key);

 private:
  QString m_pos;
  QList<DictionarySense> m_senses;
  QList<DictionarySound> m_sounds;
  std::optional<QString> m_etymologyText;
  QStringList m_synonyms;
  QStringList m_antonyms;
};

class DictionaryLookupResult {
 public:
  static DictionaryLookupResult fromJson(const Json& json);

  // "wiktionary" unless the answer names another source.
  const QString& source() const { return m_source; }
  const std::optional<QString>& matchedTerm() const { return m_matchedTerm; }
  // "exact" for an exact match.
  const std::optional<QString>& matchType() const { return m_matchType; }
  const QList<DictionaryPosEntry>& posEntries() const { return m_posEntries; }
  // The service answered with another form of the word than the one asked
  // for, and named it.
  bool usedFallbackMatch() const;

 private:
  QString m_source;
  std::optional<QString> m_matchedTerm;
  std::optional<QString> m_matchType;
  QList<DictionaryPosEntry> m_posEntries;
};
