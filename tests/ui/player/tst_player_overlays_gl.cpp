// The two overlays over a real video surface under the X server: one real
// hover over an expression with its tooltip, and the gallery of both views.
#include "core/base/json.h"
#include "core/labels/label_service.h"
#include "core/platform/key_value_store.h"
#include "core/player/video_player_backend.h"
#include "core/subtitles/subtitle_settings_service.h"
#include "media/libmpv_player.h"
#include "media/mpv_video_output.h"
#include "media/mpv_video_player.h"
#include "support/core/await.h"
#include "support/core/media_fixtures.h"
#include "support/core/memory_key_value_store.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/modern_tooltip.h"
#include "ui/player/subtitle_overlay.h"
#include "ui/player/video_controls_overlay.h"
#include "ui/player/video_surface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Fills just the index and the text and leaves the token's other four fields empty. fromUtf8()
// makes its own copy of the characters, so a caller may pass the buffer of a temporary, as
// richLine() does.
NlpToken tok(qint64 index, const char* text) {
  return NlpToken{index, QString::fromUtf8(text), {}, {}, {}, {}};
}

// «You have to pick up on the small things as well» with two expressions
// and marks under two labels.
SubtitleLine richLine(bool marked) {
  SubtitleLine line;
  line.id = 7;
  line.start = 0.0;
  line.end = 100.0;
  line.text = QStringLiteral("You have to pick up on the small things as well.");
  line.subtitleContextId = QStringLiteral("ctx7");
  // chopped(1) drops the full stop before the split, so the last word is "well" and not "well.".
  // That gives 11 words with indices 0 to 10, and the full stop is added below as token 11.
  const QStringList words = line.text.chopped(1).split(' ');
  QList<TokenMap::Entry> tokens;
  for (qsizetype i = 0; i < words.size(); ++i) tokens.push_back({i, tok(i, words[i].toUtf8().constData())});
  tokens.push_back({words.size(), tok(words.size(), ".")});
  line.tokens = TokenMap::fromEntries(tokens);
  // The indices are positions in the word list above: 3, 4, 5 are "pick", "up", "on" and 9, 10 are
  // "as", "well". Changing the sentence means recounting them here and in the hover checks of
  // subtitleOverlayGallery().
  Json phrasal = {{"text", "pick up on"}, {"mwe_type", "phrasal_verb"}, {"token_indices", {3, 4, 5}}};
  Json fixed = {{"text", "as well"}, {"token_indices", {9, 10}}};
  // Each member word maps to the whole expression, so a hover can start from any of its words and
  // still find the others.
  line.tokenToMwe = MweMap::fromEntries({{3, phrasal}, {4, phrasal}, {5, phrasal}, {9, fixed}, {10, fixed}});
  if (marked) {
    // The keys are texts, one of them a whole expression, and the values are label names.
    // "Learning" and "Known" are stored by fillLabelCache(); "Unlisted" is not, which puts a mark
    // without a known label into the picture.
    line.highlights = HighlightMap{{QStringLiteral("pick up on"), WordHighlight{QStringLiteral("Learning")}},
                                   {QStringLiteral("small"), WordHighlight{QStringLiteral("Known")}},
                                   {QStringLiteral("have"), WordHighlight{QStringLiteral("Unlisted")}}};
  }
  return line;
}

// A window with a video surface that already shows a frame. The widgets belong to the window
// through their Qt parents. Each shot makes its own Stage as a local, so the player is disposed
// before the next one opens, also when a failed check returns early.
struct Stage {
  QWidget window;
  QWidget* stack = nullptr;
  VideoSurface* surface = nullptr;
  std::unique_ptr<VideoPlayerController> controller;

