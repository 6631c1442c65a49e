// The video surface over real libmpv output, under the X server: the frame
// drawn aspect-fit on opaque black bars, kept while the surface moves
// inside its window, and one picture per controller.
#include "core/player/video_player_backend.h"
#include "core/player/video_player_controller.h"
#include "media/libmpv_player.h"
#include "media/mpv_video_output.h"
#include "media/mpv_video_player.h"
#include "support/core/await.h"
#include "support/core/media_fixtures.h"
#include "support/ui/ui_harness.h"
#include "ui/player/video_surface.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Compares channel by channel, so with the default tolerance a red of 200 accepts 184 to 216.
// Alpha has no tolerance: a pixel of the right colour that is even slightly see-through fails.
bool near(QRgb pixel, int r, int g, int b, int tolerance = 16) {
  return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
         std::abs(qBlue(pixel) - b) <= tolerance && qAlpha(pixel) == 255;
}

QString describe(QRgb pixel) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(qRed(pixel))
      .arg(qGreen(pixel))
      .arg(qBlue(pixel))
      .arg(qAlpha(pixel));
}

// Owns the controller but only borrows the surface, which belongs to its parent widget.
struct Shown {
  std::unique_ptr<VideoPlayerController> controller;
  VideoSurface* surface = nullptr;
};

// A controller on the file, initialised, its surface showing a drawn frame.
bool showClip(Shown& shown, const QString& path, VideoSurface* surface) {
  shown.controller = VideoPlayerController::file(path);
  shown.surface = surface;
  const auto outcome = awaitTask(shown.controller->initialize());
  if (!outcome.ok()) {
    qWarning() << "initialize failed:" << outcome.errorText();
    return false;
  }
  // Attached only once initialisation has succeeded. No frame is awaited here, so callers that
  // need one follow with waitForFrame.
  surface->setController(shown.controller.get());
  return true;
}

// The output may still be null just after the controller is attached, hence the null check before
// hasFrame on every poll.
bool waitForFrame(VideoSurface* surface) {
  return spinUntil([surface] { return surface->output() && surface->output()->hasFrame(); }, 10s);
}

}  // namespace

