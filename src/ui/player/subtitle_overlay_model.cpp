/*
 * Follows the player's position, finds the subtitle line for it and derives from that line what
 * the overlay shows: words, expression groups, marks, tooltips and hover. Position changes go
 * through _onPositionChanged, which swaps the shown line and raises lineChanged when the line or
 * its highlights differ. Tokens are matched to words in a cache that _updateTokenCache fills on
 * demand; isWordHovered is const and reads it as it is, so it depends on an earlier call having
 * filled it. Clicks end in _handleWordTap, which logs them and hands word, time, index, token and
 * line to the callback.
 */
#include "ui/player/subtitle_overlay_model.h"

#include "core/base/json.h"
#include "core/base/white_space.h"
#include "core/subtitles/subtitle_highlight_mapper.h"
#include "core/subtitles/subtitle_line_lookup.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString kClosing = QStringLiteral(".,;:!?)]}\"'");
const QString kOpening = QStringLiteral("([{\"'");

QString stripTrailing(QString text, const QString& set) {
  qsizetype end = text.size();
  while (end > 0 && set.contains(text[end - 1])) --end;
  text.truncate(end);
  return text;
}

// Empty text counts as punctuation too, so nthWordToken passes over empty tokens.
bool onlyPunctuation(const QString& text) {
  for (const QChar c : text) {
    if (!kClosing.contains(c) && !kOpening.contains(c)) return false;
  }
  return true;
}

// A missing map equals an empty one. With equal sizes it is enough to find each key of the new map
// in the old one with the same label; other fields of an entry are not compared.
bool highlightsDiffer(const std::optional<HighlightMap>& oldMap, const std::optional<HighlightMap>& newMap) {
  const HighlightMap empty;
  const HighlightMap& a = oldMap ? *oldMap : empty;
  const HighlightMap& b = newMap ? *newMap : empty;
  if (a.size() != b.size()) return true;
  for (auto it = b.cbegin(); it != b.cend(); ++it) {
    const auto found = a.constFind(it.key());
    if (found == a.cend() || found->label != it->label) return true;
  }
  return false;
}

// Positions count microseconds, and the rest is cut off: 1234567 becomes 1234.
qint64 wholeMs(Duration position) { return position.count() / 1000; }

// The tokens are put in sentence order by tokenIndex, since nthWordToken counts through them; a
// line without tokens gives an empty list.
QList<NlpToken> sortedTokens(const SubtitleLine& line) {
  QList<NlpToken> tokens;
  if (!line.tokens) return tokens;
  for (const auto& entry : *line.tokens) tokens.push_back(entry.second);
  std::stable_sort(tokens.begin(), tokens.end(),
                   [](const NlpToken& a, const NlpToken& b) { return a.tokenIndex < b.tokenIndex; });
  return tokens;
}

// The word must come in cleaned and in lower case; only the token's side is prepared here.
std::optional<NlpToken> firstMatching(const QList<NlpToken>& tokens, const QString& lowerWord) {
  for (const auto& token : tokens) {
    if (stripTrailing(token.text.toLower(), kClosing) == lowerWord) return token;
  }
  return std::nullopt;
}

// n counts from zero and skips punctuation tokens: in "Well" "," "yes", n = 1 gives "yes". This
// keeps the count in step with the displayed words, where a comma hangs on its word.
std::optional<NlpToken> nthWordToken(const QList<NlpToken>& tokens, qsizetype n) {
  qsizetype seen = 0;
  for (const auto& token : tokens) {
    if (onlyPunctuation(token.text)) continue;
    if (seen++ == n) return token;
  }
  return std::nullopt;
}

// Gives either a list with at least one index or nothing; a single entry that is not an integer
// rejects the whole list.
std::optional<QList<qint64>> tokenIndices(const Json& mwe) {
  if (!mwe.is_object()) return std::nullopt;
  const auto it = mwe.find("token_indices");
  if (it == mwe.end() || !it->is_array() || it->empty()) return std::nullopt;
  QList<qint64> out;
  for (const auto& value : *it) {
    if (!value.is_number_integer()) return std::nullopt;
    out.push_back(value.get<qint64>());
  }
  return out;
}

