/*
 * Runs the application's video back end: each source gets one player, and five maps keyed by its
 * identity hold what belongs to it. create() configures the player, fills the maps, subscribes and
 * only then opens the media. Player reports become stream events; playing, completed and buffering
 * events are held until the duration and size are known, while errors, positions, volume, rate and
 * landed seeks pass straight through. Coroutines that use the object's members after an await
 * watch m_alive through a weak pointer and stop once it has expired.
 */
#include "media/mpv_video_player.h"

#include "core/base/json.h"
#include "core/base/logger.h"
#include "media/libmpv_player.h"
#include "media/mpv_subtitles.h"
#include "media/mpv_video_output.h"

#include <mpv/client.h>

#include <QPointer>

#include <clocale>
#include <exception>

namespace {

const QString kNothingToPlay = QStringLiteral("The file has no audio or video to play");

}  // namespace

void MpvVideoPlayer::initializeEngine() {
  // Qt sets the locale from the environment when the application object is
  // created; libmpv parses numbers with the C locale only.
  std::setlocale(LC_NUMERIC, "C");
  // The version the player was built against: asking the library would map
  // libmpv before the first frame (see MpvLibrary).
  const unsigned long version = MPV_CLIENT_API_VERSION;
  // The major number sits above the low 16 bits: 0x20003 is logged as "2.3".
  AppLogger::debug(
      QStringLiteral("Media engine ready"),
      Json{{"mpvClientApi", QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xffff).toStdString()}});
}

void MpvVideoPlayer::registerWith() { registerWith(LibmpvPlayer::factory(LibmpvConfig{})); }

// The pointer is taken before ownership moves to install(), so the returned reference is good only
// while this back end stays installed.
MpvVideoPlayer& MpvVideoPlayer::registerWith(MpvPlayerFactory factory) {
  auto backend = std::make_unique<MpvVideoPlayer>(std::move(factory));
  auto* raw = backend.get();
  VideoPlayerBackend::install(std::move(backend));
  return *raw;
}

void MpvVideoPlayer::shutdown() {
  // Destroying the back end ends each player synchronously, render context
  // before core; players already being disposed finish on their threads.
  VideoPlayerBackend::resetForTesting();
  // The wait is bounded: a core that is slow to close delays the exit by five seconds at most, and
  // the timeout is only logged.
  if (!LibmpvPlayer::waitForPendingDestruction(std::chrono::seconds(5))) {
    AppLogger::warning(QStringLiteral("Media engine: players still closing at exit"));
  }
}

MpvVideoPlayer::MpvVideoPlayer(MpvPlayerFactory factory) : m_factory(std::move(factory)) {}

MpvVideoPlayer::~MpvVideoPlayer() {
  // Cancelled first, because the listeners capture this and a player may still report while it is
  // being destroyed below.
  for (auto& [id, subscriptions] : m_subscriptions) {
    for (auto& subscription : subscriptions) subscription.cancel();
  }
  for (auto& [id, stream] : m_eventStreams) stream->close();
  // Each player releases its output's render context before its core.
  m_players.clear();
  m_videoOutputs.clear();
}

// Gives null for an unknown or disposed id, which the playback controls take as nothing to do.
MpvPlayer* MpvVideoPlayer::playerFor(qint64 textureId) const {
  auto it = m_players.find(textureId);
  return it == m_players.end() ? nullptr : it->second.get();
}

// create() adds an id to all five maps, with a null output for sound only, and dispose() erases it
// from all five, so a size that differs from the others points to a leftover entry.
std::array<std::size_t, 5> MpvVideoPlayer::mapSizes() const {
  return {m_players.size(), m_initSignals.size(), m_videoOutputs.size(), m_eventStreams.size(),
          m_subscriptions.size()};
}

QCoro::Task<void> MpvVideoPlayer::init() {
  const std::weak_ptr<bool> alive = m_alive;
  std::vector<qint64> ids;
  // The ids are copied because dispose() erases from m_players, which would break a loop running
  // over the map itself.
  for (const auto& [id, player] : m_players) ids.push_back(id);
  for (qint64 id : ids) {
    auto disposing = dispose(id);
    co_await disposing;
    if (alive.expired()) co_return;
  }
  m_players.clear();
  m_initSignals.clear();
  m_videoOutputs.clear();
  m_eventStreams.clear();
  m_subscriptions.clear();
}

