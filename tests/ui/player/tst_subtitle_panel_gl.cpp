// The subtitle panel under a real video surface and the add-subtitles
// dialog, under the X server: a real pointer over an expression and a
// pause that keeps the tree shown, and the gallery of both views.
#include "core/base/json.h"
#include "core/labels/label_service.h"
#include "core/media_tools/tool_runner.h"
#include "core/platform/key_value_store.h"
#include "core/player/video_player_backend.h"
#include "media/libmpv_player.h"
#include "media/mpv_video_output.h"
#include "media/mpv_video_player.h"
#include "support/core/await.h"
#include "support/core/media_fixtures.h"
#include "support/core/test_env.h"
#include "support/ui/player_fixtures.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/modern_tooltip.h"
#include "ui/player/dependency_tree_widget.h"
#include "ui/player/subtitle_panel.h"
#include "ui/player/subtitle_selection_dialog.h"
#include "ui/player/subtitle_selection_model.h"
#include "ui/player/video_surface.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// The text is read as UTF-8 because subtitle words may hold any script, while the part-of-speech
// tags are plain ASCII.
NlpToken tok(qint64 index, const char* text, const char* upos) {
  return NlpToken{index, QString::fromUtf8(text), {}, QString::fromLatin1(upos), {}, {}};
}

// «Wow, she will pick up the small red books quickly!» with a phrasal verb
// and two marks.
SubtitleLine richLine() {
  // The line runs from 0 to 100 s so that it covers the 1 s position Stage::open() seeks to. Its
  // text has 10 words but 12 tokens, because the comma and the exclamation mark are tokens of
  // their own: «up» is token 5 but word 4.
  SubtitleLine line;
  line.id = 3;
  line.start = 0.0;
  line.end = 100.0;
  line.text = QStringLiteral("Wow, she will pick up the small red books quickly!");
  const QList<NlpToken> tokens{tok(0, "Wow", "INTJ"),   tok(1, ",", "PUNCT"),      tok(2, "she", "PRON"),
                               tok(3, "will", "AUX"),   tok(4, "pick", "VERB"),    tok(5, "up", "ADP"),
                               tok(6, "the", "DET"),    tok(7, "small", "ADJ"),    tok(8, "red", "ADJ"),
                               tok(9, "books", "NOUN"), tok(10, "quickly", "ADV"), tok(11, "!", "PUNCT")};
  QList<TokenMap::Entry> entries;
  for (const auto& t : tokens) entries.push_back({t.tokenIndex, t});
  line.tokens = TokenMap::fromEntries(entries);
  const Json phrasal = {{"text", "pick up"}, {"mwe_type", "phrasal_verb"}, {"token_indices", {4, 5}}};
  // Both tokens point to the same expression, so hovering either word can find the other.
  line.tokenToMwe = MweMap::fromEntries({{4, phrasal}, {5, phrasal}});
  // The label must equal the header that panelGallery() stores, or the mark would not get that
  // label's colour.
  line.highlights = HighlightMap{{QStringLiteral("books"), WordHighlight{QStringLiteral("Learning")}}};
  return line;
}

// A window with a playing video above and room for a panel below. Qt's parent links make the
// window own the surface, the column and the panels, so the raw pointers here own nothing. Call
// open() before panel(), which uses the column and the controller that open() makes.
struct Stage {
  QWidget window;
  VideoSurface* surface = nullptr;
  QVBoxLayout* column = nullptr;
  std::unique_ptr<VideoPlayerController> controller;

