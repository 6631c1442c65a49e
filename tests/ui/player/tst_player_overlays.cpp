// The two overlays as widgets, driven with mouse events over the fake back
// end: a word click calls back, clicks outside the box reach what is below,
// the seek bar seeks once at a drag's end and not at all for a cancelled one,
// the row is not rebuilt by position ticks, and no control takes the focus.
#include "core/player/video_player_backend.h"
#include "support/core/await.h"
#include "support/core/fake_video_backend.h"
#include "ui/player/subtitle_overlay.h"
#include "ui/player/video_controls_overlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

using namespace std::chrono_literals;

namespace {

class ClickCounter final : public QWidget {
 public:
  using QWidget::QWidget;
  int clicks = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

struct Rig {
  Rig() : backend(FakeVideoBackend::install()) {
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    backend.plainBehaviour = true;
    backend.initializeOnCreate = std::make_pair(Duration(100'000'000), QSizeF(64, 48));
    controller = VideoPlayerController::file(QStringLiteral("/tmp/clip.mp4"));
  }
  bool initialize() {
    const bool ok = awaitTask(controller->initialize()).ok();
    backend.clearCalls();
    return ok;
  }
  void moveTo(qint64 ms) {
    backend.pushPosition(controller->textureId(), Duration(ms * 1000));
    QTRY_COMPARE(controller->value().position, Duration(ms * 1000));
  }
  std::size_t seeks() const { return backend.callsNamed(QStringLiteral("seekTo")).size(); }
  FakeVideoBackend& backend;
  std::unique_ptr<VideoPlayerController> controller;
};

SubtitleLine line(qint64 id, double start, double end, QString text) {
  SubtitleLine out;
  out.id = id;
  out.start = start;
  out.end = end;
  out.text = std::move(text);
  return out;
}

}  // namespace

class TestPlayerOverlays : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { VideoPlayerBackend::resetForTesting(); }
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    VideoPlayerController::resetTestSeams();
  }

  void subtitleWordClickAndClickThrough() {
    Rig rig;
    QWidget stack;
    stack.resize(800, 450);
    auto* below = new ClickCounter(&stack);
    below->setGeometry(stack.rect());
    QStringList tapped;
    auto* overlay = new SubtitleOverlay(
        rig.controller.get(), {line(1, 1.0, 5.0, QStringLiteral("<b>x</b> <img src=q> hello,"))},
        [&tapped](const QString& word, double, std::optional<qint64>, std::optional<qint64>,
                  std::optional<SubtitleLine>) { tapped << word; },
        {}, &stack);
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    QVERIFY(overlay->boxRect().isEmpty());  // not initialised: no box
    QVERIFY(rig.initialize());
    rig.moveTo(2000);
    QTRY_VERIFY(!overlay->boxRect().isEmpty());
    const auto words = overlay->wordViews();
    QCOMPARE(words.size(), 4);
    QCOMPARE(words[0]->accessibleName(), QStringLiteral("<b>x</b>"));  // plain text, as it stands
    QTest::mouseClick(stack.windowHandle(), Qt::LeftButton, {},
                      words[3]->mapTo(&stack, words[3]->rect().center()));
    QCOMPARE(tapped, QStringList{QStringLiteral("hello")});
    QCOMPARE(below->clicks, 0);
    // Outside the box the click reaches the widget below.
    QTest::mouseClick(stack.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(below->clicks, 1);
    // A gap: no box, and the whole area passes clicks through.
    rig.moveTo(6000);
    QTRY_VERIFY(overlay->boxRect().isEmpty());
    QTest::mouseClick(stack.windowHandle(), Qt::LeftButton, {}, QPoint(400, 330));
    QCOMPARE(below->clicks, 2);
  }

  void seekBarDragAndCancel() {
    Rig rig;
    QVERIFY(rig.initialize());
    QWidget stack;
    stack.resize(800, 450);
    auto* overlay = new VideoControlsOverlay(
        rig.controller.get(), [](double) {}, [] {}, [] {}, [] {}, false, false, &stack);
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    QTRY_VERIFY(overlay->isVisible());
    QCOMPARE(overlay->geometry(), QRect(0, 450 - 108, 800, 108));
    QWidget* bar = overlay->progressBar();
    const int y = bar->height() / 2;
    // A click seeks at once.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, y));
    QTRY_COMPARE(rig.seeks(), std::size_t(1));
    // A drag seeks once, at its end.
    rig.backend.clearCalls();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, y));
    for (int x = 20; x <= 300; x += 40) QTest::mouseMove(bar, QPoint(x, y));
    QCoreApplication::processEvents();
    QCOMPARE(rig.seeks(), std::size_t(0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(300, y));
    QTRY_COMPARE(rig.seeks(), std::size_t(1));
    // Escape during the drag cancels it: no seek.
    rig.backend.clearCalls();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, y));
    QTest::mouseMove(bar, QPoint(200, y));
    QTest::keyClick(bar, Qt::Key_Escape);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(200, y));
    QCoreApplication::processEvents();
    QCOMPARE(rig.seeks(), std::size_t(0));
  }

  void ticksDoNotRebuildAndNothingTakesFocus() {
    Rig rig;
    QWidget stack;
    stack.resize(800, 450);
    auto* overlay = new VideoControlsOverlay(
        rig.controller.get(), [](double) {}, [] {}, [] {}, [] {}, false, false, &stack);
    stack.show();
    QVERIFY(!overlay->isVisible());  // nothing until initialised
    QVERIFY(rig.initialize());
    QTRY_VERIFY(overlay->isVisible());
    const int builds = overlay->rowBuilds();
    for (int ms = 1000; ms <= 5000; ms += 500) rig.moveTo(ms);
    QCOMPARE(overlay->rowBuilds(), builds);
    const auto buttons = overlay->findChildren<QAbstractButton*>();
    QVERIFY(!buttons.isEmpty());
    for (auto* button : buttons) QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QVERIFY(overlay->findChild<QWidget*>(QStringLiteral("shadowing_toggle")));
    QVERIFY(overlay->findChild<QWidget*>(QStringLiteral("playback_speed_toggle")));
    QVERIFY(overlay->findChild<QWidget*>(QStringLiteral("video_controls_expanded")));
    QVERIFY(overlay->findChild<QWidget*>(QStringLiteral("video_controls_collapsed")));

    // Collapsed while playing: a tap above the thin line reaches the view below.
    auto* below = new ClickCounter(&stack);
    below->setGeometry(stack.rect());
    below->lower();
    below->show();
    overlay->model().setHideIntervalForTesting(20);
    overlay->model()._togglePlayPause();
    QTRY_VERIFY(!overlay->model()._controlsVisible);
    QTRY_VERIFY(!overlay->mask().isEmpty());
    QTest::mouseClick(stack.windowHandle(), Qt::LeftButton, {}, QPoint(400, 450 - 60));
    QCOMPARE(below->clicks, 1);
    // The line itself brings the bar back.
    QTest::mouseClick(stack.windowHandle(), Qt::LeftButton, {}, QPoint(400, 450 - 5));
    QTRY_VERIFY(overlay->model()._controlsVisible);
    QCOMPARE(below->clicks, 1);
  }
};

QTEST_MAIN(TestPlayerOverlays)
#include "tst_player_overlays.moc"