QCoro::Task<qint64> MpvVideoPlayer::create(DataSource dataSource) {
  // Checked before anything is made, so that a refused source leaks nothing.
  QString location;
  if (dataSource.sourceType == DataSourceType::asset) {
    location = QStringLiteral("asset:///") + dataSource.asset;
  } else if (!dataSource.uri) {
    throw ArgumentError(QStringLiteral("uri must not be null"));
  } else {
    location = *dataSource.uri;
  }

  const std::weak_ptr<bool> alive = m_alive;
  // The coroutine owns the player until it moves into m_players, so a throw before that destroys
  // it and leaves no map entry behind.
  std::unique_ptr<MpvPlayer> player = m_factory();
  auto disabling = disableMpvSubtitles(player.get());
  co_await disabling;
  if (alive.expired()) throw StateError(QStringLiteral("The video player back end was closed"));

  if (dataSource.audioOnly) {
    // No video decoding at all, so a video file's picture costs nothing.
    auto disablingVideo = player->setProperty(QStringLiteral("vid"), QStringLiteral("no"));
    co_await disablingVideo;
    if (alive.expired()) throw StateError(QStringLiteral("The video player back end was closed"));
  }

  auto signal = std::make_shared<InitSignal>();
  signal->audioOnly = dataSource.audioOnly;
  // A sound-only player has no picture: no render context, no GL.
  std::unique_ptr<QObject> output = dataSource.audioOnly ? nullptr : player->makeVideoOutput();
  auto stream = std::make_shared<VideoEventStream>();

  // Identity and raw pointer are taken before the move; the identity serves as the texture id from
  // here on.
  const qint64 textureId = player->identity();
  MpvPlayer* raw = player.get();
  m_players.emplace(textureId, std::move(player));
  m_initSignals.emplace(textureId, signal);
  // A null output is stored as well, so that buildView() can tell a sound-only player from an
  // unknown id.
  m_videoOutputs.emplace(textureId, std::move(output));
  m_eventStreams.emplace(textureId, stream);
  m_subscriptions.emplace(textureId, std::vector<MpvSubscription>());

  // Done before opening, since a report is not repeated for listeners that join late.
  subscribe(textureId);

  std::exception_ptr failure;
  try {
    auto opening = raw->open(location, dataSource.httpHeaders);
    co_await opening;
  } catch (...) {
    // Kept for later because co_await is not allowed inside a catch block: dispose() has to be
    // awaited first, then the exception goes on to the caller.
    failure = std::current_exception();
  }
  // Tested before the failure is handled, as dispose() would use the maps of a destroyed object.
  if (alive.expired()) throw StateError(QStringLiteral("The video player back end was closed"));
  if (failure) {
    // A media that cannot even be handed to the player leaves nothing behind.
    auto disposing = dispose(textureId);
    co_await disposing;
    std::rethrow_exception(failure);
  }
  co_return textureId;
}

