#pragma once

// A video-player back end for tests, installed through the registry: records
// every call with its arguments, in order; tests push events, errors and
// reports into a player's stream. With `plainBehaviour` it answers like a
// simple player (play reports playing, pause reports paused, volume and seek
// report back).

#include "core/player/video_player_backend.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class FakeVideoBackend final : public VideoPlayerBackend {
 public:
  struct Call {
    QString method;
    qint64 textureId = -1;
    QVariantList args;
  };

  // Installs a new fake as the process's back end and gives it.
  static FakeVideoBackend& install();
  ~FakeVideoBackend() override { *m_alive = false; }

  QCoro::Task<void> init() override;
  QCoro::Task<qint64> create(DataSource dataSource) override;
  std::shared_ptr<VideoEventStream> videoEventsFor(qint64 textureId) override;
  QCoro::Task<void> dispose(qint64 textureId) override;
  QCoro::Task<void> play(qint64 textureId) override;
  QCoro::Task<void> pause(qint64 textureId) override;
  QCoro::Task<void> setVolume(qint64 textureId, double volume) override;
  QCoro::Task<void> seekTo(qint64 textureId, Duration position) override;
  QCoro::Task<void> setPlaybackSpeed(qint64 textureId, double speed) override;
  QCoro::Task<void> setLooping(qint64 textureId, bool looping) override;
  QCoro::Task<Duration> getPosition(qint64 textureId) override;
  QPointer<QObject> buildView(qint64 textureId) override;

  // Behaviour.
  bool plainBehaviour = false;
  // Sent on create when set: initialized with this duration and size.
  std::optional<std::pair<Duration, QSizeF>> initializeOnCreate;
  // create fails with this text when set.
  std::optional<QString> createFailure;
  // create waits this long before it answers.
  std::chrono::milliseconds createDelay{0};
  // setVolume answers this long after it was asked, as libmpv answers a
  // property it sets asynchronously.
  std::chrono::milliseconds volumeDelay{0};
  // Seeks stay in flight until completeSeeks (or the player's disposal).
  bool holdSeeks = false;
  // Runs inside play, before it answers (a file that ends before then).
  std::function<void(qint64 textureId)> onPlay;

  // Pushing into a player's stream.
  void pushEvent(qint64 textureId, VideoEvent event);
  void pushError(qint64 textureId, const QString& message);
  void pushPosition(qint64 textureId, Duration position);
  void pushVolume(qint64 textureId, double volume);
  void pushSpeed(qint64 textureId, double speed);

  // Lets every held seek of the player complete, each reported landed on its
  // stream at once; gives how many there were.
  int completeSeeks(qint64 textureId);
  int heldSeeks(qint64 textureId) const;

  // What happened.
  const std::vector<Call>& calls() const { return m_calls; }
  std::vector<Call> callsNamed(const QString& method) const;
  QStringList methodNames() const;
  void clearCalls() { m_calls.clear(); }
  bool isAlive(qint64 textureId) const { return m_players.count(textureId) > 0; }
  std::size_t aliveCount() const { return m_players.size(); }
  qint64 lastTextureId() const { return m_nextId - 1; }
  std::optional<DataSource> sourceOf(qint64 textureId) const;

 private:
  // One held seek: the back end's own wait, resumed from the event loop.
  struct Gate {
    bool open = false;
    std::coroutine_handle<> waiter;
  };
  struct GateAwaiter {
    std::shared_ptr<Gate> gate;
    bool await_ready() const { return gate->open; }
    void await_suspend(std::coroutine_handle<> handle) { gate->waiter = handle; }
    void await_resume() const {}
  };
  static void openGates(std::vector<std::shared_ptr<Gate>>& gates);

  struct Player {
    std::vector<std::shared_ptr<Gate>> heldSeeks;
    DataSource source;
    std::shared_ptr<VideoEventStream> stream;
    Duration position{0};
    std::unique_ptr<QObject> view;
  };
  void record(const QString& method, qint64 textureId, QVariantList args = {});
  Player* find(qint64 textureId);

  // A wait that ends after the fake is gone (a test's reset) returns at once.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  std::map<qint64, Player> m_players;
  std::vector<Call> m_calls;
  qint64 m_nextId = 1;
};
