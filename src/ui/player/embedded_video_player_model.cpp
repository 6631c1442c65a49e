#include "ui/player/embedded_video_player_model.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/player/open_video_controller.h"
#include "core/player/player_tasks.h"

#include <QHash>

#include <cstdio>
#include <utility>

namespace {

EmbeddedVideoPlayerModel::ConsoleSink& consoleSink() {
  static EmbeddedVideoPlayerModel::ConsoleSink sink;
  return sink;
}

void printLine(const QString& line) {
  if (consoleSink()) {
    consoleSink()(line);
    return;
  }
  const QByteArray utf8 = line.toUtf8() + '\n';
  std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
  std::fflush(stdout);
}

template <typename T>
QCoro::Task<T> awaitShared(SharedTask<T> task) {
  co_return co_await task;
}

// The name its log lines start with.
const QString kOwner = QStringLiteral("EmbeddedVideoPlayer");

}  // namespace

EmbeddedVideoPlayerModel::EmbeddedVideoPlayerModel(Video video, std::optional<double> startSeconds,
                                                   std::optional<QString> highlightWord, QObject* parent)
    : QObject(parent),
      m_video(std::move(video)),
      m_startSeconds(startSeconds),
      m_highlightWord(std::move(highlightWord)) {}

EmbeddedVideoPlayerModel::~EmbeddedVideoPlayerModel() { _disposeControllers(); }

void EmbeddedVideoPlayerModel::setConsoleSinkForTesting(ConsoleSink sink) { consoleSink() = std::move(sink); }

void EmbeddedVideoPlayerModel::start() { m_tasks.launch(_loadVideo(), QStringLiteral("load video")); }

void EmbeddedVideoPlayerModel::setArguments(Video video, std::optional<double> startSeconds,
                                            std::optional<QString> highlightWord) {
  if (video.id != m_video.id) {
    m_video = std::move(video);
    m_startSeconds = startSeconds;
    m_highlightWord = std::move(highlightWord);
    forgetClip();
    _disposeControllers();
    // The lines and the failure were the old video's.
    m_subtitles.clear();
    ++m_overlayGeneration;
    m_loadFailure.reset();
    Q_EMIT changed();
    start();
    return;
  }
  const bool differs = startSeconds != m_startSeconds || highlightWord != m_highlightWord;
  m_video = std::move(video);
  m_startSeconds = startSeconds;
  m_highlightWord = std::move(highlightWord);
  if (!differs) return;
  ++m_overlayGeneration;
  Q_EMIT changed();  // the overlay marks the new word
  if (m_startSeconds && m_controller && m_controller->value().isInitialized)
    _seekToTimestamp(*m_startSeconds);
}

void EmbeddedVideoPlayerModel::setPlaybackSpeed(double speed) {
  if (!m_controller) return;
  m_tasks.launch(player_tasks::logFailure(m_controller->setPlaybackSpeed(speed), kOwner, QStringLiteral("speed")));
}

void EmbeddedVideoPlayerModel::forgetClip() {
  m_isClipPlaying = false;
  if (m_rule) m_rule->restart();
  m_rule.reset();
  m_clipLine.reset();
}

// ---- opening ----

QCoro::Task<void> EmbeddedVideoPlayerModel::_loadVideo() {
  // A newer load (another video) or the player's removal cancels this one
  // at its next wait; a controller it holds then is released on the way out.
  const TaskScope::Load load = m_tasks.startLoad();
  m_load = load;
  const Video video = m_video;
  m_isLoading = true;
  Q_EMIT changed();
  SharedTask<void> subtitleRoad;
  try {
    auto opening = TaskScope::latest(load, openVideoController(video));
    std::unique_ptr<VideoPlayerController> controller = co_await opening;
    // A local file is there: its transcript is read while the player starts
    // it, which takes longer, so that the first clip (which waits for the
    // lines) starts as soon as the video can; the lines are applied only once
    // the video is open. Whether a stream is served is known only once the
    // player has opened it: a stream's transcript is asked for then, so that
    // a refused stream sends no transcript request (nor does a video whose
    // record or file was not found).
    std::optional<SharedTask<QList<SubtitleLine>>> early;
    if (video.isLocal()) early.emplace(fetchLines(m_subtitleService, video.id));
    auto initializing = TaskScope::latest(load, controller->initialize());
    co_await initializing;
    if (controller->isDisposed()) co_return;

    subtitleRoad = SharedTask<void>(early ? loadSubtitlesFor(load, std::move(*early)) : _loadSubtitles());
    connect(controller.get(), &VideoPlayerController::changed, this,
            &EmbeddedVideoPlayerModel::_onVideoPositionChanged);
    m_controller = std::move(controller);
    m_videoViewController = std::make_unique<VideoViewController>(m_controller.get());
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("Failed to load video"), error,
                     Json{{"videoId", video.id.toStdString()}, {"type", video.type.toStdString()}});
    m_isLoading = false;
    m_loadFailure = QStringLiteral("Failed to load video: ") + exceptionText(error);
    Q_EMIT changed();
    Q_EMIT noticeRequested(*m_loadFailure);
    co_return;
  }
  m_isLoading = false;
  // Lines already read: the clip's seek goes out before the view draws the
  // opened video, so that the player seeks while the surface is made.
  if (m_startSeconds && subtitleRoad.isDone()) {
    _seekToTimestamp(*m_startSeconds);
    co_return;
  }
  Q_EMIT changed();
  // The arguments of now: the host may have rebuilt the player meanwhile.
  if (!m_startSeconds) co_return;
  // The first clip is chosen among the lines, so it waits for them.
  auto waiting = TaskScope::latest(load, awaitShared(std::move(subtitleRoad)));
  co_await waiting;
  if (m_startSeconds) _seekToTimestamp(*m_startSeconds);
}

