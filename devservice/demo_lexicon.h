#pragma once

// The small dictionary behind the development service's dictionary lookup and
// its stand-in AI: the words and expressions of the demo videos and cards.

#include <optional>
#include <string>
#include <vector>

namespace dev {

struct LexiconEntry {
  std::string term;
  std::string pos;             // "noun", "verb", "phrasal verb", ...
  std::string expressionType;  // the AI word-details type
  std::string gloss;
  std::vector<std::string> tags;
  std::string example;
  std::string ipa;
  std::vector<std::string> synonyms;
  std::vector<std::string> antonyms;
  std::string etymology;
  std::string translation;  // in Persian, the demo learner's translation language
  // How the pronunciation is offered: a WAV link (the default), a second
  // pronunciation with its own link, only an ogg link, or only the IPA.
  enum class Sounds { wav, two, oggOnly, ipaOnly };
  Sounds sounds = Sounds::wav;
  std::string secondIpa;  // Sounds::two
};

const std::vector<LexiconEntry>& demoLexicon();
// The entry of a term (case ignored), or nullptr.
const LexiconEntry* findLexiconEntry(const std::string& term);
// A base form of an inflected word: irregular forms, then -s, -ed, -ing cut.
std::vector<std::string> baseFormCandidates(const std::string& word);
std::string lowerCase(std::string text);

}  // namespace dev
