#include "core/player/video_player_controller.h"

#include "core/base/async.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/player/stream_redirects.h"
#include "core/player/video_player_backend.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

using std::chrono::milliseconds;

// About one notification per display frame for position ticks alone.
constexpr milliseconds kDefaultPositionInterval{16};
// A source that never reports a duration must not leave a spinner for ever.
constexpr milliseconds kDefaultInitializationTimeout{30000};
constexpr milliseconds kRedirectTimeout{15000};

milliseconds g_positionInterval = kDefaultPositionInterval;
milliseconds g_initializationTimeout = kDefaultInitializationTimeout;

QString timeoutText(milliseconds timeout) {
  return QStringLiteral("The video did not start within %1 seconds")
      .arg(QString::number(static_cast<double>(timeout.count()) / 1000.0));
}

// Fire-and-forget release of a player whose controller no longer waits.
QCoro::Task<void> disposeDetached(qint64 textureId) {
  try {
    auto disposing = VideoPlayerBackend::instance().dispose(textureId);
    co_await disposing;
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("VideoPlayerController: dispose failed"), error);
  }
}

QCoro::Task<void> applyLoopingDetached(qint64 textureId, bool looping) {
  try {
    auto setting = VideoPlayerBackend::instance().setLooping(textureId, looping);
    co_await setting;
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("VideoPlayerController: setLooping failed"), error);
  }
}

}  // namespace

double VideoPlayerValue::aspectRatio() const {
  if (size.width() <= 0 || size.height() <= 0) return 1.0;
  return size.width() / size.height();
}

VideoPlayerController::VideoPlayerController(DataSource dataSource, QObject* parent)
    : QObject(parent), m_dataSource(std::move(dataSource)) {
  m_positionTimer.setSingleShot(true);
  connect(&m_positionTimer, &QTimer::timeout, this, &VideoPlayerController::notifyNow);
}

VideoPlayerController::~VideoPlayerController() {
  if (m_stream) m_stream->cancel();
  // A controller dropped without dispose still releases its player.
  if (!m_disposed && m_textureId >= 0) disposeDetached(m_textureId);
}

std::unique_ptr<VideoPlayerController> VideoPlayerController::file(const QString& path) {
  DataSource source;
  source.sourceType = DataSourceType::file;
  // Spaces, "#", "?", "%" and letters beyond ASCII are percent-encoded; libmpv
  // decodes a file URI back to the exact name.
  source.uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
  return std::make_unique<VideoPlayerController>(std::move(source));
}

std::unique_ptr<VideoPlayerController> VideoPlayerController::networkUrl(const QUrl& url,
                                                                         QMap<QString, QString> httpHeaders) {
  DataSource source;
  source.sourceType = DataSourceType::network;
  source.uri = url.toString(QUrl::FullyEncoded);
  source.httpHeaders = std::move(httpHeaders);
  return std::make_unique<VideoPlayerController>(std::move(source));
}

std::unique_ptr<VideoPlayerController> VideoPlayerController::audio(const QUrl& url) {
  DataSource source;
  source.sourceType = DataSourceType::network;
  source.uri = url.toString(QUrl::FullyEncoded);
  source.audioOnly = true;
  return std::make_unique<VideoPlayerController>(std::move(source));
}

void VideoPlayerController::setPositionIntervalForTesting(milliseconds interval) {
  g_positionInterval = interval;
}

void VideoPlayerController::setInitializationTimeoutForTesting(milliseconds timeout) {
  g_initializationTimeout = timeout;
}

void VideoPlayerController::resetTestSeams() {
  g_positionInterval = kDefaultPositionInterval;
  g_initializationTimeout = kDefaultInitializationTimeout;
}

QCoro::Task<void> VideoPlayerController::initialize() {
  QPointer<VideoPlayerController> self(this);
  if (m_disposed || m_initializing || m_textureId >= 0) co_return;
  m_initializing = true;
  VideoPlayerBackend::initOnce();
  const milliseconds timeout = g_initializationTimeout;

  DataSource source = m_dataSource;
  try {
    if (source.sourceType == DataSourceType::network && source.uri && !source.httpHeaders.isEmpty()) {
      auto resolving = resolveStreamRedirects(QUrl(*source.uri, QUrl::StrictMode), source.httpHeaders,
                                              std::min(timeout, kRedirectTimeout));
      const ResolvedStream resolved = co_await resolving;
      if (!self || m_disposed) co_return;
      source.uri = resolved.url.toString(QUrl::FullyEncoded);
      source.httpHeaders = resolved.httpHeaders;
    }
    auto creating = VideoPlayerBackend::instance().create(source);
    const qint64 textureId = co_await creating;
    if (!self || m_disposed) {
      // Disposed while the player was being made: nothing may stay behind.
      disposeDetached(textureId);
      co_return;
    }
    m_textureId = textureId;
    listenTo(VideoPlayerBackend::instance().videoEventsFor(textureId));
  } catch (const std::exception&) {
    if (self) {
      m_initializing = false;
      settleInitialization(std::nullopt);
    }
    if (!self || m_disposed) co_return;
    const QString text = exceptionText(std::current_exception());
    m_value.errorDescription = text;
    notifyNow();
    throw;
  }

  if (!m_settled) {
    auto waiting = awaitSignal(this, &VideoPlayerController::_initializationSettled, timeout);
    const auto outcome = co_await waiting;
    if (!self) co_return;
    if (!outcome && !m_settled) {
      const QString text = timeoutText(timeout);
      AppLogger::warning(QStringLiteral("VideoPlayerController: ") + text);
      m_settled = true;
      m_value.errorDescription = text;
      notifyNow();
      m_initializing = false;
      throw VideoPlayerException(text);
    }
  }
  m_initializing = false;
  if (m_disposed) co_return;
  if (m_initFailure) throw VideoPlayerException(*m_initFailure);
}

