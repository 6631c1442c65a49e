#include "ui/player/shadowing_practice.h"

#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "core/platform/clock.h"
#include "core/player/player_positions.h"
#include "core/player/shadowing_takes.h"
#include "ui/player/video_player_view_model.h"

#include <QPointer>

namespace {

Duration lineStart(const SubtitleLine& line) {
  return std::chrono::milliseconds(millisecondsFromSeconds(line.start));
}

// A press of the panel: the step runs without an awaiter while the practice exists.
std::function<void()> press(const ShadowingPractice* practice,
                            QCoro::Task<void> (ShadowingPractice::*step)()) {
  QPointer<ShadowingPractice> self(const_cast<ShadowingPractice*>(practice));
  return [self, step] {
    if (self) self->launchPress((self.data()->*step)());
  };
}

}  // namespace

ShadowingPractice::ShadowingPractice(const VideoPlayerViewModel& page, QObject* parent)
    : QObject(parent), m_page(page) {}

ShadowingPractice::~ShadowingPractice() {
  if (_voicePlayer) QObject::disconnect(_voicePlayer.get(), nullptr, this, nullptr);
}

VideoPlayerController* ShadowingPractice::video() const { return m_page.controller(); }

const QList<SubtitleLine>& ShadowingPractice::lines() const { return m_page.subtitles(); }

void ShadowingPractice::rebuild() {
  ++m_revision;
  Q_EMIT changed();
}

void ShadowingPractice::notify(const QString& message) { Q_EMIT noticeRequested(message); }

void ShadowingPractice::launch(QCoro::Task<void> task, const char* what) {
  m_tasks.launch(std::move(task), QString::fromLatin1(what));
}

void ShadowingPractice::launchPress(QCoro::Task<void> task) { launch(std::move(task), "shadowing"); }

std::optional<SubtitleLine> ShadowingPractice::currentLine() const {
  if (!_shadowingLineIndex || *_shadowingLineIndex < 0 || *_shadowingLineIndex >= lines().size()) {
    return std::nullopt;
  }
  return lines()[*_shadowingLineIndex];
}

qint64 ShadowingPractice::_shadowingEndMs() const {
  const auto line = currentLine();
  return line ? millisecondsFromSeconds(line->end) : -1;
}

bool ShadowingPractice::_hasTakeForCurrentLine() const {
  const auto line = currentLine();
  return line && _lastTakeLineId == line->id;
}

// ---- entering and leaving ----

void ShadowingPractice::_toggleShadowing() { launch(toggle(), "toggle shadowing"); }

qsizetype ShadowingPractice::_currentShadowingLine() const {
  VideoPlayerController* player = video();
  if (!player || lines().isEmpty()) return -1;
  const double seconds = static_cast<double>(wholeMilliseconds(player->value().position)) / 1000.0;
  qsizetype index = m_page._findCurrentSubtitleIndex(seconds);
  if (index < 0) index = m_page._findFirstSubtitleAfter(seconds);
  if (index < 0) index = lines().size() - 1;
  return index;
}

QCoro::Task<void> ShadowingPractice::toggle() {
  if (_isShadowing) {
    auto leaving = m_tasks.guarded(_exitShadowing());
    co_await leaving;
    co_return;
  }
  if (!video()) co_return;
  if (lines().isEmpty()) {
    notify(QStringLiteral("Shadowing needs subtitles - add a transcript first."));
    co_return;
  }
  auto asking = m_tasks.guarded(_shadowingRecorder.ensurePermission());
  if (!co_await asking) {
    notify(QStringLiteral("Microphone permission denied."));
    co_return;
  }
  const qsizetype index = _currentShadowingLine();
  if (index < 0) {
    notify(QStringLiteral("No subtitle to shadow."));
    co_return;
  }
  _isShadowing = true;
  rebuild();
  auto taking = m_tasks.guarded(_startSentenceTake(index));
  co_await taking;
}

QCoro::Task<void> ShadowingPractice::_exitShadowing() {
  // A take that was running is not kept.
  auto stopping = m_tasks.guarded(_shadowingRecorder.stop());
  co_await stopping;
  if (VideoPlayerController* player = video()) {
    auto restoring = m_tasks.guarded(player->setVolume(_volumeBeforeShadowing));
    co_await restoring;
  }
  if (_voicePlayer) launch(_voicePlayer->pause(), "pause voice");
  _isShadowing = false;
  _isPlayingVoice = false;
  _shadowingPhase = ShadowingPhase::review;
  _shadowingLineIndex.reset();
  rebuild();
}

// ---- takes ----

