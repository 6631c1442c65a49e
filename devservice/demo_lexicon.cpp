/*
 * Serves a fixed word list built on first use and two ways into it. findLexiconEntry lowers a term
 * and looks for an exact match, while baseFormCandidates proposes stems for an inflected word
 * without checking that they exist. A caller can therefore try the word itself first and then look
 * up each candidate in turn. Nothing changes the list after it is built, so pointers into it stay
 * valid while the program runs.
 */
#include "demo_lexicon.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace dev {

const std::vector<LexiconEntry>& demoLexicon() {
  // The values are positional and follow the field order of LexiconEntry, with an empty string or
  // list for what an entry lacks. The fields left out at the end take their defaults, so these
  // entries have Sounds::wav and no second pronunciation.
  static const std::vector<LexiconEntry> entries{
      {"serendipity", "noun", "word", "The occurrence of events by chance in a happy or beneficial way.", {"uncountable"},
       "Meeting her there was pure serendipity.", "/ˌsɛɹ.ənˈdɪp.ɪ.ti/", {"chance", "fluke"}, {"misfortune"},
       "Coined by Horace Walpole in 1754 after the Persian tale \"The Three Princes of Serendip\".", "خوش‌شانسی"},
      {"reluctant", "adjective", "word", "Not wanting to do something; unwilling.", {}, "He was reluctant to admit it.",
       "/ɹɪˈlʌk.tənt/", {"unwilling", "hesitant"}, {"eager", "willing"}, "From Latin reluctārī, to struggle against.",
       "بی‌میل"},
      {"take off", "phrasal verb", "phrasal_verb", "(of an aircraft) To leave the ground and begin to fly.",
       {"intransitive"}, "The plane took off on time.", "/teɪk ɒf/", {"lift off"}, {"land"}, "", "بلند شدن"},
      {"thorough", "adjective", "word", "Done with great care and completeness.", {}, "a thorough search",
       "/ˈθʌɹ.ə/", {"complete", "meticulous"}, {"superficial"}, "From Old English þuruh, through.", "کامل و دقیق"},
      {"wander", "verb", "word", "To move without a fixed course or aim.", {"intransitive"},
       "We wandered around the market.", "/ˈwɒn.də/", {"roam", "stroll"}, {}, "From Old English wandrian.", "پرسه زدن"},
      {"give up", "phrasal verb", "phrasal_verb", "To stop trying; to surrender.", {"intransitive"},
       "Never give up on your dreams.", "/ɡɪv ʌp/", {"quit", "surrender"}, {"persist"}, "", "دست کشیدن"},
      {"meticulous", "adjective", "word", "Showing great attention to detail; very careful and precise.", {},
       "She is meticulous about her work.", "/məˈtɪk.jə.ləs/", {"careful", "thorough"}, {"careless"},
       "From Latin meticulosus, fearful.", "بسیار دقیق"},
      {"nevertheless", "adverb", "word", "In spite of that; notwithstanding.", {"conjunctive"},
       "The task was hard; nevertheless, they finished it.", "/ˌnɛv.ə.ðəˈlɛs/", {"nonetheless", "however"}, {},
       "", "با این حال"},
      {"cosy", "adjective", "word", "Giving a feeling of comfort, warmth and relaxation.", {"British spelling"},
       "a cosy little room", "/ˈkəʊ.zi/", {"snug", "comfortable"}, {"uncomfortable"}, "", "دنج"},
      {"bewildered", "adjective", "word", "Confused and puzzled.", {}, "a bewildered look", "/bɪˈwɪl.dəd/",
       {"puzzled", "confused"}, {}, "", "گیج و سردرگم"},
      {"break the ice", "idiom", "idiom", "To do or say something to relieve tension or get conversation going.", {},
       "He told a joke to break the ice.", "/bɹeɪk ði aɪs/", {}, {}, "", "یخ جمع را شکستن"},
      {"run out of", "phrasal verb", "phrasal_verb", "To use up the supply of something.", {"transitive"},
       "We've run out of milk.", "/ɹʌn aʊt ɒv/", {"exhaust"}, {}, "", "تمام کردن"},
      {"look forward to", "verb", "multiword_verb", "To anticipate with pleasure.", {"transitive"},
       "I look forward to seeing you.", "/lʊk ˈfɔː.wəd tuː/", {"anticipate"}, {"dread"}, "", "مشتاقانه منتظر بودن"},
      {"look up", "phrasal verb", "phrasal_verb", "To search for information in a reference work.", {"transitive"},
       "Look the word up in a dictionary.", "/lʊk ʌp/", {"consult"}, {}, "", "جستجو کردن"},
      {"eager", "adjective", "word", "Strongly wanting to do or have something.", {}, "eager to learn", "/ˈiː.ɡə/",
       {"keen", "avid"}, {"reluctant"}, "", "مشتاق"},
      {"station", "noun", "word", "A place where trains or buses stop for passengers.", {"countable"},
       "I'll meet you at the station.", "/ˈsteɪ.ʃən/", {"stop", "terminal"}, {}, "From Latin statio.", "ایستگاه"},
  };
  return entries;
}

std::string lowerCase(std::string text) {
  // Works byte by byte. std::tolower is undefined for negative values, and the unsigned char
  // parameter keeps the bytes of UTF-8 text out of that range.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

const LexiconEntry* findLexiconEntry(const std::string& term) {
  const std::string key = lowerCase(term);
  for (const auto& e : demoLexicon()) {
    // Only the searched term is lowered, so entries must be stored in lower case to be found:
    // "Take OFF" matches "take off". The whole term must match, and the first entry wins.
    if (e.term == key) return &e;
  }
  return nullptr;
}

// Gives the irregular form first, then one stem per matching ending. "took" gives "take"; "takes"
// gives "tak" from "es" and then "take" from "s". The word itself is not in the result, which is
// empty when nothing applies.
std::vector<std::string> baseFormCandidates(const std::string& word) {
  static const std::map<std::string, std::string> irregular{
      {"took", "take"}, {"taken", "take"}, {"gave", "give"}, {"given", "give"}, {"ran", "run"}, {"broke", "break"}};
  const std::string w = lowerCase(word);
  std::vector<std::string> out;
  if (auto it = irregular.find(w); it != irregular.end()) out.push_back(it->second);
  for (const char* suffix : {"ing", "ed", "es", "s"}) {
    const std::string tail(suffix);
    // At least three letters must remain, so "sing" is not cut to "s". Testing the size first also
    // keeps the unsigned subtraction from wrapping on short words.
    if (w.size() > tail.size() + 2 && w.compare(w.size() - tail.size(), tail.size(), tail) == 0) {
      out.push_back(w.substr(0, w.size() - tail.size()));
    }
  }
  return out;
}

}  // namespace dev
