// The add-subtitles dialog over the development service: embedded tracks of
// files made with the real ffprobe and ffmpeg, odd codecs from fake tools
// placed first on PATH, uploads of picked files with the multipart body the
// service received, the errors and their boxes and notifications, the
// buttons' states, and the player loading the new lines after the dialog.
#include "core/media_tools/tool_runner.h"
#include "core/player/video_player_backend.h"
#include "core/subtitles/subtitle_service.h"
#include "support/core/await.h"
#include "support/core/fake_video_backend.h"
#include "support/core/test_env.h"
#include "support/ui/fake_file_picker.h"
#include "support/ui/player_fixtures.h"
#include "support/ui/ui_harness.h"
#include "transcript_state.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/player/subtitle_panel.h"
#include "ui/player/subtitle_selection_dialog.h"
#include "ui/player/subtitle_selection_model.h"
#include "ui/player/video_player_screen.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace player_fixtures;

namespace {

// An upper bound for a dialog to open or finish. It has to cover extraction with the real tools
// and the upload delayed by 2000 ms.
constexpr auto kWait = 20s;
// Serves as the path of recorded requests and as the pattern of faults; it holds no character
// special to a regular expression, so both uses match the same requests.
const std::string kUpload = "/api/v1/subtitles/upload";

// Console lines caught by captureConsole(); init() empties the list, so a test sees its own lines.
QStringList g_console;
void captureConsole(const QString& line) { g_console << line; }

// A fake ffprobe or ffmpeg: answers from NAME.out; with NAME.create it
// copies that file to its last argument; with NAME.hang it never ends.
const char* kFakeTool = R"(#!/bin/sh
d=$(dirname "$0"); t=$(basename "$0")
[ -f "$d/$t.hang" ] && exec sleep 1000
[ -f "$d/$t.out" ] && cat "$d/$t.out"
if [ -f "$d/$t.create" ]; then for last; do :; done; cp "$d/$t.create" "$last"; fi
exit 0
)";

// Replaces what the file held. It is closed on return, so a tool started afterwards reads all the
// bytes. Empty bytes make an empty file, enough for the ".hang" marker.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// False when ffmpeg does not start, runs longer than 60 s or exits with a code other than 0.
bool runReal(const QStringList& args) {
  QProcess process;
  process.start(QStringLiteral("ffmpeg"), args);
  return process.waitForFinished(60000) && process.exitCode() == 0;
}

// `done` is separate from `result` because Cancel ends the dialog without a result: done is then
// true and result empty.
struct DialogOutcome {
  bool done = false;
  std::optional<SubtitleSelectionResult> result;
};

// Takes the outcome and the video by value, since the coroutine goes on after the caller's
// arguments are gone.
QCoro::Task<void> showInto(std::shared_ptr<DialogOutcome> out, QWidget* context, Video video, bool replace,
                           bool hasExisting) {
  auto shown = SubtitleSelectionDialog::show(context, std::move(video), replace, hasExisting, {});
  // The result is written before `done`, so whoever sees `done` may read it.
  out->result = co_await shown;
  out->done = true;
}

// Returns the last non-empty text among the notification's text views, or an empty string when
// none is up.
QString toastText() {
  QWidget* toast = GlassNotification::current();
  if (!toast) return {};
  QString text;
  for (auto* view : toast->findChildren<TextView*>()) {
    if (!view->text().isEmpty()) text = view->text();
  }
  return text;
}

// An absent parameter reads as an empty string, so a comparison fails with both values printed
// instead of the lookup throwing.
QString query(const dev::RecordedRequest& request, const char* key) {
  const auto it = request.query.find(key);
  return it == request.query.end() ? QString() : QString::fromStdString(it->second);
}

// A surface without OpenGL for the player page offscreen.
QWidget* plainSurface() { return new QWidget; }

}  // namespace

