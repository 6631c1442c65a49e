#pragma once

// The state and the operations of the embedded clip player without widgets:
// it opens one library video, loads its first transcript's lines, plays the
// line at the start time three times in a row and then pauses, and releases
// its controllers when it is removed or given another video.

#include "core/base/async.h"
#include "core/library/video.h"
#include "core/player/clip_repeat_rule.h"
#include "core/player/video_player_controller.h"
#include "core/player/video_view_controller.h"
#include "core/subtitles/subtitle_line.h"
#include "core/subtitles/subtitle_service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class EmbeddedVideoPlayerModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EmbeddedVideoPlayerModel)

 public:
  EmbeddedVideoPlayerModel(Video video, std::optional<double> startSeconds,
                           std::optional<QString> highlightWord, QObject* parent = nullptr);
  // Runs _disposeControllers; results that arrive afterwards change nothing.
  ~EmbeddedVideoPlayerModel() override;

  // Starts _loadVideo without waiting for it (at creation).
  void start();
  // The host rebuilt the player with these arguments.
  void setArguments(Video video, std::optional<double> startSeconds, std::optional<QString> highlightWord);

  const Video& video() const { return m_video; }
  std::optional<double> startSeconds() const { return m_startSeconds; }
  const std::optional<QString>& highlightWord() const { return m_highlightWord; }
  bool isLoading() const { return m_isLoading; }
  VideoPlayerController* controller() const { return m_controller.get(); }
  const VideoViewController* videoViewController() const { return m_videoViewController.get(); }
  // In the order the transcript gives them.
  const QList<SubtitleLine>& subtitles() const { return m_subtitles; }
  // Raised whenever the lines or the marked word change (the overlay's key).
  quint64 overlayGeneration() const { return m_overlayGeneration; }
  const std::optional<SubtitleLine>& clipLine() const { return m_clipLine; }
  int replayCount() const { return m_rule ? m_rule->counter() : 0; }
  bool isClipPlaying() const { return m_isClipPlaying; }
  // "Failed to load video: ..." once the opening failed.
  const std::optional<QString>& loadFailure() const { return m_loadFailure; }

  // The controls' speed choice.
  void setPlaybackSpeed(double speed);

  QCoro::Task<void> _loadVideo();
  QCoro::Task<void> _loadSubtitles();
  void _seekToTimestamp(double seconds);
  void _onVideoPositionChanged();
  void _disposeControllers();

  // Console lines ("⚠️ Error loading subtitles: ..."); tests read them.
  using ConsoleSink = std::function<void(const QString&)>;
  static void setConsoleSinkForTesting(ConsoleSink sink);

 Q_SIGNALS:
  void changed();
  // A notification for the view to show.
  void noticeRequested(const QString& message);

 private:
  QCoro::Task<void> loadSubtitlesFor(TaskScope::Load load, SharedTask<QList<SubtitleLine>> fetch);
  // The video's lines from its first transcript; owns what it uses, so it may
  // outlive the player.
  static QCoro::Task<QList<SubtitleLine>> fetchLines(SubtitleService service, QString videoId);
  void forgetClip();
  void startPass();

  Video m_video;
  std::optional<double> m_startSeconds;
  std::optional<QString> m_highlightWord;
  SubtitleService m_subtitleService;
  std::unique_ptr<VideoPlayerController> m_controller;
  std::unique_ptr<VideoViewController> m_videoViewController;
  QList<SubtitleLine> m_subtitles;
  quint64 m_overlayGeneration = 0;
  std::optional<SubtitleLine> m_clipLine;
  std::optional<ClipRepeatRule> m_rule;
  bool m_isClipPlaying = false;
  quint64 m_passSerial = 0;
  bool m_isLoading = true;
  std::optional<QString> m_loadFailure;
  TaskScope::Load m_load;
  TaskScope m_tasks{QStringLiteral("EmbeddedVideoPlayerModel")};
};
