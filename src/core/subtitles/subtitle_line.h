#pragma once

// The records of a video's subtitles: timed lines with their words, the
// user's marks, and the service's linguistic analysis. Read by type from the
// service's JSON (a value of another kind fails the read with a FormatError)
// and immutable: a change builds a new line with every other field copied.

#include "core/base/json.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

// Token index -> value, in the order the entries came. A later entry under an
// index already held replaces the value in the first one's place, so callers
// that walk "the order of the line's token map" see the first arrival order.
template <typename T>
class IndexedMap {
 public:
  using Entry = std::pair<qint64, T>;

  // Entries in this order, later duplicates folded into the first place.
  static IndexedMap fromEntries(QList<Entry> entries) {
    IndexedMap out;
    out.m_entries.reserve(entries.size());
    QHash<qint64, qsizetype> placeOf;
    placeOf.reserve(entries.size());
    for (auto& entry : entries) {
      auto it = placeOf.constFind(entry.first);
      if (it != placeOf.constEnd()) {
        out.m_entries[*it].second = std::move(entry.second);
      } else {
        placeOf.insert(entry.first, out.m_entries.size());
        out.m_entries.push_back(std::move(entry));
      }
    }
    return out;
  }

  const T* find(qint64 index) const {
    for (const auto& entry : m_entries) {
      if (entry.first == index) return &entry.second;
    }
    return nullptr;
  }
  bool contains(qint64 index) const { return find(index) != nullptr; }
  qsizetype size() const { return m_entries.size(); }
  bool isEmpty() const { return m_entries.isEmpty(); }
  const QList<Entry>& entries() const { return m_entries; }
  auto begin() const { return m_entries.cbegin(); }
  auto end() const { return m_entries.cend(); }

  bool operator==(const IndexedMap&) const = default;

 private:
  QList<Entry> m_entries;
};

// The timing of one word of a line.
struct SubtitleWord {
  QString word;
  double start = 0.0;
  double end = 0.0;
  std::optional<qint64> charIndex;

  static SubtitleWord fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const SubtitleWord&) const = default;
};

// One token of the service's analysis of a line. The other keys of the
// service's token object are checked for their kind and dropped.
struct NlpToken {
  qint64 tokenIndex = 0;
  QString text;
  std::optional<QString> lemma;
  std::optional<QString> upos;
  std::optional<qint64> head;  // token index of the syntactic head
  std::optional<QString> deprel;

  static NlpToken fromJson(const Json& json);
  bool operator==(const NlpToken&) const = default;
};

// The mark on one word or phrase of a line: the header of the label the user
// saved it under, if any.
struct WordHighlight {
  std::optional<QString> label;

  static WordHighlight fromJson(const Json& json);
  bool operator==(const WordHighlight&) const = default;
};

// Highlight key (see highlightKey) -> mark.
using HighlightMap = QMap<QString, WordHighlight>;
using TokenMap = IndexedMap<NlpToken>;
// Token index -> the multi-word-expression object it belongs to ("text",
// "mwe_type", "token_indices", "canonical_text"), one copy per token.
using MweMap = IndexedMap<Json>;

struct SubtitleLine {
  qint64 id = 0;  // negative: no line (a placeholder)
  double start = 0.0;
  double end = 0.0;
  QString text;
  std::optional<QList<SubtitleWord>> words;
  std::optional<HighlightMap> highlights;
  std::optional<QString> subtitleId;         // the transcript's id
  std::optional<QString> subtitleContextId;  // the line's key on the service
  std::optional<TokenMap> tokens;
  std::optional<MweMap> tokenToMwe;

  static SubtitleLine fromJson(const Json& json);
  // Writes "id", "start", "end", "text" and, when present, "words" only.
  Json toJson() const;

  // Stands for "no line at this time": id -1, no time, no text.
  static SubtitleLine placeholder();
  bool isPlaceholder() const { return id < 0; }

  SubtitleLine withHighlights(std::optional<HighlightMap> value) const;
  SubtitleLine withSubtitleContextId(std::optional<QString> value) const;
  SubtitleLine withTokens(std::optional<TokenMap> value) const;
  SubtitleLine withTokenToMwe(std::optional<MweMap> value) const;

  bool operator==(const SubtitleLine&) const = default;
};

// Reads a "tokens" list: each item an NlpToken under its token index.
TokenMap readTokenMap(const Json& list);
// Reads a "token_to_mwe" object: only integer keys with object values stay.
MweMap readMweMap(const Json& object);
