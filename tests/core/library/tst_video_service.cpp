/*
 * Calls VideoService against the local service that TestEnv provides and compares three things:
 * the returned outcome, the requests the service recorded, and the files left below a temporary
 * workspace. init() builds a signed-in environment and installs process-wide objects (recycle bin,
 * workspace bridge) and TMPDIR, which cleanup() takes down again. A test awaits a task, then holds
 * requestLines() or lastTo() against the exact order and content it expects. Faults added to the
 * service produce refusals and lost answers. Tests that must not depend on installed media tools
 * point PATH at a directory that does not exist, and cleanup() puts the variable back.
 */
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/auth/auth_provider.h"
#include "core/library/library_workspace.h"
#include "core/library/video_service.h"
#include "core/media_tools/tool_runner.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "core/platform/recycle_bin.h"
#include "core/workspace/workspace_library_bridge.h"
#include "core/workspace/workspace_location.h"
#include "library_state.h"
#include "transcript_state.h"
#include "video_stream_state.h"
#include "support/core/await.h"
#include "support/core/test_env.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

// The console sink is a free function with no access to the test object, so the lines land in a
// global. init() empties it, which makes index 0 the first line of the current test.
QStringList g_console;
void captureConsole(const QString& line) { g_console << line; }

// Creates missing parent directories and replaces an existing file. The path is returned so that a
// call can be used directly as an argument; an empty string means the file could not be opened.
QString writeFile(const QString& path, const QByteArray& bytes = "bytes") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(bytes);
  return path;
}

// Paths are relative to root, and sorted because QDirIterator promises no order. Hidden files
// count, so a leftover with a leading dot would show up; directories do not, so a folder that has
// lost its last file leaves no trace in the list.
QStringList filesBelow(const QString& root) {
  QStringList out;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  out.sort();
  return out;
}

}  // namespace

