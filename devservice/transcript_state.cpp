/*
 * Turns lines of text into stored transcripts and finds a line again by its context id. parseCues
 * reads subtitle text into the Line values that addTranscript takes; there each line is split into
 * pieces, tagged, given lemmas and searched for known expressions, and the result goes both into
 * the subtitle and into its context. Both adders end in store, which keeps one transcript per
 * language for a video, and findContext reads the same map. Token indices and byte offsets rest on
 * split giving the same pieces for the same text.
 */
#include "transcript_state.h"

#include "request_fields.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace dev {

namespace {

struct Piece {
  std::string text;
  size_t start = 0;
  size_t end = 0;
};

// Bytes from 0x80 up count as word bytes, so a multi-byte UTF-8 character is never cut in two.
bool isWordByte(unsigned char c) { return std::isalnum(c) || c == '\'' || c >= 0x80; }

// Words (letters, digits, apostrophes, any non-ASCII byte) and single
// punctuation marks, with their byte offsets.
std::vector<Piece> split(const std::string& text) {
  std::vector<Piece> out;
  size_t i = 0;
  while (i < text.size()) {
    // The cast matters: a plain char may be negative for UTF-8 bytes, and the ctype functions are
    // undefined for such values.
    const auto c = static_cast<unsigned char>(text[i]);
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    // j ends one past the piece; a punctuation mark keeps its single byte. "Hi, you" gives "Hi" 0
    // to 2, "," 2 to 3 and "you" 4 to 7.
    size_t j = i + 1;
    if (isWordByte(c)) {
      while (j < text.size() && isWordByte(static_cast<unsigned char>(text[j]))) ++j;
    }
    out.push_back({text.substr(i, j - i), i, j});
    i = j;
  }
  return out;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// At least three bytes must stand before the tail, which keeps short words out of the suffix
// rules: "asked" ends with "ed" here, while "red" and "need" do not.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() > tail.size() + 2 && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Looked up before any suffix rule. "keeps" needs its entry because it is tagged VERB, and lemmaOf
// cuts a final "s" only from nouns.
const std::map<std::string, std::string>& irregular() {
  static const std::map<std::string, std::string> m{
      {"met", "meet"},   {"went", "go"},    {"ran", "run"}, {"told", "tell"}, {"gave", "give"},
      {"took", "take"},  {"was", "be"},     {"were", "be"}, {"is", "be"},     {"are", "be"},
      {"am", "be"},      {"did", "do"},     {"does", "do"}, {"has", "have"},  {"had", "have"},
      {"keeps", "keep"}, {"looked", "look"}};
  return m;
}

// Expects a lower-case word, as the tables hold no capitals. Digits and punctuation are settled
// first, then the word sets, and the endings only serve words that no set lists; what is left
// counts as a noun.
std::string tagOf(const std::string& word) {
  static const std::map<std::string, std::set<std::string>> table{
      {"DET", {"the", "a", "an", "this", "these", "those", "every", "each", "some", "any", "no", "all"}},
      {"PRON", {"i",    "you", "he",   "she", "it",  "we",  "they",  "me",  "him",  "her",      "us",
                "them", "my",  "your", "his", "its", "our", "their", "who", "what", "something"}},
      {"ADP",
       {"in", "on", "at", "of", "to", "for", "with", "from", "by", "about", "through", "into", "over",
        "under", "after", "before", "up", "off", "out"}},
      {"AUX", {"is",     "am",  "are",   "was",  "were", "be",   "been", "will",  "would", "can",  "could",
               "should", "may", "might", "must", "do",   "does", "did",  "don't", "has",   "have", "had"}},
      {"CCONJ", {"and", "or", "but", "nor", "yet"}},
      {"SCONJ", {"because", "if", "when", "while", "although", "that"}},
      {"ADV",
       {"not", "never", "very", "so", "too", "just", "really", "also", "then", "there", "here", "early",
        "nevertheless", "together", "again"}},
      {"ADJ", {"happy", "pure", "reluctant", "thorough",    "complete", "careful", "meticulous",
               "small", "cosy", "warm",      "comfortable", "old",      "hard",    "bewildered",
               "eager", "new",  "big",       "good",        "great",    "little"}},
      {"VERB",
       {"meet",  "met",  "go",    "went", "take", "took", "give",  "gave",  "look",  "leave",   "keep",
        "keeps", "walk", "say",   "tell", "told", "make", "run",   "ran",   "break", "include", "includes",
        "know",  "see",  "think", "want", "like", "love", "learn", "watch", "speak", "wait",    "find"}},
  };
  // all_of is true for an empty range, so without the first test an empty word would be a number.
  if (!word.empty() &&
      std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return "NUM";
  }
  if (word.size() == 1 && !isWordByte(static_cast<unsigned char>(word[0]))) return "PUNCT";
  // The map runs in key order: a word entered in two sets would take the tag that sorts first, ADP
  // before ADV.
  for (const auto& [tag, words] : table) {
    if (words.count(word)) return tag;
  }
  if (endsWith(word, "ed") || endsWith(word, "ing")) return "VERB";
  if (endsWith(word, "ly")) return "ADV";
  return "NOUN";
}

// Cuts the ending and puts nothing in its place: "walked" gives "walk" and "cats" gives "cat",
// while "class" stays whole through the "ss" test. The tag must be the one tagOf gave, since it
// decides which ending may go.
std::string lemmaOf(const std::string& word, const std::string& tag) {
  if (auto it = irregular().find(word); it != irregular().end()) return it->second;
  if (tag == "VERB" && endsWith(word, "ed")) return word.substr(0, word.size() - 2);
  if (tag == "VERB" && endsWith(word, "ing")) return word.substr(0, word.size() - 3);
  if (tag == "NOUN" && endsWith(word, "s") && !endsWith(word, "ss")) return word.substr(0, word.size() - 1);
  return word;
}

// The lemmas are compared with what lemmaOf returns, so they must be spelled that way: "run", not
// "ran". The two pointers refer to string literals and need no owner.
struct Expression {
  std::vector<std::string> lemmas;
  const char* type;
  const char* canonical;
};

const std::vector<Expression>& expressions() {
  static const std::vector<Expression> list{
      {{"break", "the", "ice"}, "idiom", "break the ice"},
      {{"run", "out", "of"}, "phrasal_verb", "run out of"},
      {{"look", "forward", "to"}, "multiword_verb", "look forward to"},
      {{"take", "off"}, "phrasal_verb", "take off"},
      {{"give", "up"}, "phrasal_verb", "give up"},
      {{"look", "up"}, "phrasal_verb", "look up"},
  };
  return list;
}

}  // namespace

// Returns the tokens and overwrites tokenToMwe with the expressions, keyed by token index. Empty
// text gives an empty array and an empty object.
Json TranscriptState::analyse(const std::string& text, const std::string& contextId, Json& tokenToMwe) {
  const auto pieces = split(text);
  // Signed, because the backward loop below starts at n - 2, which is negative for a line of no or
  // one piece.
  const int n = static_cast<int>(pieces.size());
  std::vector<std::string> tags(n), lemmas(n);
  for (int i = 0; i < n; ++i) {
    const std::string word = lower(pieces[i].text);
    tags[i] = tagOf(word);
    lemmas[i] = lemmaOf(word, tags[i]);
  }
  auto firstTag = [&](const char* tag) {
    for (int i = 0; i < n; ++i) {
      if (tags[i] == tag) return i;
    }
    return -1;
  };
  // The root is the first verb, else the first auxiliary, else the first noun, else token 0. "She
  // is happy" has no VERB, so "is" at index 1 becomes the root.
  int root = firstTag("VERB");
  if (root < 0) root = firstTag("AUX");
  if (root < 0) root = firstTag("NOUN");
  if (root < 0) root = 0;
  // Determiners, adjectives and prepositions lean on the next noun or
  // pronoun, found for every word in one pass from the end: a search ahead
  // from each word took time quadratic in a long line's length.
  std::vector<int> nextNominal(n, -1);
  // The last entry stays -1, as nothing follows it. For "the old house" the result is 2, 2, -1.
  for (int i = n - 2; i >= 0; --i) {
    const std::string& after = tags[i + 1];
    nextNominal[i] = after == "NOUN" || after == "PRON" ? i + 1 : nextNominal[i + 1];
  }
  Json tokens = Json::array();
  for (int i = 0; i < n; ++i) {
    // Tags without a branch below, such as NUM, SCONJ or a second VERB, keep this default. Heads
    // are zero-based token indices, and the root names itself.
    int head = root;
    std::string rel = "dep";
    const std::string& tag = tags[i];
    if (i == root) {
      head = i;
      rel = "root";
    } else if (tag == "DET" || tag == "ADJ" || tag == "ADP") {
      // With no nominal ahead the word keeps the root as its head.
      if (const int noun = nextNominal[i]; noun >= 0) head = noun;
      rel = tag == "DET" ? "det" : tag == "ADJ" ? "amod" : "case";
    } else if (tag == "NOUN" || tag == "PRON") {
      // Position alone decides: before the root a nominal is the subject, after it the object.
      rel = i < root ? "nsubj" : "obj";
    } else if (tag == "AUX") {
      rel = "aux";
    } else if (tag == "ADV") {
      rel = "advmod";
    } else if (tag == "PUNCT") {
      rel = "punct";
    } else if (tag == "CCONJ") {
      rel = "cc";
    }
    tokens.push_back(Json{{"id", contextId + "_t" + std::to_string(i)},
                          {"subtitle_context_id", contextId},
                          {"token_index", i},
                          {"text", pieces[i].text},
                          {"lemma", lemmas[i]},
                          {"pos", tag},
                          {"upos", tag},
                          {"xpos", nullptr},
                          {"feats", nullptr},
                          {"head", head},
                          {"deprel", rel},
                          {"start_char", pieces[i].start},
                          {"end_char", pieces[i].end}});
  }
  tokenToMwe = Json::object();
  for (const auto& e : expressions()) {
    const int len = static_cast<int>(e.lemmas.size());
    // In "She ran out of milk" the lemmas from i = 1 are run, out, of, so tokens 1 to 3 match; the
    // surface text is bytes 4 to 14, "ran out of", with its case and spacing kept.
    for (int i = 0; i + len <= n; ++i) {
      if (!std::equal(e.lemmas.begin(), e.lemmas.end(), lemmas.begin() + i)) continue;
      Json indices = Json::array();
      for (int k = i; k < i + len; ++k) indices.push_back(k);
      const std::string surface = text.substr(pieces[i].start, pieces[i + len - 1].end - pieces[i].start);
      const Json mwe{{"text", surface},
                     {"mwe_type", e.type},
                     {"token_indices", indices},
                     {"canonical_text", e.canonical}};
      // Each covered token gets its own copy, so a lookup from any word of the expression finds
      // the whole of it.
      for (int k = i; k < i + len; ++k) tokenToMwe[std::to_string(k)] = mwe;
    }
  }
  return tokens;
}

Json& TranscriptState::addTranscript(DevService& service, const std::string& videoId,
                                     const std::string& language, const std::vector<Line>& lines) {
  const std::string id = service.newId("sub");
  const std::string now = DevService::nowIso();
  Json subtitles = Json::array();
  Json contexts = Json::array();
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const std::string contextId = line.contextId.empty() ? service.newId("ctx") : line.contextId;
    Json tokenToMwe;
    Json tokens = analyse(line.text, contextId, tokenToMwe);
    // Word timings spread evenly over the line, as a forced alignment would give.
    Json words = Json::array();
    const auto pieces = split(line.text);
    // Points into pieces, which must therefore stay unchanged while these are in use.
    std::vector<const Piece*> spoken;
    for (const auto& p : pieces) {
      if (isWordByte(static_cast<unsigned char>(p.text[0]))) spoken.push_back(&p);
    }
    // A line from 2.0 to 4.0 with four words has a step of 0.5, so the second runs from 2.5 to
    // 3.0. Punctuation takes no time, and a line with no words avoids a division by zero.
    const double step = spoken.empty() ? 0 : (line.end - line.start) / static_cast<double>(spoken.size());
    for (size_t k = 0; k < spoken.size(); ++k) {
      words.push_back(Json{{"word", spoken[k]->text},
                           {"start", line.start + step * static_cast<double>(k)},
                           {"end", line.start + step * static_cast<double>(k + 1)},
                           {"char_index", spoken[k]->start}});
    }
    // Filled key by key: a braced list would copy the token objects once
    // more each (200 videos of 300 lines took half a minute to seed).
    Json context{{"id", contextId}, {"subtitle_index", static_cast<int>(i)}, {"text", line.text}};
    // These copies must be made before the same values are moved into the subtitle below.
    context["tokens"] = tokens;
    context["token_to_mwe"] = tokenToMwe;
    Json subtitle{{"id", static_cast<int>(i) + 1}, {"start", line.start}, {"end", line.end}, {"text", line.text}};
    subtitle["words"] = std::move(words);
    subtitle["subtitle_id"] = id;
    subtitle["subtitle_context_id"] = contextId;
    subtitle["tokens"] = std::move(tokens);
    subtitle["token_to_mwe"] = std::move(tokenToMwe);
    subtitles.push_back(std::move(subtitle));
    contexts.push_back(std::move(context));
  }
  return store(videoId, Json{{"id", id},
                             {"video_id", videoId},
                             {"language", language},
                             {"format", "srt"},
                             {"json_payload", Json{{"subtitles", subtitles}}},
                             {"alignment_status", "completed"},
                             {"created_at", now},
                             {"updated_at", now},
                             {"contexts", contexts}});
}

