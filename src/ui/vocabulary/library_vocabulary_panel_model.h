#pragma once

// The state of the library's vocabulary panel without widgets: the
// transcripts of a list of videos, fetched once and kept for the panel's
// life, the saved words of those videos, the search across them, and the
// choice of an entry handed to the host.

#include "core/library/video.h"
#include "core/subtitles/subtitle_line.h"
#include "core/vocabulary/vocabulary_records.h"
#include "core/vocabulary/vocabulary_search.h"
#include "ui/vocabulary/vocabulary_panel_state.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The video, the start of the chosen line in seconds, the word.
using LibraryNavigate = std::function<void(const Video&, double, const QString&)>;

class LibraryVocabularyPanelModel final : public VocabularyPanelState {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LibraryVocabularyPanelModel)

 public:
  // Transcript requests in flight at once: the network layer sends six at a
  // time to one host, and a request's time-out runs from the hand-over, so
  // more would time out unsent behind a slow service.
  static constexpr int kMaxTranscriptRequests = 6;

  LibraryVocabularyPanelModel(QList<Video> videos, LibraryNavigate onNavigate, QObject* parent = nullptr);
  ~LibraryVocabularyPanelModel() override;

  const QList<Video>& videos() const { return m_videos; }
  const QList<LibraryVocabularyItem>& items() const { return m_items; }
  const QList<LibrarySearchResult>& results() const { return m_results; }
  // Video id -> its lines; empty for none or a failure.
  const QHash<QString, QList<SubtitleLine>>& transcripts() const { return m_transcripts; }

  // A new list from the host: nothing happens for the same set of ids;
  // otherwise the saved words load again and the search starts over.
  void setVideos(QList<Video> videos);

  QCoro::Task<void> _loadVocabulary() override;
  QCoro::Task<void> _loadSubtitlesForVideo(QString videoId);
  void _performSearch(const QString& query);
  void _navigateToVideo(const SubtitleLine& line, const Video& video, const QString& word);
  // The clear button: the field emptied and the search run with nothing.
  void clearSearch();

 private:
  QCoro::Task<void> loadTranscripts(QList<Video> videos);
  QCoro::Task<void> transcriptWorker(std::shared_ptr<QStringList> queue);

  QList<Video> m_videos;
  LibraryNavigate m_onNavigate;
  QList<LibraryVocabularyItem> m_items;
  QList<LibrarySearchResult> m_results;
  QHash<QString, QList<SubtitleLine>> m_transcripts;
  QHash<QString, vocabulary::TranscriptSearch> m_searches;
};