QCoro::Task<void> ShadowingPractice::_startSentenceTake(qsizetype index) {
  VideoPlayerController* player = video();
  if (!player || index < 0 || index >= lines().size()) {
    auto leaving = m_tasks.guarded(_exitShadowing());
    co_await leaving;
    co_return;
  }
  if (_isPlayingVoice && _voicePlayer) {
    auto pausing = m_tasks.guarded(_voicePlayer->pause());
    co_await pausing;
  }
  ++_takeCount;
  const SubtitleLine line = lines()[index];
  try {
    const QString path =
        ShadowingTakes::takePath(ShadowingTakes::temporaryFolder(), m_page.videoId(), line.id, _takeCount);
    auto starting = m_tasks.guarded(_shadowingRecorder.start(path));
    co_await starting;
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("Could not start a shadowing take"), error);
    notify(QStringLiteral("Could not start recording: ") + exceptionText(error));
    rebuild();
    co_return;
  }
  const double volume = player->value().volume;
  _volumeBeforeShadowing = volume > 0 ? volume : 1.0;
  _shadowingLineIndex = index;
  _isPlayingVoice = false;
  rebuild();
  // The microphone already runs while the video moves to the line.
  auto quieting = m_tasks.guarded(player->setVolume(kTakeVolume));
  co_await quieting;
  auto seeking = m_tasks.guarded(player->seekTo(lineStart(line)));
  co_await seeking;
  _takeStartedAt = Clock::instance().now();
  auto playing = m_tasks.guarded(player->play());
  co_await playing;
  if (!_isShadowing) {
    // Practice ended while the video moved: the quieter volume set above
    // must not outlive it.
    auto restoring = m_tasks.guarded(player->setVolume(_volumeBeforeShadowing));
    co_await restoring;
    co_return;
  }
  _shadowingPhase = ShadowingPhase::recording;
  rebuild();
}

void ShadowingPractice::_onShadowingTick() {
  VideoPlayerController* player = video();
  if (!player || !_isShadowing) return;
  const VideoPlayerValue& value = player->value();
  const qint64 position = wholeMilliseconds(value.position);
  const qint64 endMs = _shadowingEndMs();
  if (_isPlayingVoice) {
    if (currentLine() && value.isPlaying && position >= endMs) {
      launch(player->pause(), "pause at the line's end");
      launch(player->setVolume(_volumeBeforeShadowing), "restore volume");
    }
    return;
  }
  switch (_shadowingPhase) {
    case ShadowingPhase::replayingOriginal:
      if (value.isPlaying && position >= endMs) {
        launch(player->pause(), "pause at the line's end");
        _shadowingPhase = ShadowingPhase::review;
        rebuild();
      }
      break;
    case ShadowingPhase::review:
      break;
    case ShadowingPhase::recording: {
      const qint64 elapsed = _takeStartedAt.msecsTo(Clock::instance().now());
      if (elapsed < kShortestTake.count()) break;
      if (!currentLine() || position >= endMs + kTakeTail.count() || !value.isPlaying) {
        launch(_finishSentenceTake(), "finish take");
      }
      break;
    }
  }
}

QCoro::Task<void> ShadowingPractice::_finishSentenceTake() {
  VideoPlayerController* player = video();
  if (!player) co_return;
  const auto line = currentLine();
  const std::optional<qint64> lineId = line ? std::optional<qint64>(line->id) : std::nullopt;
  auto pausing = m_tasks.guarded(player->pause());
  co_await pausing;
  std::optional<QString> file;
  // Only the first of several ends finds the recorder running.
  if (_shadowingRecorder.isRecording()) {
    auto stopping = m_tasks.guarded(_shadowingRecorder.stop());
    file = co_await stopping;
  }
  auto restoring = m_tasks.guarded(player->setVolume(_volumeBeforeShadowing));
  co_await restoring;
  _shadowingPhase = ShadowingPhase::review;
  if (file && lineId) {
    _lastTakeLineId = lineId;
    _lastTakePath = file;
  }
  rebuild();
}

// ---- hearing the take and the line ----

QCoro::Task<void> ShadowingPractice::_togglePlayMyVoice() {
  if (!_lastTakePath) co_return;
  if (_isPlayingVoice && _voicePlayer) {
    auto stopping = m_tasks.guarded(_stopVoicePreview());
    co_await stopping;
    co_return;
  }
  VideoPlayerController* player = video();
  if (_shadowingPhase == ShadowingPhase::replayingOriginal && player && player->value().isPlaying) {
    auto pausing = m_tasks.guarded(player->pause());
    co_await pausing;
    _shadowingPhase = ShadowingPhase::review;
    rebuild();
  }
  try {
    if (!_voicePlayer || _voicePlayerPath != _lastTakePath) {
      if (_voicePlayer) {
        QObject::disconnect(_voicePlayer.get(), nullptr, this, nullptr);
        std::unique_ptr<VideoPlayerController> old = std::move(_voicePlayer);
        _voicePlayerPath.reset();
        auto disposing = m_tasks.guarded(old->dispose());
        co_await disposing;
      }
      const QString path = *_lastTakePath;
      std::unique_ptr<VideoPlayerController> voice = VideoPlayerController::file(path);
      auto initializing = m_tasks.guarded(voice->initialize());
      co_await initializing;
      connect(voice.get(), &VideoPlayerController::changed, this, &ShadowingPractice::_onVoicePlayerTick);
      _voicePlayer = std::move(voice);
      _voicePlayerPath = path;
    }
    VideoPlayerController* voice = _voicePlayer.get();
    auto loud = m_tasks.guarded(voice->setVolume(1.0));
    co_await loud;
    auto rewinding = m_tasks.guarded(voice->seekTo(Duration(0)));
    co_await rewinding;
    const auto line = currentLine();
    if (player && line) {
      auto quieting = m_tasks.guarded(player->setVolume(kTakeVolume));
      co_await quieting;
      auto seeking = m_tasks.guarded(player->seekTo(lineStart(*line)));
      co_await seeking;
      auto playing = m_tasks.guarded(player->play());
      co_await playing;
    }
    if (!_voicePlayer) co_return;
    auto speaking = m_tasks.guarded(_voicePlayer->play());
    co_await speaking;
    _isPlayingVoice = true;
    rebuild();
    // A short take can reach its end before the play request answers; its
    // last tick then came while the preview was not yet marked as playing,
    // and no tick follows at the end of the file.
    _onVoicePlayerTick();
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("Could not play a shadowing take"), error);
    notify(QStringLiteral("Could not play your recording: ") + exceptionText(error));
  }
}