Json& TranscriptState::addRawTranscript(DevService& service, const std::string& videoId,
                                        const std::string& language, const std::string& format,
                                        const std::string& text) {
  const std::string now = DevService::nowIso();
  // The payload has no "subtitles" and the contexts are empty, so findContext gets no hit from
  // such a transcript.
  return store(videoId, Json{{"id", service.newId("sub")},
                             {"video_id", videoId},
                             {"language", language},
                             {"format", format},
                             {"json_payload", Json{{"raw", text}}},
                             {"alignment_status", "pending"},
                             {"created_at", now},
                             {"updated_at", nullptr},
                             {"contexts", Json::array()}});
}

namespace {

std::optional<TranscriptState::ContextHit> lineOf(const std::string& videoId,
                                                  const std::vector<Json>& transcripts,
                                                  const std::string& contextId) {
  for (const auto& transcript : transcripts) {
    const Json& payload = transcript["json_payload"];
    if (!payload.contains("subtitles")) continue;
    for (const auto& line : payload["subtitles"]) {
      if (line.value("subtitle_context_id", std::string()) != contextId) continue;
      return TranscriptState::ContextHit{videoId, transcript.value("id", std::string()),
                                         line.value("text", std::string()), line.value("start", 0.0)};
    }
  }
  return std::nullopt;
}

}  // namespace