// QTest runs the private slots in the order they are declared, with init() and cleanup() around
// each run. A slot with a matching _data function runs once per row, and every row gets its own
// environment.
class TestVideoService : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;
  // Only a path until useWorkspace() creates the directory and chooses it for the account.
  QString root;
  QString sources;
  QByteArray originalPath;
  // An empty value also covers a variable that was not set; cleanup() then unsets TMPDIR instead
  // of leaving it defined but empty.
  QByteArray originalTemp;
  VideoService videos;

  // Built from method and path alone, so that a whole exchange can be compared as a list of
  // strings. Bodies, queries and uploaded files are checked through lastTo().
  QStringList requestLines() const {
    QStringList out;
    for (const auto& r : env->service().requests()) out << QString::fromStdString(r.method + " " + r.path);
    return out;
  }
  // Without a matching request this returns a default-constructed record, since back() on an empty
  // container is undefined. The result is a copy and stays usable after clearRequests().
  dev::RecordedRequest lastTo(const std::string& method, const std::string& path) const {
    const auto found = env->service().requestsTo(method, path);
    return found.empty() ? dev::RecordedRequest{} : found.back();
  }
  // The choice is stored under the account's ID, which has to be the one the installed bridge
  // reports. A test that replaces the bridge must therefore have its user loaded as well.
  void useWorkspace() {
    QDir().mkpath(root);
    workspace_location::choose(QString::fromStdString(env->userId()), root);
  }

 private Q_SLOTS:
  // Runs once before the first init(), so the values saved here are those from before a test
  // changed the environment.
  void initTestCase() {
    originalPath = qgetenv("PATH");
    originalTemp = qgetenv("TMPDIR");
    media_console::setSinkForTesting(&captureConsole);
  }
  void cleanupTestCase() { media_console::setSinkForTesting(nullptr); }

  // The environment comes first because the paths, the account ID and the service used below are
  // all taken from it.
  void init() {
    env = TestEnv::signedIn();
    root = env->tempPath() + "/workspace";
    sources = env->tempPath() + "/sources";
    // The bin lies beside root and not inside it, so a file moved there no longer appears in
    // filesBelow(root).
    RecycleBin::setInstance(std::make_unique<FolderRecycleBin>(env->tempPath() + "/bin"));
    // The account ID is copied into the lambda now. A later signIn() within a test does not change
    // the account this bridge works for; a test that needs it to follow the session installs its
    // own.
    LibraryWorkspace::setInstance(std::make_unique<WorkspaceLibraryBridge>(
        [account = QString::fromStdString(env->userId())] { return account; }));
    // A temporary folder of this test's own: what a registration leaves in it
    // is not mixed up with the files of other programs running meanwhile.
    QDir().mkpath(env->tempPath() + "/tmp");
    qputenv("TMPDIR", QFile::encodeName(env->tempPath() + "/tmp"));
    // Drops what the setup itself may have recorded, so that tests can compare the complete
    // request list with their own calls.
    env->service().clearRequests();
    g_console.clear();
  }
  // QTest calls this after a failed test too, so a PATH changed inside a test does not leak into
  // the next one. The bridge and the bin are removed while the environment whose folders they use
  // still exists.
  void cleanup() {
    qputenv("PATH", originalPath);
    if (originalTemp.isEmpty())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", originalTemp);
    LibraryWorkspace::setInstance(nullptr);
    RecycleBin::setInstance(nullptr);
    env.reset();
    ApiClient::resetForTesting();
  }

  // The rows fix the title rule: the directory part goes, then the last ending. "clip.final.mp4"
  // loses only ".mp4", while a name whose single dot comes first is kept whole.
  void titles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("inner dot") << "clip.final.mp4"
                               << "clip.final";
    QTest::newRow("leading dot only") << ".hidden"
                                      << ".hidden";
    QTest::newRow("no dot") << "noext"
                            << "noext";
    QTest::newRow("windows path") << "C:\\dir\\a.mp4"
                                  << "a";
  }
  void titles() {
    QFETCH(QString, file);
    QFETCH(QString, title);
    // Registration reads the file's status first, so a missing file fails
    // after the title line: the line shows the rule on any path.
    auto outcome = awaitTask(videos.registerLocalVideo(QString(), file));
    QVERIFY(outcome.failed());
    // Splits at both kinds of slash on any platform, and section -1 is the last piece:
    // "C:\dir\a.mp4" gives "a.mp4", whose title is "a".
    const QString name = file.section(QRegularExpression("[/\\\\]"), -1);
    // value(0) gives an empty string when nothing was printed, so the comparison fails cleanly
    // where at(0) would assert.
    QCOMPARE(g_console.value(0),
             QStringLiteral("📝 Video title: \"%1\" (from filename: \"%2\")").arg(title, name));
    QVERIFY(outcome.errorText().startsWith("Failed to register video: "));
    QVERIFY(env->service().requests().empty());
  }

  // The identity text is path, size in bytes and local modification time, joined by "|". The
  // fraction has three digits when the time falls on a whole millisecond and six otherwise, and
  // both forms are checked because registration hashes this text.
  void identityText() {
    const QString path = writeFile(sources + "/clip.mp4", "12345");
    namespace fs = std::filesystem;
    const auto wholeMs = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::LocalTime);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The time is set through the open handle and after the content was written, since a later
    // write would move it again.
    QVERIFY(file.setFileTime(wholeMs, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(VideoService::identityText(path), path + "|5|2026-03-04 05:06:07.089");

    const auto base = fs::last_write_time(path.toStdString());
    // QDateTime holds whole milliseconds only, so the finer part is added through std::filesystem:
    // .089 s plus 123 microseconds becomes .089123.
    fs::last_write_time(path.toStdString(), base + std::chrono::microseconds(123));
    QCOMPARE(VideoService::identityText(path), path + "|5|2026-03-04 05:06:07.089123");
  }

  // "ID", "ID8" and "SOURCE" are filled in by registration(), because the video's ID is known only
  // once the service has answered.
  void registration_data() {
    QTest::addColumn<bool>("workspace");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("tools");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("storageRef");
    QTest::newRow("no workspace, tools missing")
        << false << "" << false << QStringList{"POST /api/v1/videos/local/register"} << "SOURCE";
    // This order is needed: the ID from the first answer is part of the file's name, the folder
    // read precedes the choice of its directory, and the finished place is stored last.
    QTest::newRow("workspace and folder")
        << true << "demo-f01" << false
        << QStringList{"POST /api/v1/videos/local/register", "GET /api/v1/folders/demo-f01",
                       "PUT /api/v1/videos/ID/storage-ref"}
        << "Everyday English/[ID8]_My clip.mkv";
    QTest::newRow("real tools") << false << "" << true << QStringList{"POST /api/v1/videos/local/register"}
                                << "SOURCE";
  }
  // One body covers all rows. The tools flag decides whether the source is a real clip or
  // arbitrary bytes, and with it whether a duration and a thumbnail are expected in the request.
  void registration() {
    QFETCH(bool, workspace);
    QFETCH(QString, folder);
    QFETCH(bool, tools);
    QFETCH(QStringList, requests);
    QFETCH(QString, storageRef);
    const QString source = sources + "/My clip.mkv";
    if (tools) {
      if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) QSKIP("ffmpeg is not installed");
      QDir().mkpath(sources);
      QProcess make;
      // Three seconds of test pattern are long enough for the check against 2.5 below to tell a
      // measured duration from one that was not read.
      make.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=d=3:s=160x120:r=10", "-c:v", "mpeg4",
                            "-y", source});
      QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
    } else {
      writeFile(source, "not a video");
      // With no tool to be found, registration must still succeed, only without a thumbnail.
      qputenv("PATH", QByteArray("/nonexistent"));
    }
    if (workspace) useWorkspace();
    const QString tempBefore = QDir::tempPath();
    // The listing is taken before the call and compared afterwards, so the check concerns only
    // what this registration adds.
    const QStringList thumbsBefore = QDir(tempBefore).entryList({"thumbnail_*.jpg"});

    // The real tools start two processes: on a busy machine that alone can
    // take longer than the usual wait, which only ends a run that hangs.
    auto registered = awaitTask(videos.registerLocalVideo(folder, source), std::chrono::minutes(2));
    QVERIFY2(registered.ok(), qPrintable(registered.errorText()));
    const Video video = registered.get();
    QStringList expected;
    // The loop variable is a copy because replace() edits in place. The match is case-sensitive,
    // so the lower-case letters of "videos" are left alone.
    for (QString line : requests) expected << line.replace("ID", video.id);
    QCOMPARE(requestLines(), expected);
    // "ID8" becomes the first eight characters of the ID: "demo0001-video" would give
    // "[demo0001]_My clip.mkv".
    QCOMPARE(video.storageRef,
             storageRef == "SOURCE"
                 ? source
                 : QDir::toNativeSeparators(QString(storageRef).replace("ID8", video.id.left(8))));

    const dev::Json body = lastTo("POST", "/api/v1/videos/local/register").json();
    // The hash covers the identity text and not the file's content, so the source must keep its
    // size and modification time until this line.
    const QString hash =
        QCryptographicHash::hash(VideoService::identityText(source).toUtf8(), QCryptographicHash::Sha256)
            .toHex();
    QCOMPARE(QString::fromStdString(body["hash"].get<std::string>()), hash);
    QCOMPARE(QString::fromStdString(body["title"].get<std::string>()), QStringLiteral("My clip"));
    QCOMPARE(QString::fromStdString(body["original_filename"].get<std::string>()),
             QStringLiteral("My clip.mkv"));
    QCOMPARE(QString::fromStdString(body["path_token"].get<std::string>()), source);
    // Without a folder the member is missing altogether, not sent as null; the loop below asks the
    // same of the whole body.
    QCOMPARE(body.contains("folder_id"), !folder.isEmpty());
    // The number has to be written as a floating-point value even when the duration is zero, so
    // 0.0 and not 0.
    QVERIFY(body["duration"].is_number_float());
    QCOMPARE(body.contains("thumbnail_base64"), tools);
    // Works in both directions: above 2.5 with the tools, and not above it without them.
    QCOMPARE(body["duration"].get<double>() > 2.5, tools);
    for (auto it = body.begin(); it != body.end(); ++it) QVERIFY(!it->is_null());
    // The temporary thumbnail is gone.
    QCOMPARE(QDir(tempBefore).entryList({"thumbnail_*.jpg"}), thumbsBefore);
    // Exactly one file may lie in the workspace, at the place the returned video names. A second
    // copy or a leftover partial file would fail here.
    if (workspace) QCOMPARE(filesBelow(root), QStringList({video.storageRef}));
  }

  void updateAndListShapes() {
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAADAAAAAaCAIAAAB+"
        "V0iAAAAACXBIWXMAAAABAAAAAQBPJcTWAAAANElEQVR4nO3OMREAMAgEMGQhAat12R0D"
        "z5C7CEj1vFMqPhASEhJKD4SEhITSAyEhIaH0YPl05agsH38A1gAAAABJRU5ErkJggg==");
    VideoUpdate update;
    update.videoId = "demo0002-video";
    update.title = "Renamed";
    // An empty string is a value to send, unlike a field left unset: the expected body has "tags"
    // but none of the untouched members.
    update.tags = "";
    update.thumbnailPath = writeFile(sources + "/t.png", png);
    auto updated = awaitTask(videos.updateVideo(update));
    QVERIFY2(updated.ok(), qPrintable(updated.errorText()));
    const dev::Json body = lastTo("PUT", "/api/v1/videos/demo0002-video").json();
    // Comparing the dumped text also fixes the order of the members, title before tags, which a
    // comparison of parsed objects need not do.
    QCOMPARE(QString::fromStdString(body.dump()),
             QStringLiteral(R"({"title":"Renamed","tags":"","thumbnail_base64":"%1"})")
                 .arg(QString::fromLatin1(png.toBase64())));
    QCOMPARE(updated.get().title, std::optional<QString>("Renamed"));
    QVERIFY(updated.get().thumbnailUrl.has_value());

    qputenv("PATH", QByteArray("/nonexistent"));
    auto registered = awaitTask(videos.registerLocalVideo(QString(), writeFile(sources + "/new.mp4")));
    auto listed = awaitTask(videos.getMyLocalVideos());
    QVERIFY2(listed.ok(), qPrintable(listed.errorText()));
    QStringList ids;
    // The account may own other local videos, so the test asks only that each entry is local and
    // that the new one is among them.
    for (const Video& video : listed.get()) {
      QVERIFY(video.isLocal());
      ids << video.id;
    }
    QVERIFY(ids.contains(registered.get().id));

    // Status 200 with an object where a list belongs. The wrong shape has to surface as an error,
    // since an empty result would look like an account without videos.
    env->service().addFault({"GET", "/api/v1/videos/local/my-videos", 200, R"({"not":"a list"})"});
    auto malformed = awaitTask(videos.getMyLocalVideos());
    QVERIFY(malformed.errorAs<NetworkException>());
    QVERIFY(malformed.errorText().startsWith("Failed to get videos: "));
  }

  // A successful registration with a workspace copies the file in. An empty root after the 422
  // shows that no copy is left behind when the service says no.
  void refusedRegistrationCopiesNothing() {
    useWorkspace();
    qputenv("PATH", QByteArray("/nonexistent"));
    env->service().addFault(
        {"POST", "/api/v1/videos/local/register", 422, R"({"detail":"Title is required"})"});
    auto refused = awaitTask(videos.registerLocalVideo(QString(), writeFile(sources + "/a.mp4")));
    QCOMPARE(refused.errorAs<ApiException>()->statusCode(), std::optional<int>(422));
    QVERIFY(filesBelow(root).isEmpty());
  }

  // The format decides the upload's name and query: "subs" as WebVTT goes out as subtitle.vtt with
  // format=WebVTT, while "raw" with an unknown format keeps its name and sends no format at all.
  void createSubtitleRequests() {
    auto sent = awaitTask(videos.createSubtitle(
        {"subs", "WebVTT", "en", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHi\n", "demo0001-video"}, {}));
    QVERIFY2(sent.ok(), qPrintable(sent.errorText()));
    auto request = lastTo("POST", "/api/v1/subtitles/upload");
    QCOMPARE(request.files["file"].filename, std::string("subtitle.vtt"));
    QCOMPARE(request.files["file"].contentType, std::string());
    QCOMPARE(request.query.find("format")->second, std::string("WebVTT"));

    auto unknown = awaitTask(videos.createSubtitle({"raw", "unknown", "en", "some text", "demo0001-video"}, {}));
    QVERIFY2(unknown.ok(), qPrintable(unknown.errorText()));
    request = lastTo("POST", "/api/v1/subtitles/upload");
    QCOMPARE(request.files["file"].filename, std::string("raw"));
    QVERIFY(request.query.find("format") == request.query.end());

    // Without clearing, the two uploads above would still be in the list and the check for no
    // requests could not hold.
    env->service().clearRequests();
    auto empty = awaitTask(videos.createSubtitle({"a.srt", "SRT", "en", "x", ""}, {}));
    QVERIFY(empty.errorAs<NetworkException>());
    QCOMPARE(empty.errorText(),
             QStringLiteral("Failed to create subtitle: videoId cannot be empty. Video must be "
                            "created first using registerLocalVideo()"));
    QVERIFY(env->service().requests().empty());

    // Only an empty ID is caught before sending. An ID the account does not own goes to the
    // service and comes back as its 404.
    auto other = awaitTask(videos.createSubtitle({"a.srt", "SRT", "en", "x", "not-mine"}, {}));
    QCOMPARE(other.errorAs<ApiException>()->statusCode(), std::optional<int>(404));
  }

  void teacherUploadRefusals() {
    env->signIn(dev::DevService::teacherEmail());
    const QString big = sources + "/big.mp4";
    writeFile(big, "");
    const QString vtt = writeFile(sources + "/subs.VTT", "WEBVTT\n");
    const QString srt = writeFile(sources + "/subs.srt", "1\n");
    // Sets the length of the same file for each case, so the limit can be tested without the test
    // writing 50 MB itself. Blank tags and an empty description are included to show that they are
    // not sent.
    auto upload = [&](qint64 size, const QString& subtitles) {
      QFile file(big);
      file.open(QIODevice::ReadWrite);
      file.resize(size);
      file.close();
      TeacherVideoUpload lesson;
      lesson.folderId = "teacher-c01";
      lesson.language = "en";
      lesson.subtitleFile = subtitles;
      lesson.title = "Lesson";
      lesson.videoFile = big;
      lesson.tags = "  ";
      lesson.description = "";
      return awaitTask(videos.uploadTeacherVideo(lesson, {}), std::chrono::seconds(60));
    };
    // The limit is 50 * 1024 * 1024 = 52,428,800 bytes, and this is one more. The subtitles are
    // wrong too, so the message also shows that the size is checked first.
    auto tooBig = upload(52'428'801, srt);
    QVERIFY(tooBig.errorAs<PlainError>());
    QCOMPARE(QString::fromUtf8(tooBig.errorAs<PlainError>()->what()),
             QStringLiteral("Exception: Video size must not exceed 50 MB."));
    auto wrongSubs = upload(10, srt);
    QCOMPARE(wrongSubs.errorAs<PlainError>()->message(),
             QStringLiteral("Subtitles must be a WebVTT (.vtt) file."));
    QVERIFY(env->service().requests().empty());

    // Exactly the limit is accepted, and so is the ending in capitals: "subs.VTT" passes as WebVTT
    // and keeps its spelling.
    auto exact = upload(52'428'800, vtt);
    QVERIFY2(exact.ok(), qPrintable(exact.errorText()));
    auto request = lastTo("POST", "/api/v1/videos/teacher/upload");
    QCOMPARE(request.files["file"].filename, std::string("big.mp4"));
    QCOMPARE(request.files["subtitle_file"].filename, std::string("subs.VTT"));
    QCOMPARE(request.files["file"].contentType, std::string());
    QVERIFY(request.query.find("tags") == request.query.end());
    QVERIFY(request.query.find("description") == request.query.end());
    QCOMPARE(exact.get().folderId, std::optional<QString>("teacher-c01"));
  }

  // An uploaded lesson streams its own file, unpublished, with its WebVTT
  // cues as its transcript; deleting it drops the file.
  void uploadedLessonPlaysWithItsSubtitles() {
    env->signIn(dev::DevService::teacherEmail());
    const QString video = writeFile(sources + "/lesson.mp4", "not really a video, but its bytes");
    TeacherVideoUpload lesson;
    lesson.folderId = "teacher-c01";
    lesson.language = "de";
    // The text packs in what the parser has to cope with: a byte order mark, a note, a numbered
    // cue, a time without hours, cue settings and a two-byte character. Two cues must remain, and
    // 01:00:00.000 must become 3600 seconds.
    lesson.subtitleFile =
        writeFile(sources + "/lesson.vtt", "\xEF\xBB\xBFWEBVTT\n\nNOTE made by hand\n\n1\n00:01.000 --> "
                                           "00:02.500 align:start\nGuten Tag\n\n01:00:00.000 --> 01:00:01.000\nTsch\xC3\xBCss\n");
    lesson.title = "Greetings";
    lesson.videoFile = video;
    auto uploaded = awaitTask(videos.uploadTeacherVideo(lesson, {}));
    QVERIFY2(uploaded.ok(), qPrintable(uploaded.errorText()));
    const std::string id = uploaded.get().id.toStdString();
    QVERIFY(!uploaded.get().isPublished);
    std::string stream;
    {
      // The service's state is read under its lock. The inner scope releases it before
      // deleteVideo() waits for the service again.
      auto lock = env->service().lock();
      // The subscript adds an empty path for an unknown ID, which then shows as a failure to open
      // the file below.
      stream = env->service().module<dev::VideoStreamState>().files[id];
      const auto& transcripts = env->service().module<dev::TranscriptState>().byVideo[id];
      QCOMPARE(transcripts.size(), std::size_t(1));
      const dev::Json& lines = transcripts.front().at("json_payload").at("subtitles");
      QCOMPARE(transcripts.front().at("language").get<std::string>(), std::string("de"));
      QCOMPARE(lines.size(), std::size_t(2));
      QCOMPARE(lines[0]["start"].get<double>(), 1.0);
      QCOMPARE(lines[0]["end"].get<double>(), 2.5);
      QCOMPARE(lines[1]["start"].get<double>(), 3600.0);
      QCOMPARE(lines[1]["text"].get<std::string>(), std::string("Tsch\xC3\xBCss"));
    }
    QFile kept(QString::fromStdString(stream));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("not really a video, but its bytes"));
    // Closed before the deletion, since some platforms refuse to remove a file that is open.
    kept.close();
    auto deleted = awaitTask(videos.deleteVideo(QString::fromStdString(id)));
    QVERIFY2(deleted.ok(), qPrintable(deleted.errorText()));
    QVERIFY(!QFileInfo::exists(QString::fromStdString(stream)));
  }

  // The video's record cannot be read at first. The move and the deletion must still succeed on
  // the service, while the file in the workspace stays untouched.
  void firstReadFailures() {
    useWorkspace();
    writeFile(root + "/Everyday English/[demo0001]_At the station.mp4");
    env->service().addFault({"GET", "/api/v1/videos/demo0001-video", 500, R"({"detail":"boom"})"});
    auto moved = awaitTask(videos.updateVideoFolder(std::nullopt, "demo0001-video"));
    QVERIFY2(moved.ok(), qPrintable(moved.errorText()));
    // Moving out of every folder is expressed by leaving folder_id out, so the body is an empty
    // object.
    QCOMPARE(lastTo("PUT", "/api/v1/videos/demo0001-video/folder").body, std::string("{}"));
    QVERIFY(!moved.get().video.folderId.has_value());
    auto deleted = awaitTask(videos.deleteVideo("demo0001-video"));
    QVERIFY2(deleted.ok(), qPrintable(deleted.errorText()));
    QCOMPARE(env->service().requestsTo("DELETE", "/api/v1/videos/demo0001-video").size(), size_t(1));
    QCOMPARE(filesBelow(root), QStringList({"Everyday English/[demo0001]_At the station.mp4"}));
  }

  // Only the directory changes with the folder: the file goes from "Everyday English" to
  // "Listening practice" under the same name, and the new place is stored with native separators.
  void moveAndDeleteFollowTheVideo() {
    useWorkspace();
    writeFile(root + "/Everyday English/[demo0001]_At the station.mp4");
    auto moved = awaitTask(videos.updateVideoFolder(QString("demo-f05"), "demo0001-video"));
    QVERIFY2(moved.ok(), qPrintable(moved.errorText()));
    QVERIFY(!moved.get().fileStayed);
    QCOMPARE(filesBelow(root), QStringList({"Listening practice/[demo0001]_At the station.mp4"}));
    QCOMPARE(
        lastTo("PUT", "/api/v1/videos/demo0001-video/storage-ref").json()["storage_ref"].get<std::string>(),
        QDir::toNativeSeparators("Listening practice/[demo0001]_At the station.mp4").toStdString());
    env->service().clearRequests();
    auto deleted = awaitTask(videos.deleteVideo("demo0001-video"));
    QVERIFY(deleted.ok());
    QVERIFY(filesBelow(root).isEmpty());
    // Fixes the order of a deletion: the video is read, then deleted on the service, and its
    // folder is looked up last.
    QCOMPARE(requestLines(),
             QStringList({"GET /api/v1/videos/demo0001-video", "DELETE /api/v1/videos/demo0001-video",
                          "GET /api/v1/folders/demo-f05"}));
  }

  // The move on the service stands when the new place of the video's file
  // cannot be stored; the file stays, and the caller is told.
  void aMovedVideosFileStaysWhenItsPlaceIsNotStored() {
    useWorkspace();
    writeFile(root + "/Everyday English/[demo0001]_At the station.mp4");
    // The fault matches only the storing of the place, so the folder change before it goes
    // through. That is why the call succeeds with the new folderId although fileStayed is set.
    env->service().addFault({.method = "PUT",
                             .pathRegex = "/api/v1/videos/demo0001-video/storage-ref",
                             .status = 502,
                             .body = R"({"detail":"bad gateway"})",
                             .times = 1});
    auto moved = awaitTask(videos.updateVideoFolder(QString("demo-f05"), "demo0001-video"));
    QVERIFY2(moved.ok(), qPrintable(moved.errorText()));
    QVERIFY(moved.get().fileStayed);
    QCOMPARE(moved.get().video.folderId, std::optional<QString>("demo-f05"));
    QCOMPARE(filesBelow(root), QStringList({"Everyday English/[demo0001]_At the station.mp4"}));
  }

  // However the last step of a library move goes (refused, the session
  // ending with it, stored with its answer lost, never sent because the
  // application ended), the video opens onto its file afterwards, and the
  // caller hears that the file stayed only when it did.
  void aMovedVideoOpensWhereverItsFileLies_data() {
    QTest::addColumn<QString>("door");
    // Gives both the place where the file must lie and the expected fileStayed. The "ended" row is
    // false because the test moves the file itself.
    QTest::addColumn<bool>("staysBack");
    QTest::newRow("the store is refused (502)") << "502" << true;
    QTest::newRow("the session ends with the store (401)") << "401" << true;
    QTest::newRow("stored, its answer lost (504)") << "lost" << false;
    QTest::newRow("ended between the move and the store") << "ended" << false;
  }
  void aMovedVideoOpensWhereverItsFileLies() {
    QFETCH(QString, door);
    QFETCH(bool, staysBack);
    // The bridge works for whoever is signed in, as start-up installs it.
    LibraryWorkspace::setInstance(std::make_unique<WorkspaceLibraryBridge>([] {
      const std::optional<User>& user = AuthProvider::instance().user();
      return user ? user->id : QString();
    }));
    // The bridge now asks the provider for the account and gets an empty ID while nobody is
    // loaded, so the user has to be there before the workspace is used.
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    QVERIFY(AuthProvider::instance().user());
    useWorkspace();
    const QString oldRef = "Everyday English/[demo0001]_At the station.mp4";
    const QString newRef = "Listening practice/[demo0001]_At the station.mp4";
    writeFile(root + "/" + oldRef);
    // Stores the starting place explicitly, so all four cases begin with the service and the disk
    // in agreement.
    QVERIFY(awaitTask(videos.updateVideoStorageRef("demo0001-video", oldRef)).ok());
    // The fault is used up by the first store, which leaves a later one free to succeed.
    dev::Fault fault{.method = "PUT", .pathRegex = "/api/v1/videos/demo0001-video/storage-ref", .times = 1};
    if (door == "502") fault.status = 502;
    if (door == "401") fault.status = 401;
    if (door == "lost") {
      fault.status = 504;
      // The service carries out the store and only then answers 504, so the new place is valid
      // although the caller sees a failure.
      fault.afterHandling = true;
    }
    fault.body = R"({"detail":"no answer"})";
    if (door != "ended") env->service().addFault(fault);

    bool fileStayed = false;
    if (door == "ended") {
      // The service moved the video and the file went to its new directory;
      // the application ended before the new place was stored.
      auto put = awaitTask(ApiClient::instance().put(QStringLiteral("/videos/demo0001-video/folder"),
                                                     Json{{"folder_id", "demo-f05"}}));
      QVERIFY(put.ok());
      // QFile::rename() creates no directories, so the target's parent has to exist first.
      QVERIFY(QDir().mkpath(root + "/Listening practice"));
      QVERIFY(QFile::rename(root + "/" + oldRef, root + "/" + newRef));
    } else {
      auto moved = awaitTask(videos.updateVideoFolder(QString("demo-f05"), "demo0001-video"));
      QVERIFY2(moved.ok(), qPrintable(moved.errorText()));
      fileStayed = moved.get().fileStayed;
    }
    const QStringList files = filesBelow(root);
    // The list must hold exactly one path, which rules out a copy at both places as well as a lost
    // file.
    QCOMPARE(files, QStringList{staysBack ? oldRef : newRef});
    QCOMPARE(fileStayed, staysBack);

    // The 401 ended the session, so the user signs in again before the video can be read and the
    // bridge has an account.
    if (door == "401") {
      QVERIFY(!AuthProvider::instance().user());
      env->signIn();
      awaitTask(AuthProvider::instance().loadUser());
    }
    const Video video = awaitTask(videos.getVideo("demo0001-video")).get();
    // In the "ended" case no request has named newRef yet; the last place sent was oldRef. Opening
    // the video must still arrive at the file.
    const auto path = awaitTask(video.getResolvedFilePath()).get();
    QCOMPARE(path, std::optional(root + "/" + files[0]));
    // The service holds the file's place again.
    QCOMPARE(awaitTask(videos.getVideo("demo0001-video")).get().storageRef, files[0]);
    // cleanup() does not reset the provider, so the user loaded here is dropped before the next
    // test.
    AuthProvider::resetForTesting();
  }

  // A lesson moves only between its teacher's own collections; a library
  // video only between library folders.
  void movesStayOnTheirSide_data() {
    QTest::addColumn<std::string>("account");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");  // 0: moved
    const std::string teacher = dev::DevService::teacherEmail();
    const std::string learner = dev::DevService::demoEmail();
    QTest::newRow("lesson into the teacher's collection") << teacher << "teach001-lesson" << "teacher-c02" << 0;
    QTest::newRow("lesson into another teacher's collection") << teacher << "teach001-lesson" << "mira-c01" << 422;
    QTest::newRow("lesson into a library folder") << teacher << "teach001-lesson" << "demo-f01" << 422;
    QTest::newRow("library video into a collection") << learner << "demo0001-video" << "teacher-c01" << 422;
  }
  void movesStayOnTheirSide() {
    QFETCH(std::string, account);
    QFETCH(QString, video);
    QFETCH(QString, target);
    QFETCH(int, status);
    env->signIn(account);
    auto moved = awaitTask(videos.updateVideoFolder(target, video));
    if (status == 0) {
      QVERIFY2(moved.ok(), qPrintable(moved.errorText()));
      QCOMPARE(moved.get().video.folderId, std::optional<QString>(target));
    } else {
      // The refusal arrives as an ApiException with the service's status, which shows that the
      // request was sent and turned down there.
      QCOMPARE(moved.errorAs<ApiException>()->statusCode(), std::optional<int>(status));
    }
  }

  // A video marked local comes back as given. One without that type is read again from the
  // service, as the title it gains shows, and the single recorded request belongs to it.
  void playbackOfALocalVideoSendsNothing() {
    Video local;
    local.id = "x";
    local.type = "local";
    local.storageRef = "a.mp4";
    QCOMPARE(awaitTask(videos.resolvePlaybackVideo(local)).get().storageRef, QStringLiteral("a.mp4"));
    Video uploaded;
    uploaded.id = "demo0002-video";
    QCOMPARE(awaitTask(videos.resolvePlaybackVideo(uploaded)).get().title,
             std::optional<QString>("A party that ends too early"));
    QCOMPARE(requestLines(), QStringList({"GET /api/v1/videos/demo0002-video"}));
  }
};

// Runs the slots under a QCoreApplication, which gives awaited tasks an event loop without needing
// a display. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestVideoService)
#include "tst_video_service.moc"