QCoro::Task<void> EmbeddedVideoPlayerModel::_loadSubtitles() {
  return loadSubtitlesFor(m_load, SharedTask<QList<SubtitleLine>>(fetchLines(m_subtitleService, m_video.id)));
}

QCoro::Task<QList<SubtitleLine>> EmbeddedVideoPlayerModel::fetchLines(SubtitleService service, QString videoId) {
  auto fetching = service.getVideoTranscripts(videoId);
  QList<Transcript> transcripts = co_await fetching;
  if (transcripts.isEmpty()) co_return QList<SubtitleLine>();
  Transcript& first = transcripts.first();
  co_return SubtitleService::parseSubtitleLines(first, first.contextIdsByIndex());
}

QCoro::Task<void> EmbeddedVideoPlayerModel::loadSubtitlesFor(TaskScope::Load load,
                                                             SharedTask<QList<SubtitleLine>> fetch) {
  QList<SubtitleLine> lines;
  try {
    auto fetching = TaskScope::latest(load, awaitShared(std::move(fetch)));
    lines = co_await fetching;
  } catch (const std::exception& error) {
    printLine(QStringLiteral("⚠️ Error loading subtitles: ") + exceptionText(error));
    lines.clear();
  }
  m_subtitles = std::move(lines);
  ++m_overlayGeneration;
  Q_EMIT changed();
}

// ---- the clip ----

void EmbeddedVideoPlayerModel::_seekToTimestamp(double seconds) {
  if (!m_controller || !m_controller->value().isInitialized) return;
  std::optional<SubtitleLine> line;
  for (const SubtitleLine& candidate : m_subtitles) {
    if (candidate.start <= seconds && candidate.end >= seconds) {
      line = candidate;
      break;
    }
  }
  if (!line) {
    // No line spans the time: five seconds from it.
    SubtitleLine fallback;
    fallback.id = -1;
    fallback.start = seconds;
    fallback.end = seconds + 5.0;
    line = fallback;
  }
  m_clipLine = line;
  m_rule.emplace(line->start, line->end);
  m_isClipPlaying = true;
  Q_EMIT changed();
  startPass();
}

void EmbeddedVideoPlayerModel::startPass() {
  VideoPlayerController* controller = m_controller.get();
  const quint64 pass = ++m_passSerial;
  const std::optional<Duration> start = m_rule->startPosition(controller->value().duration);
  if (!start) {
    // A start time that is no time: there is no clip to play.
    AppLogger::warning(QStringLiteral("EmbeddedVideoPlayer: the clip's start is not a time"));
    m_isClipPlaying = false;
    Q_EMIT changed();
    return;
  }
  m_tasks.launch(player_tasks::logFailure(controller->seekTo(*start), kOwner, QStringLiteral("seek")));
  // A seek that lands at once reports at once, and that report may already
  // have begun the next pass or stopped the clip: this pass's play is then
  // not wanted (it would undo the stop's pause).
  if (m_controller.get() != controller || pass != m_passSerial || !m_isClipPlaying) return;
  m_tasks.launch(player_tasks::logFailure(controller->play(), kOwner, QStringLiteral("play")));
}

void EmbeddedVideoPlayerModel::_onVideoPositionChanged() {
  if (!m_controller || !m_controller->value().isInitialized || !m_isClipPlaying || !m_clipLine || !m_rule) {
    return;
  }
  // Reports that arrive before a loop's seek has landed are from the pass
  // that just ended; counting them would cut the clip short. The media's
  // end ends a pass too: a line that runs past it is never reached.
  const VideoPlayerValue& value = m_controller->value();
  switch (m_rule->onPosition(value.position, value.duration, m_controller->isSeeking(), value.isCompleted)) {
    case ClipRepeatRule::Step::none:
      return;
    case ClipRepeatRule::Step::stop:
      m_isClipPlaying = false;
      Q_EMIT changed();
      m_tasks.launch(player_tasks::logFailure(m_controller->pause(), kOwner, QStringLiteral("pause")));
      return;
    case ClipRepeatRule::Step::replay:
      Q_EMIT changed();
      startPass();
      return;
  }
}

void EmbeddedVideoPlayerModel::_disposeControllers() {
  if (m_controller) QObject::disconnect(m_controller.get(), nullptr, this, nullptr);
  m_videoViewController.reset();
  if (m_controller) player_tasks::disposeOwned(std::move(m_controller), kOwner);
  m_controller.reset();
  forgetClip();
}