// The returned reference points into the video's list, and the next store for the same video makes
// it invalid.
Json& TranscriptState::store(const std::string& videoId, Json transcript) {
  auto& list = byVideo[videoId];
  // Refers into the transcript that is moved away at the end, so the old entries have to be
  // compared and erased before the insert.
  const Json& language = transcript["language"];
  std::erase_if(list, [&language](const Json& old) { return old["language"] == language; });
  return *list.insert(list.begin(), std::move(transcript));
}

// A hit in a video that is not readable does not end the search; the same context id may still
// turn up under a later video id.
std::optional<TranscriptState::ContextHit> TranscriptState::findContext(
    const std::string& contextId, const std::function<bool(const std::string&)>& readable) const {
  for (const auto& [videoId, transcripts] : byVideo) {
    const auto hit = lineOf(videoId, transcripts, contextId);
    // Asked only of a video that holds the line: the rule looks through the library.
    if (hit && readable(videoId)) return hit;
  }
  return std::nullopt;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n'; }

// The value of `count` digits at `at`, or -1 when they are not all digits.
long long digitsAt(const std::string& row, std::size_t at, std::size_t count) {
  // Too short a row counts as a failure, so callers need no length check of their own.
  if (at + count > row.size()) return -1;
  long long value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!isDigit(row[i])) return -1;
    value = value * 10 + (row[i] - '0');
  }
  return value;
}

