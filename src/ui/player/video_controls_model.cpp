/*
 * Keeps a copy of the controller's playback values for the controls bar and turns the bar's
 * gestures into calls on the controller or on the host's callbacks. The actions leave the copied
 * play state, volume and speed alone: the controller announces a change, _updateControlState
 * compares and copies, and stateChanged tells the view. A single-shot timer hides the bar during
 * playback unless the pointer rests on it. The seek bar's part holds a preview fraction that
 * hovering or dragging sets and a seek then reads, so the preview has to be updated before the
 * seek.
 */
#include "ui/player/video_controls_model.h"

#include "core/base/async.h"

#include <algorithm>
#include <cmath>

namespace {

// The overlay waits for none of its calls; a failure shows in the next value.
void fireAndForget(QCoro::Task<void> task) {
  // Static, so the scope outlives the model whose call it runs; both models of this file launch
  // into the same one.
  static TaskScope scope(QStringLiteral("VideoControlsOverlay"));
  scope.launch(std::move(task));
}

// Duration counts microseconds: 1,500,900 gives 1500 ms, the remainder being cut off rather than
// rounded.
qint64 controlsWholeMs(Duration d) { return d.count() / 1000; }

}  // namespace

VideoControlsModel::VideoControlsModel(VideoPlayerController* controller,
                                       std::function<void(double)> onSpeedChanged,
                                       std::function<void()> onToggleFullscreen,
                                       std::function<void()> onToggleVocabularyPanel,
                                       std::function<void()> onToggleShadowing, bool isShadowing,
                                       bool isFullscreen, QObject* parent)
    : QObject(parent),
      m_controller(controller),
      m_onSpeedChanged(std::move(onSpeedChanged)),
      m_onToggleFullscreen(std::move(onToggleFullscreen)),
      m_onToggleVocabularyPanel(std::move(onToggleVocabularyPanel)),
      m_onToggleShadowing(std::move(onToggleShadowing)),
      m_isShadowing(isShadowing),
      m_isFullscreen(isFullscreen) {
  m_hideTimer.setSingleShot(true);
  m_hideTimer.setInterval(kHideMs);
  // Playback is checked again when the timer fires, so a paused video keeps its bar.
  connect(&m_hideTimer, &QTimer::timeout, this, [this] {
    if (!_isPlaying) return;
    _controlsVisible = false;
    Q_EMIT stateChanged();
  });
  // Read before the timer is started at the end, because _restartHideTimer looks at _isPlaying;
  // with a controller that already plays, the countdown begins here.
  _readControlState();
  if (m_controller) {
    m_listener = connect(m_controller, &VideoPlayerController::changed, this,
                         &VideoControlsModel::_updateControlState);
  }
  _restartHideTimer();
}

VideoControlsModel::~VideoControlsModel() {
  m_hideTimer.stop();
  disconnect(m_listener);
}

void VideoControlsModel::_readControlState() {
  if (!m_controller) return;
  const auto& value = m_controller->value();
  _isInitialized = value.isInitialized;
  _isPlaying = value.isPlaying;
  _volume = value.volume;
  _playbackSpeed = value.playbackSpeed;
  if (_volume > 0) _volumeBeforeMute = _volume;
}

void VideoControlsModel::_updateControlState() {
  if (!m_controller) return;
  const auto& value = m_controller->value();
  // Position and buffering are left out of the comparison, so plain progress ends here without a
  // stateChanged. Widgets that draw progress listen to the controller themselves.
  if (value.isInitialized == _isInitialized && value.isPlaying == _isPlaying && value.volume == _volume &&
      value.playbackSpeed == _playbackSpeed) {
    return;
  }
  const bool playingChanged = value.isPlaying != _isPlaying;
  _isInitialized = value.isInitialized;
  _isPlaying = value.isPlaying;
  _volume = value.volume;
  _playbackSpeed = value.playbackSpeed;
  // A pause brings the bar back in the same signal as the new play state, and the timer is stopped
  // below so that it stays.
  if (playingChanged && !_isPlaying) _controlsVisible = true;
  if (_volume > 0) _volumeBeforeMute = _volume;
  Q_EMIT stateChanged();
  if (playingChanged) {
    if (_isPlaying) {
      _restartHideTimer();
    } else {
      m_hideTimer.stop();
    }
  }
}

void VideoControlsModel::_restartHideTimer() {
  m_hideTimer.stop();
  // Without playback or with the pointer on the bar the timer stays stopped; otherwise the full
  // interval starts anew.
  if (_isPlaying && !_isHoveringControls) m_hideTimer.start();
}

void VideoControlsModel::_registerInteraction() {
  if (!_controlsVisible) {
    _controlsVisible = true;
    Q_EMIT stateChanged();
  }
  _restartHideTimer();
}

void VideoControlsModel::_onControlsEnter() {
  _isHoveringControls = true;
  m_hideTimer.stop();
}

