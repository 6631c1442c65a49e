#pragma once

// The libmpv playback back end of the video controller: per texture id one
// player with its initialisation signal, video output, event stream and
// subscriptions. Every report before the initialized event is held (errors
// excepted) and released in arrival order right after it.

#include "core/player/video_player_backend.h"
#include "media/mpv_player.h"

#include <QObject>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class MpvVideoPlayer final : public VideoPlayerBackend {
 public:
  explicit MpvVideoPlayer(MpvPlayerFactory factory);
  ~MpvVideoPlayer() override;

  // Prepares libmpv for this process. Needs the QApplication to exist: it
  // resets the numeric locale to "C", without which libmpv refuses to start.
  static void initializeEngine();
  // Installs the libmpv back end as the video controller's implementation.
  // Called once at start-up, after initializeEngine and before the window.
  static void registerWith();
  // The same with a player factory of the caller's (tests: headless libmpv
  // or a scripted player). Gives the installed back end.
  static MpvVideoPlayer& registerWith(MpvPlayerFactory factory);
  // Before the process exits: ends every player (render contexts first)
  // and waits for cores still being destroyed.
  static void shutdown();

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

  // Inspection for tests.
  MpvPlayer* playerFor(qint64 textureId) const;
  // Entries of the five maps, in their order.
  std::array<std::size_t, 5> mapSizes() const;

  // The one-shot initialisation signal of a player with the events it holds.
  struct InitSignal {
    bool completed = false;
    // Initialised at 0 x 0 once it has sound and a duration, whatever video
    // tracks the media holds.
    bool audioOnly = false;
    std::deque<VideoEvent> held;
  };

 private:
  // Display size and duration, none until reported.
  struct InitState {
    std::optional<int> width;
    std::optional<int> height;
    std::optional<Duration> duration;
  };

  void subscribe(qint64 textureId);
  void trySendInitialized(qint64 textureId, InitState& state);
  void sendOrHold(qint64 textureId, VideoEvent event);

  MpvPlayerFactory m_factory;
  // Expires with the back end: a coroutine resumed after it ends stops.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  // The five maps, keyed by texture id; they always hold the same ids.
  std::map<qint64, std::unique_ptr<MpvPlayer>> m_players;
  std::map<qint64, std::shared_ptr<InitSignal>> m_initSignals;
  std::map<qint64, std::unique_ptr<QObject>> m_videoOutputs;
  std::map<qint64, std::shared_ptr<VideoEventStream>> m_eventStreams;
  std::map<qint64, std::vector<MpvSubscription>> m_subscriptions;
};