// "MM:SS.mmm" (or with ",") at `at`: whole milliseconds without the hours.
std::optional<long long> minutesAt(const std::string& row, std::size_t at) {
  // The length test comes first and covers the fixed positions read after it. "01:02.500" gives (1
  // * 60 + 2) * 1000 + 500 = 62500.
  if (at + 9 > row.size() || row[at + 2] != ':' || (row[at + 5] != '.' && row[at + 5] != ',')) return std::nullopt;
  const long long minutes = digitsAt(row, at, 2), seconds = digitsAt(row, at + 3, 2), ms = digitsAt(row, at + 6, 3);
  if (minutes < 0 || seconds < 0 || ms < 0) return std::nullopt;
  return (minutes * 60 + seconds) * 1000 + ms;
}

// A time that ends where the arrow's leading spaces begin, read backwards:
// "MM:SS.mmm" with up to two digits of hours and a colon before it.
std::optional<long long> timeEndingAt(const std::string& row, std::size_t end) {
  // The subtraction below is unsigned and would wrap round for a smaller end.
  if (end < 9) return std::nullopt;
  const std::size_t start = end - 9;
  const auto rest = minutesAt(row, start);
  if (!rest) return std::nullopt;
  // Without hours, whatever stands in front is ignored. For "01:00:04.560" start is 3, the digits
  // before the colon give 1 hour, and the result is 3604560.
  if (start < 2 || row[start - 1] != ':' || !isDigit(row[start - 2])) return rest;
  long long hours = row[start - 2] - '0';
  if (start >= 3 && isDigit(row[start - 3])) hours += (row[start - 3] - '0') * 10;
  return hours * 3'600'000 + *rest;
}

