/*
 * Exercises the workspace sync from end to end: a library held by a local service is compared with
 * a directory tree on disk, the resulting plan is rendered as text and checked, and carrying it
 * out is judged by what it leaves behind. The fixture's state (root, sources, bin, account,
 * workspace, log) is set up before a test function or data row runs and torn down after it,
 * together with the global hooks. The table-driven cases seed the library, create files, analyze,
 * execute and analyze again. Other cases cover failed analyses, two accounts, interrupted copies,
 * handmade plans and a scan held on its worker. Recorded requests have to be cleared between
 * analysis and execution, or the analysis's own request would be compared too.
 */
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/library/library_workspace.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video.h"
#include "core/library/video_service.h"
#include "core/net/api_client.h"
#include "core/platform/key_value_store.h"
#include "core/platform/recycle_bin.h"
#include "core/workspace/workspace_library_bridge.h"
#include "core/workspace/workspace_scan.h"
#include "core/workspace/workspace_service.h"
#include "core/workspace/workspace_sync.h"
#include "core/workspace/workspace_sync_data.h"
#include "dev_service.h"
#include "library_state.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/core/workspace_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// One small workspace: the library on the service, the tree on disk, the
// plan expected, and what executing it must leave.
struct SyncRow {
  // A seed gives id, title and parent id, with an empty parent for a top-level folder.
  QList<FolderSeed> folders;
  // A seed gives id, title, folder id and storage reference; "{S}" in the reference becomes the
  // path of the sources folder.
  QList<VideoSeed> videos;
  QStringList files;    // below the workspace; "x/" is an empty directory
  QStringList sources;  // files in the sources folder
  // Lines in the form planLines writes. Left empty, the row demands an empty plan.
  QStringList plan;
  QStringList between;             // files written after the analysis, before execution
  // Added after the first analysis and cleared before the second, so they never disturb the
  // planning.
  std::vector<dev::Fault> faults;  // for the execution
  QString counts;
  // Directories end in "/". The list is compared whole, so a row that leaves it out demands an
  // empty workspace.
  QStringList disk;  // files and directories below the workspace afterwards
  QStringList bin;
  QStringList requests;  // made by the execution
  // Matched as the beginning of a message, without regard to order; further log lines do no harm.
  QStringList logged;    // messages the run must have logged
  // Compared for every row: left empty, it states that one sync was enough and the second finds
  // nothing to do.
  QStringList nextPlan;  // the analysis after the execution
  QStringList nextDisk;  // after executing that one too (unchecked when empty)
};

// Shows a counter that is absent from the map as -1, so that a result lacking a key cannot pass
// for one that counted zero.
QString countsText(const QMap<QString, int>& counts) {
  return QStringLiteral("copied=%1 deleted=%2 moved=%3 folders_deleted=%4")
      .arg(counts.value("copied", -1))
      .arg(counts.value("deleted", -1))
      .arg(counts.value("moved", -1))
      .arg(counts.value("folders_deleted", -1));
}

// Expected both when a plan had nothing to do and when execution refused it: the four counters are
// present in either case.
const QString kNothing = QStringLiteral("copied=0 deleted=0 moved=0 folders_deleted=0");

}  // namespace

// Lets QFETCH and addColumn carry a SyncRow inside a QVariant. The macro specializes a Qt
// template, so it has to stand outside the unnamed namespace and before the class that uses it.
Q_DECLARE_METATYPE(SyncRow)

class TestWorkspaceSync : public QObject, WorkspaceFixture {
  Q_OBJECT

  QString rel(const std::optional<QString>& path) const {
    // The result is "." for the workspace itself and starts with "../" for a place outside it, so
    // expected texts hold no machine-dependent path.
    if (!path) return QStringLiteral("none");
    return QDir(root).relativeFilePath(QDir::fromNativeSeparators(*path));
  }

  // Writes the kinds in a fixed order (copies, deletions, moves, folders), which says nothing
  // about the order of execution. Within a kind the plan's own order is kept, so the comparison
  // pins that order as well.
  QStringList planLines(const WorkspaceSyncResult& plan) const {
    QStringList out;
    for (const auto& item : plan.videosToCopy) {
      // The expected path is the target directory, not the file: a copy into the workspace's top
      // level reads "to .".
      out << QStringLiteral("copy %1 '%2' in %3 to %4")
                 .arg(item.videoId, item.title, item.folderTitle.value_or("-"), rel(item.expectedPath));
    }
    for (const auto& item : plan.videosToDelete) {
      // A deletion names the file itself, whereas the move below names the directories the file
      // leaves and enters.
      out << QStringLiteral("delete %1 '%2' at %3").arg(item.videoId, item.title, rel(item.currentPath));
    }
    for (const auto& item : plan.videosToMove) {
      out << QStringLiteral("move %1 from %2 to %3")
                 .arg(item.videoId, rel(item.currentPath), rel(item.expectedPath));
    }
    for (const auto& item : plan.foldersToDelete) {
      out << QStringLiteral("folder %1 (%2)").arg(rel(item.path), item.name);
    }
    return out;
  }

  // Renders the recorded requests in order of arrival. A stored reference is appended to its
  // request, as in "PUT /api/v1/videos/abcdef1234/storage-ref Unit 1/[abcdef12]_A.mp4", so a row
  // checks what was stored and not merely that something was.
  QStringList requestLines() const {
    QStringList out;
    for (const auto& r : env->service().requests()) {
      QString line = QString::fromStdString(r.method + " " + r.path);
      const dev::Json body = r.json();
      // The checks go from outside in: the key is looked up only after the body has proved to be
      // an object that holds it. Requests without such a body keep their bare line.
      if (body.is_object() && body.contains("storage_ref") && body["storage_ref"].is_string()) {
        line += QLatin1Char(' ') + QDir::fromNativeSeparators(QString::fromStdString(body["storage_ref"]));
      }
      out << line;
    }
    return out;
  }

  // An analysis that goes wrong still returns a plan, with its failure member set, so a test has
  // to look at failure as well as at the items.
  WorkspaceSyncResult analyze() {
    auto analysis = awaitTask(workspace.analyzeWorkspaceSync());
    return analysis.get();
  }

  QString execute(const WorkspaceSyncResult& plan) {
    auto executed = awaitTask(workspace.executeSync(plan));
    return countsText(executed.get());
  }

  // The sync's own lines and those of the video service it calls.
  bool wasLogged(const QString& message) const {
    // The message must directly follow the class prefix, but may be just the beginning of what was
    // logged. The same words logged by another class do not count.
    return !logged.filter(QStringLiteral("WorkspaceService: ") + message).isEmpty() ||
           !logged.filter(QStringLiteral("VideoService: ") + message).isEmpty();
  }

 private Q_SLOTS:
  // Qt Test calls this before each test function and again before each data row, so rows cannot
  // affect one another through the library or the tree.
  void init() {
    setUp(QStringLiteral("R"));
    QDir().mkpath(sources);
    seedLibrary({}, {});
    // Comes last, so that a test expecting no requests at all does not see those of the setup.
    env->service().clearRequests();
  }

  // Qt Test calls this after a failed test too. The hooks are static and outlive the test object's
  // locals, some of which they capture by reference, so they are removed before anything else is
  // torn down.
  void cleanup() {
    workspace_scan::setListingHookForTesting({});
    WorkspaceService::setCopyHookForTesting({});
    tearDown();
  }

