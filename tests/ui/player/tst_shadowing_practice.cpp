// Shadowing practice through the player's view-model, against the
// development service with the fake playback back end, the fake microphone
// and the settable clock: entering (no transcript, no permission, which
// line), a take (recording before the seek, the video at 0.2, its end two
// seconds after the line, never before 800 ms), hearing the take over the
// line, replaying the line, what the media's end ends (and what an end from
// before a seek does not), moving on, leaving, the take files, the failures
// and the disposal order.
#include "core/library/library_workspace.h"
#include "core/player/shadowing_takes.h"
#include "core/player/video_player_backend.h"
#include "support/core/await.h"
#include "support/core/fake_audio_recorder.h"
#include "support/core/fake_video_backend.h"
#include "support/core/test_env.h"
#include "support/ui/player_fixtures.h"
#include "ui/player/shadowing_practice.h"
#include "ui/player/video_player_view_model.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <limits>
#include <memory>

using namespace std::chrono_literals;
using namespace player_fixtures;

namespace {

constexpr auto kWait = 10s;

Duration ms(qint64 value) { return std::chrono::milliseconds(value); }

struct Rig {
  Rig()
      : env(TestEnv::signedIn()),
        backend(FakeVideoBackend::install()),
        microphone(FakeAudioRecorder::install()) {
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    backend.plainBehaviour = true;
    backend.initializeOnCreate = std::make_pair(Duration(60s), QSizeF(640, 360));
    ShadowingTakes::setTemporaryFolderForTesting(env->tempPath());
  }
  ~Rig() {
    vm.reset();
    FakeAudioRecorder::uninstall();
    ShadowingTakes::setTemporaryFolderForTesting(std::nullopt);
    LibraryWorkspace::setInstance(nullptr);
  }

  // The video "vid" with these lines (none: no transcript), loaded.
  bool open(const std::vector<Cue>& cues, const QString& id = QStringLiteral("vid")) {
    PlayerData data = addVideo(id);
    if (!cues.empty()) data.addSrt(id.toStdString(), cues);
    return start(id, cues.size());
  }
  // The same with the service's own line objects, whose times may be any number.
  bool openLines(const std::vector<dev::TranscriptState::Line>& lines) {
    const QString id = QStringLiteral("vid");
    addVideo(id).addLines(id.toStdString(), lines);
    return start(id, lines.size());
  }
  PlayerData addVideo(const QString& id) {
    PlayerData data{env->service(), env->userId(), env->tempPath()};
    data.addStreamVideo(id.toStdString());
    return data;
  }
  bool start(const QString& id, size_t lineCount) {
    VideoPlayerSeams seams;
    seams.onDisposeStep = [this](const QString& step) { disposeSteps << step; };
    vm = std::make_unique<VideoPlayerViewModel>(id, std::nullopt, std::move(seams));
    QObject::connect(vm.get(), &VideoPlayerViewModel::noticeRequested,
                     [this](const QString& message) { notices << message; });
    vm->start();
    return spinUntil([this] { return !vm->isLoading() && vm->subtitlesGeneration() > 0; }, kWait) &&
           vm->controller() && static_cast<size_t>(vm->subtitles().size()) == lineCount;
  }

  ShadowingPractice& practice() { return vm->shadowing(); }
  SettableClock& clock() { return env->clock(); }
  qint64 video() const { return vm->controller()->textureId(); }
  const VideoPlayerValue& value() const { return vm->controller()->value(); }
  qint64 lineId(int index) const { return vm->subtitles()[index].id; }

  // The driving calls of one player (play, pause, seek, volume), as "method arg".
  QStringList callsOf(qint64 texture) const {
    static const QStringList driving{QStringLiteral("play"), QStringLiteral("pause"), QStringLiteral("seekTo"),
                                     QStringLiteral("setVolume")};
    QStringList out;
    for (const auto& call : backend.calls()) {
      if (call.textureId != texture || !driving.contains(call.method)) continue;
      out << (call.args.isEmpty() ? call.method
                                  : call.method + QLatin1Char(' ') + call.args.value(0).toString());
    }
    return out;
  }
  QStringList videoCalls() const { return callsOf(video()); }
  void clearCalls() { backend.clearCalls(); }

  void moveTo(Duration position) {
    backend.pushPosition(video(), position);
    QTRY_COMPARE(value().position, position);
  }
  void setPlaying(qint64 texture, bool playing) {
    backend.pushEvent(texture, VideoEvent::playingState(playing));
  }
  void setVolume(double volume) {
    backend.pushVolume(video(), volume);
    QTRY_COMPARE(value().volume, volume);
  }
  // Enters at `position` and waits for the recording phase.
  bool enterAt(Duration position) {
    moveTo(position);
    vm->_toggleShadowing();
    return spinUntil([this] { return practice().phase() == ShadowingPhase::recording; }, kWait);
  }
  bool inReview() {
    return spinUntil([this] { return practice().phase() == ShadowingPhase::review; }, kWait);
  }
  // A take of the current line that ends on its own (past end + 2 s).
  bool finishTake() {
    clock().advanceMSecs(1000);
    const qint64 end = practice()._shadowingEndMs();
    backend.pushPosition(video(), ms(end + 2000));
    return inReview();
  }
  QString takePath(int line, int take) const {
    return ShadowingTakes::takePath(env->tempPath(), vm->videoId(), lineId(line), take);
  }

