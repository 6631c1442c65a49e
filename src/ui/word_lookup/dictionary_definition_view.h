#pragma once

// A dictionary answer, read-only, in one blue section card: the source
// badge, the pronunciations (each an IPA chip and a play button), the form
// the dictionary matched, and each part of speech with its senses.

#include "core/dictionary/dictionary_records.h"
#include "ui/word_lookup/ai_rendering.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class AiSectionCard;

// The pronunciations to show: in order over every entry, one per distinct
// IPA and link, only those with either, at most six.
QList<DictionarySound> _uniqueSounds(const DictionaryLookupResult& result);

class DictionaryDefinitionView final : public QWidget {
  Q_OBJECT

 public:
  explicit DictionaryDefinitionView(const DictionaryLookupResult& result, QWidget* parent = nullptr);

  static constexpr int kMaxSounds = 6;

 private:
  void buildSounds(const QList<DictionarySound>& sounds, AiSectionCard* card);
  void buildEntry(const DictionaryPosEntry& entry, AiSectionCard* card);
};

// The lines of one part of speech under its chip: each numbered sense, its
// tags and its examples, the synonyms, the antonyms and the etymology, each
// line in its own style and 6 apart, as a column of labels would show them.
// One document for the whole entry rather than a label per line: a label
// measures its text anew for every question of its layout. Plain text, not
// selectable.
class DictionaryEntryText final : public DocumentText {
  Q_OBJECT

 public:
  enum class Line { sense, tags, example, related, etymology };

  explicit DictionaryEntryText(const DictionaryPosEntry& entry, QWidget* parent = nullptr);
  // The lines shown, of one kind or all.
  QStringList lines(std::optional<Line> kind = std::nullopt) const;

 private:
  void addLine(Line kind, const QString& text, const TextStyle& style, bool italic);

  bool m_empty = true;
};