  // Returns false instead of using QVERIFY, which would return only from this helper; the caller
  // checks the result.
  bool open() {
    window.resize(480, 620);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, AppColors::schemeBackground());
    window.setPalette(palette);
    // A widget paints the palette's window colour only with this on, and the screenshots need the
    // application's background.
    window.setAutoFillBackground(true);
    column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(12);
    auto* holder = new QWidget;
    // A width of 480 at 16:9 gives 480 * 9 / 16 = 270.
    holder->setFixedHeight(270);
    column->addWidget(holder);
    surface = new VideoSurface(holder);
    // The holder has no layout, so the surface must be sized by hand to fill it.
    surface->setGeometry(0, 0, 480, 270);
    window.show();
    // The window must be on screen before the player starts, since the surface draws real frames
    // into it.
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    controller = VideoPlayerController::file(MediaFixtures::get().patternClip());
    if (!awaitTask(controller->initialize()).ok()) return false;
    surface->setController(controller.get());
    awaitTask(controller->seekTo(Duration(1'000'000)));
    // Seeking alone does not mean a picture has arrived. Waiting for the first frame keeps the
    // video area from being empty in the screenshots.
    return spinUntil([this] { return surface->output() && surface->output()->hasFrame(); }, 10s);
  }
  SubtitlePanel* panel(QList<SubtitleLine> lines, bool paused) {
    auto* view = new SubtitlePanel(controller.get(), std::move(lines), {}, paused);
    // The layout reparents the panel to the window, which then owns it. With stretch 1 it takes
    // the height left over: 620 - 270 - 12 - 12 = 326.
    column->addWidget(view, 1);
    return view;
  }
  ~Stage() {
    // Disposal is awaited while the window and the surface still exist, because cleanup()
    // afterwards expects no live player handles. The controller is null when open() failed before
    // making it.
    if (controller) awaitTask(controller->dispose());
  }
};

// Opening for writing cuts an existing file to nothing, so a second call replaces the contents,
// and empty bytes leave an empty marker file. A file that cannot be opened is passed over without
// failing the test.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// Held through a shared pointer by both the coroutine and the test, so the flag lives as long as
// either of them needs it.
struct Shown {
  bool done = false;
};

// Opens the dialog and sets the flag once it has closed. The shared pointer and the video are
// taken by value because the coroutine goes on after its caller's expression has ended, when a
// reference could dangle. The context stays a plain pointer and must outlive the dialog.
QCoro::Task<void> showDialog(std::shared_ptr<Shown> shown, QWidget* context, Video video, bool replace,
                             bool hasExisting) {
  auto dialog = SubtitleSelectionDialog::show(context, std::move(video), replace, hasExisting, {});
  co_await dialog;
  shown->done = true;
}

}  // namespace

