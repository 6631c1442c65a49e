#include "ui/practice/review_clip_model.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/library/video_service.h"
#include "core/player/open_video_controller.h"
#include "core/player/player_tasks.h"
#include "core/practice/review_clip_rules.h"
#include "core/subtitles/subtitle_service.h"
#include "core/subtitles/transcript.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdio>
#include <utility>

namespace {

ReviewClipModel::ConsoleSink& consoleSink() {
  static ReviewClipModel::ConsoleSink sink;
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

bool absentOrNull(const Json& object, const char* key) {
  return !object.contains(key) || object[key].is_null();
}

QCoro::Task<void> awaitShared(SharedTask<void> task) { co_await task; }

// The name its log lines start with.
const QString kOwner = QStringLiteral("ReviewClip");

}  // namespace

ReviewClipModel::ReviewClipModel(std::optional<SharedJson> videoObject, std::optional<double> timestamp,
                                 QObject* parent)
    : QObject(parent), m_videoObject(std::move(videoObject)), m_timestamp(timestamp) {}

ReviewClipModel::~ReviewClipModel() { release(); }

void ReviewClipModel::setConsoleSinkForTesting(ConsoleSink sink) { consoleSink() = std::move(sink); }

void ReviewClipModel::_initializeVideoData() {
  if (!m_videoObject) return;
  try {
    // A card's copy of its video leaves out what the card does not need.
    Json object = **m_videoObject;
    if (!object.is_object()) throw FormatError(QStringLiteral("The video is not an object"));
    if (absentOrNull(object, "visibility")) object["visibility"] = "private";
    if (absentOrNull(object, "created_at"))
      object["created_at"] = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
    if (absentOrNull(object, "is_published")) object["is_published"] = false;
    m_video = Video::fromJson(object);
  } catch (const std::exception& error) {
    m_video.reset();
    printLine(QStringLiteral("Error initializing video data: ") + exceptionText(error));
  }
}

// ---- loading ----

QCoro::Task<void> ReviewClipModel::_loadVideo() {
  if (!m_video || !m_timestamp || m_isLoaded || m_isLoading || !m_tasks) co_return;
  m_isLoading = true;
  Q_EMIT changed();
  // Every wait below ends with TaskCancelled once the card is gone, so the
  // code after it may use the card.
  try {
    auto opening = m_tasks->guarded(_initializeVideoPlayer());
    co_await opening;
    // The lines are fetched while the section already shows the video.
    SharedTask<void> lines(_loadSubtitles());
    m_isLoading = false;
    m_isLoaded = true;
    Q_EMIT changed();
    auto waiting = m_tasks->guarded(awaitShared(lines));
    co_await waiting;
    if (m_player && m_player->value().isInitialized) _seekToSubtitleStart();
  } catch (const std::exception& error) {
    printLine(QStringLiteral("Error loading video: ") + exceptionText(error));
    m_isLoading = false;
    Q_EMIT changed();
  }
}

void ReviewClipModel::startLoad() {
  if (m_tasks) m_tasks->launch(_loadVideo(), QStringLiteral("load video"));
}

QCoro::Task<void> ReviewClipModel::_initializeVideoPlayer() {
  if (!m_video || !m_tasks) throw PlainError(QStringLiteral("No video to play"));
  auto opening = m_tasks->guarded(openVideoController(*m_video));
  std::unique_ptr<VideoPlayerController> player = co_await opening;
  // A card closed meanwhile cancels here; the player, not yet attached to
  // anything, releases its back-end player as it goes.
  auto initializing = m_tasks->guarded(player->initialize());
  co_await initializing;
  if (player->isDisposed()) throw PlainError(QStringLiteral("The player was released while it started"));
  connect(player.get(), &VideoPlayerController::changed, this, &ReviewClipModel::_onVideoPositionChanged);
  m_player = std::move(player);
  m_viewController = std::make_unique<VideoViewController>(m_player.get());
}

QCoro::Task<void> ReviewClipModel::_loadSubtitles() {
  if (!m_video || !m_tasks) co_return;
  const QString videoId = m_video->id;
  try {
    const SubtitleService service;
    auto fetching = m_tasks->guarded(service.getVideoTranscripts(videoId));
    QList<Transcript> transcripts = co_await fetching;
    if (transcripts.isEmpty()) {
      m_lines.clear();
      co_return;
    }
    Transcript& first = transcripts.first();
    m_lines = SubtitleService::parseSubtitleLines(first, first.contextIdsByIndex());
    Q_EMIT changed();
  } catch (const std::exception& error) {
    printLine(QStringLiteral("Error loading subtitles: ") + exceptionText(error));
    m_lines.clear();
  }
}

// ---- the clip ----

void ReviewClipModel::_seekToSubtitleStart() {
  if (!m_player || !m_player->value().isInitialized || !m_timestamp) return;
  m_clipLine = review_clip::chooseClipLine(m_lines, *m_timestamp);
  m_rule.emplace(m_clipLine->start, m_clipLine->end);
  m_isClipActive = true;
  Q_EMIT changed();
  startPass();
}

void ReviewClipModel::playClip() {
  if (!m_player) return;
  if (!m_clipLine || !m_rule) {
    _seekToSubtitleStart();
    return;
  }
  m_rule->restart();
  m_isClipActive = true;
  Q_EMIT changed();
  startPass();
}

void ReviewClipModel::startPass() {
  if (!m_tasks) return;
  VideoPlayerController* player = m_player.get();
  const quint64 pass = ++m_passSerial;
  const std::optional<Duration> start = m_rule->startPosition(player->value().duration);
  if (!start) {
    // A card's time stamp that is no time: there is no clip to play.
    AppLogger::warning(QStringLiteral("ReviewClip: the clip's start is not a time"));
    m_isClipActive = false;
    Q_EMIT changed();
    return;
  }
  m_tasks->launch(player_tasks::logFailure(player->seekTo(*start), kOwner, QStringLiteral("seek")));
  // A seek that lands at once reports at once, and that report may already
  // have begun the next pass or stopped the clip: this pass's play would
  // then undo the stop's pause.
  if (!m_tasks || m_player.get() != player || pass != m_passSerial || !m_isClipActive) return;
  m_tasks->launch(player_tasks::logFailure(player->play(), kOwner, QStringLiteral("play")));
}

void ReviewClipModel::_onVideoPositionChanged() {
  if (!m_player || !m_player->value().isInitialized || !m_isClipActive || !m_clipLine || !m_rule) return;
  // Reports that arrive before a pass's seek has landed are from the pass
  // that just ended; counting them would cut the clip short. The media's
  // end ends a pass too: a line that runs past it is never reached.
  const VideoPlayerValue& value = m_player->value();
  switch (m_rule->onPosition(value.position, value.duration, m_player->isSeeking(), value.isCompleted)) {
    case ClipRepeatRule::Step::none:
      return;
    case ClipRepeatRule::Step::stop:
      m_isClipActive = false;
      Q_EMIT changed();
      if (m_tasks) m_tasks->launch(player_tasks::logFailure(m_player->pause(), kOwner, QStringLiteral("pause")));
      return;
    case ClipRepeatRule::Step::replay:
      Q_EMIT changed();
      startPass();
      return;
  }
}

void ReviewClipModel::stop() {
  const bool wasActive = m_isClipActive;
  m_isClipActive = false;
  if (m_player && m_tasks) {
    m_tasks->launch(player_tasks::logFailure(m_player->pause(), kOwner, QStringLiteral("pause")));
  }
  if (wasActive) Q_EMIT changed();
}

void ReviewClipModel::release() {
  // Loads, fetches and passes still running stop at their next wait.
  m_tasks.reset();
  if (m_player) QObject::disconnect(m_player.get(), nullptr, this, nullptr);
  m_viewController.reset();
  if (m_player) player_tasks::disposeOwned(std::move(m_player), kOwner);
  m_player.reset();
  m_isClipActive = false;
}
