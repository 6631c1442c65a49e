#pragma once

// Shadowing practice of the player page, without widgets: one line at a
// time, the line plays from the video at low volume while the microphone
// records; the take ends two seconds after the line (or when playback
// stops), and the learner hears the take over the line, replays the line,
// records again or moves on. The page's view-model owns it and hands it the
// video controller, the lines and the line lookups; the panel is built from
// _buildShadowingOverlay() and reports every press back here.

#include "core/base/async.h"
#include "core/player/shadowing_recorder.h"
#include "core/player/video_player_controller.h"
#include "core/subtitles/subtitle_line.h"
#include "ui/player/player_slot_args.h"
#include "ui/player/shadowing_phase.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class VideoPlayerViewModel;

class ShadowingPractice final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ShadowingPractice)

 public:
  static constexpr double kTakeVolume = 0.2;
  static constexpr std::chrono::milliseconds kTakeTail{2000};
  static constexpr std::chrono::milliseconds kShortestTake{800};
  static constexpr std::chrono::milliseconds kVoiceEndSlack{80};

  explicit ShadowingPractice(const VideoPlayerViewModel& page, QObject* parent = nullptr);
  ~ShadowingPractice() override;

  // The controls' shadowing button: enters practice, or leaves it.
  void _toggleShadowing();
  // The video controller's listener.
  void _onShadowingTick();
  // The panel's fields and callbacks for the current state.
  ShadowingOverlayArgs _buildShadowingOverlay() const;

  QCoro::Task<void> toggle();
  // The index of the line to start with, or -1.
  qsizetype _currentShadowingLine() const;
  QCoro::Task<void> _startSentenceTake(qsizetype index);
  QCoro::Task<void> _finishSentenceTake();
  QCoro::Task<void> _togglePlayMyVoice();
  void _onVoicePlayerTick();
  QCoro::Task<void> _stopVoicePreview();
  QCoro::Task<void> _replayOriginalSentence();
  QCoro::Task<void> _shadowNextSentence();
  QCoro::Task<void> _shadowPreviousSentence();
  QCoro::Task<void> _exitShadowing();
  // The panel's "Record" / "Retry": a take of the current line (the first without one).
  QCoro::Task<void> recordCurrent();
  // Runs a press of the panel without an awaiter.
  void launchPress(QCoro::Task<void> task);

  // Disposal, in the page's order: the voice player, then the recorder
  // (not waited for; it finishes a running take before it returns).
  void releaseVoicePlayer();
  void releaseRecorder();

  bool isShadowing() const { return _isShadowing; }
  ShadowingPhase phase() const { return _shadowingPhase; }
  std::optional<qsizetype> lineIndex() const { return _shadowingLineIndex; }
  int takeCount() const { return _takeCount; }
  QDateTime takeStartedAt() const { return _takeStartedAt; }
  const std::optional<QString>& lastTakePath() const { return _lastTakePath; }
  std::optional<qint64> lastTakeLineId() const { return _lastTakeLineId; }
  bool isPlayingVoice() const { return _isPlayingVoice; }
  double volumeBeforeShadowing() const { return _volumeBeforeShadowing; }
  VideoPlayerController* voicePlayer() const { return _voicePlayer.get(); }
  const std::optional<QString>& voicePlayerPath() const { return _voicePlayerPath; }
  const ShadowingRecorder& recorder() const { return _shadowingRecorder; }
  // Raised at every change the panel shows.
  quint64 revision() const { return m_revision; }

  // The current line, _shadowingEndMs and _hasTakeForCurrentLine.
  std::optional<SubtitleLine> currentLine() const;
  qint64 _shadowingEndMs() const;
  bool _hasTakeForCurrentLine() const;

 Q_SIGNALS:
  void changed();
  void noticeRequested(const QString& message);

 private:
  VideoPlayerController* video() const;
  const QList<SubtitleLine>& lines() const;
  void rebuild();
  void notify(const QString& message);
  void launch(QCoro::Task<void> task, const char* what);
  // Marks a newer action on the video (a take, the preview, a replay,
  // leaving): every older one stops at its next wait, so a late answer never
  // moves the video for an action the learner has left.
  TaskScope::Load startAction();
  // The video at the practice's own low volume, and the learner's back.
  QCoro::Task<void> quieten(VideoPlayerController& player);
  QCoro::Task<void> giveVolumeBack(VideoPlayerController& player);
  // Notes the learner's volume at a take's start, unless the practice holds
  // the video at its own low volume (a preview, a take still starting).
  void noteLearnerVolume(const VideoPlayerController& player);
  // Replaces the voice player with one on `path`.
  QCoro::Task<void> openVoicePlayer(QString path);

  const VideoPlayerViewModel& m_page;
  ShadowingRecorder _shadowingRecorder;
  bool _isShadowing = false;
  ShadowingPhase _shadowingPhase = ShadowingPhase::review;
  std::optional<qsizetype> _shadowingLineIndex;
  int _takeCount = 0;
  QDateTime _takeStartedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  std::optional<QString> _lastTakePath;
  std::optional<qint64> _lastTakeLineId;
  bool _isPlayingVoice = false;
  double _volumeBeforeShadowing = 1.0;
  std::unique_ptr<VideoPlayerController> _voicePlayer;
  std::optional<QString> _voicePlayerPath;
  quint64 m_revision = 0;
  // The video is at kTakeVolume by the practice's doing.
  bool m_holdsVideoQuiet = false;
  // "Hear me": one press at a time while the preview opens.
  OneAtATime m_voicePress;
  TaskScope m_tasks{QStringLiteral("ShadowingPractice")};
  // The newest action on the video; the end of a take and of a preview
  // belong to the action that began them.
  TaskScope::Load m_action = m_tasks.startLoad();
};