void VideoPlayerController::listenTo(const std::shared_ptr<VideoEventStream>& stream) {
  m_stream = stream;
  QPointer<VideoPlayerController> self(this);
  VideoEventStream::Listener listener;
  listener.onEvent = [self](const VideoEvent& event) {
    if (self) self->onEvent(event);
  };
  listener.onError = [self](const VideoPlayerError& error) {
    if (self) self->onError(error);
  };
  listener.onPosition = [self](Duration position) {
    if (self) self->onPosition(position);
  };
  listener.onVolume = [self](double volume) {
    if (self) self->onVolume(volume);
  };
  listener.onSpeed = [self](double speed) {
    if (self) self->onSpeed(speed);
  };
  listener.onSeekLanded = [self]() {
    if (self) self->onSeekLanded();
  };
  stream->listen(std::move(listener));
}

void VideoPlayerController::settleInitialization(std::optional<QString> failure) {
  if (m_settled) return;
  m_settled = true;
  m_initFailure = std::move(failure);
  Q_EMIT _initializationSettled();
}

void VideoPlayerController::onEvent(const VideoEvent& event) {
  if (m_disposed) return;
  switch (event.eventType) {
    case VideoEventType::initialized:
      if (m_value.isInitialized) {
        AppLogger::warning(QStringLiteral("VideoPlayerController: second initialized event ignored"),
                           Json{{"textureId", m_textureId}});
        return;
      }
      if (m_settled) return;  // timed out already; the failure stands
      m_value.isInitialized = true;
      m_value.duration = event.duration;
      m_value.size = event.size;
      notifyNow();
      settleInitialization(std::nullopt);
      // The platform's controller applies its looping flag once the player
      // exists; the ready-made view relies on looping being off.
      applyLoopingDetached(m_textureId, m_value.isLooping);
      return;
    case VideoEventType::completed:
      // An end reported while a seek to an earlier point is in flight, with
      // playback running or asked for since the seek began, is where
      // playback was before the seek (libmpv plays on until it lands), as
      // its positions are: taken, it would stand once the seek has landed
      // and play there would start the video over. Whether playback still
      // runs when the end comes says nothing: libmpv reports the pause it
      // makes at the end before or after the end itself. A player paused
      // throughout does not play on: its end is the seek's own (libmpv
      // decodes a short rest of the media to its end while paused, and says
      // so once), and so is the end of a seek to the end.
      if (!m_seeksInFlight.empty() && (m_value.isPlaying || m_playedDuringSeek) &&
          m_value.position < m_value.duration) {
        return;
      }
      m_value.isPlaying = false;
      m_value.isCompleted = true;
      m_value.position = m_value.duration;
      break;
    case VideoEventType::bufferingUpdate:
      m_value.buffered = event.buffered;
      break;
    case VideoEventType::bufferingStart:
      m_value.isBuffering = true;
      break;
    case VideoEventType::bufferingEnd:
      m_value.isBuffering = false;
      break;
    case VideoEventType::isPlayingStateUpdate:
      if (event.isPlaying && !m_seeksInFlight.empty()) m_playedDuringSeek = true;
      if (m_value.isPlaying == event.isPlaying) return;
      m_value.isPlaying = event.isPlaying;
      break;
  }
  notifyNow();
}

void VideoPlayerController::onError(const VideoPlayerError& error) {
  if (m_disposed) return;
  const QString text = error.message.isEmpty() ? error.code : error.message;
  AppLogger::warning(QStringLiteral("VideoPlayerController: playback error"),
                     Json{{"textureId", m_textureId}, {"error", text.toStdString()}});
  m_value.errorDescription = text;
  m_value.isPlaying = false;
  notifyNow();
  if (!m_value.isInitialized) settleInitialization(text);
}

void VideoPlayerController::onPosition(Duration position) {
  // After the end the position stays at the duration until a seek or play.
  // While a seek is in flight the back end still reports where playback was
  // before it; the value keeps the seek's target instead.
  if (m_disposed || m_value.isCompleted || !m_seeksInFlight.empty() || position == m_value.position) return;
  m_value.position = position;
  notifyPosition();
}