void ShadowingPractice::_onVoicePlayerTick() {
  if (!_voicePlayer || !_isPlayingVoice) return;
  const VideoPlayerValue& value = _voicePlayer->value();
  if (value.isInitialized && value.duration > Duration(0) && !value.isPlaying &&
      value.position >= value.duration - Duration(kVoiceEndSlack)) {
    launch(_stopVoicePreview(), "stop voice preview");
  }
}

QCoro::Task<void> ShadowingPractice::_stopVoicePreview() {
  if (_voicePlayer) launch(_voicePlayer->pause(), "pause voice");
  if (VideoPlayerController* player = video()) {
    auto pausing = m_tasks.guarded(player->pause());
    co_await pausing;
    auto restoring = m_tasks.guarded(player->setVolume(_volumeBeforeShadowing));
    co_await restoring;
  }
  _isPlayingVoice = false;
  rebuild();
}

QCoro::Task<void> ShadowingPractice::_replayOriginalSentence() {
  VideoPlayerController* player = video();
  const auto line = currentLine();
  if (!player || !line) co_return;
  if (_voicePlayer) launch(_voicePlayer->pause(), "pause voice");
  _isPlayingVoice = false;
  rebuild();
  auto seeking = m_tasks.guarded(player->seekTo(lineStart(*line)));
  co_await seeking;
  auto restoring = m_tasks.guarded(player->setVolume(_volumeBeforeShadowing));
  co_await restoring;
  auto playing = m_tasks.guarded(player->play());
  co_await playing;
  _shadowingPhase = ShadowingPhase::replayingOriginal;
  rebuild();
}

// ---- moving between lines ----

QCoro::Task<void> ShadowingPractice::_shadowNextSentence() {
  const qsizetype index = _shadowingLineIndex.value_or(0);
  if (index + 1 < lines().size()) {
    auto taking = m_tasks.guarded(_startSentenceTake(index + 1));
    co_await taking;
    co_return;
  }
  notify(QStringLiteral("That was the last sentence!"));
  auto leaving = m_tasks.guarded(_exitShadowing());
  co_await leaving;
}

QCoro::Task<void> ShadowingPractice::_shadowPreviousSentence() {
  auto taking = m_tasks.guarded(_startSentenceTake(_shadowingLineIndex.value_or(0) - 1));
  co_await taking;
}

QCoro::Task<void> ShadowingPractice::recordCurrent() {
  auto taking = m_tasks.guarded(_startSentenceTake(_shadowingLineIndex.value_or(0)));
  co_await taking;
}

// ---- the panel ----

ShadowingOverlayArgs ShadowingPractice::_buildShadowingOverlay() const {
  ShadowingOverlayArgs args;
  args.phase = _shadowingPhase;
  args.line = currentLine();
  args.takeCount = _takeCount;
  args.hasTake = _hasTakeForCurrentLine() && !_shadowingRecorder.isRecording();
  args.isPlayingVoice = _isPlayingVoice;
  args.hasPrevious = _shadowingLineIndex.value_or(0) > 0;
  args.onRecord = press(this, &ShadowingPractice::recordCurrent);
  args.onStopEarly = press(this, &ShadowingPractice::_finishSentenceTake);
  args.onPlayMyVoice = press(this, &ShadowingPractice::_togglePlayMyVoice);
  args.onReplayOriginal = press(this, &ShadowingPractice::_replayOriginalSentence);
  args.onPrevious = press(this, &ShadowingPractice::_shadowPreviousSentence);
  args.onNext = press(this, &ShadowingPractice::_shadowNextSentence);
  args.onExit = press(this, &ShadowingPractice::_exitShadowing);
  return args;
}

// ---- disposal ----

void ShadowingPractice::releaseVoicePlayer() {
  if (!_voicePlayer) return;
  QObject::disconnect(_voicePlayer.get(), nullptr, this, nullptr);
  // Dropping the controller releases its back-end player.
  _voicePlayer.reset();
  _voicePlayerPath.reset();
}

void ShadowingPractice::releaseRecorder() {
  // Not waited for: the recorder finishes a running take before it returns.
  auto disposing = _shadowingRecorder.dispose();
  Q_UNUSED(disposing);
}