QString mweString(const Json& mwe, const char* key) {
  if (!mwe.is_object()) return {};
  const auto it = mwe.find(key);
  if (it == mwe.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

SubtitleOverlayModel::SubtitleOverlayModel(VideoPlayerController* controller, QList<SubtitleLine> lines,
                                           WordTapCallback onWordTap, std::optional<QString> highlightWord,
                                           QObject* parent)
    : QObject(parent),
      m_controller(controller),
      m_onWordTap(std::move(onWordTap)),
      m_highlightWord(std::move(highlightWord)) {
  setLines(std::move(lines));
  if (m_controller) {
    m_listener = connect(m_controller, &VideoPlayerController::changed, this,
                         &SubtitleOverlayModel::_onPositionChanged);
  }
  _onPositionChanged();
}

SubtitleOverlayModel::~SubtitleOverlayModel() { disconnect(m_listener); }

void SubtitleOverlayModel::setLines(QList<SubtitleLine> lines) {
  m_lines = std::move(lines);
  // Bisecting an unsorted list would show wrong lines; it is checked once.
  m_sorted = std::is_sorted(m_lines.cbegin(), m_lines.cend(),
                            [](const SubtitleLine& a, const SubtitleLine& b) { return a.start < b.start; });
  m_sortedCopy.clear();
  if (!m_sorted) {
    // The second list is filled only for unsorted input, so a sorted one is not held twice. The
    // stable sort keeps lines with the same start in the order given.
    m_sortedCopy = m_lines;
    std::stable_sort(m_sortedCopy.begin(), m_sortedCopy.end(),
                     [](const SubtitleLine& a, const SubtitleLine& b) { return a.start < b.start; });
  }
  _onPositionChanged();
}

void SubtitleOverlayModel::setLabelColors(QHash<QString, QColor> colors) {
  m_labelColors = std::move(colors);
  Q_EMIT labelColorsChanged();
}

void SubtitleOverlayModel::setFontSize(SubtitleFontSize size) {
  if (size == m_fontSize) return;
  m_fontSize = size;
  Q_EMIT fontSizeChanged();
}

// Looks up by seconds cut to whole milliseconds, so 12345678 microseconds become 12.345. The
// result is a copy of the line, or nothing when the lookup finds no index.
std::optional<SubtitleLine> SubtitleOverlayModel::_findSubtitleAtTime(Duration position) const {
  const double seconds = static_cast<double>(wholeMs(position)) / 1000.0;
  const auto& lines = lookupLines();
  const qsizetype index = findSubtitleIndexAt(lines, seconds);
  if (index < 0) return std::nullopt;
  return lines[index];
}

void SubtitleOverlayModel::_onPositionChanged() {
  if (!m_controller || !m_controller->value().isInitialized) return;
  const Duration position = m_controller->value().position;
  // m_lastProcessed moves only with a full lookup, so small steps add up. After one at 1000 ms,
  // ticks at 1040 and 1080 check only the marks, and the one at 1120 looks up in full again. Jumps
  // back count by their distance as well.
  if (m_lastProcessed && std::llabs(wholeMs(position) - wholeMs(*m_lastProcessed)) < 100) {
    // Close to the last full lookup: only new marks on the shown line count.
    if (!m_shownLine || m_shownLine->id < 0) return;
    auto line = _findSubtitleAtTime(position);
    if (line && line->id == m_shownLine->id && highlightsDiffer(m_shownLine->highlights, line->highlights)) {
      showLine(std::move(line), false);
    }
    return;
  }
  m_lastProcessed = position;
  auto line = _findSubtitleAtTime(position);
  const std::optional<qint64> newId = line ? std::optional<qint64>(line->id) : std::nullopt;
  const std::optional<qint64> oldId = m_shownLine ? std::optional<qint64>(m_shownLine->id) : std::nullopt;
  // A gap between lines has no id, so entering or leaving one is a change like any other.
  if (newId != oldId) {
    showLine(std::move(line), true);
  } else if (line && line->id >= 0 && highlightsDiffer(m_shownLine->highlights, line->highlights)) {
    // The words stay the same under the pointer, so the hover is kept.
    showLine(std::move(line), false);
  }
}

// Clearing the hover raises no hoverChanged of its own; lineChanged follows, and listeners must
// take the new hover state from that.
void SubtitleOverlayModel::showLine(std::optional<SubtitleLine> line, bool resetHover) {
  m_shownLine = std::move(line);
  if (resetHover) {
    m_hoveredIndex.reset();
    m_hoverGroup.clear();
  }
  Q_EMIT lineChanged();
}

QStringList SubtitleOverlayModel::displayedWords() const {
  return m_shownLine ? splitAtWhiteSpace(m_shownLine->text) : QStringList();
}

// Every reader that may be the first after a line change calls this; it costs little while the key
// stays the same. Lines with a negative id have no cache.
void SubtitleOverlayModel::_updateTokenCache() {
  if (!m_shownLine || m_shownLine->id < 0) {
    m_tokenCache.clear();
    m_tokenCacheKey.reset();
    return;
  }
  // Highlights are not part of the key, so a line shown again for new marks keeps its cache.
  const QString key = QString::number(m_shownLine->id) + QLatin1Char('_') +
                      m_shownLine->subtitleContextId.value_or(QStringLiteral("null"));
  if (m_tokenCacheKey == key) return;
  m_tokenCache.clear();
  // The key is set before the test for tokens, so a line without any is not examined again at each
  // call.
  m_tokenCacheKey = key;
  const QList<NlpToken> tokens = sortedTokens(*m_shownLine);
  if (tokens.isEmpty()) return;
  const QStringList words = displayedWords();
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QString lower = _cleanWordForLookup(words[i]).toLower();
    WordTokenInfo info;
    info.token = firstMatching(tokens, lower);
    // A word that the tokens split differently, such as "don't" as "do" and "n't", matches none by
    // text; the token at the word's own position then stands in for it.
    if (!info.token) info.token = nthWordToken(tokens, i);
    if (info.token && m_shownLine->tokenToMwe) {
      if (const Json* mwe = m_shownLine->tokenToMwe->find(info.token->tokenIndex)) info.mwe = *mwe;
    }
    m_tokenCache.insert(i, std::move(info));
  }
}

// Expressions are the same when their index lists are equal, order included. If either has no
// usable list, only the very same object counts as equal.
bool SubtitleOverlayModel::_sameMwe(const Json& a, const Json& b) {
  const auto left = tokenIndices(a);
  const auto right = tokenIndices(b);
  if (!left || !right) return &a == &b;
  return *left == *right;
}

// Cuts the words into consecutive spans that cover all of them. If words 1 and 2 of four share an
// expression, the spans are 0-0, 1-2 and 3-3; parts of an expression with another word between
// them stay separate spans.
QList<WordSpan> SubtitleOverlayModel::_computeWordSpans() {
  _updateTokenCache();
  QList<WordSpan> spans;
  const qsizetype count = displayedWords().size();
  qsizetype i = 0;
  while (i < count) {
    const auto it = m_tokenCache.constFind(i);
    const Json* mwe = (it != m_tokenCache.cend() && it->mwe) ? &*it->mwe : nullptr;
    WordSpan span{i, i, std::nullopt};
    if (mwe) {
      span.mwe = *mwe;
      while (span.last + 1 < count) {
        // An entry holds an expression only together with a token, so next->token can be read
        // below without a check.
        const auto next = m_tokenCache.constFind(span.last + 1);
        if (next == m_tokenCache.cend() || !next->mwe) break;
        // The cache holds copies: one token's entry stands for the identical object.
        const bool identical = next->token->tokenIndex == it->token->tokenIndex;
        if (!identical && !_sameMwe(*mwe, *next->mwe)) break;
        ++span.last;
      }
    }
    spans.push_back(std::move(span));
    i = spans.back().last + 1;
  }
  return spans;
}

GroupMark SubtitleOverlayModel::markOf(const WordSpan& span) const {
  GroupMark mark;
  if (!m_shownLine) return mark;
  const QStringList words = displayedWords();
  QString key;
  QString phrase;
  if (span.mwe) {
    // An expression is looked up by its whole phrase, a single word by its cleaned lower-case
    // form.
    phrase = highlightKey(mweString(*span.mwe, "text"));
    key = phrase;
  } else if (span.first < words.size()) {
    key = _cleanWordForLookup(words[span.first]).toLower();
  }
  if (!key.isEmpty() && m_shownLine->highlights) {
    const auto found = m_shownLine->highlights->constFind(key);
    if (found != m_shownLine->highlights->cend()) {
      // A highlight without a label, or with one whose colour is not loaded, is drawn in blue;
      // setLabelColors later triggers a rebuild that picks up the real colour.
      const auto colour = found->label ? m_labelColors.constFind(*found->label) : m_labelColors.cend();
      mark.label = colour != m_labelColors.cend() ? *colour : kBlueAccent;
    }
  }
  if (m_highlightWord) {
    const QString given = _cleanWordForLookup(*m_highlightWord).toLower();
    // One matching word marks its whole group; the phrase as a whole is compared further down.
    for (qsizetype i = span.first; i <= span.last && i < words.size(); ++i) {
      if (_cleanWordForLookup(words[i]).toLower() == given) mark.given = true;
    }
    if (span.mwe && !phrase.isEmpty() && phrase == given) mark.given = true;
  }
  return mark;
}

// A type "phrasal_verb" on the text "give up" gives "give up (phrasal verb)". Words outside an
// expression have no tooltip.
QString SubtitleOverlayModel::tooltipOf(qsizetype wordIndex) {
  _updateTokenCache();
  const auto it = m_tokenCache.constFind(wordIndex);
  if (it == m_tokenCache.cend() || !it->mwe) return {};
  QString type = mweString(*it->mwe, "mwe_type");
  type.replace(QLatin1Char('_'), QLatin1Char(' '));
  if (type.isEmpty()) type = QStringLiteral("MWE");
  return mweString(*it->mwe, "text") + QStringLiteral(" (") + type + QLatin1Char(')');
}

bool SubtitleOverlayModel::isWordHovered(qsizetype wordIndex) const {
  // This covers words without a token, which can light up only through their own index.
  if (m_hoveredIndex == wordIndex) return true;
  const auto it = m_tokenCache.constFind(wordIndex);
  return it != m_tokenCache.cend() && it->token && m_hoverGroup.contains(it->token->tokenIndex);
}

void SubtitleOverlayModel::hoverWord(qsizetype wordIndex) {
  _updateTokenCache();
  m_hoverGroup.clear();
  const auto it = m_tokenCache.constFind(wordIndex);
  if (it != m_tokenCache.cend() && it->token) {
    if (it->mwe) {
      if (const auto indices = tokenIndices(*it->mwe)) {
        // All tokens of the expression are taken, so its parts light up even where other words
        // stand between them. Without a usable index list only the hovered word does.
        for (const qint64 index : *indices) m_hoverGroup.insert(index);
      }
    } else {
      m_hoverGroup.insert(it->token->tokenIndex);
    }
  }
  m_hoveredIndex = wordIndex;
  Q_EMIT hoverChanged();
}

void SubtitleOverlayModel::clearHover() {
  // Without this test, leaving a word that no longer has a hover would repaint every word for
  // nothing.
  if (!m_hoveredIndex && m_hoverGroup.isEmpty()) return;
  m_hoveredIndex.reset();
  m_hoverGroup.clear();
  Q_EMIT hoverChanged();
}

void SubtitleOverlayModel::tapWord(qsizetype wordIndex) {
  _updateTokenCache();
  const QStringList words = displayedWords();
  if (wordIndex < 0 || wordIndex >= words.size()) return;
  const auto it = m_tokenCache.constFind(wordIndex);
  std::optional<NlpToken> token = it != m_tokenCache.cend() ? it->token : std::nullopt;
  _handleWordTap(_cleanWordForLookup(words[wordIndex]), wordIndex, std::move(token));
}

void SubtitleOverlayModel::_handleWordTap(const QString& word, qsizetype wordIndex,
                                          std::optional<NlpToken> token) {
  if (!m_controller || !m_controller->value().isInitialized) return;
  // The integer division cuts to whole seconds before the conversion: a position of 83.9 s is
  // reported as 83.
  const double seconds = static_cast<double>(m_controller->value().position.count() / 1000000);
  const auto tokenIndex = [](const std::optional<NlpToken>& t) {
    return t ? std::optional<qint64>(t->tokenIndex) : std::nullopt;
  };
  QTextStream out(stdout);
  out << "SubtitleOverlay: tap \"" << word << "\" at " << seconds << " s";
  if (m_shownLine) {
    out << " line " << m_shownLine->id << " context "
        << m_shownLine->subtitleContextId.value_or(QStringLiteral("none")) << " [" << m_shownLine->start
        << " - " << m_shownLine->end << "] \"" << m_shownLine->text << "\"";
  }
  out << Qt::endl;
  if (!m_onWordTap) return;
  // Without a real line the callback still gets the word, time and index, but no line to go with
  // them.
  if (!m_shownLine || m_shownLine->id < 0) {
    out << "SubtitleOverlay: word index " << wordIndex << ", no line" << Qt::endl;
    m_onWordTap(word, seconds, wordIndex, tokenIndex(token), std::nullopt);
    return;
  }
  const QString lower = word.toLower();
  const QStringList words = displayedWords();
  // The index holds only while the same word, cleaned and in lower case, stands at that place in
  // the shown line.
  if (wordIndex >= 0 && wordIndex < words.size() &&
      _cleanWordForLookup(words[wordIndex]).toLower() == lower) {
    out << "SubtitleOverlay: word index " << wordIndex << ", token " << tokenIndex(token).value_or(-1)
        << Qt::endl;
    m_onWordTap(word, seconds, wordIndex, tokenIndex(token), m_shownLine);
    return;
  }
  // The line changed under the click: find the word in the line now shown.
  qsizetype corrected = -1;
  for (qsizetype i = 0; i < words.size(); ++i) {
    if (_cleanWordForLookup(words[i]).toLower() == lower) {
      corrected = i;
      break;
    }
  }
  if (corrected >= 0 && corrected != wordIndex && m_shownLine->tokens) {
    const QList<NlpToken> tokens = sortedTokens(*m_shownLine);
    // A token with the word's text replaces the one passed in; if there is none, the passed token
    // stays, and only without one is the position used.
    if (auto match = firstMatching(tokens, lower)) {
      token = std::move(match);
    } else if (!token) {
      token = nthWordToken(tokens, corrected);
    }
  }
  // If the word is not in the line at all, the callback gets the index as it came.
  const qsizetype index = corrected >= 0 ? corrected : wordIndex;
  out << "SubtitleOverlay: word index " << wordIndex << " -> " << index << ", token "
      << tokenIndex(token).value_or(-1) << Qt::endl;
  m_onWordTap(word, seconds, index, tokenIndex(token), m_shownLine);
}

// Strips closing marks at the end first, then opening ones at the start, so ("Don't!") becomes
// Don't with its inner apostrophe kept. A word made of punctuation alone becomes empty.
QString SubtitleOverlayModel::_cleanWordForLookup(const QString& word) {
  QString text = stripTrailing(word, kClosing);
  qsizetype start = 0;
  while (start < text.size() && kOpening.contains(text[start])) ++start;
  return text.mid(start).trimmed();
}

double SubtitleOverlayModel::groupSpacing(SubtitleFontSize size) {
  switch (size) {
    case SubtitleFontSize::small:
      return 0.7;
    case SubtitleFontSize::large:
      return 1.5;
    case SubtitleFontSize::medium:
      break;
  }
  return 1.0;
}
