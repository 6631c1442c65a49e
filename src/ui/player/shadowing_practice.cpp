#include "ui/player/shadowing_practice.h"

#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "core/platform/clock.h"
#include "core/player/player_positions.h"
#include "core/player/shadowing_takes.h"
#include "ui/player/video_player_view_model.h"

#include <QPointer>

namespace {

// Where a line starts in `player`'s media; none for a start that is no time.
std::optional<Duration> lineStart(const SubtitleLine& line, const VideoPlayerController& player) {
  return positionFromSeconds(line.start, player.value().duration);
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

TaskScope::Load ShadowingPractice::startAction() {
  m_action = m_tasks.startLoad();
  return m_action;
}

QCoro::Task<void> ShadowingPractice::quieten(VideoPlayerController& player) {
  m_holdsVideoQuiet = true;
  return player.setVolume(kTakeVolume);
}

QCoro::Task<void> ShadowingPractice::giveVolumeBack(VideoPlayerController& player) {
  m_holdsVideoQuiet = false;
  return player.setVolume(_volumeBeforeShadowing);
}

void ShadowingPractice::noteLearnerVolume(const VideoPlayerController& player) {
  // While the practice holds the video quiet, what it reads is its own 0.2;
  // the learner's level is the one noted before.
  if (m_holdsVideoQuiet) return;
  const double volume = player.value().volume;
  _volumeBeforeShadowing = volume > 0 ? volume : 1.0;
}

std::optional<SubtitleLine> ShadowingPractice::currentLine() const {
  if (!_shadowingLineIndex || *_shadowingLineIndex < 0 || *_shadowingLineIndex >= lines().size()) {
    return std::nullopt;
  }
  return lines()[*_shadowingLineIndex];
}

qint64 ShadowingPractice::_shadowingEndMs() const {
  const auto line = currentLine();
  if (!line) return -1;
  // A transcript's end comes from outside: past the media's end it is the
  // end, and an end that is no time waits for the media's end too.
  const Duration length = video() ? video()->value().duration : Duration{0};
  return wholeMilliseconds(positionFromSeconds(line->end, length).value_or(length));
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
  const TaskScope::Load action = startAction();
  // A take that was running is not kept.
  auto stopping = TaskScope::latest(action, _shadowingRecorder.stop());
  co_await stopping;
  if (VideoPlayerController* player = video()) {
    auto restoring = TaskScope::latest(action, giveVolumeBack(*player));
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
  // A take, a replay or leaving that comes later stops this take at its
  // next wait; leaving gives the volume back itself.
  const TaskScope::Load action = startAction();
  if (_isPlayingVoice && _voicePlayer) {
    auto pausing = TaskScope::latest(action, _voicePlayer->pause());
    co_await pausing;
  }
  ++_takeCount;
  const SubtitleLine line = lines()[index];
  try {
    const QString path =
        ShadowingTakes::takePath(ShadowingTakes::temporaryFolder(), m_page.videoId(), line.id, _takeCount);
    auto starting = TaskScope::latest(action, _shadowingRecorder.start(path));
    co_await starting;
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("Could not start a shadowing take"), error);
    notify(QStringLiteral("Could not start recording: ") + exceptionText(error));
    rebuild();
    co_return;
  }
  noteLearnerVolume(*player);
  _shadowingLineIndex = index;
  _isPlayingVoice = false;
  rebuild();
  // The microphone already runs while the video moves to the line.
  auto quieting = TaskScope::latest(action, quieten(*player));
  co_await quieting;
  if (const std::optional<Duration> start = lineStart(line, *player)) {
    auto seeking = TaskScope::latest(action, player->seekTo(*start));
    co_await seeking;
  }
  _takeStartedAt = Clock::instance().now();
  auto playing = TaskScope::latest(action, player->play());
  co_await playing;
  _shadowingPhase = ShadowingPhase::recording;
  rebuild();
  // A line at the media's end can reach it before the play answers; that
  // end came while no take was recording, and no report follows it.
  _onShadowingTick();
}

void ShadowingPractice::_onShadowingTick() {
  VideoPlayerController* player = video();
  if (!player || !_isShadowing) return;
  const VideoPlayerValue& value = player->value();
  const qint64 position = wholeMilliseconds(value.position);
  const qint64 endMs = _shadowingEndMs();
  const bool pastLineEnd = value.isPlaying && position >= endMs;
  // Playback stopped at the media's end has passed the line's end too: a
  // line that runs past the media's end is never reached while the video
  // plays, and no report follows the end to reach it later.
  const bool atMediaEnd = value.isCompleted;
  if (_isPlayingVoice) {
    // At the media's end once: giving the volume back ends the hold.
    if (currentLine() && (pastLineEnd || (atMediaEnd && m_holdsVideoQuiet))) {
      launch(player->pause(), "pause at the line's end");
      launch(giveVolumeBack(*player), "restore volume");
    }
    return;
  }
  switch (_shadowingPhase) {
    case ShadowingPhase::replayingOriginal:
      if (pastLineEnd || atMediaEnd) {
        launch(player->pause(), "pause at the line's end");
        _shadowingPhase = ShadowingPhase::review;
        rebuild();
      }
      break;
    case ShadowingPhase::review:
      break;
    case ShadowingPhase::recording: {
      // However short the take: a stop at the media's end sends no later
      // report that could end it after the shortest take.
      if (atMediaEnd) {
        launch(_finishSentenceTake(), "finish take");
        break;
      }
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
  // The end belongs to the take it ends: a take started meanwhile stops it.
  const TaskScope::Load action = m_action;
  const auto line = currentLine();
  const std::optional<qint64> lineId = line ? std::optional<qint64>(line->id) : std::nullopt;
  auto pausing = TaskScope::latest(action, player->pause());
  co_await pausing;
  std::optional<QString> file;
  // Only the first of several ends finds the recorder running.
  if (_shadowingRecorder.isRecording()) {
    auto stopping = TaskScope::latest(action, _shadowingRecorder.stop());
    file = co_await stopping;
  }
  auto restoring = TaskScope::latest(action, giveVolumeBack(*player));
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
  // A press while an earlier one still opens the preview does nothing: each
  // would open a voice player, and the later one would free the player the
  // earlier still drives.
  auto turn = m_voicePress.tryStart();
  if (!turn) co_return;
  if (_isPlayingVoice && _voicePlayer) {
    auto stopping = m_tasks.guarded(_stopVoicePreview());
    co_await stopping;
    co_return;
  }
  const TaskScope::Load action = startAction();
  VideoPlayerController* player = video();
  if (_shadowingPhase == ShadowingPhase::replayingOriginal && player && player->value().isPlaying) {
    auto pausing = TaskScope::latest(action, player->pause());
    co_await pausing;
    _shadowingPhase = ShadowingPhase::review;
    rebuild();
  }
  try {
    if (!_voicePlayer || _voicePlayerPath != _lastTakePath) {
      auto opening = TaskScope::latest(action, openVoicePlayer(*_lastTakePath));
      co_await opening;
    }
    // After each wait: the player is still the one this press drives.
    const QPointer<VideoPlayerController> voice(_voicePlayer.get());
    const auto ours = [this, &voice] { return voice && voice.data() == _voicePlayer.get(); };
    if (!ours()) co_return;
    auto loud = TaskScope::latest(action, voice->setVolume(1.0));
    co_await loud;
    if (!ours()) co_return;
    auto rewinding = TaskScope::latest(action, voice->seekTo(Duration(0)));
    co_await rewinding;
    if (!ours()) co_return;
    const auto line = currentLine();
    if (player && line) {
      auto quieting = TaskScope::latest(action, quieten(*player));
      co_await quieting;
      if (const std::optional<Duration> start = lineStart(*line, *player)) {
        auto seeking = TaskScope::latest(action, player->seekTo(*start));
        co_await seeking;
      }
      auto playing = TaskScope::latest(action, player->play());
      co_await playing;
      if (!ours()) co_return;
    }
    auto speaking = TaskScope::latest(action, voice->play());
    co_await speaking;
    if (!ours()) co_return;
    _isPlayingVoice = true;
    rebuild();
    // A short take can reach its end before the play request answers; its
    // last tick then came while the preview was not yet marked as playing,
    // and no tick follows at the end of the file. So can the video at the
    // media's end.
    _onVoicePlayerTick();
    _onShadowingTick();
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("Could not play a shadowing take"), error);
    notify(QStringLiteral("Could not play your recording: ") + exceptionText(error));
  }
}

QCoro::Task<void> ShadowingPractice::openVoicePlayer(QString path) {
  if (_voicePlayer) {
    QObject::disconnect(_voicePlayer.get(), nullptr, this, nullptr);
    std::unique_ptr<VideoPlayerController> old = std::move(_voicePlayer);
    _voicePlayerPath.reset();
    auto disposing = m_tasks.guarded(old->dispose());
    co_await disposing;
  }
  std::unique_ptr<VideoPlayerController> voice = VideoPlayerController::file(path);
  auto initializing = m_tasks.guarded(voice->initialize());
  co_await initializing;
  connect(voice.get(), &VideoPlayerController::changed, this, &ShadowingPractice::_onVoicePlayerTick);
  _voicePlayer = std::move(voice);
  _voicePlayerPath = path;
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
  // The stop belongs to the preview: a take or replay started meanwhile
  // drives the video itself.
  const TaskScope::Load action = m_action;
  if (_voicePlayer) launch(_voicePlayer->pause(), "pause voice");
  if (VideoPlayerController* player = video()) {
    auto pausing = TaskScope::latest(action, player->pause());
    co_await pausing;
    auto restoring = TaskScope::latest(action, giveVolumeBack(*player));
    co_await restoring;
  }
  _isPlayingVoice = false;
  rebuild();
}

QCoro::Task<void> ShadowingPractice::_replayOriginalSentence() {
  VideoPlayerController* player = video();
  const auto line = currentLine();
  if (!player || !line) co_return;
  const TaskScope::Load action = startAction();
  if (_voicePlayer) launch(_voicePlayer->pause(), "pause voice");
  _isPlayingVoice = false;
  rebuild();
  if (const std::optional<Duration> start = lineStart(*line, *player)) {
    auto seeking = TaskScope::latest(action, player->seekTo(*start));
    co_await seeking;
  }
  auto restoring = TaskScope::latest(action, giveVolumeBack(*player));
  co_await restoring;
  auto playing = TaskScope::latest(action, player->play());
  co_await playing;
  _shadowingPhase = ShadowingPhase::replayingOriginal;
  rebuild();
  // The media's end may have come before the play answered (see a take's).
  _onShadowingTick();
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