// Connects the player's reports to its stream. It does nothing when an entry is missing or the
// list already has subscriptions, so a second call cannot double the events. The listeners keep
// the id and look the stream up at each report, because the entries may be erased in the meantime.
void MpvVideoPlayer::subscribe(qint64 textureId) {
  auto player = m_players.find(textureId);
  auto signal = m_initSignals.find(textureId);
  auto stream = m_eventStreams.find(textureId);
  auto subscriptions = m_subscriptions.find(textureId);
  if (player == m_players.end() || signal == m_initSignals.end() || stream == m_eventStreams.end() ||
      subscriptions == m_subscriptions.end() || !subscriptions->second.empty()) {
    return;
  }
  MpvPlayer& p = *player->second;
  auto& list = subscriptions->second;
  // Shared by the duration, size and track listeners, which may fire in any order; each one tries
  // to initialise after adding its part.
  auto state = std::make_shared<InitState>();
  const qint64 id = textureId;
  const bool audioOnly = signal->second->audioOnly;

  list.push_back(p.duration.listen([this, id, state](const Duration& duration) {
    // A zero or negative duration counts as not yet known and leaves initialisation waiting.
    if (duration <= Duration{0}) return;
    state->duration = duration;
    trySendInitialized(id, *state);
  }));
  list.push_back(p.videoParams.listen([this, id, state, audioOnly](const MpvVideoParams& params) {
    // A sound-only source takes its size from the track report instead.
    if (audioOnly) return;
    state->width = params.displayWidth;
    state->height = params.displayHeight;
    if (params.displayWidth.value_or(0) > 0 && params.displayHeight.value_or(0) > 0) {
      trySendInitialized(id, *state);
    }
  }));
  list.push_back(p.tracks.listen([this, id, state, audioOnly](const MpvTrackCounts& tracks) {
    // With 0 video and 1 audio track the size becomes 0 by 0. That is enough to initialise,
    // because trySendInitialized() asks whether a size is present, not whether it is positive.
    if ((audioOnly || tracks.video == 0) && tracks.audio > 0) {
      state->width = 0;
      state->height = 0;
      trySendInitialized(id, *state);
    }
  }));
  list.push_back(p.playing.listen(
      [this, id](const bool& playing) { sendOrHold(id, VideoEvent::playingState(playing)); }));
  list.push_back(p.completed.listen([this, id](const bool& completed) {
    if (!completed) return;
    auto signal = m_initSignals.find(id);
    auto stream = m_eventStreams.find(id);
    if (signal != m_initSignals.end() && !signal->second->completed && stream != m_eventStreams.end()) {
      // The media ended without ever having a picture or a sound to show:
      // held, this end would leave the controller waiting for ever.
      stream->second->addError(VideoPlayerError{QString(), kNothingToPlay});
      return;
    }
    sendOrHold(id, VideoEvent::completed());
  }));
  list.push_back(p.buffering.listen([this, id](const bool& buffering) {
    sendOrHold(id, buffering ? VideoEvent::bufferingStart() : VideoEvent::bufferingEnd());
  }));
  list.push_back(p.bufferedTo.listen([this, id](const Duration& end) {
    sendOrHold(id, VideoEvent::bufferingUpdate({DurationRange{Duration{0}, end}}));
  }));
  list.push_back(p.error.listen([this, id](const QString& text) {
    auto stream = m_eventStreams.find(id);
    if (stream != m_eventStreams.end()) stream->second->addError(VideoPlayerError{QString(), text});
  }));
  // The controller's value follows these continuously.
  list.push_back(p.position.listen([this, id](const Duration& position) {
    auto stream = m_eventStreams.find(id);
    if (stream != m_eventStreams.end()) stream->second->addPosition(position);
  }));
  list.push_back(p.volume.listen([this, id](const double& percent) {
    auto stream = m_eventStreams.find(id);
    // Brings libmpv's 0 to 100 scale to the controller's: 50 becomes 0.5. setVolume() does the
    // reverse.
    if (stream != m_eventStreams.end()) stream->second->addVolume(percent / 100.0);
  }));
  list.push_back(p.rate.listen([this, id](const double& rate) {
    auto stream = m_eventStreams.find(id);
    if (stream != m_eventStreams.end()) stream->second->addSpeed(rate);
  }));
  // Not held: the controller counts its seeks landed in order with the
  // positions and ends that follow.
  list.push_back(p.seekLanded.listen([this, id](const bool&) {
    auto stream = m_eventStreams.find(id);
    if (stream != m_eventStreams.end()) stream->second->addSeekLanded();
  }));
}

// Sends the initialized event once width, height and a duration are all present, and at most once
// per player. The stored duration only opens the gate; the value sent is the player's current one.
void MpvVideoPlayer::trySendInitialized(qint64 textureId, InitState& state) {
  auto signal = m_initSignals.find(textureId);
  auto stream = m_eventStreams.find(textureId);
  auto player = m_players.find(textureId);
  if (signal == m_initSignals.end() || stream == m_eventStreams.end() || player == m_players.end()) return;
  if (signal->second->completed || !state.width || !state.height || !state.duration) return;
  stream->second->add(
      VideoEvent::initialized(player->second->currentDuration(),
                              QSizeF(static_cast<double>(*state.width), static_cast<double>(*state.height))));
  signal->second->completed = true;
  // Held events follow the initialized event in the order they arrived: if playing and then
  // buffering start were held, the stream gets initialized, playing, buffering start.
  auto held = std::move(signal->second->held);
  signal->second->held.clear();
  for (auto& event : held) stream->second->add(std::move(event));
}

// Events for an id that lacks a signal or a stream are dropped, so reports arriving after
// dispose() have no effect.
void MpvVideoPlayer::sendOrHold(qint64 textureId, VideoEvent event) {
  auto signal = m_initSignals.find(textureId);
  auto stream = m_eventStreams.find(textureId);
  if (signal == m_initSignals.end() || stream == m_eventStreams.end()) return;
  if (!signal->second->completed) {
    signal->second->held.push_back(std::move(event));
    return;
  }
  stream->second->add(std::move(event));
}