// A time that starts at `at`: one or two digits of hours and a colon when
// they are there, then "MM:SS.mmm".
std::optional<long long> timeStartingAt(const std::string& row, std::size_t at) {
  // In "00:04.560" the first two digits look like hours, but the rest is too short for
  // "MM:SS.mmm", so the last return reads it as minutes.
  for (const std::size_t hourDigits : {2, 1}) {
    const long long hours = digitsAt(row, at, hourDigits);
    if (hours < 0 || at + hourDigits >= row.size() || row[at + hourDigits] != ':') continue;
    if (const auto rest = minutesAt(row, at + hourDigits + 1)) return hours * 3'600'000 + *rest;
  }
  return minutesAt(row, at);
}

// The start and end, in whole milliseconds, of the first "start --> end" in
// the line. Read by hand in one pass: a regular expression searched a line
// of many spaces with one stack frame per character and ended the service.
std::optional<std::pair<long long, long long>> cueTiming(const std::string& row) {
  // An arrow without a time on both sides is passed over for the next one. Text after the end
  // time, such as WebVTT cue settings, is not looked at.
  for (std::size_t arrow = row.find("-->"); arrow != std::string::npos; arrow = row.find("-->", arrow + 1)) {
    std::size_t before = arrow;
    while (before > 0 && isSpace(row[before - 1])) --before;
    std::size_t after = arrow + 3;
    while (after < row.size() && isSpace(row[after])) ++after;
    const auto start = timeEndingAt(row, before);
    const auto end = start ? timeStartingAt(row, after) : std::nullopt;
    if (start && end) return std::make_pair(*start, *end);
  }
  return std::nullopt;
}

}  // namespace

// Goes row by row with at most one open cue: a timing row opens it, later rows add text, and a
// blank row, another timing row or the end of the text closes it. Rows met while none is open,
// such as cue numbers or the WEBVTT header, are skipped.
std::optional<std::vector<TranscriptState::Line>> TranscriptState::parseCues(const std::string& text) {
  std::vector<TranscriptState::Line> lines;
  // CRLF and a lone CR (old Mac files) end a line as LF does.
  std::string unified;
  unified.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      unified += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      unified += '\n';
    }
  }
  std::istringstream in(unified);
  std::string row;
  std::optional<TranscriptState::Line> cue;
  auto flush = [&] {
    // A cue that never got any text is dropped.
    if (cue && !cue->text.empty()) lines.push_back(*cue);
    cue.reset();
  };
  while (std::getline(in, row)) {
    if (const auto timing = cueTiming(row)) {
      // Closes the previous cue even when no blank row separates the two.
      flush();
      // Whole milliseconds first: 4,560 is then exactly 4560 / 1000.0.
      cue = TranscriptState::Line{static_cast<double>(timing->first) / 1000.0,
                                  static_cast<double>(timing->second) / 1000.0, {}, {}};
    } else if (dev::trimmed(row).empty()) {
      flush();
    } else if (cue) {
      cue->text += (cue->text.empty() ? "" : "\n") + dev::trimmed(row);
    }
  }
  // The last cue may have no blank row after it.
  flush();
  if (lines.empty()) return std::nullopt;
  return lines;
}

}  // namespace dev