void VideoPlayerController::onVolume(double volume) {
  volume = std::clamp(volume, 0.0, 1.0);
  if (m_disposed || volume == m_value.volume) return;
  m_value.volume = volume;
  notifyNow();
}

void VideoPlayerController::onSpeed(double speed) {
  if (m_disposed || speed <= 0 || speed == m_value.playbackSpeed) return;
  m_value.playbackSpeed = speed;
  notifyNow();
}

void VideoPlayerController::notifyNow() {
  m_positionTimer.stop();
  m_lastNotify.start();
  Q_EMIT changed();
}

void VideoPlayerController::notifyPosition() {
  if (m_positionTimer.isActive()) return;  // the pending one carries the latest position
  const qint64 since = m_lastNotify.isValid() ? m_lastNotify.elapsed() : g_positionInterval.count();
  if (since >= g_positionInterval.count()) {
    notifyNow();
  } else {
    m_positionTimer.start(static_cast<int>(g_positionInterval.count() - since));
  }
}

QCoro::Task<void> VideoPlayerController::play() {
  if (!canDrive() || !m_value.isInitialized) co_return;
  QPointer<VideoPlayerController> self(this);
  const qint64 id = m_textureId;
  // Play at the end starts over, as the platform's controller does.
  if (m_value.isCompleted || (m_value.duration > Duration{0} && m_value.position >= m_value.duration)) {
    auto seeking = seekTo(Duration{0});
    co_await seeking;
    if (!self || !canDrive()) co_return;
  }
  if (!m_seeksInFlight.empty()) m_playedDuringSeek = true;
  if (!m_value.hasError() && !m_value.isPlaying) {
    m_value.isPlaying = true;
    notifyNow();
  }
  auto playing = VideoPlayerBackend::instance().play(id);
  co_await playing;
}

QCoro::Task<void> VideoPlayerController::pause() {
  if (!canDrive()) co_return;
  if (m_value.isPlaying) {
    m_value.isPlaying = false;
    notifyNow();
  }
  auto pausing = VideoPlayerBackend::instance().pause(m_textureId);
  co_await pausing;
}

QCoro::Task<void> VideoPlayerController::seekTo(Duration position) {
  if (!canDrive()) co_return;
  if (m_value.duration > Duration{0}) position = std::min(position, m_value.duration);
  position = std::max(position, Duration{0});
  QPointer<VideoPlayerController> self(this);
  m_value.isCompleted = false;
  m_value.position = position;
  if (m_seeksInFlight.empty()) m_playedDuringSeek = false;
  if (m_value.isPlaying) m_playedDuringSeek = true;
  const auto landed = std::make_shared<bool>(false);
  m_seeksInFlight.push_back(landed);
  notifyNow();
  std::exception_ptr failure;
  try {
    auto seeking = VideoPlayerBackend::instance().seekTo(m_textureId, position);
    co_await seeking;
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) seekLanded(landed);
  if (failure) std::rethrow_exception(failure);
}

void VideoPlayerController::onSeekLanded() {
  if (m_seeksInFlight.empty()) return;
  const std::shared_ptr<bool> oldest = m_seeksInFlight.front();
  seekLanded(oldest);
}

void VideoPlayerController::seekLanded(const std::shared_ptr<bool>& landed) {
  if (*landed) return;  // counted already, when the back end reported it
  *landed = true;
  std::erase(m_seeksInFlight, landed);
  if (m_seeksInFlight.empty() && !m_disposed) notifyNow();
}

QCoro::Task<void> VideoPlayerController::setVolume(double volume) {
  if (!canDrive()) co_return;
  volume = std::clamp(volume, 0.0, 1.0);
  if (volume != m_value.volume) {
    m_value.volume = volume;
    notifyNow();
  }
  auto setting = VideoPlayerBackend::instance().setVolume(m_textureId, volume);
  co_await setting;
}

QCoro::Task<void> VideoPlayerController::setPlaybackSpeed(double speed) {
  if (speed <= 0) throw ArgumentError(QStringLiteral("Playback speed must be above zero"));
  if (!canDrive()) co_return;
  if (speed != m_value.playbackSpeed) {
    m_value.playbackSpeed = speed;
    notifyNow();
  }
  auto setting = VideoPlayerBackend::instance().setPlaybackSpeed(m_textureId, speed);
  co_await setting;
}

QCoro::Task<void> VideoPlayerController::setLooping(bool looping) {
  if (!canDrive()) co_return;
  if (looping != m_value.isLooping) {
    m_value.isLooping = looping;
    notifyNow();
  }
  auto setting = VideoPlayerBackend::instance().setLooping(m_textureId, looping);
  co_await setting;
}

QCoro::Task<void> VideoPlayerController::dispose() {
  if (m_disposed) co_return;
  m_disposed = true;
  m_positionTimer.stop();
  if (m_stream) m_stream->cancel();
  m_stream.reset();
  settleInitialization(std::nullopt);
  if (m_textureId < 0) co_return;
  auto disposing = VideoPlayerBackend::instance().dispose(m_textureId);
  co_await disposing;
}
