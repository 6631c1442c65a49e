/*
 * Follows the player and keeps a copy of the subtitle line it is in, together with the label
 * colours. Player changes arrive in _updateSubtitle(), colours once through the task begun by
 * start(), and either may emit rebuildRequested, after which the listener reads words().
 */
#include "ui/practice/small_subtitle_strip_model.h"

#include "core/player/player_positions.h"

#include <exception>
#include <utility>

SmallSubtitleStripModel::SmallSubtitleStripModel(VideoPlayerController* player, QList<SubtitleLine> lines,
                                                 QString targetWord, QObject* parent)
    : QObject(parent), m_player(player), m_lines(std::move(lines)), m_targetWord(std::move(targetWord)) {}

SmallSubtitleStripModel::~SmallSubtitleStripModel() { dispose(); }

void SmallSubtitleStripModel::start() {
  if (m_player) {
    connect(m_player.data(), &VideoPlayerController::changed, this,
            &SmallSubtitleStripModel::_updateSubtitle);
  }
  _updateSubtitle();
  if (m_tasks) m_tasks->launch(_loadLabelColors(), QStringLiteral("label colours"));
}

void SmallSubtitleStripModel::_updateSubtitle() {
  // Until the player is ready, or once it is gone, the last line is kept and no rebuild is
  // requested.
  if (!m_player || !m_player->value().isInitialized) return;
  const auto second = static_cast<double>(wholeSeconds(m_player->value().position));
  const SubtitleLine* found = review_clip::lineSpanning(m_lines, second);
  if (found) {
    // Lines are told apart by id alone, so two neighbouring lines sharing an id would count as
    // one.
    if (m_currentLine && m_currentLine->id == found->id) return;
    m_currentLine = *found;
    Q_EMIT rebuildRequested();
  } else if (m_currentLine) {
    m_currentLine.reset();
    Q_EMIT rebuildRequested();
  }
}

QCoro::Task<void> SmallSubtitleStripModel::_loadLabelColors() {
  if (!m_tasks) co_return;
  const LabelService service;
  try {
    auto reading = m_tasks->guarded(service.getLabelsByHeader());
    m_labelColors = co_await reading;
  } catch (const std::exception&) {
    // Unreadable colours leave every highlight in the accent blue.
    co_return;
  }
  // The line is the same but its words may now be coloured differently, so the rebuild is
  // requested regardless.
  Q_EMIT rebuildRequested();
}

quint32 SmallSubtitleStripModel::_getHighlightColor(const std::optional<QString>& header) const {
  return review_clip::highlightColor(header, m_labelColors);
}

// May run more than once. Afterwards start() launches no colour loading, because the task scope is
// gone.
void SmallSubtitleStripModel::dispose() {
  m_tasks.reset();
  if (m_player) QObject::disconnect(m_player.data(), nullptr, this, nullptr);
}

QList<review_clip::StripWord> SmallSubtitleStripModel::words() const {
  if (!m_currentLine) return {};
  return review_clip::stripWords(*m_currentLine, m_targetWord, m_labelColors);
}