class TestVideoSurfaceGl : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // A skip in initTestCase skips every test of the class, so a machine without the fixtures
    // reports skips rather than failures.
    if (!MediaFixtures::get().available()) QSKIP(qPrintable(MediaFixtures::get().error()));
    MpvVideoPlayer::initializeEngine();
  }
  void init() {
    // Runs before each test and each data row, because cleanup resets the backend after each one.
    MpvVideoPlayer::registerWith(
        LibmpvPlayer::factory(LibmpvConfig{QStringLiteral("libmpv"), QStringLiteral("null")}));
  }
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    // The test's locals are gone by now, so a handle still alive was leaked by the test that just
    // ran. The retry keeps the event loop turning for handles that are released late.
    QTRY_COMPARE(LibmpvPlayer::liveHandleCount(), 0);
  }

  void frameIsFittedAndCentredOnBlackBars_data() {
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QPoint>("barPoint");
    // The clip is 64x48. In 480x160 it scales by 160/48 to about 213x160, leaving side bars about
    // 133 wide, so x = 20 lies in the left one. In 160x480 it scales by 2.5 to 160x120, leaving
    // bars 180 high, so y = 20 lies in the top one.
    QTest::newRow("wide") << QSize(480, 160) << QPoint(20, 80);
    QTest::newRow("tall") << QSize(160, 480) << QPoint(80, 20);
  }
  void frameIsFittedAndCentredOnBlackBars() {
    QFETCH(QSize, box);
    QFETCH(QPoint, barPoint);
    QWidget window;
    window.resize(box);
    auto* surface = new VideoSurface(&window);
    surface->setGeometry(QRect(QPoint(0, 0), box));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Shown shown;
    QVERIFY(showClip(shown, MediaFixtures::get().colourClip(), surface));
    QVERIFY(waitForFrame(surface));
    QCOMPARE(surface->output()->frameSize(), QSize(64, 48));
    // Retried because hasFrame speaks for the output, not for what the surface has painted.
    QTRY_VERIFY(near(surface->grabFramebuffer().pixel(box.width() / 2, box.height() / 2),
                     MediaFixtures::kClipRed, MediaFixtures::kClipGreen, MediaFixtures::kClipBlue));
    // Grabbed only after the centre has shown the clip's colour; a surface that had drawn nothing
    // but black would satisfy the bar check too.
    const QImage image = surface->grabFramebuffer();
    QVERIFY2(near(image.pixel(barPoint), 0, 0, 0, 0), qPrintable(describe(image.pixel(barPoint))));
    // The fitted picture spans the short side of the box.
    const bool wide = box.width() > box.height();
    // Two pixels inside the side the picture touches: (240, 2) for the wide box, (2, 240) for the
    // tall one.
    const QPoint edge = wide ? QPoint(box.width() / 2, 2) : QPoint(2, box.height() / 2);
    QVERIFY2(qAlpha(image.pixel(edge)) == 255, qPrintable(describe(image.pixel(edge))));
    QVERIFY(awaitTask(shown.controller->dispose()).ok());
    QTRY_VERIFY(!surface->output());
  }

  void gallery() {
    const QList<std::tuple<QString, QString, QSize>> shots = {
        {"surface-wide.png", MediaFixtures::get().patternClip(), QSize(480, 200)},
        {"surface-tall.png", MediaFixtures::get().patternClip(), QSize(200, 400)},
        {"surface-audio-only.png", MediaFixtures::get().toneWav(), QSize(320, 180)},
    };
    for (const auto& [name, clip, box] : shots) {
      QWidget window;
      window.resize(box);
      // A backdrop that would show wherever the surface let it through.
      window.setStyleSheet(
          QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #334, stop:1 #667);"));
      window.setAttribute(Qt::WA_StyledBackground);
      auto* surface = new VideoSurface(&window);
      surface->setGeometry(QRect(QPoint(0, 0), box));
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      Shown shown;
      QVERIFY(showClip(shown, clip, surface));
      // The file name selects the branch, so renaming the audio shot in the list means renaming it
      // here; otherwise the test waits for a frame that audio cannot supply.
      if (name != "surface-audio-only.png") {
        QVERIFY(waitForFrame(surface));
      } else {
        QCOMPARE(shown.controller->value().size, QSizeF(0, 0));
        // The absence of a frame cannot be polled for, so a late one gets 200 ms to turn up before
        // the check.
        QTest::qWait(200);
        QVERIFY(!surface->output() || !surface->output()->hasFrame());
        const QImage image = surface->grabFramebuffer();
        const QRgb centre = image.pixel(box.width() / 2, box.height() / 2);
        // Zero tolerance: any trace of the window's gradient in the centre fails.
        QVERIFY2(near(centre, 0, 0, 0, 0), qPrintable(describe(centre)));
      }
      // Lets pending paints run before the window is captured.
      QTest::qWait(50);
      QVERIFY(saveScreenshot(&window, name));
      QVERIFY(awaitTask(shown.controller->dispose()).ok());
    }
  }

  void keepsDrawingWhenMovedBetweenParentsAndWindows() {
    QWidget window;
    window.resize(640, 240);
    auto* layout = new QHBoxLayout(&window);
    auto* left = new QWidget(&window);
    auto* right = new QWidget(&window);
    layout->addWidget(left);
    layout->addWidget(right);
    auto* leftLayout = new QHBoxLayout(left);
    auto* rightLayout = new QHBoxLayout(right);
    auto* surface = new VideoSurface(left);
    leftLayout->addWidget(surface);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Shown shown;
    QVERIFY(showClip(shown, MediaFixtures::get().colourClip(), surface));
    QVERIFY(waitForFrame(surface));
    // Takes the centre from the grabbed image itself, since the layouts give the surface a
    // different size after each move.
    auto centreIsClip = [surface]() {
      const QImage image = surface->grabFramebuffer();
      return near(image.pixel(image.width() / 2, image.height() / 2), MediaFixtures::kClipRed,
                  MediaFixtures::kClipGreen, MediaFixtures::kClipBlue);
    };
    QTRY_VERIFY(centreIsClip());
    rightLayout->addWidget(surface);  // moves it to the other parent
    QCOMPARE(surface->parentWidget(), right);
    QVERIFY(awaitTask(shown.controller->play()).ok());
    // The colour alone could come from the frame drawn before the move. A count that rises from
    // here shows that rendering goes on under the new parent.
    const int before = surface->output()->framesRendered();
    QTRY_VERIFY(surface->output()->framesRendered() > before);
    QTRY_VERIFY(centreIsClip());

    // Another window: a new GL context, the surface's objects made afresh.
    QWidget otherWindow;
    otherWindow.resize(320, 240);
    auto* otherLayout = new QHBoxLayout(&otherWindow);
    otherLayout->addWidget(surface);
    otherWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&otherWindow));
    QCOMPARE(surface->window(), &otherWindow);
    QTRY_VERIFY(centreIsClip());
    QVERIFY(awaitTask(shown.controller->dispose()).ok());
    // Deleted while the controller and both windows still exist. A deleted child leaves its
    // parent's list, so otherWindow does not delete it again.
    delete surface;
  }

  void twoPlayersTwoPictures() {
    QWidget window;
    window.resize(640, 240);
    auto* layout = new QHBoxLayout(&window);
    auto* first = new VideoSurface(&window);
    auto* second = new VideoSurface(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Shown a;
    Shown b;
    QVERIFY(showClip(a, MediaFixtures::get().colourClip(), first));
    QVERIFY(showClip(b, MediaFixtures::get().patternClip(), second));
    QVERIFY(waitForFrame(first));
    QVERIFY(waitForFrame(second));
    QVERIFY(first->output() != second->output());
    // The two clips differ in size, which shows that each surface got its own controller's
    // picture.
    QCOMPARE(first->output()->frameSize(), QSize(64, 48));
    QCOMPARE(second->output()->frameSize(), QSize(160, 120));
    QVERIFY(awaitTask(a.controller->play()).ok());
    QVERIFY(awaitTask(b.controller->play()).ok());
    // Both counts must pass 2 in the same check, so neither player may stall while the other runs.
    QTRY_VERIFY(first->output()->framesRendered() > 2 && second->output()->framesRendered() > 2);
    // Switching a surface to the other controller shows the other picture.
    first->setController(b.controller.get());
    // The output follows the controller, not the surface, so both surfaces now share one. Compared
    // without a retry: setController has to switch before it returns.
    QCOMPARE(first->output(), second->output());
    QVERIFY(awaitTask(a.controller->dispose()).ok());
    QVERIFY(awaitTask(b.controller->dispose()).ok());
  }
};

int main(int argc, char** argv) {
  // No share context at start, as in the application: the first video
  // surface or output makes it.
  QApplication app(argc, argv);
  TestVideoSurfaceGl test;
  // The exit code is nonzero when a test fails, which is how a test runner learns of it.
  return QTest::qExec(&test, argc, argv);
}
#include "tst_video_surface_gl.moc"
