/*
 * Loads the saved words of a set of videos and searches their transcripts. A load first fills the
 * transcript cache with a few parallel workers, then fetches highlights and labels and combines
 * them into the item list. Each cached transcript has a prepared search beside it under the same
 * video id, and _performSearch() runs over these without fetching anything. Loads can overlap:
 * what they cache is shared, but only the newest may publish its items.
 */
#include "ui/vocabulary/library_vocabulary_panel_model.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/subtitles/highlight_service.h"
#include "core/subtitles/subtitle_service.h"
#include "core/vocabulary/saved_words.h"
#include "ui/kit/text_controller.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// As a set, the ids compare equal whatever the order or repetition of the videos.
QSet<QString> idsOf(const QList<Video>& videos) {
  QSet<QString> ids;
  for (const Video& video : videos) ids.insert(video.id);
  return ids;
}

}  // namespace

LibraryVocabularyPanelModel::LibraryVocabularyPanelModel(QList<Video> videos, LibraryNavigate onNavigate,
                                                         QObject* parent)
    : VocabularyPanelState(QStringLiteral("LibraryVocabularySearchPanel"), parent),
      m_videos(std::move(videos)),
      m_onNavigate(std::move(onNavigate)) {}

LibraryVocabularyPanelModel::~LibraryVocabularyPanelModel() = default;

void LibraryVocabularyPanelModel::setVideos(QList<Video> videos) {
  // Compared before the move below replaces the old list. With the same ids the new list is still
  // taken, as its order or details may differ, but nothing is reloaded.
  const bool sameSet = idsOf(videos) == idsOf(m_videos);
  m_videos = std::move(videos);
  if (sameSet) return;
  reloadVocabulary();
  // The old hits belong to the previous set of videos, so the query and its results go together.
  m_searchField->clear();
  m_results.clear();
  Q_EMIT searchChanged();
}

QCoro::Task<void> LibraryVocabularyPanelModel::_loadVocabulary() {
  const TaskScope::Load load = m_tasks.startLoad();
  // The list as it was when the load started: a later one loads by itself.
  const QList<Video> videos = m_videos;
  setLoading(true);
  try {
    // Transcripts fetched by an older load stay cached even when a newer
    // load takes over; only the result below is for the newest load alone.
    auto loading = m_tasks.guarded(loadTranscripts(videos));
    co_await loading;
    // Leaves without touching the loading state, which now belongs to the newer load.
    if (!load.isLatest()) co_return;
    auto fetching = TaskScope::latest(load, HighlightService().getUserHighlights());
    const QList<Json> highlights = co_await fetching;
    auto reading = TaskScope::latest(load, LabelService().getLabels());
    const Json labels = co_await reading;
    m_items = collectLibrarySavedWords(highlights, videos, m_transcripts, labels);
    setLoading(false);
  } catch (const std::exception& error) {
    loadFailed(error, load);
  }
}

QCoro::Task<void> LibraryVocabularyPanelModel::loadTranscripts(QList<Video> videos) {
  // The queue is shared by the workers, so each takes the next id as soon as it is free. Repeated
  // videos and those already cached are left out.
  auto queue = std::make_shared<QStringList>();
  QSet<QString> queued;
  for (const Video& video : videos) {
    if (!m_transcripts.contains(video.id) && !queued.contains(video.id)) {
      queued.insert(video.id);
      queue->push_back(video.id);
    }
  }
  std::vector<QCoro::Task<void>> workers;
  // With 2 videos to fetch, at most 2 workers start; with none, the wait below has nothing to wait
  // for.
  const qsizetype count = std::min<qsizetype>(kMaxTranscriptRequests, queue->size());
  for (qsizetype i = 0; i < count; ++i) workers.push_back(transcriptWorker(queue));
  auto all = whenAll(std::move(workers));
  co_await all;
}

QCoro::Task<void> LibraryVocabularyPanelModel::transcriptWorker(std::shared_ptr<QStringList> queue) {
  while (!queue->isEmpty()) {
    // The id is removed before the first suspension, so no other worker picks up the same one.
    auto loading = m_tasks.guarded(_loadSubtitlesForVideo(queue->takeFirst()));
    co_await loading;
  }
}

QCoro::Task<void> LibraryVocabularyPanelModel::_loadSubtitlesForVideo(QString videoId) {
  // Another load may have cached this video while its id waited in the queue.
  if (m_transcripts.contains(videoId)) co_return;
  QList<SubtitleLine> lines;
  try {
    auto fetching = m_tasks.guarded(SubtitleService().getVideoTranscripts(videoId));
    QList<Transcript> transcripts = co_await fetching;
    if (!transcripts.isEmpty()) {
      // Only the first transcript of a video is used.
      Transcript& first = transcripts.first();
      lines = SubtitleService::parseSubtitleLines(first, first.contextIdsByIndex());
    }
  } catch (const std::exception& error) {
    // Cached empty: this video is not asked for again while the panel lives.
    qDebug().noquote()
        << QStringLiteral("Error loading subtitles for video %1: %2").arg(videoId, exceptionText(error));
    lines.clear();
  }
  // The search must be prepared first, because the next line moves the lines away.
  m_searches.insert(videoId, vocabulary::TranscriptSearch(lines));
  m_transcripts.insert(videoId, std::move(lines));
}

void LibraryVocabularyPanelModel::_performSearch(const QString& query) {
  const vocabulary::SearchQuery search = vocabulary::SearchQuery::from(query);
  QList<LibrarySearchResult> results;
  if (!search.isBlank()) {
    m_isSearching = true;
    for (const Video& video : m_videos) {
      const auto prepared = m_searches.constFind(video.id);
      // A video whose transcript has not arrived is passed over, so a search during loading covers
      // only what is cached.
      if (prepared == m_searches.constEnd()) continue;
      const QList<SubtitleLine>& lines = m_transcripts[video.id];
      for (const vocabulary::SearchHit& hit : prepared->search(search)) {
        // The hit's index refers to the lines the search was prepared from, which are the ones
        // cached under the same id.
        results.push_back({hit.matchedText, lines[hit.index], video});
      }
    }
  }
  // A blank query arrives here with an empty list, which clears the earlier results and still
  // notifies the view.
  m_results = std::move(results);
  m_isSearching = false;
  Q_EMIT searchChanged();
}

void LibraryVocabularyPanelModel::_navigateToVideo(const SubtitleLine& line, const Video& video,
                                                   const QString& word) {
  if (m_onNavigate) m_onNavigate(video, line.start, word);
}

void LibraryVocabularyPanelModel::clearSearch() {
  m_searchField->clear();
  // Runs the blank search directly, so the results are emptied at once.
  _performSearch(QString());
}
