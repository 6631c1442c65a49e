/*
 * Plays the part of a video back end with a map of players, each holding a source, an event
 * stream, a position and its held seeks. Back-end calls are recorded before anything else happens,
 * so calls for unknown players show up too. Tests drive the streams through the push methods,
 * which silently ignore an unknown id. Calls that wait may resume after the fake was replaced, so
 * they consult a shared flag or touch only what their own frame owns.
 */
#include "support/core/fake_video_backend.h"

#include "core/base/async.h"

#include <QVariantMap>

FakeVideoBackend& FakeVideoBackend::install() {
  auto backend = std::make_unique<FakeVideoBackend>();
  auto* raw = backend.get();
  // Ownership moves to the registry here; the returned reference is good only while the registry
  // keeps this fake.
  VideoPlayerBackend::install(std::move(backend));
  return *raw;
}

void FakeVideoBackend::record(const QString& method, qint64 textureId, QVariantList args) {
  m_calls.push_back(Call{method, textureId, std::move(args)});
}

FakeVideoBackend::Player* FakeVideoBackend::find(qint64 textureId) {
  auto it = m_players.find(textureId);
  return it == m_players.end() ? nullptr : &it->second;
}

std::vector<FakeVideoBackend::Call> FakeVideoBackend::callsNamed(const QString& method) const {
  std::vector<Call> out;
  for (const auto& call : m_calls) {
    if (call.method == method) out.push_back(call);
  }
  return out;
}

QStringList FakeVideoBackend::methodNames() const {
  QStringList out;
  for (const auto& call : m_calls) out << call.method;
  return out;
}

std::optional<DataSource> FakeVideoBackend::sourceOf(qint64 textureId) const {
  auto it = m_players.find(textureId);
  if (it == m_players.end()) return std::nullopt;
  return it->second.source;
}

QCoro::Task<void> FakeVideoBackend::init() {
  record(QStringLiteral("init"), -1);
  // The ids are copied first because dispose erases from m_players, which would break a loop
  // running over the map itself.
  std::vector<qint64> ids;
  for (const auto& [id, player] : m_players) ids.push_back(id);
  for (qint64 id : ids) {
    auto disposing = dispose(id);
    co_await disposing;
  }
}

QCoro::Task<qint64> FakeVideoBackend::create(DataSource dataSource) {
  QVariantMap headers;
  for (auto it = dataSource.httpHeaders.cbegin(); it != dataSource.httpHeaders.cend(); ++it) {
    headers.insert(it.key(), it.value());
  }
  record(QStringLiteral("create"), -1,
         {static_cast<int>(dataSource.sourceType), dataSource.uri.value_or(QString()), headers});
  if (createDelay.count() > 0) {
    // The flag is copied into the coroutine's frame, since the fake may be destroyed during the
    // wait. After it, no member may be read until the flag has been checked.
    const std::shared_ptr<bool> alive = m_alive;
    auto waiting = delay(createDelay);
    co_await waiting;
    if (!*alive) throw VideoPlayerException(QStringLiteral("The back end was reset"));
  }
  if (createFailure) throw VideoPlayerException(*createFailure);
  // Ids count up from 1 and are not reused. A failed create takes none, so lastTextureId() still
  // names the last player that was made.
  const qint64 id = m_nextId++;
  Player player;
  player.source = dataSource;
  player.stream = std::make_shared<VideoEventStream>();
  m_players.emplace(id, std::move(player));
  // This event enters the stream before the caller has learned the id.
  if (initializeOnCreate) {
    pushEvent(id, VideoEvent::initialized(initializeOnCreate->first, initializeOnCreate->second));
  }
  co_return id;
}

std::shared_ptr<VideoEventStream> FakeVideoBackend::videoEventsFor(qint64 textureId) {
  record(QStringLiteral("videoEventsFor"), textureId);
  auto* player = find(textureId);
  if (!player) throw StateError::playerNotFound(textureId);
  return player->stream;
}

QCoro::Task<void> FakeVideoBackend::dispose(qint64 textureId) {
  record(QStringLiteral("dispose"), textureId);
  auto it = m_players.find(textureId);
  if (it == m_players.end()) co_return;
  // Stream and gates are taken out before the erase destroys the player. By the time the seeks are
  // released and the stream closes, the id is already unknown, so a listener that looks it up
  // finds no player. Disposing an unknown id is recorded and otherwise does nothing.
  auto stream = it->second.stream;
  // A disposed player's seeks end, as the real back end's do.
  auto held = std::move(it->second.heldSeeks);
  m_players.erase(it);
  openGates(held);
  stream->close();
}

QCoro::Task<void> FakeVideoBackend::play(qint64 textureId) {
  record(QStringLiteral("play"), textureId);
  // The playing report goes out before onPlay runs, so whatever onPlay pushes comes after it in
  // the stream.
  if (plainBehaviour && find(textureId)) pushEvent(textureId, VideoEvent::playingState(true));
  if (onPlay) onPlay(textureId);
  co_return;
}

QCoro::Task<void> FakeVideoBackend::pause(qint64 textureId) {
  record(QStringLiteral("pause"), textureId);
  if (plainBehaviour && find(textureId)) pushEvent(textureId, VideoEvent::playingState(false));
  co_return;
}

