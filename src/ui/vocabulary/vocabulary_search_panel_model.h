#pragma once

// The state of the vocabulary panel of the playing video without widgets:
// the two tabs, the saved words of this video with their label colours, the
// search over its lines, and the taps that seek the video and hand a word to
// the player.

#include "core/player/video_player_controller.h"
#include "core/subtitles/subtitle_line.h"
#include "core/vocabulary/vocabulary_records.h"
#include "core/vocabulary/vocabulary_search.h"
#include "ui/vocabulary/vocabulary_panel_state.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Word, position in whole seconds, word index, token index, line.
using VocabularyWordTap = std::function<void(const QString&, double, std::optional<qint64>,
                                             std::optional<qint64>, std::optional<SubtitleLine>)>;
// A wait on the event loop; tests replace it to decide when it ends.
using VocabularyWait = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

class VocabularySearchPanelModel final : public VocabularyPanelState {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VocabularySearchPanelModel)

 public:
  static constexpr std::chrono::milliseconds kWordTapDelay{500};

  VocabularySearchPanelModel(VideoPlayerController* controller, QList<SubtitleLine> lines,
                             VocabularyWordTap onWordTap, VocabularyWait wait = {},
                             QObject* parent = nullptr);
  ~VocabularySearchPanelModel() override;

  const QList<SubtitleLine>& lines() const { return m_lines; }
  const QList<VocabularyItem>& items() const { return m_items; }
  const QList<SearchResult>& results() const { return m_results; }
  bool hasWordTap() const { return static_cast<bool>(m_onWordTap); }

  // The host's new list: the saved words are read again; the results and
  // the colours stay.
  void setLines(QList<SubtitleLine> lines);

  QCoro::Task<void> _loadVocabulary() override;
  void _performSearch(const QString& query);
  void _seekToSubtitle(const SubtitleLine& line);
  QCoro::Task<void> _openWordDetails(QString word, SubtitleLine line);
  // 0xAARRGGBB: the label's colour, the blue accent without one.
  quint32 _getHighlightColor(const std::optional<QString>& labelHeader) const;

  // The card's taps: outside the word chip, and on it.
  void tapCard(const SubtitleLine& line) { _seekToSubtitle(line); }
  void tapWord(const QString& word, const SubtitleLine& line);

 private:
  QPointer<VideoPlayerController> m_controller;
  QList<SubtitleLine> m_lines;
  vocabulary::TranscriptSearch m_search;
  VocabularyWordTap m_onWordTap;
  VocabularyWait m_wait;
  QList<VocabularyItem> m_items;
  QList<SearchResult> m_results;
};

// The seek of a card in media `length` long: the line's start to the nearest
// whole millisecond, kept inside the media; none for a start that is not a
// number.
std::optional<Duration> vocabularySeekTarget(const SubtitleLine& line, Duration length);