  std::unique_ptr<TestEnv> env;
  FakeVideoBackend& backend;
  std::shared_ptr<FakeMicrophone> microphone;
  std::unique_ptr<VideoPlayerViewModel> vm;
  QStringList notices;
  QStringList disposeSteps;
};

const std::vector<Cue> kThreeLines{
    {2.0, 4.0, "First line"}, {10.0, 12.5, "Second line"}, {20.0, 22.0, "Third line"}};

}  // namespace

class TestShadowingPractice : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { VideoPlayerBackend::resetForTesting(); }
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    VideoPlayerController::resetTestSeams();
  }

  // No transcript: only the notification; the microphone is not asked.
  // Permission refused: its notification, practice stays off.
  void refusedEntries() {
    {
      Rig rig;
      QVERIFY(rig.open({}));
      rig.vm->_toggleShadowing();
      QTRY_COMPARE(rig.notices,
                   QStringList{QStringLiteral("Shadowing needs subtitles - add a transcript first.")});
      QVERIFY(!rig.vm->isShadowing());
      QVERIFY(rig.microphone->calls.isEmpty());
    }
    {
      Rig rig;
      rig.microphone->permission = false;
      QVERIFY(rig.open(kThreeLines));
      rig.vm->_toggleShadowing();
      QTRY_COMPARE(rig.notices, QStringList{QStringLiteral("Microphone permission denied.")});
      QVERIFY(!rig.vm->isShadowing());
      QCOMPARE(rig.microphone->calls, QStringList{QStringLiteral("permission")});
      QCOMPARE(rig.practice().takeCount(), 0);
    }
  }

  // The line practice starts on.
  void startingLine_data() {
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside a line") << qint64(11000) << 1;
    QTest::newRow("at a line's start") << qint64(10000) << 1;
    QTest::newRow("at a line's end") << qint64(12500) << 1;
    QTest::newRow("before the first") << qint64(500) << 0;
    QTest::newRow("between two") << qint64(15000) << 2;
    QTest::newRow("after the last") << qint64(30000) << 2;
  }
  void startingLine() {
    QFETCH(qint64, positionMs);
    QFETCH(int, expected);
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    QVERIFY(rig.enterAt(ms(positionMs)));
    QVERIFY(rig.vm->isShadowing());
    QCOMPARE(rig.practice().lineIndex(), std::optional<qsizetype>(expected));
    QCOMPARE(rig.practice().currentLine()->text, rig.vm->subtitles()[expected].text);
  }

  // A line of 10.000-12.500 s: the microphone records before the video
  // moves; the video seeks to 10,000 ms and plays at 0.2; the take ends at
  // the first position at or past 14,500 ms, the video paused and its
  // volume back, the take kept as abc_line<id>_try1.wav.
  void aTakeOfOneLine() {
    Rig rig;
    QVERIFY(rig.open(kThreeLines, QStringLiteral("abc")));
    rig.setVolume(0.7);
    rig.moveTo(ms(11000));
    rig.clearCalls();
    QStringList callsAtStart;
    rig.microphone->onStart = [&rig, &callsAtStart] { callsAtStart = rig.videoCalls(); };
    const QDateTime entered = rig.clock().now();
    rig.vm->_toggleShadowing();
    QTRY_COMPARE(rig.practice().phase(), ShadowingPhase::recording);
    QVERIFY2(callsAtStart.isEmpty(), "recording starts before the video moves");
    QCOMPARE(rig.videoCalls(), (QStringList{QStringLiteral("setVolume 0.2"),
                                            QStringLiteral("seekTo 10000000"), QStringLiteral("play")}));
    QCOMPARE(rig.value().volume, 0.2);
    QVERIFY(rig.practice().recorder().isRecording());
    QCOMPARE(rig.practice().takeStartedAt(), entered);
    QCOMPARE(rig.practice().volumeBeforeShadowing(), 0.7);
    const QString expectedPath = rig.env->tempPath() + QStringLiteral("/shadowing/abc_line") +
                                 QString::number(rig.lineId(1)) + QStringLiteral("_try1.wav");
    QCOMPARE(rig.microphone->calls.last(), QStringLiteral("start ") + expectedPath);

    rig.clock().advanceMSecs(4000);
    rig.clearCalls();
    rig.moveTo(ms(14499));
    QVERIFY(rig.videoCalls().isEmpty());
    QCOMPARE(rig.practice().phase(), ShadowingPhase::recording);
    rig.backend.pushPosition(rig.video(), ms(14500));
    QVERIFY(rig.inReview());
    // The pause is itself a change that meets the end rule: a second end
    // runs and only pauses and restores again.
    QStringList ending = rig.videoCalls();
    ending.removeDuplicates();
    QCOMPARE(ending, (QStringList{QStringLiteral("pause"), QStringLiteral("setVolume 0.7")}));
    QCOMPARE(rig.microphone->calls.filter(QStringLiteral("stop")).size(), 1);
    QVERIFY(!rig.value().isPlaying);
    QCOMPARE(rig.practice().lastTakePath(), std::optional<QString>(expectedPath));
    QCOMPARE(rig.practice().lastTakeLineId(), std::optional<qint64>(rig.lineId(1)));
    QVERIFY(QFileInfo::exists(expectedPath));
    const ShadowingOverlayArgs panel = rig.practice()._buildShadowingOverlay();
    QVERIFY(panel.hasTake);
    QCOMPARE(panel.takeCount, 1);
    QVERIFY(panel.hasPrevious);
  }

  // A pause less than 800 ms into the take does not end it; the next
  // change after the 800 ms does. "Stop early & review" ends it at once.
  void earlyEnds() {
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    QVERIFY(rig.enterAt(ms(11000)));
    rig.clearCalls();
    rig.clock().advanceMSecs(500);
    rig.setPlaying(rig.video(), false);
    QTRY_VERIFY(!rig.value().isPlaying);
    QCOMPARE(rig.practice().phase(), ShadowingPhase::recording);
    QVERIFY(rig.practice().recorder().isRecording());
    QVERIFY(rig.videoCalls().isEmpty());
    rig.clock().advanceMSecs(300);
    rig.backend.pushPosition(rig.video(), ms(10100));
    QVERIFY(rig.inReview());
    QVERIFY(rig.practice().lastTakePath());

    // Retry, then stop early right away.
    rig.practice()._buildShadowingOverlay().onRecord();
    QTRY_COMPARE(rig.practice().phase(), ShadowingPhase::recording);
    QCOMPARE(rig.practice().takeCount(), 2);
    rig.practice()._buildShadowingOverlay().onStopEarly();
    QVERIFY(rig.inReview());
    QCOMPARE(rig.practice().lastTakePath(), std::optional<QString>(rig.takePath(1, 2)));
    QVERIFY(!rig.value().isPlaying);
  }

  // _finishSentenceTake twice in a row: one stop of the microphone, one file.
  void finishingTwice() {
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    QVERIFY(rig.enterAt(ms(11000)));
    auto first = rig.practice()._finishSentenceTake();
    auto second = rig.practice()._finishSentenceTake();
    QTRY_VERIFY(first.isReady() && second.isReady());
    QCOMPARE(rig.microphone->calls.filter(QStringLiteral("stop")).size(), 1);
    QCOMPARE(rig.practice().phase(), ShadowingPhase::review);
    QCOMPARE(rig.practice().lastTakePath(), std::optional<QString>(rig.takePath(1, 1)));
  }

  // "Hear me": the voice from 0 at 1.0, the video from the line's start at
  // 0.2, paused at the line's end with the volume back; a voice paused
  // early goes on counting as playing; the voice at its end (within 80 ms)
  // ends the preview.
  void hearingTheTake() {
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    QVERIFY(rig.enterAt(ms(11000)));
    QVERIFY(rig.finishTake());
    const QString take = *rig.practice().lastTakePath();
    rig.clearCalls();
    rig.practice()._buildShadowingOverlay().onPlayMyVoice();
    QTRY_VERIFY(rig.practice().isPlayingVoice());
    VideoPlayerController* voice = rig.practice().voicePlayer();
    QVERIFY(voice);
    QCOMPARE(rig.practice().voicePlayerPath(), std::optional<QString>(take));
    QCOMPARE(rig.backend.sourceOf(voice->textureId())->uri, QUrl::fromLocalFile(take).toString());
    QCOMPARE(
        rig.callsOf(voice->textureId()),
        (QStringList{QStringLiteral("setVolume 1"), QStringLiteral("seekTo 0"), QStringLiteral("play")}));
    QCOMPARE(rig.videoCalls(), (QStringList{QStringLiteral("setVolume 0.2"),
                                            QStringLiteral("seekTo 10000000"), QStringLiteral("play")}));
    QVERIFY(rig.practice()._buildShadowingOverlay().isPlayingVoice);

    rig.clearCalls();
    rig.backend.pushPosition(rig.video(), ms(12500));
    QTRY_COMPARE(rig.videoCalls(), (QStringList{QStringLiteral("pause"), QStringLiteral("setVolume 1")}));
    QVERIFY(rig.practice().isPlayingVoice());

    const qint64 voiceId = voice->textureId();
    rig.backend.pushPosition(voiceId, Duration(30s));
    rig.setPlaying(voiceId, false);
    QTRY_VERIFY(!voice->value().isPlaying);
    QVERIFY2(rig.practice().isPlayingVoice(), "a voice paused before its end does not end the preview");

    rig.backend.pushPosition(voiceId, Duration(60s) - ms(80));
    QTRY_VERIFY(!rig.practice().isPlayingVoice());
    QCOMPARE(rig.practice().phase(), ShadowingPhase::review);

    // Hearing it again reuses the player.
    rig.practice()._buildShadowingOverlay().onPlayMyVoice();
    QTRY_VERIFY(rig.practice().isPlayingVoice());
    QCOMPARE(rig.practice().voicePlayer(), voice);
    // "Stop me".
    rig.clearCalls();
    rig.practice()._buildShadowingOverlay().onPlayMyVoice();
    QTRY_VERIFY(!rig.practice().isPlayingVoice());
    QVERIFY(rig.callsOf(voiceId).contains(QStringLiteral("pause")));
    QCOMPARE(rig.videoCalls(), (QStringList{QStringLiteral("pause"), QStringLiteral("setVolume 1")}));
  }

  // A short take can end before its play request answers: the preview still
  // ends, and the video gets its volume back.
  void aTakeThatEndsBeforePlayAnswers() {
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    QVERIFY(rig.enterAt(ms(11000)));
    QVERIFY(rig.finishTake());
    const qint64 video = rig.video();
    rig.backend.onPlay = [&rig, video](qint64 texture) {
      if (texture == video) return;
      rig.backend.pushPosition(texture, Duration(60s));
      rig.setPlaying(texture, false);
    };
    rig.clearCalls();
    rig.practice()._buildShadowingOverlay().onPlayMyVoice();
    QTRY_VERIFY(rig.videoCalls().endsWith(QStringLiteral("setVolume 1")));
    QVERIFY(!rig.practice().isPlayingVoice());
    QCOMPARE(rig.practice().phase(), ShadowingPhase::review);
    rig.backend.onPlay = nullptr;
  }

  // "Hear me" pressed twice, 20 ms apart, while the voice player opens and
  // the back end answers volumes late (as libmpv does): one voice player,
  // one preview, no wait resumes on a player that is gone, and the video
  // has the learner's volume again once the preview ends.
  void hearMeTwiceWhileItOpens() {
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    rig.setVolume(0.6);
    QVERIFY(rig.enterAt(ms(11000)));
    QVERIFY(rig.finishTake());
    QCOMPARE(rig.value().volume, 0.6);
    rig.backend.createDelay = 50ms;
    rig.backend.volumeDelay = 100ms;
    rig.clearCalls();
    const std::function<void()> press = rig.practice()._buildShadowingOverlay().onPlayMyVoice;
    bool pressedTwice = false;
    press();
    QTimer::singleShot(20ms, rig.vm.get(), [&press, &pressedTwice] {
      press();
      pressedTwice = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(pressedTwice && rig.practice().isPlayingVoice(), 10000);
    QCOMPARE(rig.backend.callsNamed(QStringLiteral("create")).size(), 1u);
    QCOMPARE(rig.backend.aliveCount(), 2u);  // the video and one voice
    const qint64 voiceId = rig.practice().voicePlayer()->textureId();
    QCOMPARE(rig.callsOf(voiceId).filter(QStringLiteral("play")).size(), 1);
    QCOMPARE(rig.videoCalls().filter(QStringLiteral("play")).size(), 1);
    QCOMPARE(rig.value().volume, 0.2);

    rig.backend.pushPosition(voiceId, Duration(60s));
    rig.setPlaying(voiceId, false);
    QTRY_VERIFY(!rig.practice().isPlayingVoice());
    QTRY_COMPARE(rig.videoCalls().last(), QStringLiteral("setVolume 0.6"));
    QCOMPARE(rig.value().volume, 0.6);
  }

  // A press that moves on (a new take, leaving) while the voice player still
  // opens for "Hear me": the preview that opens late neither plays nor
  // touches the video, so the take still ends by itself and leaving keeps
  // the learner's volume.
  void aPreviewThatOpensAfterTheLearnerMovedOn_data() {
    QTest::addColumn<bool>("leaving");
    QTest::newRow("Retry") << false;
    QTest::newRow("leaving practice") << true;
  }
  void aPreviewThatOpensAfterTheLearnerMovedOn() {
    QFETCH(bool, leaving);
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    rig.setVolume(0.6);
    QVERIFY(rig.enterAt(ms(11000)));
    QVERIFY(rig.finishTake());
    rig.backend.createDelay = 50ms;
    const ShadowingOverlayArgs panel = rig.practice()._buildShadowingOverlay();
    panel.onPlayMyVoice();
    (leaving ? panel.onExit : panel.onRecord)();
    QTRY_VERIFY(rig.practice().voicePlayer());
    const qint64 voiceId = rig.practice().voicePlayer()->textureId();
    QVERIFY(!rig.practice().isPlayingVoice());
    QVERIFY(rig.callsOf(voiceId).isEmpty());
    if (leaving) {
      QVERIFY(!rig.vm->isShadowing());
      QCOMPARE(rig.value().volume, 0.6);
    } else {
      QCOMPARE(rig.practice().phase(), ShadowingPhase::recording);
      QCOMPARE(rig.value().volume, 0.2);
      QVERIFY(rig.finishTake());
      QCOMPARE(rig.value().volume, 0.6);
    }
  }

  // A take started while the practice holds the video at its own 0.2 (the
  // preview of the last take plays, or an earlier take still seeks) notes
  // the learner's 0.6, not 0.2: the 0.6 comes back at the take's end and
  // when practice ends.
  void theLearnersVolumeComesBack_data() {
    QTest::addColumn<bool>("duringPreview");  // else: while a take's seek is held
    QTest::addColumn<QString>("press");
    QTest::newRow("Next during the preview") << true << "next";
    QTest::newRow("Retry during the preview") << true << "record";
    QTest::newRow("Record again while the take seeks") << false << "record";
    QTest::newRow("Next while the take seeks") << false << "next";
  }
  void theLearnersVolumeComesBack() {
    QFETCH(bool, duringPreview);
    QFETCH(QString, press);
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    rig.setVolume(0.6);
    if (duringPreview) {
      QVERIFY(rig.enterAt(ms(11000)));
      QVERIFY(rig.finishTake());
      rig.practice()._buildShadowingOverlay().onPlayMyVoice();
      QTRY_VERIFY(rig.practice().isPlayingVoice());
    } else {
      rig.backend.holdSeeks = true;
      rig.moveTo(ms(11000));
      rig.vm->_toggleShadowing();
      QTRY_COMPARE(rig.backend.heldSeeks(rig.video()), 1);
    }
    QCOMPARE(rig.value().volume, 0.2);
    const ShadowingOverlayArgs panel = rig.practice()._buildShadowingOverlay();
    (press == QLatin1String("next") ? panel.onNext : panel.onRecord)();
    if (!duringPreview) {
      QTRY_COMPARE(rig.backend.heldSeeks(rig.video()), 2);
      rig.backend.holdSeeks = false;
      rig.backend.completeSeeks(rig.video());
    }
    QTRY_COMPARE(rig.practice().phase(), ShadowingPhase::recording);
    QCOMPARE(rig.practice().lineIndex(), std::optional<qsizetype>(press == QLatin1String("next") ? 2 : 1));
    QCOMPARE(rig.practice().volumeBeforeShadowing(), 0.6);
    QVERIFY(rig.finishTake());
    QCOMPARE(rig.value().volume, 0.6);
    rig.vm->_toggleShadowing();
    QTRY_VERIFY(!rig.vm->isShadowing());
    QCOMPARE(rig.value().volume, 0.6);
  }

  // A transcript's times from outside the media's range: a line jump and a
  // take seek within the media (its end past it, its start before it)
  // instead of overflowing the player's clock.
  void transcriptTimesOutsideTheMedia_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<QString>("seek");
    QTest::newRow("1e13 s") << 1e13 << 1e13 + 1 << "seekTo 60000000";
    QTest::newRow("1e16 s") << 1e16 << 1e16 + 1 << "seekTo 60000000";
    const double largest = std::numeric_limits<double>::max();
    QTest::newRow("largest double") << largest << largest << "seekTo 60000000";
    QTest::newRow("negative") << -5.0 << -3.0 << "seekTo 0";
  }
  void transcriptTimesOutsideTheMedia() {
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QString, seek);
    Rig rig;
    QVERIFY(rig.openLines({{start, end, "Far away", {}}}));
    rig.clearCalls();
    // From 0 s the line lies ahead or behind: one of the two jumps reaches it.
    rig.vm->_jumpToNextSubtitle();
    rig.vm->_jumpToPreviousSubtitle();
    QTRY_COMPARE(rig.videoCalls().filter(QStringLiteral("seekTo")), QStringList{seek});
    QVERIFY(rig.enterAt(ms(0)));
    // (Played at its end, the video starts over: a later seek to 0.)
    QCOMPARE(rig.videoCalls().filter(QStringLiteral("seekTo")).mid(0, 2), (QStringList{seek, seek}));
    QCOMPARE(rig.practice()._shadowingEndMs(), start > 0 ? 60000 : 0);
  }

  // "Original" while the voice plays: the voice pauses, the line replays at
  // the restored volume and stops at its end, back in review.
  void originalWhileTheVoicePlays() {
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    QVERIFY(rig.enterAt(ms(11000)));
    QVERIFY(rig.finishTake());
    rig.practice()._buildShadowingOverlay().onPlayMyVoice();
    QTRY_VERIFY(rig.practice().isPlayingVoice());
    const qint64 voiceId = rig.practice().voicePlayer()->textureId();
    rig.clearCalls();
    rig.practice()._buildShadowingOverlay().onReplayOriginal();
    QTRY_COMPARE(rig.practice().phase(), ShadowingPhase::replayingOriginal);
    QVERIFY(!rig.practice().isPlayingVoice());
    QCOMPARE(rig.callsOf(voiceId), QStringList{QStringLiteral("pause")});
    QCOMPARE(rig.videoCalls(), (QStringList{QStringLiteral("seekTo 10000000"), QStringLiteral("setVolume 1"),
                                            QStringLiteral("play")}));
    rig.clearCalls();
    rig.backend.pushPosition(rig.video(), ms(12500));
    QTRY_COMPARE(rig.practice().phase(), ShadowingPhase::review);
    QCOMPARE(rig.videoCalls(), QStringList{QStringLiteral("pause")});
  }

  // A line from half a second before the media's end to past it: the take,
  // the line replayed from the video and the video under "Hear me" end at
  // the media's end, also when it comes before their play answered (no
  // report follows the end): the take however short, and kept; the replay
  // back in review; the video's volume back while the voice plays on.
  void endedByTheMediasEnd_data() {
    QTest::addColumn<QString>("what");  // take | original | hear
    QTest::addColumn<bool>("beforePlayAnswers");
    for (const char* what : {"take", "original", "hear"}) {
      QTest::addRow("%s, the end while it plays", what) << QString::fromLatin1(what) << false;
      QTest::addRow("%s, the end before its play answers", what) << QString::fromLatin1(what) << true;
    }
  }
  void endedByTheMediasEnd() {
    QFETCH(QString, what);
    QFETCH(bool, beforePlayAnswers);
    Rig rig;
    rig.backend.initializeOnCreate = std::make_pair(kShortMedia, QSizeF(640, 360));
    QVERIFY(rig.open({{50.0, 52.0, "Earlier line"}, {59.2, 60.2, "The last words"}}));
    rig.setVolume(0.6);
    const qint64 video = rig.video();
    const auto reachTheEnd = [&rig, video] { rig.backend.pushEvent(video, VideoEvent::completed()); };
    QList<ShadowingPhase> phases;
    QObject::connect(&rig.practice(), &ShadowingPractice::changed,
                     [&rig, &phases] { phases << rig.practice().phase(); });
    if (what != QLatin1String("take")) {
      QVERIFY(rig.enterAt(ms(59300)));
      QVERIFY(rig.finishTake());
    }
    if (beforePlayAnswers) {
      rig.backend.onPlay = [&reachTheEnd, video](qint64 texture) {
        if (texture == video) reachTheEnd();
      };
    }

    if (what == QLatin1String("take")) {
      rig.moveTo(ms(59300));
      rig.vm->_toggleShadowing();
      QTRY_VERIFY(phases.contains(ShadowingPhase::recording));
      if (!beforePlayAnswers) {
        rig.clock().advanceMSecs(500);
        reachTheEnd();
      }
      QTRY_COMPARE(rig.practice().lastTakeLineId(), std::optional<qint64>(rig.lineId(1)));
      QTRY_COMPARE(rig.practice().phase(), ShadowingPhase::review);
      QVERIFY(!rig.practice().recorder().isRecording());
      QCOMPARE(rig.value().volume, 0.6);
    } else if (what == QLatin1String("original")) {
      phases.clear();
      rig.practice()._buildShadowingOverlay().onReplayOriginal();
      QTRY_VERIFY(phases.contains(ShadowingPhase::replayingOriginal));
      if (!beforePlayAnswers) {
        rig.moveTo(ms(59600));
        reachTheEnd();
      }
      QTRY_COMPARE(rig.practice().phase(), ShadowingPhase::review);
    } else {
      rig.practice()._buildShadowingOverlay().onPlayMyVoice();
      QTRY_VERIFY(rig.practice().isPlayingVoice());
      if (!beforePlayAnswers) {
        QCOMPARE(rig.value().volume, 0.2);
        reachTheEnd();
      }
      QTRY_COMPARE(rig.value().volume, 0.6);
      QVERIFY(rig.practice().isPlayingVoice());
    }
    rig.backend.onPlay = nullptr;
  }

  // The playing video reaches the media's end while a take's seek is in
  // flight: that end is from before the seek and ends nothing. The take
  // plays its line from the line's start (not the video from 0) and records
  // until two seconds after the line.
  void anEndFromBeforeATakesSeek() {
    Rig rig;
    rig.backend.initializeOnCreate = std::make_pair(kShortMedia, QSizeF(640, 360));
    QVERIFY(rig.open({{50.0, 52.0, "Earlier line"}, {59.2, 60.2, "The last words"}}));
    rig.backend.holdSeeks = true;
    rig.setPlaying(rig.video(), true);
    QTRY_VERIFY(rig.value().isPlaying);
    rig.moveTo(ms(51000));
    rig.clearCalls();
    rig.vm->_toggleShadowing();
    QTRY_COMPARE(rig.backend.heldSeeks(rig.video()), 1);
    rig.backend.pushEvent(rig.video(), VideoEvent::completed());
    rig.backend.holdSeeks = false;
    rig.backend.completeSeeks(rig.video());
    QTRY_COMPARE(rig.practice().phase(), ShadowingPhase::recording);
    QCOMPARE(rig.videoCalls(), (QStringList{QStringLiteral("setVolume 0.2"), QStringLiteral("seekTo 50000000"),
                                            QStringLiteral("play")}));
    QVERIFY(rig.practice().recorder().isRecording());
    rig.clock().advanceMSecs(1000);
    rig.moveTo(ms(53999));
    QCOMPARE(rig.practice().phase(), ShadowingPhase::recording);
    rig.backend.pushPosition(rig.video(), ms(54000));
    QVERIFY(rig.inReview());
    QCOMPARE(rig.practice().lastTakeLineId(), std::optional<qint64>(rig.lineId(0)));
  }

  // Moving on: take names count across lines (try1, try2); "Prev" and
  // "Next"; "Next" on the last line says so and leaves with the volume back.
  void movingBetweenLines() {
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    rig.setVolume(0.5);
    QVERIFY(rig.enterAt(ms(11000)));
    QVERIFY(rig.finishTake());
    QCOMPARE(rig.practice().lastTakePath(), std::optional<QString>(rig.takePath(1, 1)));
    rig.practice()._buildShadowingOverlay().onNext();
    QTRY_COMPARE(rig.practice().lineIndex(), std::optional<qsizetype>(2));
    QTRY_COMPARE(rig.practice().phase(), ShadowingPhase::recording);
    QVERIFY(rig.finishTake());
    QCOMPARE(rig.practice().lastTakePath(), std::optional<QString>(rig.takePath(2, 2)));
    ShadowingOverlayArgs panel = rig.practice()._buildShadowingOverlay();
    QCOMPARE(panel.takeCount, 2);
    QVERIFY(panel.hasTake);

    rig.practice()._buildShadowingOverlay().onPrevious();
    QTRY_COMPARE(rig.practice().lineIndex(), std::optional<qsizetype>(1));
    QVERIFY(rig.finishTake());
    rig.practice()._buildShadowingOverlay().onPrevious();
    QTRY_COMPARE(rig.practice().lineIndex(), std::optional<qsizetype>(0));
    QVERIFY(rig.finishTake());
    QVERIFY(!rig.practice()._buildShadowingOverlay().hasPrevious);
    QCOMPARE(rig.practice().takeCount(), 4);

    rig.practice()._buildShadowingOverlay().onNext();
    QTRY_COMPARE(rig.practice().lineIndex(), std::optional<qsizetype>(1));
    QVERIFY(rig.finishTake());
    rig.practice()._buildShadowingOverlay().onNext();
    QTRY_COMPARE(rig.practice().lineIndex(), std::optional<qsizetype>(2));
    QVERIFY(rig.finishTake());
    rig.practice()._buildShadowingOverlay().onNext();
    QTRY_VERIFY(!rig.vm->isShadowing());
    QCOMPARE(rig.notices, QStringList{QStringLiteral("That was the last sentence!")});
    QCOMPARE(rig.value().volume, 0.5);
    QCOMPARE(rig.practice().lineIndex(), std::nullopt);
  }

  // Leaving during a recording: the video goes on at the restored volume,
  // no take is kept; the count and an earlier take stay, so re-entering on
  // that line offers it again even when the new take keeps nothing.
  void leavingAndComingBack() {
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    QVERIFY(rig.enterAt(ms(11000)));
    QVERIFY(rig.finishTake());
    const auto kept = rig.practice().lastTakePath();
    rig.practice()._buildShadowingOverlay().onRecord();
    QTRY_COMPARE(rig.practice().phase(), ShadowingPhase::recording);
    rig.clearCalls();
    rig.vm->_toggleShadowing();
    QTRY_VERIFY(!rig.vm->isShadowing());
    QCOMPARE(rig.videoCalls(), QStringList{QStringLiteral("setVolume 1")});
    QVERIFY(rig.value().isPlaying);
    QCOMPARE(rig.value().volume, 1.0);
    QCOMPARE(rig.practice().lastTakePath(), kept);
    QCOMPARE(rig.practice().takeCount(), 2);
    QCOMPARE(rig.practice().phase(), ShadowingPhase::review);

    rig.microphone->samplesPerTake = 0;
    QVERIFY(rig.enterAt(ms(11500)));
    QCOMPARE(rig.practice().takeCount(), 3);
    QVERIFY2(!rig.practice()._buildShadowingOverlay().hasTake, "no take is offered while recording");
    rig.practice()._buildShadowingOverlay().onStopEarly();
    QVERIFY(rig.inReview());
    QVERIFY(rig.practice()._buildShadowingOverlay().hasTake);
    QCOMPARE(rig.practice().lastTakePath(), kept);
  }

  // A user volume of 0 gives back 1.0.
  void silentVideoGetsFullVolumeBack() {
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    rig.setVolume(0.0);
    QVERIFY(rig.enterAt(ms(2500)));
    QCOMPARE(rig.practice().volumeBeforeShadowing(), 1.0);
    QVERIFY(rig.finishTake());
    QCOMPARE(rig.value().volume, 1.0);
  }

  // A start that fails: its notification, the count stays raised, nothing
  // else moves; on entering practice stays on without a line, so "Record"
  // takes the first line.
  void recordingFailsToStart() {
    Rig rig;
    rig.microphone->startFailure = QStringLiteral("device busy");
    QVERIFY(rig.open(kThreeLines));
    rig.moveTo(ms(11000));
    rig.clearCalls();
    rig.vm->_toggleShadowing();
    QTRY_COMPARE(rig.notices, QStringList{QStringLiteral("Could not start recording: device busy")});
    QVERIFY(rig.vm->isShadowing());
    QCOMPARE(rig.practice().phase(), ShadowingPhase::review);
    QCOMPARE(rig.practice().lineIndex(), std::nullopt);
    QCOMPARE(rig.practice().takeCount(), 1);
    QVERIFY(rig.videoCalls().isEmpty());
    const ShadowingOverlayArgs panel = rig.practice()._buildShadowingOverlay();
    QVERIFY(!panel.line && !panel.hasPrevious && !panel.hasTake);

    rig.microphone->startFailure.reset();
    panel.onRecord();
    QTRY_COMPARE(rig.practice().phase(), ShadowingPhase::recording);
    QCOMPARE(rig.practice().lineIndex(), std::optional<qsizetype>(0));
    QCOMPARE(rig.microphone->calls.last(), QStringLiteral("start ") + rig.takePath(0, 2));
  }

  // The voice cannot be played: its notification, the flag stays false.
  void voiceFailsToPlay() {
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    QVERIFY(rig.enterAt(ms(11000)));
    QVERIFY(rig.finishTake());
    rig.backend.createFailure = QStringLiteral("no such file");
    rig.practice()._buildShadowingOverlay().onPlayMyVoice();
    QTRY_COMPARE(rig.notices.size(), 1);
    QVERIFY(rig.notices.first().startsWith(QStringLiteral("Could not play your recording: ")));
    QVERIFY(!rig.practice().isPlayingVoice());
    QVERIFY(!rig.practice().voicePlayer());
  }

  // Disposal during a take: the voice player goes, then the recorder
  // stops and lets go of the device, after the video.
  void disposalOrder() {
    Rig rig;
    QVERIFY(rig.open(kThreeLines));
    QVERIFY(rig.enterAt(ms(11000)));
    QVERIFY(rig.finishTake());
    rig.practice()._buildShadowingOverlay().onPlayMyVoice();
    QTRY_VERIFY(rig.practice().isPlayingVoice());
    const qint64 voiceId = rig.practice().voicePlayer()->textureId();
    rig.practice()._buildShadowingOverlay().onRecord();
    QTRY_COMPARE(rig.practice().phase(), ShadowingPhase::recording);
    const QString running = rig.takePath(1, 2);
    rig.vm.reset();
    QCOMPARE(rig.disposeSteps.mid(rig.disposeSteps.indexOf(QStringLiteral("controller"))),
             (QStringList{QStringLiteral("controller"), QStringLiteral("view"), QStringLiteral("voicePlayer"),
                          QStringLiteral("recorder")}));
    QVERIFY(!rig.backend.isAlive(voiceId));
    QCOMPARE(rig.microphone->calls.mid(rig.microphone->calls.size() - 2),
             (QStringList{QStringLiteral("stop"), QStringLiteral("release")}));
    QVERIFY2(QFileInfo::exists(running), "the running take was finished before the recorder was released");
  }
};

QTEST_MAIN(TestShadowingPractice)
#include "tst_shadowing_practice.moc"