  // Returns false at the first step that fails, so callers must check it before they use the
  // controller.
  bool open(QSize size) {
    window.resize(size);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    stack = new QWidget(&window);
    stack->setGeometry(QRect(QPoint(0, 0), size));
    surface = new VideoSurface(stack);
    surface->setGeometry(stack->rect());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    controller = VideoPlayerController::file(MediaFixtures::get().patternClip());
    if (!awaitTask(controller->initialize()).ok()) return false;
    surface->setController(controller.get());
    // Durations count microseconds, so this is one second into the clip. The result of the seek is
    // not looked at; the wait for a frame below decides.
    awaitTask(controller->seekTo(Duration(1'000'000)));
    // The output is tested for null first because the wait may begin before the surface has one.
    return spinUntil([this] { return surface->output() && surface->output()->hasFrame(); }, 10s);
  }
  ~Stage() {
    // The controller is still null when open() gave up before making it. The destructor's body
    // runs before the members go, so the dispose is awaited while the window and surface still
    // exist.
    if (controller) awaitTask(controller->dispose());
  }
};

// init() calls this after it has installed the empty in-memory store, so every test begins with
// the same two labels.
void fillLabelCache() {
  const Json labels = Json::parse(R"([
    {"id": "l1", "header": "Learning", "color": "#FFC107"},
    {"id": "l2", "header": "Known", "color": "#4CAF50"}])");
  LabelService().storeLabels(labels, QStringLiteral("user-1"));
}

}  // namespace