QCoro::Task<void> FakeVideoBackend::setVolume(qint64 textureId, double volume) {
  record(QStringLiteral("setVolume"), textureId, {volume});
  if (volumeDelay.count() > 0) {
    const std::shared_ptr<bool> alive = m_alive;
    auto waiting = delay(volumeDelay);
    co_await waiting;
    if (!*alive) co_return;
  }
  // The player is looked up only now, because it may have been disposed during the delay.
  if (plainBehaviour && find(textureId)) pushVolume(textureId, volume);
}

QCoro::Task<void> FakeVideoBackend::seekTo(qint64 textureId, Duration position) {
  record(QStringLiteral("seekTo"), textureId, {static_cast<qlonglong>(position.count())});
  auto* player = find(textureId);
  if (!player) co_return;
  // A held seek leaves the stored position as it was, even once completed; a test that wants the
  // new position reported pushes it itself. The gate is shared by the player and this coroutine,
  // so it outlives whichever goes first.
  if (holdSeeks) {
    auto gate = std::make_shared<Gate>();
    player->heldSeeks.push_back(gate);
    GateAwaiter waiting{gate};
    co_await waiting;
    // The back end may be gone by now (a test's reset); `gate` alone is ours.
    co_return;
  }
  // Set even without plainBehaviour, so getPosition answers the target although no position report
  // is sent.
  player->position = position;
  if (plainBehaviour) pushPosition(textureId, position);
  // As the real back end does: the landing in order with the reports.
  player->stream->addSeekLanded();
}

void FakeVideoBackend::openGates(std::vector<std::shared_ptr<Gate>>& gates) {
  auto opening = std::move(gates);
  gates.clear();
  for (auto& gate : opening) {
    // Marking the gate open comes before the resume: a seek that has not suspended yet has no
    // waiter, and passes straight through await_ready instead.
    gate->open = true;
    if (gate->waiter) async_detail::resumeLater(gate->waiter);
  }
}

int FakeVideoBackend::completeSeeks(qint64 textureId) {
  auto* player = find(textureId);
  if (!player) return 0;
  // Taken first: a seek that a landing's listener starts stays held.
  auto landing = std::move(player->heldSeeks);
  player->heldSeeks.clear();
  const int count = static_cast<int>(landing.size());
  // Each landing is reported at once, ahead of what the test pushes next;
  // the seeks' waits resume on a later turn of the event loop.
  const auto stream = player->stream;
  // The stream has its own pointer because a listener may dispose the player, after which `player`
  // must not be used. With three seeks held, three landings are reported before any of the gates
  // opens.
  for (int i = 0; i < count; ++i) stream->addSeekLanded();
  openGates(landing);
  return count;
}

int FakeVideoBackend::heldSeeks(qint64 textureId) const {
  auto it = m_players.find(textureId);
  return it == m_players.end() ? 0 : static_cast<int>(it->second.heldSeeks.size());
}

QCoro::Task<void> FakeVideoBackend::setPlaybackSpeed(qint64 textureId, double speed) {
  record(QStringLiteral("setPlaybackSpeed"), textureId, {speed});
  if (plainBehaviour && find(textureId)) pushSpeed(textureId, speed);
  co_return;
}

QCoro::Task<void> FakeVideoBackend::setLooping(qint64 textureId, bool looping) {
  record(QStringLiteral("setLooping"), textureId, {looping});
  co_return;
}

QCoro::Task<Duration> FakeVideoBackend::getPosition(qint64 textureId) {
  record(QStringLiteral("getPosition"), textureId);
  auto* player = find(textureId);
  // An unknown player answers zero, unlike videoEventsFor and buildView, which throw.
  co_return player ? player->position : Duration{0};
}

QPointer<QObject> FakeVideoBackend::buildView(qint64 textureId) {
  record(QStringLiteral("buildView"), textureId);
  auto* player = find(textureId);
  if (!player) throw StateError::playerNotFound(textureId);
  // Made on first request and then reused. The player owns the view, so the returned QPointer
  // turns null when the player is disposed.
  if (!player->view) player->view = std::make_unique<QObject>();
  return player->view.get();
}

void FakeVideoBackend::pushEvent(qint64 textureId, VideoEvent event) {
  if (auto* player = find(textureId)) player->stream->add(std::move(event));
}

void FakeVideoBackend::pushError(qint64 textureId, const QString& message) {
  if (auto* player = find(textureId)) player->stream->addError(VideoPlayerError{QString(), message});
}

void FakeVideoBackend::pushPosition(qint64 textureId, Duration position) {
  if (auto* player = find(textureId)) {
    // Stored as well as reported, so getPosition agrees with the last position pushed.
    player->position = position;
    player->stream->addPosition(position);
  }
}

void FakeVideoBackend::pushVolume(qint64 textureId, double volume) {
  if (auto* player = find(textureId)) player->stream->addVolume(volume);
}

void FakeVideoBackend::pushSpeed(qint64 textureId, double speed) {
  if (auto* player = find(textureId)) player->stream->addSpeed(speed);
}