// The caller shares ownership, so the stream object outlives its map entry; dispose() closes it
// but does not pull it from under a listener. Unlike the playback controls, an unknown id throws
// here.
std::shared_ptr<VideoEventStream> MpvVideoPlayer::videoEventsFor(qint64 textureId) {
  auto it = m_eventStreams.find(textureId);
  if (it == m_eventStreams.end()) throw StateError::playerNotFound(textureId);
  return it->second;
}

// Ends the player first and keeps its entries in place while that is awaited, then closes the
// stream, cancels the listeners and erases the id everywhere. An unknown id passes through without
// effect.
QCoro::Task<void> MpvVideoPlayer::dispose(qint64 textureId) {
  if (auto player = m_players.find(textureId); player != m_players.end()) {
    const std::weak_ptr<bool> alive = m_alive;
    auto ending = player->second->dispose();
    co_await ending;
    // The back end may have been dropped (a test's reset, the exit) meanwhile.
    if (alive.expired()) co_return;
  }
  // Looked up only now, because the maps may have changed during the await.
  if (auto stream = m_eventStreams.find(textureId); stream != m_eventStreams.end()) {
    stream->second->close();
  }
  if (auto subscriptions = m_subscriptions.find(textureId); subscriptions != m_subscriptions.end()) {
    for (auto& subscription : subscriptions->second) subscription.cancel();
  }
  // Erased by key, which does nothing if the id has already gone.
  m_players.erase(textureId);
  m_initSignals.erase(textureId);
  m_videoOutputs.erase(textureId);
  m_eventStreams.erase(textureId);
  m_subscriptions.erase(textureId);
}

QCoro::Task<void> MpvVideoPlayer::play(qint64 textureId) {
  MpvPlayer* player = playerFor(textureId);
  if (!player) co_return;
  auto playing = player->play();
  co_await playing;
}

QCoro::Task<void> MpvVideoPlayer::pause(qint64 textureId) {
  MpvPlayer* player = playerFor(textureId);
  if (!player) co_return;
  auto pausing = player->pause();
  co_await pausing;
}

QCoro::Task<void> MpvVideoPlayer::setVolume(qint64 textureId, double volume) {
  MpvPlayer* player = playerFor(textureId);
  if (!player) co_return;
  // The controller's 0.5 is sent as 50.
  auto setting = player->setVolume(volume * 100.0);
  co_await setting;
}

QCoro::Task<void> MpvVideoPlayer::seekTo(qint64 textureId, Duration position) {
  MpvPlayer* player = playerFor(textureId);
  if (!player) co_return;
  auto seeking = player->seek(position);
  co_await seeking;
}

QCoro::Task<void> MpvVideoPlayer::setPlaybackSpeed(qint64 textureId, double speed) {
  MpvPlayer* player = playerFor(textureId);
  if (!player) co_return;
  auto setting = player->setRate(speed);
  co_await setting;
}

QCoro::Task<void> MpvVideoPlayer::setLooping(qint64 textureId, bool looping) {
  MpvPlayer* player = playerFor(textureId);
  if (!player) co_return;
  // Looping sets "loop-file" alone; switching it off goes through the playlist mode, which clears
  // "loop-playlist" too.
  if (looping) {
    auto setting = player->setProperty(QStringLiteral("loop-file"), QStringLiteral("inf"));
    co_await setting;
    co_return;
  }
  auto setting = player->setPlaylistModeNone();
  co_await setting;
}

// Answers from the position the player already holds, without waiting; an unknown id gives zero,
// not an error.
QCoro::Task<Duration> MpvVideoPlayer::getPosition(qint64 textureId) {
  MpvPlayer* player = playerFor(textureId);
  co_return player ? player->currentPosition() : Duration{0};
}

// The map keeps ownership of the output. The QPointer turns null by itself when dispose() destroys
// it, so a view should check it before each use.
QPointer<QObject> MpvVideoPlayer::buildView(qint64 textureId) {
  auto it = m_videoOutputs.find(textureId);
  if (it == m_videoOutputs.end()) throw StateError::playerNotFound(textureId);
  // A sound-only player has no output: null.
  return QPointer<QObject>(it->second.get());
}
