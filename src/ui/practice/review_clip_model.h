#pragma once

// The source clip of a word card without widgets: it reads the card's video,
// opens the player on the first turn to the back, loads the first
// transcript's lines, plays the line at the card's time stamp three times
// and then pauses, and releases its players with the card. Failures it
// absorbs go to standard output as one line each, not to the log.

#include "core/base/async.h"
#include "core/base/json_fwd.h"
#include "core/library/video.h"
#include "core/player/clip_repeat_rule.h"
#include "core/player/video_player_controller.h"
#include "core/player/video_view_controller.h"
#include "core/review/review.h"
#include "core/subtitles/subtitle_line.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ReviewClipModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReviewClipModel)

 public:
  // `videoObject` is the card's "video" object (none for a card without one).
  ReviewClipModel(std::optional<SharedJson> videoObject, std::optional<double> timestamp,
                  QObject* parent = nullptr);
  // Runs release() when the card did not.
  ~ReviewClipModel() override;

  // Reads the card's video object; one that cannot be read leaves no video.
  void _initializeVideoData();

  const std::optional<Video>& video() const { return m_video; }
  std::optional<double> timestamp() const { return m_timestamp; }
  bool isLoading() const { return m_isLoading; }
  bool isLoaded() const { return m_isLoaded; }
  VideoPlayerController* player() const { return m_player.get(); }
  const VideoViewController* viewController() const { return m_viewController.get(); }
  // In the transcript's order.
  const QList<SubtitleLine>& lines() const { return m_lines; }
  const std::optional<SubtitleLine>& clipLine() const { return m_clipLine; }
  int playCount() const { return m_rule ? m_rule->counter() : 0; }
  bool isClipActive() const { return m_isClipActive; }
  // The card is still shown: released() turns it off for good.
  bool isShown() const { return m_tasks.has_value(); }

  // Runs once per card while neither loaded nor loading; a failure leaves
  // the clip unloaded so that it can be tried again.
  QCoro::Task<void> _loadVideo();
  // _loadVideo without an awaiter (the turn to the back, "Load Video").
  void startLoad();
  QCoro::Task<void> _initializeVideoPlayer();
  QCoro::Task<void> _loadSubtitles();
  void _seekToSubtitleStart();
  void _onVideoPositionChanged();

  // The round play button: the clip line again from its first play, or the
  // line for the time stamp when none was chosen yet.
  void playClip();
  // The card turned to its front: the clip stops and the player pauses.
  void stop();
  // The card goes away: the listener off, the view controller, the player.
  // Work still running stops at its next wait.
  void release();

  // Standard-output lines ("Error loading video: ..."); tests read them.
  using ConsoleSink = std::function<void(const QString&)>;
  static void setConsoleSinkForTesting(ConsoleSink sink);

 Q_SIGNALS:
  // Anything the clip section shows changed (flags, lines, the player).
  void changed();

 private:
  void startPass();

  std::optional<SharedJson> m_videoObject;
  std::optional<double> m_timestamp;
  std::optional<Video> m_video;
  std::unique_ptr<VideoPlayerController> m_player;
  std::unique_ptr<VideoViewController> m_viewController;
  QList<SubtitleLine> m_lines;
  bool m_isLoading = false;
  bool m_isLoaded = false;
  std::optional<SubtitleLine> m_clipLine;
  std::optional<ClipRepeatRule> m_rule;
  bool m_isClipActive = false;
  quint64 m_passSerial = 0;
  std::optional<TaskScope> m_tasks{std::in_place, QStringLiteral("ReviewClipModel")};
};
