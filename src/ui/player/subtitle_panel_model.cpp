/*
 * Decides which subtitle line the panel shows and what each of its words carries: token, colour,
 * expression, look and tooltip. Each change of the controller leads to a lookup by position; a new
 * line is split into words, the words are aligned with the tokens, and changed is emitted. The
 * per-word queries then read this cache, so they are valid for the current line only. Hovering
 * alters two pieces of shared state, the pointed word and a set of token indices, and emits
 * hoverChanged instead. Label colours and font size arrive asynchronously after start().
 */
#include "ui/player/subtitle_panel_model.h"

#include "core/base/json.h"
#include "core/base/white_space.h"
#include "core/player/player_positions.h"
#include "core/subtitles/subtitle_highlight_mapper.h"
#include "core/subtitles/subtitle_line_lookup.h"
#include "ui/theme/material_colors.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// The form in which words and tokens are compared: "Hello," and "hello" both give "hello".
QString keyOf(const QString& text) { return SubtitlePanelModel::_cleanWordForLookup(text).toLower(); }

// Returns an empty string if the expression is not an object or the key is missing or not a
// string, so callers test for emptiness alone.
QString mweText(const Json& mwe, const char* key) {
  if (!mwe.is_object()) return {};
  const auto it = mwe.find(key);
  if (it == mwe.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

SubtitlePanelModel::SubtitlePanelModel(VideoPlayerController* controller, QList<SubtitleLine> subtitles,
                                       PlayerWordTap onWordTap, bool isPaused, QObject* parent)
    : QObject(parent),
      m_controller(controller),
      m_subtitles(std::move(subtitles)),
      m_onWordTap(std::move(onWordTap)),
      m_isPaused(isPaused) {}

SubtitlePanelModel::~SubtitlePanelModel() { detach(); }

const QRegularExpression& SubtitlePanelModel::_trailingPunctuationPattern() {
  // Closing marks only: an opening bracket or a leading quote stays on the word, so "(yes),"
  // becomes "(yes".
  static const QRegularExpression pattern(QStringLiteral("[.,;:!?\"')\\]}]+$"));
  return pattern;
}

const QRegularExpression& SubtitlePanelModel::_punctuationOnlyPattern() {
  // Anchored at both ends and, unlike the trailing pattern, with opening brackets too, so a token
  // counts as punctuation only if it has no other character.
  static const QRegularExpression pattern(QStringLiteral("^[.,;:!?\"')\\]}(\\[{]+$"));
  return pattern;
}

QString SubtitlePanelModel::_cleanWordForLookup(const QString& word) {
  QString text = word;
  text.remove(_trailingPunctuationPattern());
  return text.trimmed();
}

// The line is settled before the two loads are launched, and neither is awaited. Until they
// finish, labelled words use the fallback colour; each load emits changed when it is done.
void SubtitlePanelModel::start() {
  attach();
  _updateCurrentSubtitle();
  m_tasks.launch(_loadLabelColors(), QStringLiteral("label colours"));
  m_tasks.launch(_loadFontSize(), QStringLiteral("subtitle size"));
}

void SubtitlePanelModel::attach() {
  if (!m_controller) return;
  m_listener = connect(m_controller, &VideoPlayerController::changed, this,
                       &SubtitlePanelModel::_updateCurrentSubtitle);
}

void SubtitlePanelModel::detach() { disconnect(m_listener); }

void SubtitlePanelModel::setController(VideoPlayerController* controller) {
  // Attaching the same controller again would be needless; a different one is disconnected first
  // so that the old one no longer moves the line.
  if (controller == m_controller) return;
  detach();
  m_controller = controller;
  attach();
  _updateCurrentSubtitle();
}

void SubtitlePanelModel::setSubtitles(QList<SubtitleLine> subtitles) {
  m_subtitles = std::move(subtitles);
  // The same index may now mean another line. Without this flag the comparison of indices in
  // _updateCurrentSubtitle would keep the old text on screen.
  m_listReplaced = true;
  _updateCurrentSubtitle();
}

void SubtitlePanelModel::setIsPaused(bool isPaused) {
  if (isPaused == m_isPaused) return;
  m_isPaused = isPaused;
  Q_EMIT changed();
}

// No signal is needed, as the callback is read at the moment of a tap and nothing displayed
// depends on it.
void SubtitlePanelModel::setOnWordTap(PlayerWordTap onWordTap) { m_onWordTap = std::move(onWordTap); }

void SubtitlePanelModel::_updateCurrentSubtitle() {
  // Until the controller is ready the shown line stays as it is, and a pending m_listReplaced is
  // kept for the first call that gets past this point.
  if (!m_controller || !m_controller->value().isInitialized) return;
  // Milliseconds are turned into fractional seconds for the lookup, so 12345 ms becomes 12.345.
  const double seconds = static_cast<double>(wholeMilliseconds(m_controller->value().position)) / 1000.0;
  const qsizetype index = findSubtitleIndexAt(m_subtitles, seconds);
  // The controller signals far more often than the line changes; this return keeps those calls
  // from rebuilding the panel.
  if (index == m_currentIndex && !m_listReplaced) return;
  // With a new list even "no line" is settled anew, but only a line
  // changes what is shown.
  const bool replaced = std::exchange(m_listReplaced, false);
  if (index < 0 && m_currentIndex < 0 && replaced) return;
  m_currentIndex = index;
  m_currentSubtitle = index >= 0 ? std::optional<SubtitleLine>(m_subtitles[index]) : std::nullopt;
  _cacheCurrentSubtitleData();
  // The hover state holds indices into the previous line and would point at unrelated words of the
  // new one.
  m_hoveredWordIndex.reset();
  m_hoveredTokenIndices.clear();
  Q_EMIT changed();
}

// Keeps m_wordTokens as long as m_words, with an empty entry for a word without a token. Other
// methods check an index against one list and then use it on the other.
void SubtitlePanelModel::_cacheCurrentSubtitleData() {
  m_words.clear();
  m_wordTokens.clear();
  if (!m_currentSubtitle) return;
  m_words = splitAtWhiteSpace(m_currentSubtitle->text);
  QList<NlpToken> content;
  if (m_currentSubtitle->tokens) {
    for (const auto& entry : *m_currentSubtitle->tokens) {
      // Punctuation tokens are dropped because in the text such marks usually hang on a word and
      // would put the alignment out of step.
      if (!_punctuationOnlyPattern().match(entry.second.text).hasMatch()) content.push_back(entry.second);
    }
    // The alignment walks the tokens in sentence order, which the container is not relied on to
    // provide.
    std::stable_sort(content.begin(), content.end(),
                     [](const NlpToken& a, const NlpToken& b) { return a.tokenIndex < b.tokenIndex; });
  }
  if (content.isEmpty()) {
    // With no usable tokens each word still gets its empty entry, which keeps the lists equally
    // long.
    m_wordTokens.fill(std::nullopt, m_words.size());
    return;
  }
  // A word that matches none of the next four tokens still takes the one at
  // the cursor, so the alignment keeps moving one token per word.
  qsizetype cursor = 0;
  for (const QString& word : std::as_const(m_words)) {
    const QString key = keyOf(word);
    std::optional<NlpToken> token;
    // Example: the words "don't go" with the tokens "do", "n't", "go". "don't" matches none and
    // takes "do", which moves the cursor to 1; "go" is then found at index 2, skipping "n't".
    const qsizetype last = std::min(cursor + 4, content.size());
    for (qsizetype i = cursor; i < last; ++i) {
      if (keyOf(content[i].text) == key) {
        token = content[i];
        cursor = i + 1;
        break;
      }
    }
    // Once the tokens are used up, the remaining words get none.
    if (!token && cursor < content.size()) token = content[cursor++];
    m_wordTokens.push_back(std::move(token));
  }
}

QCoro::Task<void> SubtitlePanelModel::_loadLabelColors() {
  const LabelColors colors = co_await m_tasks.guarded(m_labelService.getLabelsByHeader());
  QHash<QString, QColor> byHeader;
  for (const QString& header : colors.headers()) {
    // A header without a colour of its own gets the service's default. fromRgba keeps the alpha
    // part of the value.
    byHeader.insert(header, QColor::fromRgba(colors.colorOf(header).value_or(LabelService::kDefaultColor)));
  }
  m_labelColors = std::move(byHeader);
  Q_EMIT changed();
}

QCoro::Task<void> SubtitlePanelModel::_loadFontSize() {
  m_fontSize = co_await m_tasks.guarded(m_settingsService.getFontSize());
  Q_EMIT changed();
}

// Goes from word to token to expression, and is empty as soon as one of the steps has nothing.
std::optional<Json> SubtitlePanelModel::expressionOf(qsizetype index) const {
  if (!m_currentSubtitle || !m_currentSubtitle->tokenToMwe || index < 0 || index >= m_wordTokens.size())
    return std::nullopt;
  const auto& token = m_wordTokens[index];
  if (!token) return std::nullopt;
  if (const Json* mwe = m_currentSubtitle->tokenToMwe->find(token->tokenIndex)) return *mwe;
  return std::nullopt;
}

// The word's own highlight wins. Failing that, the text of its expression is looked up, so each
// word of a highlighted expression takes that colour even if the word itself is not marked.
std::optional<QColor> SubtitlePanelModel::markColorOf(qsizetype index) const {
  if (!m_currentSubtitle || !m_currentSubtitle->highlights || index < 0 || index >= m_words.size())
    return std::nullopt;
  const HighlightMap& marks = *m_currentSubtitle->highlights;
  auto found = marks.constFind(keyOf(m_words[index]));
  if (found == marks.cend()) {
    const auto mwe = expressionOf(index);
    const QString text = mwe ? mweText(*mwe, "text") : QString();
    if (text.trimmed().isEmpty()) return std::nullopt;
    found = marks.constFind(highlightKey(text));
    if (found == marks.cend()) return std::nullopt;
  }
  return _getHighlightColor(found->label);
}

// A user's highlight goes before the part of speech. Without either, the word is plain.
std::optional<QColor> SubtitlePanelModel::colorOf(qsizetype index) const {
  if (auto mark = markColorOf(index)) return mark;
  if (index < 0 || index >= m_wordTokens.size() || !m_wordTokens[index]) return std::nullopt;
  return _getPosColor(m_wordTokens[index]->upos);
}

QColor SubtitlePanelModel::_getHighlightColor(const std::optional<QString>& labelHeader) const {
  if (labelHeader) {
    const auto it = m_labelColors.constFind(*labelHeader);
    if (it != m_labelColors.cend()) return *it;
  }
  // Also reached for a header that is not in m_labelColors, as before the colours have loaded.
  return MaterialColors::blueAccent();
}

std::optional<QColor> SubtitlePanelModel::_getPosColor(const std::optional<QString>& upos) {
  return partOfSpeechColor(upos);
}

// True for the word under the pointer and for words whose token belongs to the same expression.
// The first test also covers a word that has no token.
bool SubtitlePanelModel::isPointed(qsizetype index) const {
  if (m_hoveredWordIndex == index) return true;
  if (index < 0 || index >= m_wordTokens.size() || !m_wordTokens[index]) return false;
  return m_hoveredTokenIndices.contains(m_wordTokens[index]->tokenIndex);
}

WordChipLook SubtitlePanelModel::lookOf(qsizetype index) const {
  if (isPointed(index)) return WordChipLook::pointed;
  return colorOf(index) ? WordChipLook::coloured : WordChipLook::plain;
}

QString SubtitlePanelModel::tooltipOf(qsizetype index) const {
  const auto mwe = expressionOf(index);
  if (!mwe) return {};
  QString type = mweText(*mwe, "mwe_type");
  type.replace(QLatin1Char('_'), QLatin1Char(' '));
  // An expression "give up" of type "phrasal_verb" reads "give up (phrasal verb)"; with no type it
  // reads "give up (MWE)".
  if (type.isEmpty()) type = QStringLiteral("MWE");
  return mweText(*mwe, "text") + QStringLiteral(" (") + type + QLatin1Char(')');
}

bool SubtitlePanelModel::hasTreeToggle() const {
  return m_currentSubtitle && m_currentSubtitle->tokens && !m_currentSubtitle->tokens->isEmpty();
}

// The user's choice and the availability are kept apart: a line without tokens hides the tree, and
// the next line with tokens shows it again.
bool SubtitlePanelModel::showsTree() const { return m_showDependencyTree && hasTreeToggle(); }

void SubtitlePanelModel::toggleDependencyTree() {
  m_showDependencyTree = !m_showDependencyTree;
  Q_EMIT changed();
}

int SubtitlePanelModel::treeFontSize() const { return subtitleFontPixelSize(m_fontSize); }

void SubtitlePanelModel::onTreeTokenTap(qint64 tokenIndex) {
  m_hoveredWordIndex = tokenIndex;
  Q_EMIT hoverChanged();
}

void SubtitlePanelModel::hoverWord(qsizetype index) {
  if (index < 0 || index >= m_words.size()) return;
  m_hoveredTokenIndices.clear();
  if (const auto& token = m_wordTokens[index]) {
    if (const auto mwe = expressionOf(index)) {
      // A value that is not an object goes straight to end(), so a malformed expression adds no
      // indices and only the pointed word lights up.
      const auto it = mwe->is_object() ? mwe->find("token_indices") : mwe->end();
      if (it != mwe->end() && it->is_array()) {
        for (const Json& value : *it) {
          // Entries that are not integers are skipped, since get<qint64>() throws on a string.
          if (value.is_number_integer()) m_hoveredTokenIndices.insert(value.get<qint64>());
        }
      }
    } else {
      m_hoveredTokenIndices.insert(token->tokenIndex);
    }
  }
  m_hoveredWordIndex = index;
  Q_EMIT hoverChanged();
}

void SubtitlePanelModel::clearHover() {
  m_hoveredWordIndex.reset();
  m_hoveredTokenIndices.clear();
  Q_EMIT hoverChanged();
}

void SubtitlePanelModel::_onWordTap(qsizetype index) {
  // Chips forward taps during playback as well; this is where they are dropped.
  if (!m_isPaused || !m_onWordTap || index < 0 || index >= m_words.size()) return;
  const double seconds =
      m_controller ? static_cast<double>(wholeSeconds(m_controller->value().position)) : 0.0;
  const auto& token = m_wordTokens[index];
  // The word is trimmed first because the trailing pattern would not see punctuation followed by a
  // space. Case is kept, unlike in keyOf.
  m_onWordTap(_cleanWordForLookup(m_words[index].trimmed()), seconds, index,
              token ? std::optional<qint64>(token->tokenIndex) : std::nullopt, m_currentSubtitle);
}
