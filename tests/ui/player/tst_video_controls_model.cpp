// The controls overlay's logic over the fake back end: the row by width,
// the time text, jumps, volume and mute, speed, the seek bar, auto-hide.
#include "core/player/video_player_backend.h"
#include "support/core/await.h"
#include "support/core/fake_video_backend.h"
#include "ui/player/video_controls_model.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Shared setup: the fake back end is installed first, so the controller made afterwards works
// against it. Tests push events under the controller's texture id and read back the recorded
// calls. The rig owns the controller but only refers to the back end; models take a raw controller
// pointer, so a test declares them after its rig.
struct Rig {
  explicit Rig(Duration duration = Duration(60'000'000)) : backend(FakeVideoBackend::install()) {
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    backend.plainBehaviour = true;
    backend.initializeOnCreate = std::make_pair(duration, QSizeF(64, 48));
    controller = VideoPlayerController::file(QStringLiteral("/tmp/clip.mp4"));
  }
  // The recorded calls are dropped afterwards, so later checks see just what the test itself
  // caused.
  bool initialize() {
    const bool ok = awaitTask(controller->initialize()).ok();
    backend.clearCalls();
    return ok;
  }
  // Duration counts microseconds: 4000 ms is pushed as 4'000'000. A failed wait leaves this
  // helper, not the calling test, which runs on though already marked as failed.
  void moveTo(qint64 ms) {
    backend.pushPosition(controller->textureId(), Duration(ms * 1000));
    QTRY_COMPARE(controller->value().position, Duration(ms * 1000));
  }
  // Empty means no seek was recorded, which keeps "not yet" apart from a seek to 0 while a test
  // waits.
  std::optional<qint64> lastSeekMs() const {
    const auto seeks = backend.callsNamed(QStringLiteral("seekTo"));
    if (seeks.empty()) return std::nullopt;
    return seeks.back().args.value(0).toLongLong() / 1000;
  }
  FakeVideoBackend& backend;
  std::unique_ptr<VideoPlayerController> controller;
};

// Flattens a row to one string per entry, so that a single comparison covers order, presence and
// variant. The time entry gets a fixed name and a volume entry with its slider a suffix.
QStringList tooltips(const QList<ControlEntry>& row) {
  QStringList out;
  for (const auto& c : row)
    out << (c.kind == ControlKind::time                     ? (c.withDuration ? "time/duration" : "time")
            : c.kind == ControlKind::volume && c.withSlider ? c.tooltip + "+slider"
                                                            : c.tooltip);
  return out;
}

}  // namespace

class TestVideoControlsModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { VideoPlayerBackend::resetForTesting(); }
  // The rig's position interval and installed back end are static state that outlives it, so both
  // are reset before the next test.
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    VideoPlayerController::resetTestSeams();
  }

  void rowByWidthAndTooltips() {
    Rig rig;
    QVERIFY(rig.initialize());
    auto noop = [] {};
    VideoControlsModel model(
        rig.controller.get(), [](double) {}, noop, noop, noop, false, false);
    // 459 and 460 pin the breakpoint: one pixel less loses both jump buttons and the duration.
    QCOMPARE(tooltips(model._buildControlsRow(459)),
             (QStringList{"Play", "time", "Mute", "Use slow speed",
                          "Shadowing practice - repeat one sentence", "More controls", "Enter fullscreen"}));
    QCOMPARE(tooltips(model._buildControlsRow(460)),
             (QStringList{"Play", "Back 10 seconds", "Forward 10 seconds", "time/duration", "Mute",
                          "Use slow speed", "Shadowing practice - repeat one sentence", "More controls",
                          "Enter fullscreen"}));
    // At 760 the volume gains its slider and "Vocabulary and search" stands in place of "More
    // controls".
    QCOMPARE(tooltips(model._buildControlsRow(760)),
             (QStringList{"Play", "Back 10 seconds", "Forward 10 seconds", "time/duration", "Mute+slider",
                          "Use slow speed", "Shadowing practice - repeat one sentence",
                          "Vocabulary and search", "Enter fullscreen"}));
    VideoControlsModel on(
        rig.controller.get(), [](double) {}, noop, noop, noop, true, true);
    const auto row = on._buildControlsRow(760);
    // Index 6 is the shadowing button in the full row, after play, two jumps, time, volume and
    // speed.
    QCOMPARE(row[6].tooltip, QStringLiteral("Exit shadowing practice"));
    QVERIFY(row[6].primary);
    QCOMPARE(row.last().tooltip, QStringLiteral("Exit fullscreen"));
    // The clip player's bar: no host buttons.
    VideoControlsModel clip(rig.controller.get(), [](double) {});
    QCOMPARE(tooltips(clip._buildControlsRow(900)),
             (QStringList{"Play", "Back 10 seconds", "Forward 10 seconds", "time/duration", "Mute+slider",
                          "Use slow speed"}));
  }

  void formatDuration() {
    // 3599 s is the last value without an hour field; hours are padded to two digits but may grow
    // to three.
    QCOMPARE(VideoControlsModel::_formatDuration(Duration((59 * 60 + 59) * 1'000'000LL)),
             QStringLiteral("59:59"));
    QCOMPARE(VideoControlsModel::_formatDuration(Duration(3600 * 1'000'000LL)), QStringLiteral("01:00:00"));
    QCOMPARE(VideoControlsModel::_formatDuration(Duration(100 * 3600 * 1'000'000LL)),
             QStringLiteral("100:00:00"));
    QCOMPARE(VideoControlsModel::_formatDuration(Duration(0)), QStringLiteral("00:00"));
  }

  void jumpsVolumeAndSpeed() {
    Rig rig;
    QVERIFY(rig.initialize());
    std::vector<double> speeds;
    VideoControlsModel model(rig.controller.get(), [&speeds](double s) { speeds.push_back(s); });
    // Both jumps overshoot the 60 s clip and are clamped: 4 - 10 gives 0, 54 + 10 gives 60 s.
    rig.moveTo(4000);
    model._seekRelative(-10);
    QTRY_COMPARE(rig.lastSeekMs(), 0);
    rig.moveTo(54000);
    model._seekRelative(10);
    QTRY_COMPARE(rig.lastSeekMs(), 60000);

    model._setVolume(0.3);
    QTRY_COMPARE(model._volume, 0.3);
    // A volume of zero set directly must not replace the remembered 0.3, which unmuting brings
    // back.
    model._setVolume(0.0);
    QTRY_COMPARE(model._volume, 0.0);
    model._toggleMute();
    QTRY_COMPARE(model._volume, 0.3);
    model._setVolume(2.0);
    QTRY_COMPARE(model._volume, 1.0);

    // The toggle only asks for a speed through the callback; the selected state follows the speed
    // the controller reports, hence the pushes. From 1.25 it asks for 0.5, and from 0.5 for 1.0,
    // not for the earlier 1.25.
    rig.backend.pushSpeed(rig.controller->textureId(), 1.25);
    QTRY_COMPARE(model._playbackSpeed, 1.25);
    QVERIFY(!model.speedSelected());
    model.pressSpeedToggle();
    rig.backend.pushSpeed(rig.controller->textureId(), 0.5);
    QTRY_VERIFY(model.speedSelected());
    model.pressSpeedToggle();
    QCOMPARE(speeds, (std::vector<double>{0.5, 1.0}));
  }

  void seekBar() {
    Rig rig;
    QVERIFY(rig.initialize());
    rig.backend.pushEvent(rig.controller->textureId(),
                          VideoEvent::bufferingUpdate({DurationRange{Duration(0), Duration(90'000'000)}}));
    rig.moveTo(15000);
    VideoControlsModel overlay(rig.controller.get(), [](double) {});
    QTRY_COMPARE(overlay.bufferedFraction(), 1.0);  // buffered past the end
    QCOMPARE(overlay.playedFraction(), 0.25);
    ProgressBarModel bar(rig.controller.get(), [&overlay] { overlay._registerInteraction(); });
    QCOMPARE(ProgressBarModel::thumbLeft(0.0, 100), 0.0);
    // At the end the thumb's left edge stops 12 short of the width, so it stays inside the bar.
    QCOMPARE(ProgressBarModel::thumbLeft(1.0, 100), 88.0);
    QCOMPARE(ProgressBarModel::previewLeft(0.5, 100), 25.0);
    QCOMPARE(ProgressBarModel::previewLeft(std::nullopt, 100), 0.0);
    // A drag moves only the bar; the seek comes once, at its end.
    bar.dragStart(10, 200);
    // 100 of 200 is half of 60 s, so the preview reads 00:30 while the controller stays at 15 s.
    bar.dragUpdate(100, 200);
    QCOMPARE(bar.shownFraction(), 0.5);
    QCOMPARE(bar.previewText(), QStringLiteral("00:30"));
    QVERIFY(rig.backend.callsNamed(QStringLiteral("seekTo")).empty());
    bar.dragEnd();
    QTRY_COMPARE(rig.lastSeekMs(), 30000);
    // A cancelled drag does not seek.
    rig.backend.clearCalls();
    bar.dragStart(10, 200);
    bar.dragCancel();
    QVERIFY(!bar._previewFraction);
    // Lets a seek that was merely queued run, so that the check below could catch it.
    QCoreApplication::processEvents();
    QVERIFY(rig.backend.callsNamed(QStringLiteral("seekTo")).empty());
  }

  void zeroDuration() {
    Rig rig(Duration(0));
    // The replacement controller is never initialized and has no duration, so the fractions must
    // come out as 0 rather than divide by zero. It is swapped in before the models take its
    // pointer.
    rig.backend.initializeOnCreate.reset();
    rig.controller = VideoPlayerController::file(QStringLiteral("/tmp/x.mp4"));
    VideoControlsModel overlay(rig.controller.get(), [](double) {});
    ProgressBarModel bar(rig.controller.get(), {});
    QCOMPARE(overlay.playedFraction(), 0.0);
    QCOMPARE(overlay.bufferedFraction(), 0.0);
    bar.enter();
    bar.tapDown(50, 100);
    QCOMPARE(bar.previewText(), QStringLiteral("00:00"));
    QVERIFY(rig.backend.callsNamed(QStringLiteral("seekTo")).empty());
  }

  void autoHide() {
    Rig rig;
    QVERIFY(rig.initialize());
    int shadowing = 0;
    VideoControlsModel model(
        rig.controller.get(), [](double) {}, {}, {}, [&shadowing] { ++shadowing; });
    // Short enough for the real timer to fire well within the waits below.
    model.setHideIntervalForTesting(50);
    QVERIFY(model._isInitialized);
    QVERIFY(!model.hideTimerActive());  // paused: no timer
    model._togglePlayPause();
    QTRY_VERIFY(model._isPlaying);
    QTRY_VERIFY(!model._controlsVisible);
    // From here to the pointer's exit no event loop runs, so the 50 ms timer cannot fire between
    // the checks.
    model._registerInteraction();
    QVERIFY(model._controlsVisible);
    model._onControlsEnter();
    QVERIFY(!model.hideTimerActive());
    model._onControlsExit();
    QVERIFY(model.hideTimerActive());
    // Host buttons leave the timer alone.
    model._onControlsEnter();
    // The pointer is still over the bar: had this press counted as an interaction, the timer would
    // be running again.
    model.toggleShadowing();
    QCOMPARE(shadowing, 1);
    QVERIFY(!model.hideTimerActive());
    model._onControlsExit();
    QTRY_VERIFY(!model._controlsVisible);
    // Pausing shows the bar and keeps it up.
    model._togglePlayPause();
    QTRY_VERIFY(!model._isPlaying);
    QVERIFY(model._controlsVisible);
    QVERIFY(!model.hideTimerActive());
  }
};

// Runs on a QCoreApplication without a display, so the models tested here must not need widgets.
QTEST_GUILESS_MAIN(TestVideoControlsModel)
#include "tst_video_controls_model.moc"
