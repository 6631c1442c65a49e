/*
 * Searches prepared subtitle lines for a typed query. TranscriptSearch lower-cases and normalises
 * each line and its expressions once, at construction, and SearchQuery::from lower-cases the query
 * to fit. search then runs match over the lines in order, and match tries the substring, the
 * expressions and the words in order, returning at the first success.
 */
#include "core/vocabulary/vocabulary_search.h"

#include "core/base/json.h"
#include "core/base/white_space.h"
#include "core/player/player_positions.h"

#include <cmath>
#include <cstdint>

namespace vocabulary {

namespace {

// Every character that is neither a word character nor white space made a
// blank, then the words.
QStringList normalisedWords(const QString& lowered) {
  // Punctuation splits words here instead of vanishing: "don't" gives "don" and "t", and
  // "well-known" gives two words.
  QString replaced = lowered;
  for (QChar& c : replaced) {
    if (!isWordChar(c) && !isBlank(c)) c = QLatin1Char(' ');
  }
  return splitWords(replaced);
}

// Whether `word` without its non-word characters is `target`, without
// building the stripped copy.
bool strippedEquals(QStringView word, QStringView target) {
  // `at` counts the characters of `target` matched so far, so the final comparison rejects a word
  // that ends early: "go" is not "going".
  qsizetype at = 0;
  for (const QChar c : word) {
    if (!isWordChar(c)) continue;
    if (at >= target.size() || target[at] != c) return false;
    ++at;
  }
  return at == target.size();
}

bool variationMatches(const QStringList& query, const QStringList& expression) {
  const qsizetype q = query.size();
  const qsizetype m = expression.size();
  if (q >= m) return false;
  // Two words need only stand at the two ends: "pick up" matches "pick it up" but not "pick it up
  // again".
  if (q == 2) return expression.first() == query.first() && expression.last() == query.last();
  // Longer queries must appear in order, with gaps allowed; taking the earliest fit for each word
  // leaves the most room for the rest.
  qsizetype next = 0;
  for (const QString& word : expression) {
    if (next < q && word == query[next]) ++next;
  }
  return next == q;
}

}  // namespace

bool isWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

bool isBlank(QChar c) { return isWhiteSpace(c); }

QStringList splitWords(QStringView text) { return splitAtWhiteSpace(text); }

SearchQuery SearchQuery::from(const QString& query) {
  SearchQuery out;
  // Blanks inside the needle stay as typed, while the form has single ones: " Pick   UP " gives
  // the needle "pick   up" and the form "pick up".
  out.needle = query.trimmed().toLower();
  out.words = splitWords(out.needle);
  out.form = out.words.join(QLatin1Char(' '));
  return out;
}

bool _matchesMweVariation(const QString& queryForm, const QString& expressionForm) {
  return variationMatches(splitWords(queryForm), splitWords(expressionForm));
}

bool _wordsAppearInOrder(const QStringList& lineWords, const QStringList& queryWords) {
  if (queryWords.isEmpty()) return false;
  if (queryWords.size() == 1) return lineWords.contains(queryWords.first());
  qsizetype next = 0;
  for (const QString& word : lineWords) {
    if (strippedEquals(word, queryWords[next]) && ++next == queryWords.size()) return true;
  }
  return false;
}

QString _findPhraseInSubtitle(const QString& lineText, const QStringList& queryWords) {
  const QStringList words = splitWords(lineText);
  QStringList query;
  for (const QString& word : queryWords) query << word.toLower();
  if (query.isEmpty()) return QString();
  qsizetype start = -1;
  for (qsizetype i = 0; i < words.size() && start < 0; ++i) {
    if (strippedEquals(words[i].toLower(), query.first())) start = i;
  }
  // The line's words are not split at punctuation here, so a line that matched by its normalised
  // words can lack the first one: "well known" against "a well-known actor" is compared with
  // "wellknown", and the query itself is returned.
  if (start < 0) return query.join(QLatin1Char(' '));
  qsizetype end = start;
  // Walking backwards finds the last occurrence, so "pick up" in "pick it up and stand up" gives
  // the whole stretch; when there is none, only the first word is returned.
  for (qsizetype i = words.size() - 1; i >= start; --i) {
    if (strippedEquals(words[i].toLower(), query.last())) {
      end = i;
      break;
    }
  }
  return words.mid(start, end - start + 1).join(QLatin1Char(' '));
}

QString _formatTime(double seconds) {
  // The chip names the time a tap seeks to, so it takes the same clamp
  // (whole seconds first, so that no rounding shows the next second); a
  // start that is no number shows as the beginning rather than garbage.
  const Duration position = positionFromSeconds(std::floor(seconds), Duration{0}).value_or(Duration{0});
  const std::int64_t whole = wholeSeconds(position);
  return QStringLiteral("%1:%2").arg(QString::number(whole / 60).rightJustified(2, QLatin1Char('0')),
                                     QString::number(whole % 60).rightJustified(2, QLatin1Char('0')));
}

TranscriptSearch::TranscriptSearch(const QList<SubtitleLine>& lines) {
  m_lines.reserve(lines.size());
  // One prepared line per input line, empty ones included, keeps SearchHit::index valid for the
  // caller's list.
  for (const SubtitleLine& line : lines) m_lines << prepare(line);
}

TranscriptSearch::Line TranscriptSearch::prepare(const SubtitleLine& line) {
  Line out;
  out.text = line.text;
  out.lowered = line.text.toLower();
  out.normalisedWords = normalisedWords(out.lowered);
  if (line.tokenToMwe) {
    out.hasExpressions = true;
    for (const auto& entry : *line.tokenToMwe) {
      const Json& expression = entry.second;
      const std::optional<QString> text =
          expression.is_object() ? json::optString(expression, "text") : std::nullopt;
      if (!text) continue;
      const QString lowered = text->toLower();
      if (lowered.isEmpty()) continue;
      Expression prepared;
      prepared.text = *text;
      prepared.words = normalisedWords(lowered);
      prepared.form = prepared.words.join(QLatin1Char(' '));
      out.expressions << prepared;
    }
  }
  return out;
}

// `index` must be in range and the query not blank; search sees to both.
std::optional<QString> TranscriptSearch::match(const SearchQuery& query, qsizetype index) const {
  const Line& line = m_lines[index];
  if (line.lowered.contains(query.needle)) {
    // A needle with a blank inside can stand in the line but in no single word; it then goes on to
    // the steps below.
    for (const QString& word : splitWords(line.text)) {
      if (word.toLower().contains(query.needle)) return word;
    }
  }
  if (query.words.size() < 2) return std::nullopt;
  if (line.hasExpressions) {
    for (const Expression& expression : line.expressions) {
      // Equal forms cover the expression itself, variationMatches only longer ones, since it
      // refuses a query with as many words as the expression.
      if (expression.form == query.form || variationMatches(query.words, expression.words))
        return expression.text;
    }
  }
  // A query word equal to a normalised line word stands in the lower-cased
  // text as it is: most lines are ruled out without walking their words.
  for (const QString& word : query.words) {
    if (!line.lowered.contains(word)) return std::nullopt;
  }
  if (_wordsAppearInOrder(line.normalisedWords, query.words))
    return _findPhraseInSubtitle(line.text, query.words);
  return std::nullopt;
}

QList<SearchHit> TranscriptSearch::search(const SearchQuery& query) const {
  QList<SearchHit> hits;
  if (query.isBlank()) return hits;
  for (qsizetype i = 0; i < m_lines.size(); ++i) {
    if (auto text = match(query, i)) hits.push_back({i, std::move(*text)});
  }
  return hits;
}

}  // namespace vocabulary