class TestSubtitlePanelGl : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  QByteArray m_originalPath;

 private Q_SLOTS:
  void initTestCase() {
    // A skip in initTestCase() skips the whole class, so machines without the media fixtures do
    // not report failures.
    if (!MediaFixtures::get().available()) QSKIP(qPrintable(MediaFixtures::get().error()));
    applyKitTheme();
    MpvVideoPlayer::initializeEngine();
    // Saved here because dialogGallery() puts its own folder in front of PATH, and cleanup() puts
    // this value back.
    m_originalPath = qgetenv("PATH");
  }
  void init() {
    // Registered anew for each test because cleanup() resets the back end.
    MpvVideoPlayer::registerWith(
        LibmpvPlayer::factory(LibmpvConfig{QStringLiteral("libmpv"), QStringLiteral("null")}));
  }
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    // Players may end after their owners are gone, so this waits for the count to reach zero; a
    // handle left over fails the test that made it.
    QTRY_COMPARE(LibmpvPlayer::liveHandleCount(), 0);
    qputenv("PATH", m_originalPath);
    // Repeated here because a failed check leaves dialogGallery() before its own reset of the
    // limit.
    ToolRunner::setTimeLimitForTesting(0ms);
  }

  void panelGallery() {
    auto env = TestEnv::signedIn();
    // The header must equal the label on «books» in richLine(), which is how the mark finds this
    // colour.
    LabelService().storeLabels(Json::array({{{"id", "l1"}, {"header", "Learning"}, {"color", "#FFC107"}}}),
                               QStringLiteral("user-1"));
    struct Shot {
      QString name;
      bool hasLine;
      bool paused;
      bool hover;
      bool tree;
    };
    for (const Shot& shot : QList<Shot>{{"panel-empty.png", false, false, false, false},
                                        {"panel-paused.png", false, true, false, false},
                                        {"panel-words.png", true, true, false, false},
                                        {"panel-expression-pointed.png", true, true, true, false},
                                        {"panel-tree-on.png", true, false, false, true}}) {
      // Each shot has its own window and player, both gone at the end of the pass, so no hover or
      // tree carries over.
      Stage stage;
      QVERIFY(stage.open());
      // The pointer belongs to the display, not to the window, so it would otherwise still rest
      // where the previous shot left it and could light up a word.
      QTest::mouseMove(&stage.window, QPoint(5, 5));
      SubtitlePanel* panel =
          stage.panel(shot.hasLine ? QList<SubtitleLine>{richLine()} : QList<SubtitleLine>{}, shot.paused);
      QTRY_VERIFY(panel->isVisible());
      if (shot.hasLine) {
        // The chips follow the 10 words of the text, not its 12 tokens.
        QTRY_COMPARE(panel->wordChips().size(), 10);
        // The label colours may arrive after the panel is visible, and a shot taken too early
        // would lack the colour of the mark.
        QTRY_VERIFY(!panel->model().labelColors().isEmpty());
      }
      if (shot.hover) {
        // A real pointer over «up»: «pick» lights up with it.
        QWidget* up = panel->wordChips()[4];
        QTest::mouseMove(up, up->rect().center());
        QTRY_COMPARE(panel->model().hoveredWordIndex(), qsizetype(4));
        // Word 3 is «pick», the other half of the expression; word 5 is «the», which lies just
        // outside it.
        QVERIFY(panel->model().isPointed(3) && !panel->model().isPointed(5));
        auto* tip = ModernTooltip::of(up);
        QVERIFY(tip);
        QCOMPARE(tip->message(), QStringLiteral("pick up (phrasal verb)"));
        // The tooltip object exists before its bubble does, so the bubble has to be waited for.
        QTRY_VERIFY(tip->bubble());
      }
      if (shot.tree) {
        auto* toggle = panel->findChild<QWidget*>(QStringLiteral("subtitle_panel_tree_toggle"));
        QVERIFY(toggle);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_VERIFY(panel->findChild<QWidget*>(QStringLiteral("dependency_tree")));
        // A pause keeps the panel and its tree.
        panel->setProperty("isPaused", true);
        // The tap badge is the visible sign that the panel has taken in the pause, so the tree is
        // checked only after it.
        QTRY_VERIFY(panel->findChild<QWidget*>(QStringLiteral("subtitle_panel_tap_badge")));
        // Looked up again instead of reusing an earlier pointer, since the question is whether a
        // tree is there after the pause.
        auto* tree = panel->findChild<DependencyTreeWidget*>(QStringLiteral("dependency_tree"));
        QVERIFY(tree);
        // The tree keeps punctuation as tokens, so it has 12 where the panel shows 10 words.
        QCOMPARE(tree->tokens().size(), 12);
        QCOMPARE(tree->fontSize(), double(panel->model().treeFontSize()));
        // A tapped token points the panel's word at its position.
        QTest::mouseClick(tree->row(), Qt::LeftButton, {}, tree->chipRect(9).center());
        QTRY_COMPARE(panel->model().hoveredWordIndex(), std::optional<qsizetype>(9));
        QTest::mouseMove(&stage.window, QPoint(5, 5));
      }
      QTest::qWait(300);  // the looks' change
      QVERIFY(saveScreenshot(&stage.window, shot.name));
    }
  }

  void dialogGallery() {
    auto env = TestEnv::signedIn();
    player_fixtures::PlayerData data{env->service(), env->userId(), m_dir.path()};
    const QString fakes = m_dir.filePath(QStringLiteral("fakes"));
    QDir().mkpath(fakes);
    for (const char* name : {"ffprobe", "ffmpeg"}) {
      // Each script looks beside itself for files named after it. With a .hang file it sleeps, and
      // exec makes the sleep replace the shell, so ending the process ends the sleep too.
      // Otherwise it prints the .out file and copies the .create file to its last argument, which
      // the empty loop leaves in the variable last. It exits with 0 even when none of the files
      // exist.
      writeBytes(fakes + "/" + name,
                 "#!/bin/sh\nd=$(dirname \"$0\"); t=$(basename \"$0\")\n[ -f \"$d/$t.hang\" ] && exec sleep "
                 "1000\n[ -f \"$d/$t.out\" ] && cat \"$d/$t.out\"\nif [ -f \"$d/$t.create\" ]; then for "
                 "last; do :; done; cp "
                 "\"$d/$t.create\" \"$last\"; fi\nexit 0\n");
      // Without the execute right the scripts could not be started as programs.
      QFile::setPermissions(fakes + "/" + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Three kinds of track: text with a language and a title, a picture-based one, and one with no
    // tags at all. The stream indexes start at 2, while the track buttons clicked below are
    // numbered from 0.
    const QByteArray probe = R"({"streams": [
      {"index": 2, "codec_name": "subrip", "codec_long_name": "SubRip", "tags": {"language": "eng", "title": "English"}},
      {"index": 3, "codec_name": "hdmv_pgs_subtitle", "codec_long_name": "PGS", "tags": {"language": "ger"}},
      {"index": 4, "codec_name": "ass", "codec_long_name": "ASS"}]})";
    writeBytes(fakes + "/ffprobe.out", probe);
    // The folder goes in front so the scripts are found before any installed tools; the old PATH
    // stays behind it because they call cat, cp, dirname and sleep.
    qputenv("PATH", fakes.toLocal8Bit() + ":" + m_originalPath);
    const QString file = m_dir.filePath(QStringLiteral("clip.mkv"));
    // One byte is enough, since the fake ffprobe answers without reading the file.
    writeBytes(file, "x");
    data.addVideo("v-local", "local", "Clips/clip.mkv");
    data.addVideo("v-stream", "uploaded", "videos/v-stream.mp4");
    const Video local = awaitTask(VideoService().getVideo(QStringLiteral("v-local"))).get();
    const Video stream = awaitTask(VideoService().getVideo(QStringLiteral("v-stream"))).get();

    // The state to bring the dialog into before its picture is taken; none means simply waiting
    // until detection is over.
    enum class Step { none, detecting, error, processing };
    struct Shot {
      QString name;
      Video video;
      // The path the workspace gives for the video; empty for the uploaded one, which has no local
      // file.
      std::optional<QString> file;
      bool replace;
      bool hasExisting;
      Step step;
    };
    // The order matters in places, because the steering files outlast a pass. The error shot comes
    // before the processing one, so ffmpeg.create does not exist yet when it runs.
    const QList<Shot> shots{
        {"dialog-not-local.png", stream, {}, false, false, Step::none},
        {"dialog-detecting.png", local, file, false, false, Step::detecting},
        {"dialog-tracks.png", local, file, false, false, Step::none},
        {"dialog-no-tracks.png", local, m_dir.filePath("gone.mkv"), false, false, Step::none},
        {"dialog-error.png", local, file, false, false, Step::error},
        {"dialog-processing.png", local, file, false, false, Step::processing},
        {"dialog-replace.png", local, file, true, true, Step::none}};
    for (const Shot& shot : shots) {
      // Must be in place before the dialog opens, because detection starts from the file it gives.
      LibraryWorkspace::setInstance(std::make_unique<player_fixtures::FixedWorkspace>(shot.file));
      // A marker left by the detecting shot would make ffprobe hang in all the later ones.
      QFile::remove(fakes + "/ffprobe.hang");
      if (shot.step == Step::detecting) {
        writeBytes(fakes + "/ffprobe.hang", "");
        // The script would sleep for 1000 s; this limit ends it after 1.5 s. It must still be long
        // enough for the overlay to settle and the picture to be taken while detection runs.
        ToolRunner::setTimeLimitForTesting(1500ms);
      }
      KitWindow window(QSize(900, 700));
      QVERIFY(window.showAndWait());
      auto shown = std::make_shared<Shown>();
      // The coroutine runs until it waits for the dialog and then returns here, so the test can
      // work on the open dialog. The task is kept in a variable for the whole pass.
      QCoro::Task<void> task = showDialog(shown, window.page(), shot.video, shot.replace, shot.hasExisting);
      SubtitleSelectionDialog* dialog = nullptr;
      // Showing the dialog gives back only something to await, so the widget itself is taken from
      // the top route once it is there.
      QVERIFY(spinUntil(
          [&] {
            ModalRoute* route = window.host()->topRoute();
            dialog = route ? qobject_cast<SubtitleSelectionDialog*>(route->content()) : nullptr;
            return dialog != nullptr;
          },
          10s));
      if (shot.step != Step::detecting) QTRY_VERIFY_WITH_TIMEOUT(!dialog->model().isDetecting(), 10000);
      if (shot.step == Step::error) {
        // Swapped only after detection, so the tracks are listed, but a further ffprobe run gets
        // an object without streams.
        writeBytes(fakes + "/ffprobe.out", "{}");
        QVERIFY(clickWhenShown(dialog, QStringLiteral("subtitle_track_0")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->findChild<QWidget*>(QStringLiteral("subtitle-selection-error")), 20000);
      }
      if (shot.step == Step::processing) {
        // From here on the fake ffmpeg writes this one-cue subtitle file to its last argument, so
        // the extraction has a result to upload.
        writeBytes(fakes + "/ffmpeg.create", "1\n00:00:00,500 --> 00:00:02,000\nHi\n");
        // The answer is held back for 3 s, which keeps the dialog processing while the picture is
        // taken. The fault applies once and then ends the upload with a 503.
        env->service().addFault(dev::Fault{.method = "POST",
                                           .pathRegex = "/api/v1/subtitles/upload",
                                           .status = 503,
                                           .delayMs = 3000,
                                           .times = 1});
        QVERIFY(clickWhenShown(dialog, QStringLiteral("subtitle_track_0")));
        // The extraction runs a tool first, which a loaded machine can take
        // seconds to start; the upload's delay then holds the state.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->model().isProcessing(), 20000);
      }
      // The dialog's opening movement has to finish, or the picture would catch it halfway.
      QVERIFY(waitForOverlaysIdle(window.host()));
      QTest::qWait(200);
      QVERIFY(saveScreenshot(&window, shot.name));
      if (shot.step == Step::detecting) {
        // Detection has to end through the short limit before the limit is put back for the next
        // shots.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->model().isDetecting(), 10000);
        ToolRunner::setTimeLimitForTesting(0ms);
      }
      if (shot.step == Step::error) {
        // The later shots need the track list again.
        writeBytes(fakes + "/ffprobe.out", probe);
      }
      // The secondary button is used only once the dialog is idle; in the processing shot this
      // waits out the delayed upload.
      QTRY_VERIFY_WITH_TIMEOUT(!dialog->model().isBusy(), 10000);
      QTest::mouseClick(dialog->actionButton(QStringLiteral("subtitle-selection-secondary")), Qt::LeftButton);
      // The flag shows that the coroutine has gone on past the dialog, so nothing still waits on
      // the window when it is destroyed at the end of the pass.
      QTRY_VERIFY(shown->done);
    }
    // The workspace is a static instance, so the last shot's one would otherwise stay in place
    // after this test.
    LibraryWorkspace::setInstance(nullptr);
  }
};

int main(int argc, char** argv) {
  // Widgets need a QApplication before the first of them is made. It is declared before the test
  // object so that it also outlives it.
  QApplication app(argc, argv);
  TestSubtitlePanelGl test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_subtitle_panel_gl.moc"