void VideoControlsModel::_onControlsExit() {
  // Cleared first, since _restartHideTimer does not start the timer while the hover flag is set.
  _isHoveringControls = false;
  _restartHideTimer();
}

void VideoControlsModel::_togglePlayPause() {
  _registerInteraction();
  if (!m_controller) return;
  // The mirrored state picks the call; _isPlaying itself flips when the controller reports the
  // change.
  fireAndForget(_isPlaying ? m_controller->pause() : m_controller->play());
}

void VideoControlsModel::_seekRelative(int seconds) {
  _registerInteraction();
  if (!m_controller) return;
  const auto& value = m_controller->value();
  // Seconds become microseconds, then the target is held within the video: at 4 s, a step of -10
  // gives -6 s and so 0; at 55 s of 60 s, +10 gives 65 s and so 60 s.
  Duration target = value.position + Duration(qint64(seconds) * 1'000'000);
  if (target < Duration(0)) target = Duration(0);
  if (target > value.duration) target = value.duration;
  fireAndForget(m_controller->seekTo(target));
}

void VideoControlsModel::_setVolume(double volume) {
  _registerInteraction();
  const double v = std::clamp(volume, 0.0, 1.0);
  // Zero is not remembered, so dragging the volume down to silence still leaves a level for
  // unmuting.
  if (v > 0) _volumeBeforeMute = v;
  if (m_controller) fireAndForget(m_controller->setVolume(v));
}

void VideoControlsModel::_toggleMute() {
  _registerInteraction();
  // From 0.7, the first press stores 0.7 and asks for 0; once the controller has reported 0, the
  // next press asks for 0.7 again.
  if (_volume > 0) {
    _volumeBeforeMute = _volume;
    _setVolume(0.0);
  } else {
    _setVolume(_volumeBeforeMute);
  }
}

void VideoControlsModel::_setSpeed(double speed) {
  _registerInteraction();
  // The host applies the speed. The toggle changes its look after the controller reports the new
  // value.
  if (m_onSpeedChanged) m_onSpeedChanged(speed);
}

void VideoControlsModel::toggleShadowing() {
  if (m_onToggleShadowing) m_onToggleShadowing();
}
void VideoControlsModel::toggleVocabularyPanel() {
  if (m_onToggleVocabularyPanel) m_onToggleVocabularyPanel();
}
void VideoControlsModel::toggleFullscreen() {
  if (m_onToggleFullscreen) m_onToggleFullscreen();
}

QString VideoControlsModel::volumeIcon(double volume) {
  if (volume <= 0) return QStringLiteral("volume_off");
  return volume < 0.5 ? QStringLiteral("volume_down") : QStringLiteral("volume_up");
}