  void syncDataIsReadStrictly_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");  // a summary, or "error: <part of the message>"
    QTest::newRow("empty lists") << QByteArray(R"({"videos":[],"folders":[]})") << "videos=0 folders=0";
    // The plan sends files to the bin on this answer: an absent list is a
    // malformed answer, never an empty library.
    QTest::newRow("absent lists") << QByteArray(R"({})") << "error: \"videos\" is required";
    // Null is refused like an absent list, for the same reason.
    QTest::newRow("null list") << QByteArray(R"({"videos":[],"folders":null})")
                               << "error: \"folders\" is required";
    // The lists have to stand at the top level; an envelope around them is not unwrapped and reads
    // as an answer without videos.
    QTest::newRow("wrapped answer") << QByteArray(R"({"data":{"videos":[],"folders":[]}})")
                                    << "error: \"videos\" is required";
    // The number 12 becomes "12" and 7.0 becomes "7" without a fraction, so it still matches the
    // folder's id. The null title prints as "-", and the empty reference leaves the trailing comma
    // in "v:12,-,7,".
    QTest::newRow("ids of other kinds take their text form")
        << QByteArray(R"({"videos":[{"id":12,"title":null,"folder_id":7.0,"storage_ref":""}],)"
                      R"("folders":[{"id":7,"title":"Unit","parent_folder_id":3}]})")
        << "videos=1 folders=1 v:12,-,7, f:7,Unit,3";
    // Null is an error while empty text is accepted, as the row above shows. The body also lacks
    // "folders", so the row further expects the fault in the videos to be reported first.
    QTest::newRow("null storage_ref") << QByteArray(R"({"videos":[{"id":"v1","storage_ref":null}]})")
                                      << "error: \"storage_ref\" must be text";
    QTest::newRow("absent storage_ref")
        << QByteArray(R"({"videos":[{"id":"v1"}]})") << "error: Missing required key \"storage_ref\"";
    // One bad element refuses the whole answer; dropping it would make its video look deleted.
    QTest::newRow("element not an object") << QByteArray(R"({"videos":[{"id":"v1","storage_ref":""},1]})")
                                           << "error: \"videos\" must be a list of objects";
    // A video's title may be null, but a folder needs a real one.
    QTest::newRow("folder title of the wrong kind")
        << QByteArray(R"({"videos":[],"folders":[{"id":"f","title":5}]})") << "error: \"title\" must be text";
    QTest::newRow("folder without title")
        << QByteArray(R"({"videos":[],"folders":[{"id":"f"}]})") << "error: Missing required key \"title\"";
    QTest::newRow("video without id")
        << QByteArray(R"({"videos":[{"storage_ref":""}]})") << "error: \"id\" is required";
    // Expected texts need only be a part of the message, so the sentence may break off here.
    QTest::newRow("list of the wrong kind") << QByteArray(R"({"videos":{}})") << "error: \"videos\" must be";
    QTest::newRow("not an object") << QByteArray(R"([])") << "error: the workspace sync data";
  }
  void syncDataIsReadStrictly() {
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QString got;
    try {
      const auto data = WorkspaceSyncData::fromJson(Json::parse(body.toStdString()));
      got = QStringLiteral("videos=%1 folders=%2").arg(data.videos.size()).arg(data.folders.size());
      for (const auto& v : data.videos) {
        got += QStringLiteral(" v:%1,%2,%3,%4")
                   .arg(v.id, v.title.value_or("-"), v.folderId.value_or("-"), v.storageRef);
      }
      for (const auto& f : data.folders) {
        got += QStringLiteral(" f:%1,%2,%3").arg(f.id, f.title, f.parentFolderId.value_or("-"));
      }
    } catch (const FormatError& e) {
      // Only a FormatError becomes text. Another kind of exception would leave the function and
      // fail the test, so the rows also pin the type that is thrown.
      got = QStringLiteral("error: ") + e.message();
    }
    if (expected.startsWith("error: ")) {
      // mid(7) cuts off the seven characters of "error: ", leaving the part to look for in the
      // message.
      QVERIFY2(got.startsWith("error: ") && got.contains(expected.mid(7), Qt::CaseInsensitive),
               qPrintable(got));
    } else {
      QCOMPARE(got, expected);
    }
    // The enumerator delete_ has its underscore because delete is a C++ keyword; the text form
    // must not show it.
    QCOMPARE(syncActionText(SyncAction::copy), "SyncAction.copy");
    QCOMPARE(syncActionText(SyncAction::delete_), "SyncAction.delete");
  }

  void syncDataFromTheService() {
    seedLibrary({{"f1", "Unit 1", ""}, {"f2", "Part 2", "f1"}},
                {{"v1", "Top", "", "[v1]_Top.mp4"}, {"v2", "Inner", "f2", "{S}/b.mp4"}});
    {
      // A collection of the same user and its lesson are not part of the library.
      auto lock = env->service().lock();
      // The state is changed directly while the service's lock is held; the enclosing braces end
      // the lock's life before the request below is made.
      auto& state = env->service().module<dev::LibraryState>();
      dev::LibraryState::Folder collection;
      collection.id = "c1";
      // Collection and lesson carry the signed-in user's id, so an answer filtered by owner alone
      // would include them.
      collection.ownerId = env->userId();
      collection.title = "Course";
      collection.scope = "creator";
      collection.createdAt = dev::DevService::nowIso();
      state.folders.push_back(collection);
      state.videos.push_back(dev::Json{{"id", "lesson1"},
                                       {"owner_id", env->userId()},
                                       {"folder_id", "c1"},
                                       {"storage_ref", "lessons/l.mp4"}});
    }
    auto read = awaitTask(workspace.getWorkspaceSyncData());
    const WorkspaceSyncData& data = read.get();
    QStringList got;
    for (const auto& v : data.videos) {
      // A relative reference passes through rel unchanged, while the absolute one comes out as
      // "../sources/b.mp4": the answer hands references on as stored.
      got << QStringLiteral("video %1 %2 %3 %4")
                 .arg(v.id, v.title.value_or("-"), v.folderId.value_or("-"), rel(v.storageRef));
    }
    for (const auto& f : data.folders) {
      got << QStringLiteral("folder %1 %2 %3").arg(f.id, f.title, f.parentFolderId.value_or("-"));
    }
    QCOMPARE(got, QStringList({"video v1 Top - [v1]_Top.mp4", "video v2 Inner f2 ../sources/b.mp4",
                               "folder f1 Unit 1 -", "folder f2 Part 2 f1"}));
    // The whole library comes in one request, not in one for each folder or video.
    QCOMPARE(requestLines(), QStringList({"GET /api/v1/videos/workspace/sync-data"}));

    // A failure is logged and raised to the caller.
    env->service().addFault({"GET", "/api/v1/videos/workspace/sync-data", 500, R"({"detail":"boom"})"});
    auto refused = awaitTask(workspace.getWorkspaceSyncData());
    // The error text is the "detail" of the service's answer.
    QCOMPARE(refused.errorText(), QStringLiteral("boom"));
    QVERIFY(wasLogged("Failed to get workspace sync data"));
  }

  void scansKeyFilesByTheirId() {
    // Covers a shared id, an upper-case extension, an empty nested directory and a file that is no
    // video.
    for (const char* entry : {"A/[dup]_1.mp4", "B/x.MKV", "B/C/", "[dup]_2.mp4", "notes.txt", "clip.webm"}) {
      makeEntry(root, entry);
    }
    auto folders = awaitTask(workspace.getAllWorkspaceFolders());
    QStringList got;
    for (const auto& dir : folders.get()) got << QDir::fromNativeSeparators(dir.relativePath);
    // Nested directories are listed with their path from the workspace, and empty ones such as B/C
    // are included.
    QCOMPARE(got, QStringList({"A", "B", "B/C"}));
    // The key is the id in brackets, or the relative path when the name carries none. The
    // extension is recognised in either letter case, and notes.txt is left out.
    auto files = awaitTask(workspace.getAllWorkspaceVideoFiles());
    got.clear();
    for (const auto& file : files.get())
      got << file.key + " " + QDir::fromNativeSeparators(file.relativePath);
    // The second file carrying "dup" takes the first one's place.
    QCOMPARE(got, QStringList({"dup [dup]_2.mp4", "B/x.MKV B/x.MKV", "clip.webm clip.webm"}));

    // Listing a missing or unset workspace yields an empty list and no error. The analysis must
    // tell the two apart: a missing folder is a failure there, an unset one is not.
    setWorkspace(env->tempPath() + "/missing");
    QVERIFY(awaitTask(workspace.getAllWorkspaceFolders()).get().isEmpty());
    setWorkspace(QString());
    QVERIFY(awaitTask(workspace.getAllWorkspaceVideoFiles()).get().isEmpty());
  }

  // A field that a row leaves out stays empty and is still compared, with the exceptions of
  // nextDisk and logged, which then check nothing.
  void planAndExecute_data() {
    QTest::addColumn<SyncRow>("row");
    const FolderSeed unit1{"f1", "Unit 1", ""};
    {
      SyncRow r;
      r.folders = {unit1};
      // The name carries the first eight characters of the id, abcdef12 of abcdef1234, and that is
      // enough to tie the file to its video.
      r.videos = {{"abcdef1234", "A", "f1", "Other/[abcdef12]_A.mp4"}};
      r.files = {"Other/[abcdef12]_A.mp4"};
      // Other holds the video's id, so it stays until the file has left it.
      r.plan = {"move abcdef1234 from Other to Unit 1"};
      r.counts = "copied=0 deleted=0 moved=1 folders_deleted=0";
      r.disk = {"Other/", "Unit 1/", "Unit 1/[abcdef12]_A.mp4"};
      // The folder is read before the move, and the new place is then stored relative to the
      // workspace.
      r.requests = {"GET /api/v1/folders/f1",
                    "PUT /api/v1/videos/abcdef1234/storage-ref Unit 1/[abcdef12]_A.mp4"};
      // Clearing up takes two syncs: Other becomes empty during the first and is planned for
      // removal by the second.
      r.nextPlan = {"folder Other (Other)"};
      r.nextDisk = {"Unit 1/", "Unit 1/[abcdef12]_A.mp4"};
      r.logged = {"Folder exists in database - keeping"};
      QTest::newRow("file in another folder's directory") << r;
    }
    {
      // A move counts once its new place is stored; until then the file
      // stays where the stored reference leads, and the next sync moves it.
      SyncRow r;
      r.folders = {unit1};
      r.videos = {{"abcdef1234", "A", "f1", "Other/[abcdef12]_A.mp4"}};
      r.files = {"Other/[abcdef12]_A.mp4"};
      r.plan = {"move abcdef1234 from Other to Unit 1"};
      // The fault answers in place of the service, so the old reference is still the stored one.
      r.faults = {dev::Fault{.method = "PUT",
                             .pathRegex = "/api/v1/videos/abcdef1234/storage-ref",
                             .status = 503,
                             .body = R"({"detail":"busy"})",
                             .times = 1}};
      r.counts = kNothing;
      // The directory Unit 1 was made for the move and remains after the file has gone back.
      r.disk = {"Other/", "Other/[abcdef12]_A.mp4", "Unit 1/"};
      // The third request reads the video again after the refused PUT. Its stored reference
      // decides whether the file goes back or stays.
      r.requests = {"GET /api/v1/folders/f1",
                    "PUT /api/v1/videos/abcdef1234/storage-ref Unit 1/[abcdef12]_A.mp4",
                    "GET /api/v1/videos/abcdef1234"};
      r.logged = {"Failed to update storage_ref after move", "Video moved back in workspace"};
      r.nextPlan = {"move abcdef1234 from Other to Unit 1"};
      r.nextDisk = {"Other/", "Unit 1/", "Unit 1/[abcdef12]_A.mp4"};
      QTest::newRow("file whose new place is not stored") << r;
    }
    {
      // The service stored the new place but its answer was lost: the read
      // back tells, and the file stays where the service now says it is.
      SyncRow r;
      r.folders = {unit1};
      r.videos = {{"abcdef1234", "A", "f1", "Other/[abcdef12]_A.mp4"}};
      r.files = {"Other/[abcdef12]_A.mp4"};
      r.plan = {"move abcdef1234 from Other to Unit 1"};
      // With afterHandling the service carries out the request before its answer is replaced by
      // the 504, which is what sets this row apart from the one above.
      r.faults = {dev::Fault{.method = "PUT",
                             .pathRegex = "/api/v1/videos/abcdef1234/storage-ref",
                             .status = 504,
                             .body = R"({"detail":"gateway timeout"})",
                             .times = 1,
                             .afterHandling = true}};
      // Counted as moved despite the 504, because the read back shows the new reference.
      r.counts = "copied=0 deleted=0 moved=1 folders_deleted=0";
      r.disk = {"Other/", "Unit 1/", "Unit 1/[abcdef12]_A.mp4"};
      r.requests = {"GET /api/v1/folders/f1",
                    "PUT /api/v1/videos/abcdef1234/storage-ref Unit 1/[abcdef12]_A.mp4",
                    "GET /api/v1/videos/abcdef1234"};
      r.logged = {"Failed to update storage_ref after move", "The moved file's place was stored after all"};
      r.nextPlan = {"folder Other (Other)"};
      r.nextDisk = {"Unit 1/", "Unit 1/[abcdef12]_A.mp4"};
      QTest::newRow("file whose new place was stored, its answer lost") << r;
    }
    {
      SyncRow r;
      r.folders = {unit1};
      r.videos = {{"abcdef1234", "A", "f1", "Unit 1/[abcdef12]_A.mp4"}};
      // The directory is "unit 1" and the folder "Unit 1". Paths are compared in lower case, so
      // the file counts as in place and no second directory appears.
      r.files = {"unit 1/[abcdef12]_A.mp4"};
      r.counts = kNothing;
      r.disk = {"unit 1/", "unit 1/[abcdef12]_A.mp4"};
      QTest::newRow("directory differs in letter case only") << r;
    }
    {
      SyncRow r;
      r.folders = {unit1};
      // Neither name carries an id in brackets, so the storage reference alone ties these files to
      // their videos. The lecture is where its folder wants it and does not show up in the plan.
      r.videos = {{"lect0001", "Lecture", "f1", "Unit 1/lecture.mp4"},
                  {"lect0002", "Talk", "f1", "Old/talk.mp4"}};
      r.files = {"Old/talk.mp4", "Unit 1/lecture.mp4"};
      // The move looks for the file by its id and finds none: it stays.
      r.plan = {"move lect0002 from Old to Unit 1"};
      r.counts = kNothing;
      r.disk = {"Old/", "Old/talk.mp4", "Unit 1/", "Unit 1/lecture.mp4"};
      // The same move is planned again: a move that cannot be done changes nothing, so the next
      // analysis sees the same state.
      r.nextPlan = {"move lect0002 from Old to Unit 1"};
      QTest::newRow("files named by a reference without an id") << r;
    }
    {
      SyncRow r;
      // The three references lead outside the workspace, so a copy is planned for each video
      // without checking that there is something to copy. Only clip.mp4 exists; the other two
      // copies end after the video has been read.
      r.videos = {{"clip0001", "Clip", "", "{S}/clip.mp4"},
                  {"web00001", "Web", "", "https://cdn.example/x.mp4", "uploaded"},
                  {"gone0001", "Gone", "", "{S}/missing.mp4"}};
      r.sources = {"clip.mp4"};
      r.plan = {"copy clip0001 'Clip' in - to .", "copy web00001 'Web' in - to .",
                "copy gone0001 'Gone' in - to ."};
      r.faults = {dev::Fault{"PUT", "/api/v1/videos/clip0001/storage-ref", 500, R"({"detail":"boom"})"}};
      // A copy counts even though its reference could not be stored, unlike a move, which is
      // undone and not counted.
      r.counts = "copied=1 deleted=0 moved=0 folders_deleted=0";
      r.disk = {"[clip0001]_Clip.mp4"};
      r.requests = {"GET /api/v1/videos/clip0001",
                    "PUT /api/v1/videos/clip0001/storage-ref [clip0001]_Clip.mp4",
                    "GET /api/v1/videos/web00001", "GET /api/v1/videos/gone0001"};
      r.logged = {"Failed to update storage_ref after copy"};
      // The reference was not stored, so the copy is not recognised as the
      // video's by it, but by the id its name carries.
      r.nextPlan = {"copy web00001 'Web' in - to .", "copy gone0001 'Gone' in - to .",
                    "move clip0001 from . to ."};
      QTest::newRow("absolute references outside the workspace") << r;
    }
    {
      SyncRow r;
      r.videos = {{"abcdef1234", "A", "", "{S}/orig.mp4"}};
      r.files = {"[abcdef12]_A.mp4"};
      // Source and target are the same directory, so the file does not change; the move consists
      // of storing the right reference, and it still counts as one.
      r.plan = {"move abcdef1234 from . to ."};
      r.counts = "copied=0 deleted=0 moved=1 folders_deleted=0";
      r.disk = {"[abcdef12]_A.mp4"};
      r.requests = {"PUT /api/v1/videos/abcdef1234/storage-ref [abcdef12]_A.mp4"};
      QTest::newRow("file in place, reference elsewhere") << r;
    }
    {
      SyncRow r;
      r.files = {"[zzzzzzzz]_X.mp4"};
      // The id belongs to no video, so the file goes to the bin. The title shown is the file name
      // without its extension, as there is no library entry to take one from.
      r.plan = {"delete zzzzzzzz '[zzzzzzzz]_X' at [zzzzzzzz]_X.mp4"};
      r.counts = "copied=0 deleted=1 moved=0 folders_deleted=0";
      r.bin = {"[zzzzzzzz]_X.mp4"};
      QTest::newRow("id of no video") << r;
    }
    {
      SyncRow r;
      // None of these names carries an id in brackets, so the videos among them are not planned
      // for deletion, and directories holding such files stay as well.
      r.files = {"Junk/a.txt", "Trips/.hidden", "Trips/beach.MOV", "holiday.mp4"};
      r.counts = kNothing;
      r.disk = {"Junk/", "Junk/a.txt", "Trips/", "Trips/.hidden", "Trips/beach.MOV", "holiday.mp4"};
      r.logged = {"Video file not named by the application - keeping"};
      QTest::newRow("the user's own files") << r;
    }
    {
      SyncRow r;
      r.files = {"Old/Inner/Deep/", "Old/Inner/[zzzzzzz2]_b.mkv", "Old/[zzzzzzz1]_a.mp4"};
      // The outer directory is planned before the inner ones, yet the three must be removed and
      // counted: execution cannot rely on a directory being empty when its turn comes in this
      // order.
      r.plan = {"delete zzzzzzz2 '[zzzzzzz2]_b' at Old/Inner/[zzzzzzz2]_b.mkv",
                "delete zzzzzzz1 '[zzzzzzz1]_a' at Old/[zzzzzzz1]_a.mp4", "folder Old (Old)",
                "folder Old/Inner (Inner)", "folder Old/Inner/Deep (Deep)"};
      r.counts = "copied=0 deleted=2 moved=0 folders_deleted=3";
      r.bin = {"[zzzzzzz1]_a.mp4", "[zzzzzzz2]_b.mkv"};
      r.logged = {
          "Folder contains only videos that don't exist in database or are marked for move - will delete "
          "folder",
          "Folder not found in database - marking for deletion", "Successfully deleted folder during sync"};
      QTest::newRow("nested directories all planned") << r;
    }
    {
      SyncRow r;
      r.files = {"Old/[zzzzzzz1]_a.mp4"};
      r.plan = {"delete zzzzzzz1 '[zzzzzzz1]_a' at Old/[zzzzzzz1]_a.mp4", "folder Old (Old)"};
      // Written after planning, so execution has to look into the directory again instead of
      // trusting the plan.
      r.between = {"Old/[late0001]_new.mp4"};
      r.counts = "copied=0 deleted=1 moved=0 folders_deleted=0";
      r.disk = {"Old/", "Old/[late0001]_new.mp4"};
      r.bin = {"[zzzzzzz1]_a.mp4"};
      r.logged = {"Folder contains valid video file - keeping folder",
                  "Folder marked for deletion but contains valid files/subfolders - skipping deletion"};
      // The late file's id belongs to no video either. It was spared because the executed plan did
      // not name it; the next analysis does.
      r.nextPlan = {"delete late0001 '[late0001]_new' at Old/[late0001]_new.mp4", "folder Old (Old)"};
      QTest::newRow("planned directory gained a video") << r;
    }
    {
      SyncRow r;
      // Both ids begin with "ab", which is too short to stand for either. The eight characters of
      // abcdef12 elsewhere do match, so the length of the part decides.
      r.videos = {{"abcdef1234", "One", "", ""}, {"abzz5678", "Two", "", ""}};
      r.files = {"[ab]_x.mp4"};
      r.plan = {"copy abcdef1234 'One' in - to .", "copy abzz5678 'Two' in - to .",
                "delete ab '[ab]_x' at [ab]_x.mp4"};
      r.counts = "copied=0 deleted=1 moved=0 folders_deleted=0";
      r.bin = {"[ab]_x.mp4"};
      // With an empty reference there is nothing to copy from: each copy ends after the video has
      // been read and is not counted.
      r.requests = {"GET /api/v1/videos/abcdef1234", "GET /api/v1/videos/abzz5678"};
      r.nextPlan = {"copy abcdef1234 'One' in - to .", "copy abzz5678 'Two' in - to ."};
      QTest::newRow("an id prefix owns no video") << r;
    }
    {
      SyncRow r;
      // Two folders with the same title and parent lead to the same path, so either video is in
      // place there and neither is moved out.
      r.folders = {unit1, {"f2", "Unit 1", ""}};
      r.videos = {{"s1000001", "A", "f1", "Unit 1/[s1000001]_A.mp4"},
                  {"s2000002", "B", "f2", "Unit 1/[s2000002]_B.mp4"}};
      r.files = {"Unit 1/[s1000001]_A.mp4", "Unit 1/[s2000002]_B.mp4"};
      r.counts = kNothing;
      r.disk = {"Unit 1/", "Unit 1/[s1000001]_A.mp4", "Unit 1/[s2000002]_B.mp4"};
      QTest::newRow("same-named siblings share a directory") << r;
    }
    {
      SyncRow r;
      r.videos = {{"dup00001", "D", "", ""}};
      // Listed in name order, so the file in the root comes last and counts.
      r.files = {"Other/[dup00001]_b.mp4", "[dup00001]_a.mp4"};
      // With the file in the root counting, the video is in place despite its empty reference. The
      // other file carries a known id, so neither it nor its directory is planned for removal.
      r.counts = kNothing;
      r.disk = {"Other/", "Other/[dup00001]_b.mp4", "[dup00001]_a.mp4"};
      QTest::newRow("two files carrying one id") << r;
    }
  }

  void planAndExecute() {
    QFETCH(SyncRow, row);
    seedLibrary(row.folders, row.videos);
    for (const QString& file : row.files) makeEntry(root, file);
    for (const QString& file : row.sources) makeEntry(sources, file);
    const WorkspaceSyncResult plan = analyze();
    QCOMPARE(planLines(plan), row.plan);
    QVERIFY(!plan.failure);
    // Ties isEmpty to the rendered lines, so that a plan with items cannot report itself empty or
    // the other way round.
    QCOMPARE(plan.isEmpty(), row.plan.isEmpty());

    // From here on the world differs from the one that was analyzed: late files and faults must
    // not be seen by the planning above.
    for (const QString& file : row.between) makeEntry(root, file);
    for (const dev::Fault& fault : row.faults) env->service().addFault(fault);
    env->service().clearRequests();
    // The plan is the one made before those changes, as when a user confirms it some time later.
    QCOMPARE(execute(plan), row.counts);
    QCOMPARE(entriesBelow(root), row.disk);
    QCOMPARE(entriesBelow(bin), row.bin);
    QCOMPARE(requestLines(), row.requests);
    // The log holds the lines of analysis and execution together, so a row may name messages of
    // both.
    for (const QString& message : row.logged) QVERIFY2(wasLogged(message), qPrintable(message));

    // Also ends faults without a limit on their number, which would otherwise spoil the second
    // execution.
    env->service().clearFaults();
    const WorkspaceSyncResult next = analyze();
    QCOMPARE(planLines(next), row.nextPlan);
    // The second plan is carried out only for rows that state its result; for the others it is
    // merely compared.
    if (!row.nextDisk.isEmpty()) {
      execute(next);
      QCOMPARE(entriesBelow(root), row.nextDisk);
    }
  }

  void failedAnalysisChangesNothing_data() {
    QTest::addColumn<QByteArray>("body");          // answered for the sync data; "500" for a failure
    QTest::addColumn<QString>("workspaceFolder");  // "" keeps the workspace
    QTest::addColumn<bool>("rootUnreadable");
    QTest::newRow("service answers 500") << QByteArray("500") << QString() << false;
    // The first video is well formed. It must not be planned on its own, since one bad entry makes
    // the answer as a whole unusable.
    QTest::newRow("one null storage_ref")
        << QByteArray(R"({"videos":[{"id":"clip0001","title":"Clip","folder_id":null,"storage_ref":""},)"
                      R"({"id":"v2","title":"T","folder_id":null,"storage_ref":null}],"folders":[]})")
        << QString() << false;
    QTest::newRow("element not an object")
        << QByteArray(R"({"videos":["v1"],"folders":[]})") << QString() << false;
    QTest::newRow("not JSON") << QByteArray("<html>") << QString() << false;
    // Names a folder below the temporary directory that is never created. An empty tree there must
    // not be read as a workspace whose files are all gone.
    QTest::newRow("workspace folder missing") << QByteArray() << QStringLiteral("missing") << false;
    QTest::newRow("workspace folder unreadable") << QByteArray() << QString() << true;
  }
  void failedAnalysisChangesNothing() {
    QFETCH(QByteArray, body);
    QFETCH(QString, workspaceFolder);
    QFETCH(bool, rootUnreadable);
    seedLibrary({}, {{"clip0001", "Clip", "", "{S}/clip.mp4"}});
    makeEntry(sources, "clip.mp4");
    // What a sync against an empty library would remove is here, a file with an unknown id and an
    // empty directory, next to one of the user's own files.
    for (const char* entry : {"[zzzzzzzz]_X.mp4", "Old/", "holiday.mp4"}) makeEntry(root, entry);
    const QStringList before = entriesBelow(root);
    // "500" is a marker and not a body: it selects the failing status, while other non-empty
    // bodies are sent with status 200.
    if (body == "500") {
      env->service().addFault({"GET", "/api/v1/videos/workspace/sync-data", 500, R"({"detail":"boom"})"});
    } else if (!body.isEmpty()) {
      env->service().addFault({"GET", "/api/v1/videos/workspace/sync-data", 200, body.toStdString()});
    }
    if (!workspaceFolder.isEmpty()) setWorkspace(env->tempPath() + "/" + workspaceFolder);
    if (rootUnreadable) {
      // The hook receives a directory path and compares it as text, so the root has to be in its
      // cleaned form to match.
      const QString cleanRoot = QDir::cleanPath(root);
      workspace_scan::setListingHookForTesting([cleanRoot](const QString& directory) {
        if (directory == cleanRoot) throw std::runtime_error("Permission denied");
      });
    }

    WorkspaceSyncResult plan = analyze();
    QVERIFY(plan.failure.has_value());
    QVERIFY(!plan.failure->isEmpty());
    // A failed plan does not count as empty, so a caller testing isEmpty alone cannot mistake a
    // failure for "nothing to do".
    QVERIFY(!plan.isEmpty());
    QVERIFY(
        wasLogged(rootUnreadable ? "Failed to get workspace folders" : "Failed to analyze workspace sync"));
    if (body == "500") QVERIFY(wasLogged("Failed to get workspace sync data"));

    // Even with items added, a failed plan is not carried out.
    plan.videosToCopy << WorkspaceSyncItem{"clip0001", "Clip", {}, {}, SyncAction::copy, {}, root};
    // The last two values are the current and the expected path. A deletion has only the first, a
    // copy only the second.
    plan.videosToDelete << WorkspaceSyncItem{
        "zzzzzzzz", "[zzzzzzzz]_X", {}, {}, SyncAction::delete_, root + "/[zzzzzzzz]_X.mp4", {}};
    plan.foldersToDelete << WorkspaceSyncFolderItem{root + "/Old", "Old"};
    env->service().clearRequests();
    QCOMPARE(execute(plan), kNothing);
    // Put back only after the execution, so the row with the missing folder is executed under the
    // setting it was analyzed with.
    setWorkspace(root);
    QCOMPARE(entriesBelow(root), before);
    QVERIFY(entriesBelow(bin).isEmpty());
    QVERIFY(env->service().requests().empty());
  }

  // The workspace folder is the account's that chose it. Another account
  // signed in on the same computer has none: its sync plans nothing, its
  // registrations copy nothing in, and the first account's file stays
  // where its storage reference leads.
  void anotherAccountLeavesTheFolderAlone() {
    seedLibrary({}, {{"mine0001", "Mine", "", "[mine0001]_Mine.mp4"}});
    makeEntry(root, "[mine0001]_Mine.mp4");
    // Session and fixture account have to change together: signIn switches the user the service
    // sees, account the one whose workspace setting is used.
    const QString first = account;
    env->signIn(dev::DevService::teacherEmail());
    account = QString::fromStdString(env->userId(dev::DevService::teacherEmail()));
    const WorkspaceService second(account);

    QCOMPARE(awaitTask(second.getWorkspaceFolderPath()).get(), std::nullopt);
    const WorkspaceSyncResult plan = awaitTask(second.analyzeWorkspaceSync()).get();
    QVERIFY(plan.isEmpty());
    // Having no workspace is a normal state, not a failure.
    QVERIFY(!plan.failure);
    QCOMPARE(countsText(awaitTask(second.executeSync(plan)).get()), kNothing);
    makeEntry(sources, "theirs.mp4");
    auto copied = awaitTask(LibraryWorkspace::instance().copyVideoToWorkspace(
        std::nullopt, sources + "/theirs.mp4", QStringLiteral("their0001"), QStringLiteral("Theirs")));
    // Without a workspace the copy answers with no path instead of raising an error.
    QCOMPARE(copied.get(), std::nullopt);
    QCOMPARE(entriesBelow(root), QStringList{"[mine0001]_Mine.mp4"});
    QCOMPARE(entriesBelow(bin), QStringList{});

    account = first;
    env->signIn();
    QCOMPARE(awaitTask(workspace.getWorkspaceFolderPath()).get(), std::optional(root));
    // The stored reference is relative, so it resolves to the file only while the first account's
    // own workspace setting is intact.
    auto video = awaitTask(VideoService().getVideo(QStringLiteral("mine0001")));
    auto file = awaitTask(video.get().getResolvedFilePath());
    QCOMPARE(file.get(), std::optional(root + "/[mine0001]_Mine.mp4"));
  }

  // Two learners on one computer: each keeps the folder it chose across
  // sign-outs and sign-ins, and neither can choose a folder that is,
  // contains or lies inside the other's, whose files would otherwise be
  // planned for the recycle bin; folders are compared as the file system
  // resolves them, so a link leading there is refused too. A stored map of
  // folders that cannot be read refuses every choice instead of being
  // written anew with the chooser's folder alone.
  void eachAccountKeepsItsOwnFolder_data() {
    // Joined to the root and cleaned: ".." becomes the directory above the workspace, "../theirs"
    // a sibling of it.
    QTest::addColumn<QString>("choice");  // relative to the first account's folder
    QTest::addColumn<bool>("throughALink");  // a link beside the first account's folder leads there
    QTest::addColumn<bool>("unreadableMap");
    QTest::addColumn<QString>("refusal");  // part of the error; empty when accepted
    const QString theirs = QStringLiteral("workspace folder of another account");
    QTest::newRow("a folder of its own") << "../theirs" << false << false << "";
    QTest::newRow("the first account's folder") << "." << false << false << theirs;
    QTest::newRow("the folder above it") << ".." << false << false << theirs;
    QTest::newRow("a folder inside it") << "inner" << false << false << theirs;
    QTest::newRow("a link to the other's folder") << "." << true << false << theirs;
    QTest::newRow("a link to the folder above it") << ".." << true << false << theirs;
    QTest::newRow("a link to a folder of its own") << "../theirs" << true << false << "";
    QTest::newRow("an unreadable map") << "../theirs" << false << true << "could not be read";
  }
  void eachAccountKeepsItsOwnFolder() {
    QFETCH(QString, choice);
    QFETCH(bool, throughALink);
    QFETCH(bool, unreadableMap);
    QFETCH(QString, refusal);
    const bool accepted = refusal.isEmpty();
    seedLibrary({}, {{"mine0001", "Mine", "", "[mine0001]_Mine.mp4"}});
    makeEntry(root, "[mine0001]_Mine.mp4");
    makeEntry(root, "inner/");
    const QString first = account;
    QString chosen = QDir::cleanPath(root + "/" + choice);
    // Succeeds for directories that exist already, so the same call serves the rows that choose
    // the first account's folder.
    QVERIFY(QDir().mkpath(chosen));
    if (throughALink) {
      const QString link = QDir::cleanPath(root + "/../chosen-link");
      // The link is made at the second path and leads to the first. From here on the service is
      // given only the link's path, so comparing path texts alone would not reveal the overlap.
      QVERIFY(QFile::link(chosen, link));
      chosen = link;
    }
    const QString foldersKey = QStringLiteral("workspace_folders");
    const std::optional<QByteArray> stored = KeyValueStore::instance().getUtf8(foldersKey);
    QVERIFY(stored);
    // One brace too many makes the map unreadable while its text keeps the first account's entry,
    // which allows the exact comparison below.
    const QByteArray unreadable = *stored + "}";
    if (unreadableMap) QVERIFY(KeyValueStore::instance().trySetUtf8(foldersKey, unreadable));
    env->signIn(dev::DevService::teacherEmail());
    account = QString::fromStdString(env->userId(dev::DevService::teacherEmail()));
    const WorkspaceService second(account);

    auto update = awaitTask(second.updateWorkspaceFolderPath(chosen));
    QCOMPARE(update.ok(), accepted);
    if (unreadableMap) {
      // Nothing was written: mended by hand, the map still holds the first
      // account's folder.
      QCOMPARE(KeyValueStore::instance().getUtf8(foldersKey), std::optional(unreadable));
      // The map is mended before the remaining checks, which read the folders of both accounts
      // from it.
      QVERIFY(KeyValueStore::instance().trySetUtf8(foldersKey, *stored));
    }
    if (!accepted) {
      QVERIFY2(update.errorText().contains(refusal), qPrintable(update.errorText()));
      // A refused choice leaves the account without a folder rather than with a half-stored one.
      QCOMPARE(awaitTask(second.getWorkspaceFolderPath()).get(), std::nullopt);
    } else {
      // The path is kept as chosen: for the accepted link row that is the link, not the directory
      // it leads to.
      QCOMPARE(awaitTask(second.getWorkspaceFolderPath()).get(), std::optional(chosen));
    }
    const WorkspaceSyncResult plan = awaitTask(second.analyzeWorkspaceSync()).get();
    QVERIFY(plan.videosToDelete.isEmpty());
    awaitTask(second.executeSync(plan));
    // The first account's tree is compared after the second has synced, whether or not its choice
    // was accepted.
    QCOMPARE(entriesBelow(root), QStringList({"[mine0001]_Mine.mp4", "inner/"}));
    QCOMPARE(entriesBelow(bin), QStringList{});

    account = first;
    env->signIn();
    QCOMPARE(awaitTask(workspace.getWorkspaceFolderPath()).get(), std::optional(root));
    auto video = awaitTask(VideoService().getVideo(QStringLiteral("mine0001")));
    auto file = awaitTask(video.get().getResolvedFilePath());
    QCOMPARE(file.get(), std::optional(root + "/[mine0001]_Mine.mp4"));
    // The second account finds its own choice again too.
    const std::optional<QString> secondsFolder = accepted ? std::optional(chosen) : std::nullopt;
    QCOMPARE(awaitTask(second.getWorkspaceFolderPath()).get(), secondsFolder);
  }

  // A copy cut short (the application killed) leaves its temporary file in
  // its target directory, as large as the video. The next sync removes it,
  // at once rather than to the recycle bin, and the folder's directory then
  // goes with its folder. The temporary file of a copy of this run that is
  // still being written stays.
  void aCopyCutShortLeavesNothingAfterTheNextSync() {
    seedLibrary({{"fu", "Unit", ""}}, {{"vid00001", "Clip", "fu", "Unit/[vid00001]_Clip.mp4"}});
    makeEntry(root, "Unit/[vid00001]_Clip.mp4");
    // Stands for the leftover of a killed run. It differs from the copy below in that no copy of
    // this process is writing it.
    makeEntry(root, "Unit/.copying-0badf00d");
    makeEntry(sources, "new.mp4");
    auto held = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    // The hook reports that the copy has got this far and then blocks it until the test allows it
    // to go on. The semaphores are shared, so they live as long as the hook or the test needs
    // them.
    WorkspaceService::setCopyHookForTesting([held, release] {
      held->release();
      release->acquire();
    });
    auto copying = std::make_shared<Outcome<std::optional<QString>>>();
    // Starts the copy without waiting for its end, as awaitTask would; waiting here could never
    // finish, because the release comes further down.
    test_detail::capture<std::optional<QString>>(
        copying, workspace.copyVideoToWorkspace(std::nullopt, sources + "/new.mp4", QStringLiteral("new00001"),
                                                QStringLiteral("New")));
    QVERIFY(spinUntil([&] { return held->available() > 0; }));
    // The name starts with a dot, so it is listed only with QDir::Hidden. The list covers the top
    // level alone and therefore leaves out the leftover in Unit.
    const QStringList writing = QDir(root).entryList({QStringLiteral(".copying-*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(writing.size(), 1);

    const WorkspaceSyncResult plan = analyze();
    // The leftover appears neither in the plan nor in the counters, although it is gone from the
    // tree compared below.
    QCOMPARE(planLines(plan), QStringList{});
    QCOMPARE(execute(plan), kNothing);
    QCOMPARE(entriesBelow(root), QStringList({writing.front(), "Unit/", "Unit/[vid00001]_Clip.mp4"}));
    QCOMPARE(entriesBelow(bin), QStringList{});
    QVERIFY(wasLogged("Partial copy of an interrupted copy removed"));
    release->release();
    QVERIFY(spinUntil([&] { return copying->finished; }));
    // Finishing with its proper name shows that the sync left the temporary file of the running
    // copy alone.
    QCOMPARE(copying->get(), std::optional(QStringLiteral("[new00001]_New.mp4")));

    auto deleted = awaitTask(TeacherFolderService().deleteFolder(QStringLiteral("fu")));
    QVERIFY(deleted.ok());
    QCOMPARE(entriesBelow(root), QStringList({"[new00001]_New.mp4"}));
    // Such a line would mean that something had kept the folder's directory from being removed.
    QVERIFY(logged.filter(QStringLiteral("kept in workspace")).isEmpty());
  }

  void withoutWorkspace() {
    setWorkspace(QString());
    // The directory still exists on disk but is no longer anyone's workspace, so this file must
    // survive.
    makeEntry(root, "[zzzzzzzz]_X.mp4");
    const WorkspaceSyncResult plan = analyze();
    QVERIFY(plan.isEmpty());
    QVERIFY(!plan.failure);
    QVERIFY(wasLogged("No workspace folder configured"));
    QCOMPARE(execute(plan), kNothing);
    // Neither empty nor marked as failed, so the plan itself gives no reason to stop: execution
    // has to check the workspace setting on its own.
    WorkspaceSyncResult handmade;
    handmade.videosToDelete << WorkspaceSyncItem{
        "zzzzzzzz", "x", {}, {}, SyncAction::delete_, root + "/[zzzzzzzz]_X.mp4", {}};
    QCOMPARE(execute(handmade), kNothing);
    QCOMPARE(entriesBelow(root), QStringList({"[zzzzzzzz]_X.mp4"}));
    // The analysis ends before asking the service for the library.
    QVERIFY(env->service().requests().empty());
  }

  void folderChains() {
    // Holds a chain of three, a folder whose parent is not in the list, and two folders that are
    // each other's parent.
    const QList<WorkspaceSyncFolder> folders = {
        {"a", "Top: 1", std::nullopt},      {"b", "Mid", QStringLiteral("a")},
        {"c", "Leaf", QStringLiteral("b")}, {"orphan", "Orphan", QStringLiteral("gone")},
        {"x", "X", QStringLiteral("y")},    {"y", "Y", QStringLiteral("x")}};
    const auto chains = WorkspaceService::_buildFolderPathMap(folders);
    // A chain runs from the top down to the folder itself. The colon in "Top: 1" becomes "_", as
    // Windows does not allow it in file names.
    QCOMPARE(chains.value("c"), QStringList({"Top_ 1", "Mid", "Leaf"}));
    // An unknown parent ends the chain, so the orphan is treated as a top-level folder.
    QCOMPARE(chains.value("orphan"), QStringList({"Orphan"}));
    // A cycle of parent links ends at the folder already in the chain.
    QCOMPARE(chains.value("x"), QStringList({"Y", "X"}));
    QCOMPARE(chains.value("y"), QStringList({"X", "Y"}));
    QCOMPARE(WorkspaceService::_getExpectedPathFromMap("/w", QStringLiteral("c"), chains),
             "/w/Top_ 1/Mid/Leaf");
    // An unknown folder id leads to the workspace itself, just as an empty one does.
    QCOMPARE(WorkspaceService::_getExpectedPathFromMap("/w", QStringLiteral("unknown"), chains), "/w");
    QCOMPARE(WorkspaceService::_getExpectedPathFromMap("/w", QString(), chains), "/w");
    // Cleaning gives "/W/a/C" ("B/.." cancels out), and lower case then gives "/w/a/c".
    QCOMPARE(WorkspaceService::_normalizePathForComparison("/W//a/./B/../C"), "/w/a/c");
    QCOMPARE(WorkspaceService::_normalizePathForComparison("Rel"),
             QDir::cleanPath(QDir::currentPath() + "/Rel").toLower());

    // The analysis over a cycle ends too, and finds the file in place.
    seedLibrary({{"x", "X", "y"}, {"y", "Y", "x"}}, {{"cyc00001", "A", "x", "Y/X/[cyc00001]_A.mp4"}});
    // The chain for x is Y, X, so Y/X is where the analysis expects the file.
    makeEntry(root, "Y/X/[cyc00001]_A.mp4");
    const WorkspaceSyncResult plan = analyze();
    QVERIFY(plan.isEmpty());
  }

  void handmadePlanRemovesNothingOfTheUsers() {
    makeEntry(root, "holiday.mp4");
    makeEntry(root, "Junk/a.txt");
    makeEntry(root, "plain.txt");
    makeEntry(sources, "[zzzzzzzz]_X.mp4");
    makeEntry(env->tempPath(), "outside/[zzzzzzzz]_Y.mp4");
    makeEntry(env->tempPath(), "emptyOutside/");
    // Both links lie inside the workspace by name but lead out of it, so a check of the path text
    // alone would let them pass.
    QVERIFY(QFile::link(env->tempPath() + "/outside", root + "/link"));
    QVERIFY(QFile::link(env->tempPath() + "/emptyOutside", root + "/dirlink"));
    const QStringList before = entriesBelow(root);

    WorkspaceSyncResult plan;
    // Builds an item that differs from a planned one in its path alone, so the path is what
    // execution has to refuse.
    const auto deleteItem = [](const QString& path) {
      return WorkspaceSyncItem{"zzzzzzzz", "x", {}, {}, SyncAction::delete_, QDir::toNativeSeparators(path),
                               {}};
    };
    // In turn: a file elsewhere, a name without an id, a path climbing out with "..", one leading
    // out through a link, and a relative path.
    plan.videosToDelete << deleteItem(sources + "/[zzzzzzzz]_X.mp4") << deleteItem(root + "/holiday.mp4")
                        << deleteItem(root + "/../outside/[zzzzzzzz]_Y.mp4")
                        << deleteItem(root + "/link/[zzzzzzzz]_Y.mp4") << deleteItem("[zzzzzzzz]_X.mp4");
    // In turn: a directory elsewhere, the workspace itself, a directory with a foreign file, a
    // link to an empty directory, a plain file, and an empty directory reached with "..".
    for (const QString& path : QStringList{sources, root, root + "/Junk", root + "/dirlink",
                                           root + "/plain.txt", root + "/../emptyOutside"}) {
      plan.foldersToDelete << WorkspaceSyncFolderItem{QDir::toNativeSeparators(path), "x"};
    }
    // The move starts outside the workspace and the copy below ends outside it; each is refused by
    // its directory.
    plan.videosToMove << WorkspaceSyncItem{"zzzzzzzz", "x", {}, {}, SyncAction::move, sources, root};
    plan.videosToCopy << WorkspaceSyncItem{"zzzzzzzz", "x", {}, {}, SyncAction::copy, {}, sources};
    env->service().clearRequests();

    QCOMPARE(execute(plan), kNothing);
    QCOMPARE(entriesBelow(root), before);
    // The comparison above covers the workspace only, so what lies outside is checked by itself.
    QVERIFY(QFile::exists(sources + "/[zzzzzzzz]_X.mp4"));
    QVERIFY(QFile::exists(env->tempPath() + "/outside/[zzzzzzzz]_Y.mp4"));
    QVERIFY(QFileInfo(env->tempPath() + "/emptyOutside").isDir());
    QVERIFY(entriesBelow(bin).isEmpty());
    // The items were passed over before the service was asked about any video.
    QVERIFY(env->service().requests().empty());
    QVERIFY(wasLogged("Sync item outside the workspace folder - passed over"));
    QVERIFY(wasLogged("Sync item is not a video file of the application - passed over"));
    QVERIFY(wasLogged("Error checking folder contents"));
  }

  void unreadableDirectoryIsKept() {
    makeEntry(root, "Old/[zzzzzzz1]_a.mp4");
    makeEntry(root, "Old/Locked/");
    const QString locked = QDir::cleanPath(root + "/Old/Locked");
    // Throws for this one directory; listing the root and Old still works.
    workspace_scan::setListingHookForTesting([locked](const QString& directory) {
      if (directory == locked) throw std::runtime_error("Permission denied");
    });
    const WorkspaceSyncResult plan = analyze();
    // An unreadable directory below the root does not fail the plan, whereas an unreadable root
    // does.
    QVERIFY(!plan.failure);
    // Neither Locked nor Old is planned for removal: what Locked holds is unknown, and that keeps
    // the directory around it too. The file in Old was read and is still planned.
    QCOMPARE(planLines(plan), QStringList({"delete zzzzzzz1 '[zzzzzzz1]_a' at Old/[zzzzzzz1]_a.mp4"}));
    QVERIFY(wasLogged("Error checking folder contents"));
    QCOMPARE(execute(plan), "copied=0 deleted=1 moved=0 folders_deleted=0");
    QCOMPARE(entriesBelow(root), QStringList({"Old/", "Old/Locked/"}));
  }

  void keyLogLinesCarryTheirData() {
    // Three folders but two paths: f1 and f3 share "Unit 1", and f2 lies in "Unit 1/Part". The
    // counts expected below follow from this.
    seedLibrary({{"f1", "Unit 1", ""}, {"f2", "Part", "f1"}, {"f3", "Unit 1", ""}}, {});
    makeEntry(root, "Old/[zzzzzzz1]_a.mp4");
    makeEntry(root, "Old/[zzzzzzz2]_b.mp4");
    analyze();
    const QString all = logged.join(QLatin1Char('\n'));
    // The data follow the message as indented lines. The third text stops after "folder_path: ",
    // because the absolute path differs from run to run.
    for (const char* expected :
         {"WorkspaceService: Expected folder paths\n📦 Data: total_folders: 3\n  expected_paths_count: 2\n"
          "  all_paths_count: 2",
          "  videos_in_folder: 2\n  videos_not_in_database_or_marked_for_move: 2",
          "WorkspaceService: Folder not found in database - marking for deletion\n📦 Data: folder_path: ",
          "  folder_name: Old\n  relative_path: Old\n  normalized_relative: "}) {
      QVERIFY2(all.contains(QString::fromUtf8(expected)), expected);
    }
  }

  void slowServiceAndScanKeepTheLoopRunning() {
    // The service answers late, and the scan is held on its worker until the
    // UI thread's timer has ticked: a scan on the UI thread never finishes.
    seedLibrary({}, {{"abcdef1234", "A", "", "[abcdef12]_A.mp4"}});
    makeEntry(root, "[abcdef12]_A.mp4");
    env->service().addFault(
        dev::Fault{"GET", "/api/v1/videos/workspace/sync-data", 0, "", "application/json", 300, 1});
    QSemaphore entered;
    QSemaphore release;
    // Capturing locals by reference works because the analysis ends within this function and
    // cleanup removes the hook.
    workspace_scan::setListingHookForTesting([&entered, &release](const QString&) {
      // Only the first listing is held. Later ones find the permit that it left in entered and
      // pass.
      if (entered.available() > 0) return;
      entered.release();
      release.acquire();
    });
    int ticksWhileHeld = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
      // Ticks count only while the scan is held, so those during the slow answer do not. The third
      // one releases the scan.
      if (entered.available() == 0 || ticksWhileHeld == 3) return;
      if (++ticksWhileHeld == 3) release.release();
    });
    timer.start(5);
    const WorkspaceSyncResult plan = analyze();
    QVERIFY(plan.isEmpty());
    // Three ticks prove that this thread's event loop ran while the scan stood still. Had the scan
    // run here, acquire would have blocked the very timer that releases it.
    QCOMPARE(ticksWhileHeld, 3);
  }
};

// Supplies a main with a QCoreApplication, enough for the event loop without a GUI. The include
// after it brings in the meta-object code, needed here because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestWorkspaceSync)
#include "tst_workspace_sync.moc"
