/*
 * Loads the saved words of one video, searches its lines and turns card taps into seeks and word
 * look-ups. A load reads the user's highlights, then the labels, and matches both against the
 * lines; only its newest run may change the items. A search runs at once on an index built from
 * the same lines. Tapping a word seeks first, waits, then calls the player's handler.
 */
#include "ui/vocabulary/vocabulary_search_panel_model.h"

#include "core/base/json.h"
#include "core/player/player_positions.h"
#include "core/subtitles/highlight_service.h"
#include "core/vocabulary/saved_words.h"

#include <utility>

std::optional<Duration> vocabularySeekTarget(const SubtitleLine& line, Duration length) {
  return positionFromSeconds(line.start, length);
}

// The index is built from the member m_lines, since the parameter has been moved from by then. An
// empty wait is replaced by the real delay.
VocabularySearchPanelModel::VocabularySearchPanelModel(VideoPlayerController* controller,
                                                       QList<SubtitleLine> lines, VocabularyWordTap onWordTap,
                                                       VocabularyWait wait, QObject* parent)
    : VocabularyPanelState(QStringLiteral("VocabularySearchPanel"), parent),
      m_controller(controller),
      m_lines(std::move(lines)),
      m_search(m_lines),
      m_onWordTap(std::move(onWordTap)),
      m_wait(wait ? std::move(wait) : VocabularyWait(&delay)) {}

VocabularySearchPanelModel::~VocabularySearchPanelModel() = default;

void VocabularySearchPanelModel::setLines(QList<SubtitleLine> lines) {
  m_lines = std::move(lines);
  // Search hits are positions in m_lines, so the index must be rebuilt whenever the lines change.
  m_search = vocabulary::TranscriptSearch(m_lines);
  reloadVocabulary();
}

QCoro::Task<void> VocabularySearchPanelModel::_loadVocabulary() {
  // Only the newest load applies: an older one ending late would put back
  // the words of a list the panel no longer shows.
  const TaskScope::Load load = m_tasks.startLoad();
  // The load keeps its own list, because setLines may replace m_lines during an await.
  const QList<SubtitleLine> lines = m_lines;
  setLoading(true);
  try {
    auto fetching = TaskScope::latest(load, HighlightService().getUserHighlights());
    const QList<Json> highlights = co_await fetching;
    // The label cache once per load, not once per mark.
    auto reading = TaskScope::latest(load, LabelService().getLabels());
    const Json labels = co_await reading;
    // The items are set before the flag is cleared: setLoading signals savedChanged, and the panel
    // then draws from m_items.
    m_items = collectSavedWords(highlights, lines, labels);
    setLoading(false);
  } catch (const std::exception& error) {
    loadFailed(error, load);
  }
}

void VocabularySearchPanelModel::_performSearch(const QString& query) {
  const vocabulary::SearchQuery search = vocabulary::SearchQuery::from(query);
  QList<SearchResult> results;
  // A blank query skips the search and leaves the new list empty, which is how clearing removes
  // old results.
  if (!search.isBlank()) {
    m_isSearching = true;
    for (const vocabulary::SearchHit& hit : m_search.search(search)) {
      results.push_back({hit.matchedText, m_lines[hit.index]});
    }
  }
  m_results = std::move(results);
  m_isSearching = false;
  Q_EMIT searchChanged();
}

void VocabularySearchPanelModel::_seekToSubtitle(const SubtitleLine& line) {
  // The pointer turns null when the player's controller is deleted, and a tap then does nothing.
  if (!m_controller) return;
  const auto target = vocabularySeekTarget(line, m_controller->value().duration);
  if (target) m_tasks.launch(m_controller->seekTo(*target), QStringLiteral("seek"));
}

// The word and line are taken by value because the coroutine outlives the call that started it.
// Without a seek target the seek is skipped, but the word is still handed over.
QCoro::Task<void> VocabularySearchPanelModel::_openWordDetails(QString word, SubtitleLine line) {
  if (!m_controller) co_return;
  if (const auto target = vocabularySeekTarget(line, m_controller->value().duration)) {
    auto seeking = m_tasks.guarded(m_controller->seekTo(*target));
    co_await seeking;
  }
  if (!m_onWordTap) co_return;
  auto waiting = m_tasks.guarded(m_wait(kWordTapDelay));
  co_await waiting;
  // Checked again because the controller may have gone during the seek or the wait.
  if (!m_controller || !m_controller->value().isInitialized) co_return;
  // The integer division drops the fraction before the conversion: a count of 12'900'000 gives
  // 12.0.
  const auto seconds = static_cast<double>(m_controller->value().position.count() / 1'000'000);
  m_onWordTap(word, seconds, std::nullopt, std::nullopt, line);
}

void VocabularySearchPanelModel::tapWord(const QString& word, const SubtitleLine& line) {
  m_tasks.launch(_openWordDetails(word, line), QStringLiteral("word details"));
}

quint32 VocabularySearchPanelModel::_getHighlightColor(const std::optional<QString>& labelHeader) const {
  return highlightColor(m_labelColors, labelHeader);
}