class TestPlayerOverlaysGl : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // A skip in initTestCase() skips all tests of the class, so none of them runs without the
    // media fixtures.
    if (!MediaFixtures::get().available()) QSKIP(qPrintable(MediaFixtures::get().error()));
    applyKitTheme();
    MpvVideoPlayer::initializeEngine();
  }
  void init() {
    KeyValueStore::setInstance(std::make_unique<MemoryKeyValueStore>());
    fillLabelCache();
    MpvVideoPlayer::registerWith(
        LibmpvPlayer::factory(LibmpvConfig{QStringLiteral("libmpv"), QStringLiteral("null")}));
  }
  void cleanup() {
    // The stages are locals of the tests and are gone by now, so the count of live handles has to
    // fall to zero. A player left open fails the test that made it.
    VideoPlayerBackend::resetForTesting();
    QTRY_COMPARE(LibmpvPlayer::liveHandleCount(), 0);
  }

  void subtitleOverlayGallery() {
    struct Shot {
      QString name;
      bool marked;
      std::optional<QString> given;
      QString size;
      bool hover;
    };
    const QList<Shot> shots{{"overlay-plain.png", false, {}, "medium", false},
                            {"overlay-expression-tooltip.png", false, {}, "medium", true},
                            {"overlay-marks.png", true, QStringLiteral("things"), "medium", false},
                            {"overlay-large.png", true, {}, "large", false}};
    for (const Shot& shot : shots) {
      // Stored before the overlay is built; the font size check below confirms that the model took
      // it up.
      KeyValueStore::instance().setString(QString::fromLatin1(SubtitleSettingsService::kFontSizeKey),
                                          shot.size);
      Stage stage;
      QVERIFY(stage.open(QSize(960, 540)));
      // The pointer rests away from the words unless the shot hovers one.
      QTest::mouseMove(&stage.window, QPoint(5, 5));
      auto* overlay =
          new SubtitleOverlay(stage.controller.get(), {richLine(shot.marked)}, {}, shot.given, stage.stack);
      overlay->show();
      // Twelve tokens but eleven views: the full stop gets none of its own.
      QTRY_COMPARE(overlay->wordViews().size(), 11);
      QTRY_COMPARE(subtitleFontSizeName(overlay->model().fontSize()), shot.size);
      if (shot.hover) {
        // A real pointer over «up»: the whole expression lights up.
        QWidget* up = overlay->wordViews()[4];
        QTest::mouseMove(up, up->rect().center());
        QTRY_COMPARE(overlay->model().hoveredWordIndex(), qsizetype(4));
        // Words 3 and 5 count as hovered through the shared expression, while 6, "the", lies just
        // outside it.
        QVERIFY(overlay->model().isWordHovered(3) && overlay->model().isWordHovered(5));
        QVERIFY(!overlay->model().isWordHovered(6));
        auto* tip = ModernTooltip::of(up);
        QVERIFY(tip);
        // The message is the expression's text with its type in brackets, and the underscore of
        // "phrasal_verb" is shown as a space.
        QCOMPARE(tip->message(), QStringLiteral("pick up on (phrasal verb)"));
        QTRY_VERIFY(tip->bubble());
      }
      QTest::qWait(350);  // the box's fade
      QVERIFY(saveScreenshot(&stage.window, shot.name));
    }
  }

  void controlsGallery() {
    struct Shot {
      QString name;
      int width;
      bool shadowing;
    };
    // Widths 459 and 460 are one pixel apart, so a layout change at that point shows as a
    // difference between the two pictures.
    for (const Shot& shot : QList<Shot>{{"controls-459.png", 459, false},
                                        {"controls-460.png", 460, false},
                                        {"controls-760.png", 760, false},
                                        {"controls-shadowing-on.png", 760, true}}) {
      Stage stage;
      QVERIFY(stage.open(QSize(shot.width, 300)));
      auto* overlay = new VideoControlsOverlay(
          stage.controller.get(), [](double) {}, [] {}, [] {}, [] {}, shot.shadowing, false, stage.stack);
      QTRY_VERIFY(overlay->isVisible());
      QTest::qWait(300);
      QVERIFY(saveScreenshot(&stage.window, shot.name));
    }

    // The drag preview: the pointer held down and moved along the bar.
    {
      Stage stage;
      QVERIFY(stage.open(QSize(760, 300)));
      auto* overlay = new VideoControlsOverlay(
          stage.controller.get(), [](double) {}, [] {}, [] {}, [] {}, false, false, stage.stack);
      QTRY_VERIFY(overlay->isVisible());
      QWidget* bar = overlay->progressBar();
      const int y = bar->height() / 2;
      QTest::mouseMove(bar, QPoint(40, y));
      QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(40, y));
      // Seven moves, from 60 to 420 in steps of 60. The button is released only after the
      // screenshot, since the picture must show a drag still going on.
      for (int x = 60; x <= 420; x += 60) QTest::mouseMove(bar, QPoint(x, y));
      QTest::qWait(200);
      QVERIFY(saveScreenshot(&stage.window, QStringLiteral("controls-drag-preview.png")));
      QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(420, y));
    }

    // Collapsed: playing, the hide timer fired.
    {
      Stage stage;
      QVERIFY(stage.open(QSize(760, 300)));
      // Undoes the seek to one second in open(), so that playback starts at the beginning of the
      // clip.
      awaitTask(stage.controller->seekTo(Duration(0)));
      auto* overlay = new VideoControlsOverlay(
          stage.controller.get(), [](double) {}, [] {}, [] {}, [] {}, false, false, stage.stack);
      // Set before play() so that the shorter interval already holds when playback starts.
      overlay->model().setHideIntervalForTesting(100);
      QTRY_VERIFY(overlay->isVisible());
      // Parks the pointer in the top left corner, away from the controls.
      QTest::mouseMove(&stage.window, QPoint(10, 10));
      awaitTask(stage.controller->play());
      QTRY_VERIFY(!overlay->model()._controlsVisible);
      QTest::qWait(300);
      QVERIFY(saveScreenshot(&stage.window, QStringLiteral("controls-collapsed.png")));
    }
  }
};

int main(int argc, char** argv) {
  // No share context at start, as in the application: the first video
  // surface or output makes it.
  QApplication app(argc, argv);
  TestPlayerOverlaysGl test;
  // qExec() returns the number of failed tests, so the exit code is zero when all pass.
  return QTest::qExec(&test, argc, argv);
}
#include "tst_player_overlays_gl.moc"
