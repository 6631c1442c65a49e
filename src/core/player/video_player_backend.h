#pragma once

// The replaceable back end of every video-player controller, and the
// process-wide registry that start-up fills (the libmpv back end) and tests
// replace (FakeVideoBackend).

#include "core/player/video_event_stream.h"
#include "core/player/video_player_types.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class VideoPlayerBackend {
 public:
  VideoPlayerBackend() = default;
  VideoPlayerBackend(const VideoPlayerBackend&) = delete;
  VideoPlayerBackend& operator=(const VideoPlayerBackend&) = delete;
  virtual ~VideoPlayerBackend();

  // Releases every player; called once by the first controller that reaches
  // the back end, without waiting for it.
  virtual QCoro::Task<void> init() = 0;
  // A new player over the source, media open and paused; gives its texture id.
  virtual QCoro::Task<qint64> create(DataSource dataSource) = 0;
  // The id's event stream; StateError when the id has none.
  virtual std::shared_ptr<VideoEventStream> videoEventsFor(qint64 textureId) = 0;
  virtual QCoro::Task<void> dispose(qint64 textureId) = 0;
  virtual QCoro::Task<void> play(qint64 textureId) = 0;
  virtual QCoro::Task<void> pause(qint64 textureId) = 0;
  // volume from 0.0 to 1.0.
  virtual QCoro::Task<void> setVolume(qint64 textureId, double volume) = 0;
  // Completes once the seek has taken effect (playback restarted at the
  // target), or the player ended, failed or went away.
  virtual QCoro::Task<void> seekTo(qint64 textureId, Duration position) = 0;
  virtual QCoro::Task<void> setPlaybackSpeed(qint64 textureId, double speed) = 0;
  virtual QCoro::Task<void> setLooping(qint64 textureId, bool looping) = 0;
  // Zero when the id has no player.
  virtual QCoro::Task<Duration> getPosition(qint64 textureId) = 0;
  // The id's video output, an object of the back end's own kind that the
  // video surface knows how to draw; StateError when the id has none.
  virtual QPointer<QObject> buildView(qint64 textureId) = 0;

  // The registry.
  static VideoPlayerBackend& instance();
  static bool isInstalled();
  // Refuses a null back end. The new back end has not been init-ed yet.
  static void install(std::unique_ptr<VideoPlayerBackend> backend);
  // Drops the installed back end (tests); controllers made after it find none.
  static void resetForTesting();
  // Calls init() the first time any controller reaches the installed back end.
  static void initOnce();
};
