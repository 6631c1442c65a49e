#pragma once

// The video-player controller that every player view drives: one source, one
// back-end player (by texture id), and a value that views read and watch
// through the one `changed` signal.

#include "core/player/video_event_stream.h"
#include "core/player/video_player_types.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QSizeF>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

struct VideoPlayerValue {
  Duration duration{0};
  Duration position{0};
  QSizeF size;
  std::vector<DurationRange> buffered;
  bool isInitialized = false;
  bool isPlaying = false;
  bool isLooping = false;
  bool isBuffering = false;
  bool isCompleted = false;
  double volume = 1.0;
  double playbackSpeed = 1.0;
  std::optional<QString> errorDescription;

  bool hasError() const { return errorDescription.has_value(); }
  // Width over height; 1.0 while either is not positive (audio-only media,
  // not yet initialised), so that no view ever divides by zero.
  double aspectRatio() const;
};

class VideoPlayerController final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VideoPlayerController)

 public:
  explicit VideoPlayerController(DataSource dataSource, QObject* parent = nullptr);
  ~VideoPlayerController() override;

  // A local file, handed to the back end as a file:// URI.
  static std::unique_ptr<VideoPlayerController> file(const QString& path);
  // A network URL with the HTTP headers to send (only to the URL's own origin).
  static std::unique_ptr<VideoPlayerController> networkUrl(const QUrl& url,
                                                           QMap<QString, QString> httpHeaders = {});
  // A network URL played for its sound alone, without headers.
  static std::unique_ptr<VideoPlayerController> audio(const QUrl& url);

  // Completes on the back end's initialized event; fails with the error that
  // came first, or when nothing came within the start time-out. A controller
  // disposed while it waits ends the wait without failing.
  QCoro::Task<void> initialize();
  QCoro::Task<void> play();
  QCoro::Task<void> pause();
  QCoro::Task<void> seekTo(Duration position);
  QCoro::Task<void> setVolume(double volume);
  QCoro::Task<void> setPlaybackSpeed(double speed);
  QCoro::Task<void> setLooping(bool looping);
  // Releases the back-end player; the controller does nothing afterwards.
  QCoro::Task<void> dispose();

  const VideoPlayerValue& value() const { return m_value; }
  const DataSource& dataSource() const { return m_dataSource; }
  // The back end's id of this controller's player; -1 before create.
  qint64 textureId() const { return m_textureId; }
  bool isDisposed() const { return m_disposed; }
  // From a seekTo until every seek it started has taken effect in the back
  // end. Positions, and ends while playback runs or was asked for since the
  // seek began (short of a seek to the end), reported meanwhile are from
  // before the seek and are not taken (the value shows the target);
  // `changed` is emitted when it turns false.
  bool isSeeking() const { return !m_disposed && !m_seeksInFlight.empty(); }

  // Test seams: the shortest gap between two notifications of position
  // changes alone, and the wait for the initialized event.
  static void setPositionIntervalForTesting(std::chrono::milliseconds interval);
  static void setInitializationTimeoutForTesting(std::chrono::milliseconds timeout);
  static void resetTestSeams();

 Q_SIGNALS:
  void changed();
  // Internal: initialisation has an outcome (initialized, error, disposed).
  void _initializationSettled();

 private:
  void listenTo(const std::shared_ptr<VideoEventStream>& stream);
  void onEvent(const VideoEvent& event);
  void onError(const VideoPlayerError& error);
  void onPosition(Duration position);
  void onVolume(double volume);
  void onSpeed(double speed);
  void settleInitialization(std::optional<QString> failure);
  void notifyNow();
  void notifyPosition();
  void onSeekLanded();
  void seekLanded(const std::shared_ptr<bool>& landed);
  bool canDrive() const { return !m_disposed && m_textureId >= 0; }

  DataSource m_dataSource;
  VideoPlayerValue m_value;
  qint64 m_textureId = -1;
  bool m_disposed = false;
  bool m_initializing = false;
  bool m_settled = false;
  // Seeks begun and not yet counted landed, oldest first, each with its
  // landed flag. The back end's report of a landing counts the oldest, in
  // order with its other reports: an end it reports after the landing is
  // the seek's own. A seek whose wait ends without that report (a back end
  // that sends none, a player gone) counts itself then.
  std::deque<std::shared_ptr<bool>> m_seeksInFlight;
  // Playback ran, or was asked for, while the seeks now in flight were.
  bool m_playedDuringSeek = false;
  std::optional<QString> m_initFailure;
  std::shared_ptr<VideoEventStream> m_stream;
  QElapsedTimer m_lastNotify;
  QTimer m_positionTimer;
};
