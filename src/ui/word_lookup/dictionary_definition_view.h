#pragma once

// A dictionary answer, read-only, in one blue section card: the source
// badge, the pronunciations (each an IPA chip and a play button), the form
// the dictionary matched, and each part of speech with its senses.

#include "core/dictionary/dictionary_records.h"

#include <QList>
#include <QWidget>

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
