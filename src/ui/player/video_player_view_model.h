#pragma once

// The state and the operations of the player page ("/video/:videoId")
// without widgets: the video road (record, source, controller, start time),
// the subtitle road (transcript, contexts, the user's marks, the
// add-subtitles dialog), the paused mirror with its throttle, play/pause
// with its guard, the line jumps and five-second seeks, the seek feedback,
// full screen and the vocabulary panel flags, and the word-tap road to the
// word panel. Dialogs, sheets, notifications and focus reach the page
// through seams, so all of it is tested without a widget.

#include "core/base/async.h"
#include "core/library/video.h"
#include "core/library/video_service.h"
#include "core/player/video_player_controller.h"
#include "core/player/video_view_controller.h"
#include "core/routing/nav_sections.h"
#include "core/subtitles/subtitle_line.h"
#include "core/subtitles/subtitle_service.h"
#include "ui/player/player_slot_args.h"
#include "ui/player/subtitle_selection.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A one-shot timer the page's seek feedback runs on; tests drive their own.
class PlayerTimer {
 public:
  virtual ~PlayerTimer() = default;
  // Restarts the timer: `onTimeout` runs once after `interval`.
  virtual void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) = 0;
  virtual void cancel() = 0;
  virtual bool isActive() const = 0;
};

struct VideoPlayerSeams {
  // SubtitleSelectionDialog.show (video, replace, hasExisting, the ids of
  // the transcripts the page last read).
  std::function<DialogTask<std::optional<SubtitleSelectionResult>>(Video, bool, bool, HeldIds)>
      showSubtitleSelection;
  // The transparent bottom sheet with the word panel; completes once it closed.
  std::function<DialogTask<void>(WordPanelArgs)> showWordPanel;
  // The page's focus element lets go of the focus (the second step of disposal).
  std::function<void()> releaseFocus;
  // A fresh one-shot timer; none gives a QTimer.
  std::function<std::unique_ptr<PlayerTimer>()> makeTimer;
  // Told each step of disposal by name, in order (tests).
  std::function<void(const QString&)> onDisposeStep;
};

class ShadowingPractice;

// What one load of the lines came to.
enum class SubtitleLoad {
  installed,  // lines found and installed
  none,       // no transcript, or contexts that do not fit: no lines, which invites adding some
  failed,     // the transcript call failed: the lines shown stay, a notice says why
};

class VideoPlayerViewModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VideoPlayerViewModel)

 public:
  static constexpr std::chrono::milliseconds kStateThrottle{100};
  static constexpr std::chrono::milliseconds kToggleGuard{300};
  static constexpr std::chrono::milliseconds kSeekFeedback{550};
  static constexpr std::chrono::seconds kSeekStep{5};

  VideoPlayerViewModel(QString videoId, std::optional<double> startSeconds, VideoPlayerSeams seams,
                       QObject* parent = nullptr);
  // Releases everything in the page's order: the seek feedback timer, the
  // focus, the controller's listeners, the controller, the view's settings,
  // then the voice player and the recorder of shadowing practice. Results
  // that arrive afterwards change nothing and show nothing.
  ~VideoPlayerViewModel() override;

  // Starts the video road without waiting for it.
  void start();

  const QString& videoId() const { return m_videoId; }
  std::optional<double> startSeconds() const { return m_startSeconds; }
  const std::optional<Video>& video() const { return m_video; }
  VideoPlayerController* controller() const { return m_controller.get(); }
  const VideoViewController* videoViewController() const { return m_videoViewController.get(); }
  const QList<SubtitleLine>& subtitles() const { return m_subtitles; }
  // The last read of the lines failed: no lines shown means "unknown", not
  // "this video has none".
  bool subtitlesReadFailed() const { return m_subtitlesReadFailed; }
  // Raised each time another list of lines is installed.
  quint64 subtitlesGeneration() const { return m_subtitlesGeneration; }
  bool isLoading() const { return m_isLoading; }
  bool isPaused() const { return m_isPaused; }
  bool isFullscreen() const { return m_isFullscreen; }
  bool showVocabularyPanel() const { return m_showVocabularyPanel; }
  int subtitleRefreshKey() const { return m_subtitleRefreshKey; }
  std::optional<bool> seekFeedbackForward() const { return m_seekFeedbackForward; }
  bool isShadowing() const;
  // Shadowing practice: its state, its steps and the panel's fields.
  ShadowingPractice& shadowing() const { return *m_shadowing; }
  // The text of the failure that ended the video road, if any.
  const std::optional<QString>& loadFailure() const { return m_loadFailure; }
  std::optional<QDateTime> lastPlayPauseToggle() const { return m_lastPlayPauseToggle; }
  std::optional<QDateTime> lastVideoStateChange() const { return m_lastVideoStateChange; }

  // The section of the breadcrumb: where the user came from, else Library.
  NavSection _sourceSection() const;
  // The breadcrumb's crumb and the frame's title.
  QString pageTitle() const;

  // Loading and playback.
  QCoro::Task<void> _loadVideo();
  QCoro::Task<void> _maybePromptForSubtitles(Video video);
  QCoro::Task<SubtitleLoad> _loadSubtitles(QString videoId);
  // The lines with the user's marks written in; never fails.
  QCoro::Task<QList<SubtitleLine>> _loadAndMapHighlights(QList<SubtitleLine> lines);
  QCoro::Task<void> _refreshHighlightsForSubtitle(std::optional<QString> subtitleContextId, QString word);
  QCoro::Task<void> _replaceSubtitles();
  void _onVideoStateChanged();
  void _onShadowingTick();
  void _togglePlayPause();

  // Layout state.
  void setFullscreen(bool fullscreen);
  void toggleVocabularyPanel();
  void setPlaybackSpeed(double speed);
  void _toggleShadowing();
  void _showSubtitleSeekFeedback(bool forward);

  // Input.
  qsizetype _findCurrentSubtitleIndex(double seconds) const;
  qsizetype _findFirstSubtitleAfter(double seconds) const;
  qsizetype _findLastSubtitleBefore(double seconds) const;
  void _jumpToNextSubtitle();
  void _jumpToPreviousSubtitle();
  void seekForward();
  void seekBackward();
  void _handleWordTap(const QString& word, double seconds, std::optional<qint64> wordIndex,
                      std::optional<qint64> tokenIndex, std::optional<SubtitleLine> line);
  // Chooses the line and the indexes; the arguments of the word panel.
  WordPanelArgs _wordPanelArgs(const QString& word, std::optional<qint64> wordIndex,
                               std::optional<qint64> tokenIndex, std::optional<SubtitleLine> line,
                               double seconds) const;
  void _showWordPanel(const QString& word, std::optional<qint64> wordIndex, std::optional<qint64> tokenIndex,
                      std::optional<SubtitleLine> line, double seconds);
  // The word panel's report of a saved word.
  void _onWordSaved(std::optional<QString> subtitleContextId, const QString& word);

  // Progress lines on standard output; tests read them instead.
  using ConsoleSink = std::function<void(const QString&)>;
  static void setConsoleSinkForTesting(ConsoleSink sink);

 Q_SIGNALS:
  void changed();
  // A notification for the page to show ("Failed to load video: ...",
  // "Could not load subtitles: ...").
  void noticeRequested(const QString& message);

 private:
  void installSubtitles(QList<SubtitleLine> lines);
  void seekToLine(qsizetype index);
  void seekTo(Duration position);
  QCoro::Task<void> openWordPanel(WordPanelArgs args);
  QDateTime now() const;
  void dispose();
  void disposeStep(const char* name);

  QString m_videoId;
  std::optional<double> m_startSeconds;
  VideoPlayerSeams m_seams;
  VideoService m_videoService;
  SubtitleService m_subtitleService;
  std::optional<Video> m_video;
  std::unique_ptr<VideoPlayerController> m_controller;
  std::unique_ptr<VideoViewController> m_videoViewController;
  QList<SubtitleLine> m_subtitles;
  bool m_subtitlesReadFailed = false;
  // The ids of the transcripts of the last read that answered: an upload
  // from the add-subtitles dialog whose answer is lost is none of them.
  HeldIds m_heldTranscriptIds;
  quint64 m_subtitlesGeneration = 0;
  bool m_isLoading = true;
  bool m_isPaused = false;
  bool m_isFullscreen = false;
  bool m_showVocabularyPanel = false;
  int m_subtitleRefreshKey = 0;
  std::optional<QDateTime> m_lastPlayPauseToggle;
  std::unique_ptr<PlayerTimer> m_seekFeedbackTimer;
  std::optional<bool> m_seekFeedbackForward;
  std::optional<QDateTime> m_lastVideoStateChange;
  std::unique_ptr<ShadowingPractice> m_shadowing;
  std::optional<QString> m_loadFailure;
  // The add-subtitles dialog, from the header or from the subtitle road.
  OneAtATime m_subtitleDialog;
  TaskScope m_tasks{QStringLiteral("VideoPlayerViewModel")};
};