// The temporary folder and its media files last for the whole run, while the service, window and
// picker are made anew for each test.
class TestSubtitleSelectionDialog : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  QString m_fakes;
  // PATH as it was before any fake tool; useFakes() builds on it and cleanup() puts it back.
  QByteArray m_originalPath;
  // Whether both ffmpeg and ffprobe were found. Without them the media files are not made, and the
  // tests that need real tracks skip.
  bool m_realTools = false;
  std::unique_ptr<TestEnv> m_env;
  std::unique_ptr<KitWindow> m_window;
  // Borrowed: install() hands out a reference to the fake.
  FakeFilePicker* m_picker = nullptr;
  // The running showInto() of the latest open(), held while the dialog is up.
  QCoro::Task<void> m_showing;
  std::shared_ptr<DialogOutcome> m_outcome;

  // Made on every call, because m_env is a new object in each test.
  PlayerData data() { return {m_env->service(), m_env->userId(), m_dir.path()}; }
  // Reads the video back through the service, so it has to be added first.
  Video video(const std::string& id) {
    return awaitTask(VideoService().getVideo(QString::fromStdString(id))).get();
  }
  // A local video whose workspace file is `file` (none: unresolvable).
  Video localVideo(const std::string& id, std::optional<QString> file) {
    // The workspace is one per process: the latest call decides where every local video resolves,
    // so call this just before the dialog that needs it.
    data().addVideo(id, "local", "Clips/" + id + ".mkv");
    LibraryWorkspace::setInstance(std::make_unique<FixedWorkspace>(std::move(file)));
    return video(id);
  }
  // Returns once the dialog is up, with showInto() still waiting for its end. Each call replaces
  // m_outcome and m_showing, so let one dialog finish with closed() before opening the next. Null
  // if none appears in time.
  SubtitleSelectionDialog* open(Video v, bool replace = false, bool hasExisting = false) {
    m_outcome = std::make_shared<DialogOutcome>();
    m_showing = showInto(m_outcome, m_window->page(), std::move(v), replace, hasExisting);
    return shownDialog();
  }
  // Null when nothing is open or the top route holds something else.
  SubtitleSelectionDialog* topDialog() const {
    ModalRoute* route = m_window->host()->topRoute();
    return route ? qobject_cast<SubtitleSelectionDialog*>(route->content()) : nullptr;
  }
  // Also finds dialogs the player opened by itself. Callers check for null, the answer after
  // kWait.
  SubtitleSelectionDialog* shownDialog() const {
    SubtitleSelectionDialog* dialog = nullptr;
    spinUntil(
        [&] {
          dialog = topDialog();
          return dialog != nullptr;
        },
        kWait);
    return dialog;
  }
  // The player page of a stream video, in the compact layout, over a fake
  // backend; closePlayer() undoes it.
  VideoPlayerScreen* openPlayer(const QString& id) {
    // A failed check returns from a test before its closePlayer(), so an earlier back end may
    // still be installed.
    VideoPlayerBackend::resetForTesting();
    FakeVideoBackend& backend = FakeVideoBackend::install();
    // This and the behaviour below are set before the screen exists, since the screen creates the
    // controller they apply to.
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    backend.plainBehaviour = true;
    backend.initializeOnCreate = std::make_pair(Duration(60s), QSizeF(640, 360));
    VideoPlayerScreen::Options options;
    options.makeSurface = plainSurface;
    options.bindSurface = [](QWidget*, VideoPlayerController*) {};
    m_window->resize(700, 760);  // the compact layout
    auto* screen = new VideoPlayerScreen(id, std::nullopt, options);
    m_window->setPage(screen);
    return screen;
  }
  // Needed after each openPlayer(): cleanup() does not reset the back end or the controller's
  // seams.
  void closePlayer() {
    m_window->setPage(new QWidget);
    // Delivers deletions posted for the old page now, before the back end its controller works
    // with is reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VideoPlayerBackend::resetForTesting();
    VideoPlayerController::resetTestSeams();
  }
  // The tooltip is checked as well as the name, so the button is pressed only when it offers to
  // replace. Wait for the player's lines first; this does not wait.
  static bool pressReplace(VideoPlayerScreen* screen) {
    auto* action = screen->findChild<IconButton*>(QStringLiteral("subtitle_button"));
    if (!action || action->tooltipText() != QStringLiteral("Replace Subtitles")) return false;
    QTest::mouseClick(action, Qt::LeftButton);
    return true;
  }
  // A failed read gives an empty list, which the callers' check for one transcript then reports.
  QList<Transcript> transcriptsOf(const QString& videoId) {
    const auto read = awaitTask(SubtitleService().getVideoTranscripts(videoId));
    return read.ok() ? read.get() : QList<Transcript>();
  }
  // Waits for showInto() to end, not just for the dialog to vanish, so the result is ready. It
  // does not work for dialogs the player opened, which do not touch m_outcome.
  bool closed() {
    return spinUntil([this] { return m_outcome->done; }, kWait);
  }
  // An absent view and an empty one both read as an empty string; use has() where the view itself
  // must not exist.
  static QString text(QWidget* dialog, const QString& name) {
    auto* view = dialog->findChild<TextView*>(name);
    return view ? view->text() : QString();
  }
  static bool has(QWidget* dialog, const QString& name) {
    return dialog->findChild<QWidget*>(name) != nullptr;
  }
  // Shown and laid out: a click at its middle lands on it. A card found
  // before its layout ran has no size, and the click would miss it.
  static bool clickable(QWidget* dialog, const QString& name) {
    auto* widget = dialog->findChild<QWidget*>(name);
    return widget && widget->isVisible() && !widget->size().isEmpty();
  }
  static StyledButton* button(SubtitleSelectionDialog* dialog, const char* key) {
    return dialog->actionButton(QString::fromLatin1(key));
  }
  // Puts both fake tools first on PATH, with `probeOut` as ffprobe's answer. Write ".create" and
  // ".hang" files after this call, because it empties the folder.
  void useFakes(const QByteArray& probeOut) {
    QDir(m_fakes).removeRecursively();
    QDir().mkpath(m_fakes);
    for (const char* name : {"ffprobe", "ffmpeg"}) {
      const QString path = m_fakes + "/" + name;
      writeBytes(path, kFakeTool);
      // Without the execute bit the PATH search would pass over the scripts.
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    writeBytes(m_fakes + "/ffprobe.out", probeOut);
    // Built from the saved PATH, so repeated calls do not pile up entries. The rest of PATH stays,
    // as the scripts need dirname, cat and cp.
    qputenv("PATH", m_fakes.toLocal8Bit() + ":" + m_originalPath);
  }
  QString media(const QString& name) const { return m_dir.filePath(QStringLiteral("media/") + name); }

 private Q_SLOTS:
  void initTestCase() {
    applyKitTheme();
    media_console::setSinkForTesting(&captureConsole);
    // Saved before any test can change it.
    m_originalPath = qgetenv("PATH");
    m_fakes = m_dir.filePath(QStringLiteral("fakes"));
    QDir().mkpath(m_dir.filePath(QStringLiteral("media")));
    m_realTools = !QStandardPaths::findExecutable("ffmpeg").isEmpty() &&
                  !QStandardPaths::findExecutable("ffprobe").isEmpty();
    // Leaves only the fixtures out; tests with fake tools or plain uploads still run.
    if (!m_realTools) return;
    const QString srt = media("a.srt");
    writeBytes(srt,
               "1\n00:00:00,500 --> 00:00:02,000\nHello there\n\n2\n00:00:02,500 --> 00:00:03,000\nBye\n");
    // Input 0 is a 3 s test picture, input 1 the SRT file; mapping both gives one video and one
    // subtitle stream. Output options and the path are appended per file.
    const QStringList base{"-v",   "error", "-f",   "lavfi", "-i",   "testsrc=d=3:s=160x120:r=10",
                           "-i",   srt,     "-map", "0",     "-map", "1",
                           "-c:v", "mpeg4", "-c:s", "srt"};
    // Its subtitle track is given neither title nor language, for the "Unknown" fallbacks.
    QVERIFY(runReal(base + QStringList{"-y", media("plain.mkv")}));
    // The file name starts with a dash, but media() puts the folder in front, so ffmpeg does not
    // take the argument for an option. Both tags go to the first subtitle stream.
    QVERIFY(runReal(base + QStringList{"-metadata:s:s:0", "language=eng", "-metadata:s:s:0",
                                       "title=English CC", "-y", media("-dash.mkv")}));
    // A video with no subtitle stream at all.
    QVERIFY(runReal({"-v", "error", "-f", "lavfi", "-i", "testsrc=d=1:s=64x48:r=10", "-c:v", "mpeg4", "-y",
                     media("bare.mkv")}));
  }
  void init() {
    m_env = TestEnv::signedIn();
    m_window = std::make_unique<KitWindow>(QSize(1000, 760));
    QVERIFY(m_window->showAndWait());
    m_picker = &FakeFilePicker::install();
    g_console.clear();
  }
  // Takes things down from the top: the window with its dialogs, their posted deletions, the
  // coroutine that showed them, then the service they talk to.
  void cleanup() {
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_showing = QCoro::Task<void>();
    m_env.reset();
    LibraryWorkspace::setInstance(nullptr);
    qputenv("PATH", m_originalPath);
    // Takes back a short tool limit a test may have set and not undone because a check failed.
    ToolRunner::setTimeLimitForTesting(0ms);
  }
  void cleanupTestCase() { media_console::setSinkForTesting(nullptr); }

  void withoutTracksAndTheSecondButton() {
    data().addStreamVideo("v-stream");
    struct Case {
      QString name;
      std::function<Video()> video;
      bool section;
      bool replace;
      bool hasExisting;
    };
    // The videos are made by functions run inside the loop, because localVideo() swaps the shared
    // workspace: made up front, all rows would resolve to the last file. "missing file" asks to
    // replace without existing lines, which must look like a first add. Without the real tools the
    // last row uses a path with no file, which also ends in "no tracks".
    const QList<Case> cases{
        {"not local", [&] { return video("v-stream"); }, false, false, false},
        {"unresolvable", [&] { return localVideo("v-unresolved", std::nullopt); }, true, false, false},
        {"missing file", [&] { return localVideo("v-missing", media("gone.mkv")); }, true, true, false},
        {"replace with lines",
         [&] { return localVideo("v-bare", m_realTools ? media("bare.mkv") : media("x")); }, true, true,
         true}};
    for (const Case& c : cases) {
      SubtitleSelectionDialog* dialog = open(c.video(), c.replace, c.hasExisting);
      QVERIFY2(dialog, qPrintable(c.name));
      QCOMPARE(dialog->isDismissible(), false);
      QVERIFY(!dialog->closeButton());
      QCOMPARE(dialog->params().width, 500.0);
      QCOMPARE(has(dialog, "subtitle-selection-embedded"), c.section);
      if (c.section) QTRY_VERIFY2(has(dialog, "subtitle-selection-no-tracks"), qPrintable(c.name));
      QCOMPARE(dialog->params().subtitle,
               c.replace && c.hasExisting ? QStringLiteral("Replace existing subtitles") : QString());
      QCOMPARE(button(dialog, "subtitle-selection-upload")->text(), QStringLiteral("Select from Local File"));
      StyledButton* second = button(dialog, "subtitle-selection-secondary");
      // The label follows hasExisting alone; `replace` does not change it.
      QCOMPARE(second->text(), c.hasExisting ? QStringLiteral("Cancel") : QStringLiteral("Skip"));
      QTest::mouseClick(second, Qt::LeftButton);
      QVERIFY(closed());
      // Cancel ends without a result, while Skip is an answer of its own that the caller receives.
      if (c.hasExisting) {
        QVERIFY(!m_outcome->result);
      } else {
        QCOMPARE(m_outcome->result->type, SubtitleSelectionType::skip);
      }
    }
    // Checked once after the loop, so it covers all four rows.
    QVERIFY(m_env->service().requestsTo("POST", kUpload).empty());
  }

  void extractsRealTracks() {
    if (!m_realTools) QSKIP("ffmpeg and ffprobe are not installed");
    struct Case {
      QString file;
      QString title;
      QString languageLine;  // empty: none
      QString language;      // as stored
    };
    // The untagged track shows "Unknown" as its title and is stored with "Unknown" as its
    // language, but has no language line.
    for (const Case& c : {Case{"-dash.mkv", "English CC", "Language: eng", "eng"},
                          Case{"plain.mkv", "Unknown", QString(), "Unknown"}}) {
      // Lets the count of one upload below apply to this row alone.
      m_env->service().clearRequests();
      // baseName() stops at the first dot: "-dash.mkv" gives the id "v--dash".
      const std::string id = "v-" + QFileInfo(c.file).baseName().toStdString();
      SubtitleSelectionDialog* dialog = open(localVideo(id, media(c.file)));
      QVERIFY(dialog);
      // The real ffprobe has to finish before the card exists, hence the long wait.
      QTRY_VERIFY_WITH_TIMEOUT(clickable(dialog, "subtitle_track_0"), 20000);
      QCOMPARE(text(dialog, "subtitle_track_0_title"), c.title);
      QCOMPARE(text(dialog, "subtitle_track_0_language"), c.languageLine);
      // The card shows ffprobe's codec name, "subrip"; the upload further down carries the
      // service's name for it, "SRT".
      QCOMPARE(text(dialog, "subtitle_track_0_codec"), QStringLiteral("Codec: subrip"));
      QVERIFY(clickWhenShown(dialog, QStringLiteral("subtitle_track_0")));
      QVERIFY(closed());
      QCOMPARE(m_outcome->result->type, SubtitleSelectionType::extracted);
      const auto uploads = m_env->service().requestsTo("POST", kUpload);
      QCOMPARE(uploads.size(), std::size_t(1));
      const auto& upload = uploads.front();
      QCOMPARE(query(upload, "video_id"), QString::fromStdString(id));
      QCOMPARE(query(upload, "language"), c.language);
      QCOMPARE(query(upload, "format"), QStringLiteral("SRT"));
      // The uploaded name comes from the format, not from the video's file.
      QCOMPARE(QString::fromStdString(upload.files.at("file").filename), QStringLiteral("subtitle.srt"));
      QVERIFY(QString::fromStdString(upload.files.at("file").content).contains("Hello there"));
    }
  }

  void oddCodecsAndErrors() {
    // An image-based track in upper case and an SSA track; ffmpeg writes
    // the SSA file.
    useFakes(R"({"streams": [
      {"index": 2, "codec_name": "HDMV_PGS_SUBTITLE", "codec_long_name": "PGS", "tags": {"language": "ger"}},
      {"index": 3, "codec_name": "ssa", "codec_long_name": "SSA", "tags": {"title": "<b>Signs</b>"}}]})");
    // The fake ffmpeg copies this to its last argument, standing in for the extracted track.
    writeBytes(m_fakes + "/ffmpeg.create", "[Script Info]\nScriptType: v4.00\n");
    const QString file = media("odd.mkv");
    // The content does not matter, as the fake tools do not read it, but the file has to exist for
    // an extraction to start.
    writeBytes(file, "not really a video");
    SubtitleSelectionDialog* dialog = open(localVideo("v-odd", file));
    QVERIFY(dialog);
    QTRY_VERIFY(clickable(dialog, "subtitle_track_1"));
    // The codec is recognised as image-based whatever its case.
    QCOMPARE(text(dialog, "subtitle_track_0_warning"), QStringLiteral("Image-based (cannot extract)"));
    // With no title tag the language serves as the title.
    QCOMPARE(text(dialog, "subtitle_track_0_title"), QStringLiteral("ger"));
    QCOMPARE(text(dialog, "subtitle_track_1_title"), QStringLiteral("<b>Signs</b>"));  // plain text
    QVERIFY(!has(dialog, "subtitle_track_1_language"));
    QVERIFY(clickWhenShown(dialog, QStringLiteral("subtitle_track_0")));
    QVERIFY(!dialog->model().isExtracting());  // not tappable

    // The file goes away: the error box, kept through an upload, cleared
    // when the next extraction starts.
    QFile::remove(file);
    QVERIFY(clickWhenShown(dialog, QStringLiteral("subtitle_track_1")));
    QTRY_COMPARE(text(dialog, "subtitle-selection-error-text"),
                 QStringLiteral("Exception: Video file not found"));
    // The image-based track's upload would have come before this failure.
    QVERIFY(m_env->service().requestsTo("POST", kUpload).empty());
    QVERIFY(g_console.contains("Error extracting subtitle: Exception: Video file not found"));
    const QString vtt = m_dir.filePath("Movie.VTT");
    writeBytes(vtt, "WEBVTT\n\n00:00:00.500 --> 00:00:02.000\nHi\n");
    m_picker->file = PlatformFile::fromLocalPath(vtt);
    // Answers one upload with 422 and is then used up, so the last upload of this test gets
    // through.
    m_env->service().addFault(dev::Fault{.method = "POST",
                                         .pathRegex = kUpload,
                                         .status = 422,
                                         .body = R"({"detail": "Unsupported subtitle"})",
                                         .times = 1});
    QTest::mouseClick(button(dialog, "subtitle-selection-upload"), Qt::LeftButton);
    // An upload failure goes to a notification. The box from the failed extraction is a separate
    // message and is still there.
    QTRY_VERIFY(toastText().startsWith(QStringLiteral("Failed to process subtitle: ")));
    QVERIFY2(toastText().contains("Unsupported subtitle"), qPrintable(toastText()));
    QTRY_VERIFY(has(dialog, "subtitle-selection-error"));
    QVERIFY(button(dialog, "subtitle-selection-upload")->isEnabled());
    // The next extraction needs the file again; otherwise it would stop at "Video file not found"
    // before running ffmpeg.
    writeBytes(file, "back again");
    // While extracting, the cards show spinners and both buttons are off.
    writeBytes(m_fakes + "/ffmpeg.hang", "");
    // The hanging tool would sleep for 1000 s. 3 s leaves time for the checks made during the
    // extraction and ends well inside the 10 s wait for the error.
    ToolRunner::setTimeLimitForTesting(3s);
    QVERIFY(clickWhenShown(dialog, QStringLiteral("subtitle_track_1")));
    QTRY_VERIFY(dialog->model().isExtracting());
    QVERIFY(!has(dialog, "subtitle-selection-error"));
    QVERIFY(!button(dialog, "subtitle-selection-upload")->isEnabled());
    QVERIFY(!button(dialog, "subtitle-selection-secondary")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(has(dialog, "subtitle-selection-error"), 10000);
    QVERIFY(button(dialog, "subtitle-selection-upload")->isEnabled());
    // Both are undone before the next tap, which needs an ffmpeg that finishes and has its usual
    // time.
    QFile::remove(m_fakes + "/ffmpeg.hang");
    ToolRunner::setTimeLimitForTesting(0ms);

    // The SSA track is stored as ASS under "subtitle.ass"; the dialog shows
    // its processing view on the way.
    m_env->service().addFault(
        dev::Fault{.method = "POST", .pathRegex = kUpload, .status = 0, .delayMs = 2000, .times = 1});
    // The fault just added has status 0: it holds the upload back for 2000 ms and then lets it
    // through, as the result below shows.
    QVERIFY(clickWhenShown(dialog, QStringLiteral("subtitle_track_1")));
    // A two-core CI machine running other tests can take seconds to start
    // the extraction tool; the upload's delay keeps the view up once it is.
    QTRY_VERIFY_WITH_TIMEOUT(has(dialog, "subtitle-selection-processing"), 20000);
    // The processing view is wider than the 500 of the selection view.
    QCOMPARE(dialog->params().width, 520.0);
    QCOMPARE(text(dialog, "subtitle-selection-processing-message"),
             QStringLiteral("Processing and merging subtitles..."));
    QVERIFY(dialog->actionButtons().isEmpty());
    QVERIFY(closed());
    QCOMPARE(m_outcome->result->type, SubtitleSelectionType::extracted);
    // The refused WebVTT upload was recorded too, so the one wanted here is the last.
    const auto upload = m_env->service().requestsTo("POST", kUpload).back();
    QCOMPARE(query(upload, "format"), QStringLiteral("ASS"));
    QCOMPARE(query(upload, "language"), QStringLiteral("Unknown"));
    QCOMPARE(QString::fromStdString(upload.files.at("file").filename), QStringLiteral("subtitle.ass"));
  }

  void buttonsStayOnWhileDetecting() {
    useFakes("{}");
    // Written after useFakes(), which would have removed it.
    writeBytes(m_fakes + "/ffprobe.hang", "");
    // Ends the hanging probe after 2 s, long enough to look at the dialog while it detects.
    ToolRunner::setTimeLimitForTesting(2s);
    const QString file = media("slow.mkv");
    writeBytes(file, "x");
    SubtitleSelectionDialog* dialog = open(localVideo("v-slow", file));
    QVERIFY(dialog);
    // Checked straight after opening, while ffprobe still hangs.
    QVERIFY(dialog->model().isDetecting());
    QVERIFY(has(dialog, "subtitle-selection-detecting"));
    QVERIFY(button(dialog, "subtitle-selection-upload")->isEnabled());
    QVERIFY(button(dialog, "subtitle-selection-secondary")->isEnabled());
    // A probe cut off by the limit counts as "no tracks", not as an error.
    QTRY_VERIFY_WITH_TIMEOUT(has(dialog, "subtitle-selection-no-tracks"), 15000);
    QTest::mouseClick(button(dialog, "subtitle-selection-secondary"), Qt::LeftButton);
    QVERIFY(closed());
  }

  void uploads() {
    data().addStreamVideo("v-up");
    struct Case {
      QString name;
      QByteArray bytes;
      QString format;  // empty: no upload
      QString toast;
    };
    // The extension is matched without regard to case, so "Movie.VTT" is WebVTT. In "latin.srt"
    // the byte E9 stands alone, which is not valid UTF-8, and the file is refused before a request
    // is sent. "missing.srt" has no bytes and is never written.
    const QList<Case> cases{{"Movie.VTT", "WEBVTT\n\n00:00:00.500 --> 00:00:02.000\nHi\n", "WebVTT", {}},
                            {"bom.srt",
                             "\xEF\xBB\xBF"
                             "1\n00:00:00,500 --> 00:00:02,000\nCaf\xC3\xA9\n",
                             "SRT",
                             {}},
                            {"latin.srt",
                             "1\n00:00:00,500 --> 00:00:02,000\nCaf\xE9\n",
                             {},
                             "Failed to upload subtitle: The file is not valid UTF-8 text."},
                            {"missing.srt", {}, {}, "Failed to upload subtitle: Cannot read missing.srt"}};
    for (const Case& c : cases) {
      m_env->service().clearRequests();
      const QString path = m_dir.filePath(c.name);
      if (!c.bytes.isEmpty()) writeBytes(path, c.bytes);
      m_picker->file = PlatformFile::fromLocalPath(path);
      SubtitleSelectionDialog* dialog = open(video("v-up"));
      QVERIFY(dialog);
      QTest::mouseClick(button(dialog, "subtitle-selection-upload"), Qt::LeftButton);
      // The click reaches the picker at once, so the call can be checked without waiting.
      QCOMPARE(m_picker->calls.back().type, FileType::custom);
      QCOMPARE(m_picker->calls.back().extensions, QStringList({"srt", "vtt", "ass", "ssa"}));
      if (c.format.isEmpty()) {
        QTRY_VERIFY2(toastText().startsWith(c.toast), qPrintable(toastText()));
        QVERIFY(g_console.filter("Error uploading subtitle: ").size() > 0);
        QVERIFY(m_env->service().requestsTo("POST", kUpload).empty());
        // A refused file leaves the dialog open, so it has to be closed before the next row opens
        // its own.
        QTest::mouseClick(button(dialog, "subtitle-selection-secondary"), Qt::LeftButton);
        QVERIFY(closed());
        continue;
      }
      QVERIFY2(closed(), qPrintable(c.name));
      QCOMPARE(m_outcome->result->type, SubtitleSelectionType::uploaded);
      const auto upload = m_env->service().requestsTo("POST", kUpload).front();
      QCOMPARE(query(upload, "format"), c.format);
      // A picked file names no language; it is sent as "en".
      QCOMPARE(query(upload, "language"), QStringLiteral("en"));
      QCOMPARE(QString::fromStdString(upload.files.at("file").filename), c.name);
      // fromStdString() reads UTF-8 and puts U+FFFD for bytes it cannot decode, so its absence
      // shows the accented letter arrived whole.
      QVERIFY(!QString::fromStdString(upload.files.at("file").content).contains(QChar(0xFFFD)));
    }
    // The two mappings are separate: "subrip" is a codec name and means nothing as a file
    // extension. A codec without a direct format, such as mov_text, gives nullopt rather than
    // "unknown".
    QCOMPARE(SubtitleSelectionModel::_mapExtensionToFormat("subrip"), QStringLiteral("unknown"));
    QCOMPARE(SubtitleSelectionModel::_mapCodecToFormat("subrip"), QStringLiteral("SRT"));
    QCOMPARE(SubtitleSelectionModel::_mapCodecToFormat("mov_text"), std::nullopt);
    // An empty codec name counts as text, so such a track is not marked as impossible to extract.
    QVERIFY(!SubtitleTrackSelector::isImageBasedSubtitle(QString()));
    QVERIFY(SubtitleTrackSelector::isImageBasedSubtitle("Dvb_Subtitle"));
    QCOMPARE(subtitleSelectionTypeText(SubtitleSelectionType::extracted),
             QStringLiteral("SubtitleSelectionType.extracted"));
  }

  // A learner who reads a teacher's lesson cannot replace its lines: the
  // service refuses, the dialog says why and stays open, and the lesson
  // keeps the transcript it had (none here).
  void aLessonKeepsItsTeachersLines() {
    const QString vtt = m_dir.filePath("mine.vtt");
    writeBytes(vtt, "WEBVTT\n\n00:00:00.500 --> 00:00:02.000\nMy own words\n");
    m_picker->file = PlatformFile::fromLocalPath(vtt);
    SubtitleSelectionDialog* dialog = open(video("teach001-lesson"));
    QVERIFY(dialog);
    QTest::mouseClick(button(dialog, "subtitle-selection-upload"), Qt::LeftButton);
    QTRY_COMPARE(
        toastText(),
        QStringLiteral("Failed to process subtitle: Only the lesson's teacher can change its subtitles"));
    // The request was sent: the refusal is the service's answer, not a check made in the dialog.
    QCOMPARE(m_env->service().requestsTo("POST", kUpload).size(), std::size_t(1));
    QVERIFY(!m_outcome->done);
    QVERIFY(button(dialog, "subtitle-selection-upload")->isEnabled());
    {
      // Held only for this look at the service's state and released before the dialog is used
      // again.
      auto guard = m_env->service().lock();
      QCOMPARE(m_env->service().module<dev::TranscriptState>().byVideo.count("teach001-lesson"),
               std::size_t(0));
    }
    QTest::mouseClick(button(dialog, "subtitle-selection-secondary"), Qt::LeftButton);
    QVERIFY(closed());
  }

  // The first-load prompt and the header's replace action, end to end: the
  // dialog uploads the picked file, the service stores it, the player loads
  // the transcripts again and shows the new lines, not the old ones.
  void playerShowsTheNewLines_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("first load") << false;
    QTest::newRow("replace") << true;
  }
  void playerShowsTheNewLines() {
    QFETCH(bool, replace);
    data().addStreamVideo("v-new");
    // Two old lines against one new line: the list's size alone tells when the new transcript has
    // been loaded.
    if (replace) data().addSrt("v-new", {{0.5, 2, "Old line"}, {3, 4, "Old second line"}});
    const QString srt = m_dir.filePath("new.srt");
    // Windows line ends, which must not end up in the text "Fresh line".
    writeBytes(srt, "1\r\n00:00:00,500 --> 00:00:02,000\r\nFresh line\r\n");
    m_picker->file = PlatformFile::fromLocalPath(srt);
    VideoPlayerScreen* screen = openPlayer(QStringLiteral("v-new"));
    const VideoPlayerViewModel& model = screen->viewModel();
    if (replace) {
      // The player has to hold its lines first, or the button would not yet offer to replace them.
      QTRY_VERIFY_WITH_TIMEOUT(model.subtitles().size() == 2, 10000);
      QCOMPARE(model.subtitles().front().text, QStringLiteral("Old line"));
      QVERIFY(pressReplace(screen));
    }
    // On a first load without lines the player opens this prompt by itself.
    SubtitleSelectionDialog* dialog = shownDialog();
    QVERIFY(dialog);
    QCOMPARE(button(dialog, "subtitle-selection-secondary")->text(),
             replace ? QStringLiteral("Cancel") : QStringLiteral("Skip"));
    QTest::mouseClick(button(dialog, "subtitle-selection-upload"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(model.subtitles().size() == 1, 10000);
    QCOMPARE(model.subtitles().front().text, QStringLiteral("Fresh line"));
    QVERIFY(model.subtitles().front().start == 0.5);
    // The compact layout holds the panel in its slot.
    QTRY_VERIFY(screen->findChild<SubtitlePanel*>());
    // One read when the page opened and one after the upload. Counted before transcriptsOf() below
    // reads the transcripts itself.
    QCOMPARE(m_env->service().requestsTo("GET", "/api/v1/subtitles/video/v-new").size(), std::size_t(2));
    // In the "replace" row this shows that the old transcript is gone, not kept beside the new
    // one.
    QCOMPARE(transcriptsOf(QStringLiteral("v-new")).size(), 1);
    closePlayer();
  }

  // "Replace Subtitles" with a file of exactly the cues the video holds,
  // whose upload fails before the service acted: the transcript the player
  // showed is not this upload's, so the dialog reports the failure and
  // stays open. Pressed again, the file is stored as a transcript of its own.
  void anUploadIsNotTheTranscriptThePlayerHeld() {
    data().addStreamVideo("v-same");
    data().addSrt("v-same", {{0.5, 2, "Same line"}, {3, 4, "Same second line"}});
    // The id is what tells the held transcript from a new one later, since the cues are the same.
    const QList<Transcript> before = transcriptsOf(QStringLiteral("v-same"));
    QCOMPARE(before.size(), 1);
    const QString srt = m_dir.filePath("same.srt");
    writeBytes(srt,
               "1\n00:00:00,500 --> 00:00:02,000\nSame line\n\n"
               "2\n00:00:03,000 --> 00:00:04,000\nSame second line\n");
    m_picker->file = PlatformFile::fromLocalPath(srt);
    VideoPlayerScreen* screen = openPlayer(QStringLiteral("v-same"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->viewModel().subtitles().size() == 2, 10000);
    QVERIFY(pressReplace(screen));
    // Becomes null if the dialog is deleted, so the checks below do not touch a dead object.
    QPointer<SubtitleSelectionDialog> dialog = shownDialog();
    QVERIFY(dialog);
    // Fails one upload with 503 and lets the second one through.
    m_env->service().addFault(dev::Fault{.method = "POST", .pathRegex = kUpload, .status = 503, .times = 1});
    QTest::mouseClick(button(dialog, "subtitle-selection-upload"), Qt::LeftButton);
    QTRY_VERIFY2(toastText().startsWith(QStringLiteral("Failed to process subtitle: ")),
                 qPrintable(toastText()));
    QCOMPARE(topDialog(), dialog.data());
    QVERIFY(button(dialog, "subtitle-selection-upload")->isEnabled());
    QCOMPARE(m_env->service().requestsTo("POST", kUpload).size(), std::size_t(1));
    // The same single id shows that the failed upload changed nothing in the service.
    QList<Transcript> held = transcriptsOf(QStringLiteral("v-same"));
    QCOMPARE(held.size(), 1);
    QCOMPARE(held.front().id, before.front().id);

    // The fake picker hands its file out once.
    m_picker->file = PlatformFile::fromLocalPath(srt);
    QTest::mouseClick(button(dialog, "subtitle-selection-upload"), Qt::LeftButton);
    // The player opened this dialog, so closed() would look at the wrong outcome; the empty top
    // route tells instead.
    QVERIFY(spinUntil([&] { return topDialog() == nullptr; }, kWait));
    QCOMPARE(m_env->service().requestsTo("POST", kUpload).size(), std::size_t(2));
    held = transcriptsOf(QStringLiteral("v-same"));
    // Still one transcript but with another id: the upload replaced the old one although the cues
    // are identical.
    QCOMPARE(held.size(), 1);
    QVERIFY(held.front().id != before.front().id);
    closePlayer();
  }

  // The same for a track extracted from the video whose lines the player
  // already shows: the failed upload is not taken for the held transcript.
  void anExtractedTrackIsNotTheTranscriptThePlayerHeld() {
    if (!m_realTools) QSKIP("ffmpeg and ffprobe are not installed");
    // Called for its effects, the stored video and the workspace file; the player fetches the
    // video by id.
    localVideo("v-track", media("-dash.mkv"));
    {
      // Seeds the service with the cues and language of the track made in initTestCase(), so
      // content alone cannot tell the held transcript from the upload. The lock ends with the
      // block, before the next request.
      auto guard = m_env->service().lock();
      m_env->service().module<dev::TranscriptState>().addRawTranscript(
          m_env->service(), "v-track", "eng", "srt",
          "1\n00:00:00,500 --> 00:00:02,000\nHello there\n\n2\n00:00:02,500 --> 00:00:03,000\nBye\n\n");
    }
    const QList<Transcript> before = transcriptsOf(QStringLiteral("v-track"));
    QCOMPARE(before.size(), 1);
    VideoPlayerScreen* screen = openPlayer(QStringLiteral("v-track"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->viewModel().subtitles().size() == 2, 10000);
    QVERIFY(pressReplace(screen));
    QPointer<SubtitleSelectionDialog> dialog = shownDialog();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(clickable(dialog, "subtitle_track_0"), 20000);
    m_env->service().addFault(dev::Fault{.method = "POST", .pathRegex = kUpload, .status = 503, .times = 1});
    QVERIFY(clickWhenShown(dialog, QStringLiteral("subtitle_track_0")));
    // Waits for either end: the dialog closing, which empties the pointer, or an error. The null
    // test comes first so that a closed dialog is not read.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog || dialog->model().errorMessage().has_value(), 20000);
    QVERIFY2(dialog, "the dialog closed as if the upload had made the held transcript");
    QVERIFY2(dialog->model().errorMessage()->startsWith(QStringLiteral("Failed to process subtitle: ")),
             qPrintable(*dialog->model().errorMessage()));
    QCOMPARE(topDialog(), dialog.data());
    QCOMPARE(m_env->service().requestsTo("POST", kUpload).size(), std::size_t(1));
    // The failed upload must leave the seeded transcript as it was, id included.
    const QList<Transcript> held = transcriptsOf(QStringLiteral("v-track"));
    QCOMPARE(held.size(), 1);
    QCOMPARE(held.front().id, before.front().id);
    closePlayer();
  }
};

QTEST_MAIN(TestSubtitleSelectionDialog)
#include "tst_subtitle_selection_dialog.moc"