QList<ControlEntry> VideoControlsModel::_buildControlsRow(int width) const {
  // Wide implies medium. At 500 px the row has the 10-second buttons and the duration but no
  // slider, and the panel sits behind the menu; at 400 px the 10-second buttons and the duration
  // go too. Shadowing, panel and fullscreen need their callback to be set.
  const bool wide = width >= kWideWidth;
  const bool medium = width >= kMediumWidth;
  QList<ControlEntry> row;
  row.push_back({ControlKind::playPause, _isPlaying ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
                 _isPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"), true});
  if (medium) {
    row.push_back({ControlKind::back, QStringLiteral("replay_10"), QStringLiteral("Back 10 seconds")});
    row.push_back({ControlKind::forward, QStringLiteral("forward_10"), QStringLiteral("Forward 10 seconds")});
  }
  ControlEntry time{ControlKind::time, {}, {}};
  time.withDuration = medium;
  row.push_back(time);
  ControlEntry volume{ControlKind::volume, volumeIcon(_volume),
                     _volume > 0 ? QStringLiteral("Mute") : QStringLiteral("Unmute")};
  volume.withSlider = wide;
  row.push_back(volume);
  row.push_back({ControlKind::speed,
                 speedSelected() ? QStringLiteral("slow_motion_video") : QStringLiteral("speed"),
                 speedSelected() ? QStringLiteral("Use normal speed") : QStringLiteral("Use slow speed")});
  if (m_onToggleShadowing) {
    row.push_back({ControlKind::shadowing,
                   m_isShadowing ? QStringLiteral("mic") : QStringLiteral("record_voice_over"),
                   m_isShadowing ? QStringLiteral("Exit shadowing practice")
                                 : QStringLiteral("Shadowing practice - repeat one sentence"),
                   m_isShadowing});
  }
  if (m_onToggleVocabularyPanel) {
    if (wide) {
      row.push_back({ControlKind::panel, QStringLiteral("book"), QStringLiteral("Vocabulary and search")});
    } else {
      row.push_back({ControlKind::menu, QStringLiteral("more_vert"), QStringLiteral("More controls")});
    }
  }
  if (m_onToggleFullscreen) {
    row.push_back({ControlKind::fullscreen,
                   m_isFullscreen ? QStringLiteral("fullscreen_exit") : QStringLiteral("fullscreen"),
                   m_isFullscreen ? QStringLiteral("Exit fullscreen") : QStringLiteral("Enter fullscreen")});
  }
  return row;
}

QString VideoControlsModel::_formatDuration(Duration duration) {
  // Part seconds are cut off and a negative time counts as zero: 65.9 s gives "01:05", 3725 s
  // gives "01:02:05".
  const qint64 total = std::max<qint64>(0, duration.count() / 1'000'000);
  const qint64 hours = total / 3600;
  const qint64 minutes = (total % 3600) / 60;
  const qint64 seconds = total % 60;
  const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  if (hours == 0) return two(minutes) + QLatin1Char(':') + two(seconds);
  return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
}

double VideoControlsModel::playedFraction() const {
  if (!m_controller) return 0.0;
  const qint64 duration = controlsWholeMs(m_controller->value().duration);
  // An unknown or sub-millisecond duration counts as nothing played, which also avoids dividing by
  // zero.
  if (duration < 1) return 0.0;
  return std::clamp(double(controlsWholeMs(m_controller->value().position)) / double(duration), 0.0, 1.0);
}

double VideoControlsModel::bufferedFraction() const {
  if (!m_controller) return 0.0;
  const qint64 duration = controlsWholeMs(m_controller->value().duration);
  if (duration < 1) return 0.0;
  // The furthest range end counts and gaps are ignored: ranges of 0-20 s and 60-80 s in a 100 s
  // video give 0.8.
  qint64 buffered = 0;
  for (const auto& range : m_controller->value().buffered)
    buffered = std::max(buffered, controlsWholeMs(range.end));
  return std::clamp(double(buffered) / double(duration), 0.0, 1.0);
}

qint64 ProgressBarModel::durationMs() const {
  return m_controller ? controlsWholeMs(m_controller->value().duration) : 0;
}

double ProgressBarModel::shownFraction() const {
  // During a drag the bar follows the pointer, not the playback position, which goes on changing
  // until the seek.
  if (_isDragging && _previewFraction) return *_previewFraction;
  if (!m_controller) return 0.0;
  const qint64 duration = durationMs();
  if (duration < 1) return 0.0;
  return std::clamp(double(controlsWholeMs(m_controller->value().position)) / double(duration), 0.0, 1.0);
}

double ProgressBarModel::thumbLeft(double fraction, double width) {
  // Centres the thumb on the fraction but keeps it inside the bar: at width 200, 0.5 gives 94,
  // while 1.0 gives 194, held to 188. The inner max keeps the upper bound from falling below the
  // lower one on a very narrow bar.
  return std::clamp(fraction * width - 6.0, 0.0, std::max(width - 12.0, 0.0));
}

double ProgressBarModel::previewLeft(std::optional<double> preview, double width) {
  // The same for the label: at width 200, 0.5 gives 75 and 1.0 gives 175, held to 150.
  const double left = preview ? *preview * width - 25.0 : 0.0;
  return std::clamp(left, 0.0, std::max(width - 50.0, 0.0));
}

QString ProgressBarModel::previewText() const {
  // Rounded exactly as in _seek, so the label shows the time a seek would go to.
  const double ms = std::round(double(durationMs()) * _previewFraction.value_or(0.0));
  return VideoControlsModel::_formatDuration(Duration(qint64(ms) * 1000));
}

void ProgressBarModel::_updatePreview(double x, double width) {
  // A bar without width is no place to measure on; the previous preview then stays. A drag may
  // leave the bar, so x is clamped: -20 gives 0.
  if (width <= 0) return;
  if (m_onInteraction) m_onInteraction();
  _previewFraction = std::clamp(x / width, 0.0, 1.0);
}

void ProgressBarModel::_seek() {
  if (!_previewFraction || !m_controller || m_controller->value().duration <= Duration(0)) return;
  const double ms = std::round(double(durationMs()) * *_previewFraction);
  fireAndForget(m_controller->seekTo(Duration(qint64(ms) * 1000)));
}

void ProgressBarModel::leave() {
  _isHovering = false;
  // A drag that runs off the bar keeps its preview, since dragEnd still has to seek to it.
  if (!_isDragging) _previewFraction.reset();
}

void ProgressBarModel::tapDown(double x, double width) {
  _updatePreview(x, width);
  _seek();
}

void ProgressBarModel::dragStart(double x, double width) {
  _isDragging = true;
  _updatePreview(x, width);
}

void ProgressBarModel::dragEnd() {
  // The seek comes first because it reads the preview that may be cleared below; with the pointer
  // still on the bar the preview remains.
  _seek();
  _isDragging = false;
  if (!_isHovering) _previewFraction.reset();
}

void ProgressBarModel::dragCancel() {
  _isDragging = false;
  if (!_isHovering) _previewFraction.reset();
}
