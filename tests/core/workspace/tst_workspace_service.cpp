/*
 * Checks what the workspace service, and the folder and video services that use it, leave on a
 * real directory tree while requests go to a service the test controls. A large table holds one
 * scenario per row: a shared runner seeds library and disk, injects faults, takes a single step,
 * then compares directories, recycle bin, stored references and log. The remaining tests drive
 * steps by hand where order or timing matters, holding a request at a gate or a copy on its worker
 * thread. The fixture is set up anew around each test, with the request list cleared after its
 * setup.
 */
#include "core/base/logger.h"
#include "core/library/library_workspace.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video_service.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "core/platform/recycle_bin.h"
#include "core/workspace/workspace_library_bridge.h"
#include "core/workspace/workspace_naming.h"
#include "core/workspace/workspace_service.h"
#include "library_state.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/core/workspace_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// An unreadable file and an empty one both give an empty array, so a comparison proves something
// when the expected content is not empty.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `root`, as paths relative to it, sorted.
QStringList filesBelow(const QString& root) {
  QStringList out;
  // QDir::Hidden lists names such as ".copying-0badf00d" where a leading dot hides a file; without
  // it a leftover temporary file would go unnoticed. Directories are left out, so a test about an
  // empty directory has to look at it separately.
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  // The iterator promises no order. Sorting lets the result be compared with a literal list, which
  // must then be written in sorted order too.
  out.sort();
  return out;
}

// Holds the next request of the route until the test opens the gate.
std::shared_ptr<dev::FaultGate> holdNext(TestEnv& env, const std::string& method, const std::string& path) {
  auto gate = std::make_shared<dev::FaultGate>();
  dev::Fault hold;
  hold.method = method;
  // The path becomes part of a pattern, so a character such as "." or "+" in it would be read as
  // regex syntax.
  hold.pathRegex = "/api/v1" + path;
  hold.status = 0;
  // One request is caught and later ones on the route pass, so a test that reads the same folder
  // again is not held a second time.
  hold.times = 1;
  hold.gate = gate;
  // The gate is shared by the fault and the test: the service side waits on it and the test opens
  // it. The fault has to be in place before the request is sent.
  env.service().addFault(hold);
  return gate;
}

// A deletion of the folder whose DELETE is held until the test opens the gate.
struct HeldDelete {
  // Shared, because the answer arrives after startHeldDelete has returned and the struct has been
  // handed to the test, which polls `finished` on it.
  std::shared_ptr<Outcome<void>> outcome = std::make_shared<Outcome<void>>();
  std::shared_ptr<dev::FaultGate> gate;
};
// Registers the hold first and starts the deletion second; the other way round the DELETE could
// slip past the gate. It returns without waiting for the request to arrive, so callers spin until
// gate->held() is 1 before they rely on the deletion being under way.
HeldDelete startHeldDelete(TestEnv& env, const QString& folderId) {
  HeldDelete held;
  held.gate = holdNext(env, "DELETE", "/folders/" + folderId.toStdString());
  test_detail::capture<void>(held.outcome, TeacherFolderService().deleteFolder(folderId));
  return held;
}

// The file the video's storage reference leads to, as a canonical path; ""
// when it leads nowhere.
QString resolvedFile(const QString& videoId) {
  // Follows the same two steps a reader of the library takes: fetch the video, then resolve its
  // reference. canonicalFilePath() gives "" for a file that does not exist, so a reference to a
  // missing file also ends as "". Expected paths are made canonical too, because the temporary
  // directory may itself be reached through a link.
  auto video = awaitTask(VideoService().getVideo(videoId));
  if (!video.ok()) return QString();
  auto path = awaitTask(video.get().getResolvedFilePath());
  return path.ok() && path.get() ? QFileInfo(*path.get()).canonicalFilePath() : QString();
}

// The workspace returns references with the platform's separators: on Windows "A/b.mp4" has to be
// compared as "A\b.mp4", elsewhere it stays as it is.
QString native(const char* relative) { return QDir::toNativeSeparators(QString::fromUtf8(relative)); }

// One step a caller takes on the workspace.
enum class Step { deleteFolder, deleteVideo, moveVideo, copyVideo, createFolder, sync };

// A library on the service, a workspace on disk, one step, and what must be
// left: on disk, in the recycle bin, beside the workspace and on the
// service.
struct SafetyRow {
  // Written as id, title and parent id, with "" for the top level: {"fb1", "Week 1", "fb"} is
  // "Week 1" inside fb. A fourth value may follow.
  QList<FolderSeed> folders;
  // Written as id, title, folder id and storage reference. With an empty reference the file has to
  // be found by the id in its name.
  QList<VideoSeed> videos;
  QStringList files;    // below the workspace; "x/" is an empty directory
  QStringList outside;  // below a folder beside the workspace, never touched ("x/" a directory)
  QString link;         // "name=folder": a link in the workspace to a folder of `outside`
  // Added after the library is seeded, so they hit the step and not the preparation.
  std::vector<dev::Fault> faults;
  QString unplugged;  // the workspace set to this missing folder, never made
  // Rows that set no step delete the folder `id`.
  Step step = Step::deleteFolder;
  QString id;          // the folder or video acted on
  QString target;      // target folder of a move or copy, parent of a new folder
  QString title;       // of a copy or a new folder
  // Compared in full and in order with what lies below the workspace root, directories ending in
  // "/". An empty list therefore demands an empty root.
  QStringList disk;    // below the workspace afterwards
  // File names alone: the bin does not show the directory a file came from.
  QStringList bin;     // in the recycle bin afterwards
  // An empty list checks nothing, unlike `disk` and `bin`, where empty means nothing may be there.
  QStringList refs;    // "video=storage_ref" on the service afterwards
  QStringList logged;  // parts of lines that must have been logged
};

}  // namespace

// Lets QTest carry the row as a column value. It must stand at global scope, after the complete
// type and before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(SafetyRow)

class TestWorkspaceService : public QObject, WorkspaceFixture {
  Q_OBJECT

  QString createFolder(const QString& title, const std::optional<QString>& parent = std::nullopt) {
    // Goes through the folder service and not straight to the workspace, so the directory is made
    // along with the folder. A failed creation gives "", which callers can test for.
    NewFolder folder;
    folder.title = title;
    folder.parentFolderId = parent;
    auto created = awaitTask(TeacherFolderService().createFolder(folder, {}));
    return created.ok() ? created.get().id : QString();
  }
  // A video the service keeps in `folderId`, as a registration leaves it.
  void addServiceVideo(const QString& id, const QString& folderId) {
    // Held to the end of the method, so the list is not changed while the service is using it for
    // a request.
    auto lock = env->service().lock();
    env->service().module<dev::LibraryState>().videos.push_back(
        dev::Json{{"id", id.toStdString()},
                  {"owner_id", env->userId()},
                  {"folder_id", folderId.toStdString()},
                  {"type", "local"},
                  {"storage_ref", ""}});
  }
  QStringList requestLines() const {
    QStringList out;
    // Keeps the order in which the service recorded the requests, so a comparison checks their
    // sequence as well as their number.
    for (const auto& r : env->service().requests()) out << QString::fromStdString(r.method + " " + r.path);
    return out;
  }

 private Q_SLOTS:
  void init() {
    setUp(QStringLiteral("workspace"));
    // Requests made during setup would otherwise show up in requestLines() and break the tests
    // that expect an exact list or none.
    env->service().clearRequests();
  }

  void cleanup() {
    // The hook set by eventLoopRunsDuringACopy refers to semaphores on that test's stack. QTest
    // runs cleanup even after a failed check has left the test early, so dropping the hook here
    // keeps a later copy from calling into dead locals.
    WorkspaceService::setCopyHookForTesting({});
    tearDown();
  }

  void removesOnlyWhatItMade_data() {
    QTest::addColumn<SafetyRow>("row");
    {
      SafetyRow r;
      // Both top-level folders are called "Unit 1" and share one directory. Deleting fa may take
      // [aaaa0001], but "Week 1" belongs to fb, so it stays and keeps "Unit 1/" in place.
      r.folders = {{"fa", "Unit 1", ""}, {"fb", "Unit 1", ""}, {"fb1", "Week 1", "fb"}};
      r.videos = {{"aaaa0001", "A", "fa", "Unit 1/[aaaa0001]_A.mp4"},
                  {"abcdefgh", "x", "fb1", "Unit 1/Week 1/[abcdefgh]_x.mp4"}};
      r.files = {"Unit 1/[aaaa0001]_A.mp4", "Unit 1/Week 1/[abcdefgh]_x.mp4"};
      r.id = "fa";
      r.disk = {"Unit 1/", "Unit 1/Week 1/", "Unit 1/Week 1/[abcdefgh]_x.mp4"};
      r.bin = {"[aaaa0001]_A.mp4"};
      QTest::newRow("same-named sibling keeps its subfolder") << r;
    }
    {
      SafetyRow r;
      r.folders = {{"fa", "Unit 1", ""}, {"fa1", "Week 1", "fa"}, {"fa2", "Day 1", "fa1"}};
      // Neither video has a reference, so the files are found by folder chain and id. "Day 1" is
      // empty once [aaaa0002] is gone and is removed; "Week 1" stays because notes.txt is still in
      // it.
      r.videos = {{"aaaa0001", "A", "fa", ""}, {"aaaa0002", "B", "fa2", ""}};
      r.files = {"Unit 1/[aaaa0001]_A.mp4", "Unit 1/Week 1/Day 1/[aaaa0002]_B.mkv", "Unit 1/Week 1/notes.txt",
                 "Unit 1/Extra/"};
      r.id = "fa";
      // Directories of no folder are not the application's: they stay, and
      // so do the directories above them.
      r.disk = {"Unit 1/", "Unit 1/Extra/", "Unit 1/Week 1/", "Unit 1/Week 1/notes.txt"};
      r.bin = {"[aaaa0001]_A.mp4", "[aaaa0002]_B.mkv"};
      // A file left behind is named in the log, so a user can find out why the directory is still
      // there.
      r.logged = {"notes.txt"};
      QTest::newRow("the folder's subtree goes") << r;
    }
    {
      SafetyRow r;
      // The fourth value makes col1 a collection. Its title equals that of lib1, so turning the
      // title into a path would lead the removal into a directory that belongs to a library
      // folder. The deletion succeeds on the service and the disk stays as it was, including the
      // collection's own [lesson01] file.
      r.folders = {{"lib1", "Unit 1", ""}, {"lib2", "Week 1", "lib1"}, {"col1", "Unit 1", "", "creator"}};
      r.videos = {{"libv0001", "L", "lib2", "Unit 1/Week 1/[libv0001]_L.mp4"},
                  {"lesson01", "Lesson", "col1", "", "uploaded"}};
      r.files = {"Unit 1/Week 1/[libv0001]_L.mp4", "Unit 1/[lesson01]_Lesson.mp4"};
      r.id = "col1";
      r.disk = {"Unit 1/", "Unit 1/Week 1/", "Unit 1/Week 1/[libv0001]_L.mp4",
                "Unit 1/[lesson01]_Lesson.mp4"};
      r.logged = {"Not a library folder"};
      QTest::newRow("a collection has no directory") << r;
    }
    {
      SafetyRow r;
      r.folders = {{"fu", "Unit 1", ""}, {"fw", "Week 1", "fu"}, {"fo", "Week 1", ""}, {"fd", "Day 1", "fo"}};
      r.videos = {{"wkvid001", "W", "fw", "Unit 1/Week 1/[wkvid001]_W.mp4"},
                  {"dayvid01", "D", "fd", "Week 1/Day 1/[dayvid01]_D.mp4"}};
      r.files = {"Unit 1/Week 1/[wkvid001]_W.mp4", "Week 1/Day 1/[dayvid01]_D.mp4",
                 "Week 1/[wkvid001]_W.mp4"};
      // With fu unreadable, the chain of fw shrinks from "Unit 1/Week 1" to "Week 1", which is the
      // directory of fo. A file of the same video is planted there to show a removal that trusts
      // the short chain. A chain that cannot be read to its top has to stop the removal.
      r.faults = {{"GET", "/api/v1/folders/fu", 500, R"({"detail":"boom"})"}};
      r.id = "fw";
      // The shorter chain names the other "Week 1".
      r.disk = {"Unit 1/",
                "Unit 1/Week 1/",
                "Unit 1/Week 1/[wkvid001]_W.mp4",
                "Week 1/",
                "Week 1/Day 1/",
                "Week 1/Day 1/[dayvid01]_D.mp4",
                "Week 1/[wkvid001]_W.mp4"};
      r.logged = {"could not be read"};
      QTest::newRow("a parent read fails during a removal") << r;
    }
    {
      SafetyRow r;
      r.folders = {{"fu", "Unit 1", ""}, {"fw", "Week 1", "fu"}};
      // The same failed read as in the row above, with the opposite result: a copy destroys
      // nothing here, so it accepts the short chain and puts the file in "Week 1/" at the root
      // instead of "Unit 1/Week 1/".
      r.faults = {{"GET", "/api/v1/folders/fu", 500, R"({"detail":"boom"})"}};
      r.step = Step::copyVideo;
      r.id = "cpyvid01";
      r.target = "fw";
      r.title = "C";
      r.disk = {"Week 1/", "Week 1/[cpyvid01]_C.mp4"};
      QTest::newRow("a copy keeps the shorter chain") << r;
    }
    const QList<FolderSeed> twoFolders = {{"ee", "Everyday English", ""}, {"lp", "Listening practice", ""}};
    // The id is longer than 8 characters, so file names carry its first 8: "demo0001-video"
    // becomes [demo0001].
    const VideoSeed station{"demo0001-video", "At the station", "ee",
                            "Everyday English/[demo0001]_At the station.mp4"};
    const QStringList stationFiles = {"Everyday English/[demo0001]_At the station.en.srt",
                                      "Everyday English/[demo0001]_At the station.mp4"};
    {
      SafetyRow r;
      r.folders = twoFolders;
      r.videos = {station};
      r.files = stationFiles;
      r.step = Step::moveVideo;
      r.id = "demo0001-video";
      r.target = "lp";
      // The subtitle carries the same id in brackets but is no video file, so it stays, and with
      // it the old directory.
      r.disk = {"Everyday English/", "Everyday English/[demo0001]_At the station.en.srt",
                "Listening practice/", "Listening practice/[demo0001]_At the station.mp4"};
      r.refs = {"demo0001-video=Listening practice/[demo0001]_At the station.mp4"};
      QTest::newRow("a move takes the video, not its subtitles") << r;
    }
    {
      // The new place of a moved file is stored with a request of its own;
      // when that fails, the file goes back to where the stored reference
      // still leads.
      SafetyRow r;
      r.folders = twoFolders;
      r.videos = {station};
      r.files = {station.ref};
      // Fails one PUT, after the file has already been moved. The directory made for the move
      // remains, empty, while the file returns. The runner still requires the step to succeed: the
      // trouble is reported in the log and not as a failed folder change.
      r.faults = {{.method = "PUT",
                   .pathRegex = "/api/v1/videos/demo0001-video/storage-ref",
                   .status = 500,
                   .body = R"({"detail":"boom"})",
                   .times = 1}};
      r.step = Step::moveVideo;
      r.id = "demo0001-video";
      r.target = "lp";
      r.disk = {"Everyday English/", "Everyday English/[demo0001]_At the station.mp4", "Listening practice/"};
      r.refs = {"demo0001-video=Everyday English/[demo0001]_At the station.mp4"};
      r.logged = {"Failed to update storage_ref after move", "Video moved back in workspace"};
      QTest::newRow("a moved file whose new place is not stored goes back") << r;
    }
    {
      SafetyRow r;
      r.folders = twoFolders;
      r.videos = {station};
      r.files = stationFiles;
      r.step = Step::deleteVideo;
      r.id = "demo0001-video";
      // The subtitle keeps its directory from being empty, so the directory remains as well.
      r.disk = {"Everyday English/", "Everyday English/[demo0001]_At the station.en.srt"};
      r.bin = {"[demo0001]_At the station.mp4"};
      QTest::newRow("a deletion takes the video, not its subtitles") << r;
    }
    {
      SafetyRow r;
      r.folders = {{"fs", "Anime", ""}, {"fs1", "Season 1", "fs"}};
      r.videos = {{"anim0001", "Ep", "fs1", ""}};
      // "SubGroupName" has 12 characters, more than the 8 the application writes, so the brackets
      // do not count as a video id. [anim0001] in the same directory is recognised and goes.
      r.files = {"Anime/Season 1/[SubGroupName]_Show_-_01.mkv", "Anime/Season 1/[anim0001]_Ep.mkv"};
      r.id = "fs";
      r.disk = {"Anime/", "Anime/Season 1/", "Anime/Season 1/[SubGroupName]_Show_-_01.mkv"};
      r.bin = {"[anim0001]_Ep.mkv"};
      QTest::newRow("a name the application never writes survives a removal") << r;
    }
    {
      SafetyRow r;
      // The library is empty here. "zzzzzzzz" has the form of a short id and belongs to no video,
      // so the sync bins that file; the longer bracketed name is not taken for the application's
      // own.
      r.files = {"[SubGroupName]_Show_-_01.mkv", "[zzzzzzzz]_X.mp4"};
      r.step = Step::sync;
      r.disk = {"[SubGroupName]_Show_-_01.mkv"};
      r.bin = {"[zzzzzzzz]_X.mp4"};
      QTest::newRow("a name the application never writes is not planned to go") << r;
    }
    {
      SafetyRow r;
      r.folders = {{"fl", "Unit 1", ""}};
      r.videos = {{"lnkvid01", "L", "fl", "Unit 1/[lnkvid01]_L.mp4"}};
      r.outside = {"Videos/", "Videos/[lnkvid01]_L.mp4", "Videos/holiday.mp4"};
      // "Unit 1" is a link to a folder outside the workspace which even holds a file with the
      // video's id. The link itself stays and is listed as "Unit 1/"; the runner then checks that
      // the contents behind it are unchanged.
      r.link = "Unit 1=Videos";
      r.id = "fl";
      r.disk = {"Unit 1/"};
      r.logged = {"outside the workspace folder"};
      QTest::newRow("a removal never walks a link out of the workspace") << r;
    }
    {
      SafetyRow r;
      r.folders = {{"fl", "Unit 1", ""}};
      // The stored reference is a valid relative path, yet it leads through the link to a file
      // outside. A check of the text alone would let it pass; where the path really ends has to
      // count.
      r.videos = {{"lnkvid01", "L", "fl", "Unit 1/[lnkvid01]_L.mp4"}};
      r.outside = {"Videos/", "Videos/[lnkvid01]_L.mp4"};
      r.link = "Unit 1=Videos";
      r.step = Step::deleteVideo;
      r.id = "lnkvid01";
      r.disk = {"Unit 1/"};
      QTest::newRow("a video's deletion never follows a link out of the workspace") << r;
    }
    {
      SafetyRow r;
      r.folders = {{"f1", "Unit 1", ""}, {"f2", "Unit 2", ""}};
      r.videos = {{"ovwvid01", "X", "f1", "Unit 1/[ovwvid01]_X.mp4"}};
      // The target name is already taken by a file with the same id. The move gives way: both
      // files stay and the stored reference still names the first, so it keeps leading to a file.
      r.files = {"Unit 1/[ovwvid01]_X.mp4", "Unit 2/[ovwvid01]_X.mp4"};
      r.step = Step::moveVideo;
      r.id = "ovwvid01";
      r.target = "f2";
      r.disk = {"Unit 1/", "Unit 1/[ovwvid01]_X.mp4", "Unit 2/", "Unit 2/[ovwvid01]_X.mp4"};
      r.refs = {"ovwvid01=Unit 1/[ovwvid01]_X.mp4"};
      r.logged = {"Failed to move video in workspace", "target name is taken"};
      QTest::newRow("a move never replaces a file") << r;
    }
    // One set of values serves three steps: the copy and the move go to f1, the new folder "Unit
    // 2" is made inside f1. With `disk` left empty, the former workspace must stay empty too, so a
    // step may not fall back to it.
    for (const auto& [step, name] : {std::pair{Step::copyVideo, "copy"}, std::pair{Step::moveVideo, "move"},
                                     std::pair{Step::createFolder, "new folder"}}) {
      SafetyRow r;
      r.folders = {{"f1", "Unit 1", ""}};
      r.videos = {{"unpvid01", "U", "", "[unpvid01]_U.mp4"}};
      r.unplugged = "unplugged";
      r.step = step;
      r.id = "unpvid01";
      r.target = "f1";
      r.title = "Unit 2";
      r.refs = {"unpvid01=[unpvid01]_U.mp4"};
      r.logged = {"The workspace folder does not exist"};
      QTest::addRow("a missing workspace folder is not made again: %s", name) << r;
    }
    {
      SafetyRow r;
      r.step = Step::copyVideo;
      r.id = "longvid1";
      // The character takes 3 bytes in UTF-8, so the name has 11 + 76 * 3 + 4 = 243 bytes and fits
      // the common limit of 255. A temporary name that added 17 bytes such as ".copying-0badf00d"
      // to it would reach 260 and fail.
      r.title = QString(76, QChar(0x65E5));
      r.disk = {"[longvid1]_" + r.title + ".mp4"};
      QTest::newRow("a long name fits with its copy's temporary name") << r;
    }
    {
      SafetyRow r;
      r.step = Step::createFolder;
      r.title = "con.txt";
      // Windows reserves "con" with an extension as well, so the underscore goes before the dot:
      // "con.txt_" would still be the device.
      r.disk = {"con_.txt/"};
      QTest::newRow("a device name with an extension") << r;
    }
    // The first two bodies are valid JSON without the expected lists at the top level. Reading
    // them as an empty library would send every recognised file to the bin, so they must count as
    // a failed analysis. The third really is an empty library.
    for (const char* body :
         {"{}", R"({"data":{"videos":[],"folders":[]}})", R"({"videos":[],"folders":[]})"}) {
      SafetyRow r;
      r.files = {"[zzzzzzzz]_X.mp4"};
      r.faults = {{"GET", "/api/v1/videos/workspace/sync-data", 200, body}};
      r.step = Step::sync;
      const bool emptyLibrary = QByteArray(body).startsWith(R"({"videos")");
      if (emptyLibrary) {
        r.bin = r.files;
      } else {
        r.disk = r.files;
        // The runner still takes the plan and executes it, so a failed analysis has to yield a
        // plan with nothing to do, not an error.
        r.logged = {"Failed to analyze workspace sync"};
      }
      QTest::addRow("sync data %s", body) << r;
    }
  }
  void removesOnlyWhatItMade() {
    QFETCH(SafetyRow, row);
    seedLibrary(row.folders, row.videos);
    for (const QString& file : row.files) makeEntry(root, file);
    const QString outside = env->tempPath() + "/outside";
    // Made for rows without outside entries as well, so the later comparison has a directory to
    // list.
    QDir().mkpath(outside);
    for (const QString& entry : row.outside) makeEntry(outside, entry);
    if (!row.link.isEmpty()) {
      const QStringList parts = row.link.split(QLatin1Char('='));
      // The link points from the workspace to the outside folder, so that folder's entries have to
      // be made first.
      QVERIFY(QFile::link(outside + "/" + parts[1], root + "/" + parts[0]));
    }
    const QString unplugged = env->tempPath() + "/" + row.unplugged;
    // Replaces the workspace after seeding with a path that is not created, as when a drive has
    // been removed.
    if (!row.unplugged.isEmpty()) setWorkspace(unplugged);
    for (const dev::Fault& fault : row.faults) env->service().addFault(fault);
    // No target means the top level of the library, which is the workspace root on disk.
    const std::optional<QString> target = row.target.isEmpty() ? std::nullopt : std::optional(row.target);

    // Deletions, moves and new folders go through the library services, so the request and the
    // change on disk are tested together; copy and sync call the workspace directly. The result
    // must be ok in each case: a refusal to touch the disk shows in the files and the log and does
    // not fail the step.
    switch (row.step) {
      case Step::deleteFolder:
        QVERIFY(awaitTask(TeacherFolderService().deleteFolder(row.id)).ok());
        break;
      case Step::deleteVideo:
        QVERIFY(awaitTask(VideoService().deleteVideo(row.id)).ok());
        break;
      case Step::moveVideo:
        QVERIFY(awaitTask(VideoService().updateVideoFolder(target, row.id)).ok());
        break;
      case Step::copyVideo:
        QVERIFY(awaitTask(workspace.copyVideoToWorkspace(target, writeFile(sources + "/clip.mp4"), row.id,
                                                         row.title))
                    .ok());
        break;
      case Step::createFolder: {
        NewFolder folder;
        folder.title = row.title;
        folder.parentFolderId = target;
        QVERIFY(awaitTask(TeacherFolderService().createFolder(folder, {})).ok());
        break;
      }
      case Step::sync: {
        auto plan = awaitTask(workspace.analyzeWorkspaceSync());
        // The plan is made first and then carried out, so what the analysis left out of the plan
        // is tested by what is still on disk.
        QVERIFY(awaitTask(workspace.executeSync(plan.get())).ok());
        break;
      }
    }

    QCOMPARE(entriesBelow(root), row.disk);
    QCOMPARE(entriesBelow(bin), row.bin);
    // Sorted here so that rows may list these entries in any order. `disk` and `bin` are compared
    // as written.
    QStringList outsideAfter = row.outside;
    outsideAfter.sort();
    QCOMPARE(entriesBelow(outside), outsideAfter);
    if (!row.unplugged.isEmpty()) QVERIFY(!QFileInfo::exists(unplugged));
    for (const QString& ref : row.refs) {
      const QString video = ref.section(QLatin1Char('='), 0, 0);
      // Taking the text from the first "=" to the end keeps a reference whole even if it contains
      // "=" itself. A missing reference reads as "none" and so fails with a clear message.
      QCOMPARE(storageRefOnService(video).value_or("none"), ref.section(QLatin1Char('='), 1));
    }
    const QString log = logged.join(QLatin1Char('\n'));
    for (const QString& part : row.logged) QVERIFY2(log.contains(part), qPrintable(part));
  }

  void sanitizedNames_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    const QString long150(150, QLatin1Char('x'));
    // 99 letters, a character of two UTF-16 units and "b" make 102 units. A plain cut at 100 would
    // keep half of the pair, which is no valid text, so the expected name stops at 99.
    QString pairAcrossCut = QString(99, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + "b";
    QTest::newRow("forbidden only") << "???"
                                    << "___";
    QTest::newRow("separators and colon") << "a/b:c"
                                          << "a_b_c";
    QTest::newRow("blanks and dots around") << "  ..x..  "
                                            << "x";
    // The two ends are treated differently. At the front the dot goes and the blank behind it
    // stays, so ". abc" gives " abc"; at the back blanks and dots both go, so "abc ." gives "abc".
    // Directories already on disk carry these names, so a change to the rule would make the
    // workspace look elsewhere.
    QTest::newRow("leading blank kept after the dot") << ". abc"
                                                      << " abc";
    QTest::newRow("dots and blanks only") << ". ."
                                          << "Untitled";
    QTest::newRow("trailing blank and dot") << "abc ."
                                            << "abc";
    // Windows device names get an underscore after the part before the first dot, whatever their
    // case: "LPT1.a.b" gives "LPT1_.a.b". A longer word such as "Console" is left as it is.
    QTest::newRow("device name") << "CON"
                                 << "CON_";
    QTest::newRow("device name with extension") << "con.txt"
                                                << "con_.txt";
    QTest::newRow("device name with two extensions") << "LPT1.a.b"
                                                     << "LPT1_.a.b";
    QTest::newRow("not a device name") << "Console"
                                       << "Console";
    QTest::newRow("control character") << "a\tb"
                                       << "a_b";
    QTest::newRow("150 characters") << long150 << long150.left(100);
    QTest::newRow("surrogate pair across the cut") << pairAcrossCut << QString(99, QLatin1Char('a'));
    QTest::newRow("empty") << ""
                           << "Untitled";
    QTest::newRow("dots") << "..."
                          << "Untitled";
    QTest::newRow("ordinary title") << "Unit 1: Greetings"
                                    << "Unit 1_ Greetings";
  }
  void sanitizedNames() {
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(WorkspaceService::_sanitizeFolderName(title), expected);
  }

  void idsCarriedAndOwned_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("videoId");
    QTest::addColumn<bool>("owned");
    // Ids are cut to 8 characters before they are compared, so "abcdefgh1234" owns a file marked
    // [abcdefgh].
    QTest::newRow("short id of a long id") << "[abcdefgh]_T.mp4"
                                           << "abcdefgh1234" << true;
    QTest::newRow("whole id of 8") << "[abcdefgh]_T.mp4"
                                   << "abcdefgh" << true;
    // The comparison takes the short id as a whole. A prefix match would give the files of
    // "abcdefgh" to the video "abcdefg", and those of "12" to "1".
    QTest::newRow("a shorter id is another video") << "[abcdefgh]_T.mp4"
                                                   << "abcdefg" << false;
    QTest::newRow("1 does not own 12") << "[12]_x.mp4"
                                       << "1" << false;
    QTest::newRow("12 owns 12") << "[12]_x.mp4"
                                << "12" << true;
    QTest::newRow("slash in the id") << "[a_b]_x.mp4"
                                     << "a/b" << true;
    QTest::newRow("dots and slashes") << "[a_.._.._]_x.mp4"
                                      << "a/../../b" << true;
    // A bracket inside an id is replaced as well, since it would otherwise end the id too early
    // when the name is read back.
    QTest::newRow("closing bracket") << "[a_b]_x.mkv"
                                     << "a]b" << true;
    QTest::newRow("no id") << "clip.mp4"
                           << "clip" << false;
    // Only the short id the application writes is recognised as its own.
    QTest::newRow("longer than a short id") << "[SubGroupName]_Show_-_01.mkv"
                                            << "SubGroupName" << false;
    // Even the video's own full id is refused in this form, because 12 characters between the
    // brackets are more than the application writes.
    QTest::newRow("whole id of 12") << "[abcdefgh1234]_T.mp4"
                                    << "abcdefgh1234" << false;
  }
  void idsCarriedAndOwned() {
    QFETCH(QString, fileName);
    QFETCH(QString, videoId);
    QFETCH(bool, owned);
    const auto id = WorkspaceService::_extractVideoIdFromFilename(fileName);
    // A name without a recognised id gives no value; the && keeps it from being dereferenced.
    QCOMPARE(id.has_value() && workspace_naming::fileBelongsToVideo(*id, videoId), owned);
  }

  void fileNames() {
    using workspace_naming::extensionOf;
    using workspace_naming::videoFileName;
    // The extension keeps its case, so the copy's name matches its source.
    QCOMPARE(videoFileName("abcde", "T", extensionOf("/x/a.MP4")), "[abcde]_T.MP4");
    QCOMPARE(videoFileName("0123456789abcdef0123456789abcdef0123", "T", extensionOf("/x/noext")),
             "[01234567]_T.mp4");
    // A leading dot marks a hidden file and not an extension, so the default "mp4" is used.
    QCOMPARE(videoFileName("a/../../b", "T", extensionOf(".hidden")), "[a_.._.._]_T.mp4");
    // The dot belongs to the directory "dir.d". Backslashes have to count as separators on each
    // platform, or the extension would become "d\clip".
    QCOMPARE(videoFileName("id", "T", extensionOf("C:\\dir.d\\clip")), "[id]_T.mp4");
  }

  void copyIntoNestedFolder() {
    // demo-f03 "Grammar: Part 1?" lies in demo-f01 "Everyday English".
    const QString source = writeFile(sources + "/Clip.MKV", "abc");
    auto copied = awaitTask(workspace.copyVideoToWorkspace(
        QStringLiteral("demo-f03"), source, QStringLiteral("abcde"), QStringLiteral("My clip")));
    // ":" and "?" in the folder's title become underscores, while the extension stays "MKV".
    QCOMPARE(copied.get(), native("Everyday English/Grammar_ Part 1_/[abcde]_My clip.MKV"));
    QCOMPARE(readFile(root + "/Everyday English/Grammar_ Part 1_/[abcde]_My clip.MKV"), QByteArray("abc"));
    QVERIFY(QFile::exists(source));
    // The chain is read from the folder upwards, one request per level, and the path is built from
    // it. The copy itself sends nothing else, so storing the reference is left to the caller.
    QCOMPARE(requestLines(), QStringList({"GET /api/v1/folders/demo-f03", "GET /api/v1/folders/demo-f01"}));

    // A second copy replaces the first and leaves no temporary file behind;
    // it also removes the temporary file of a copy cut short in its
    // directory (the application killed), and only there, where nothing
    // else would.
    writeFile(source, "second");
    writeFile(root + "/Everyday English/Grammar_ Part 1_/.copying-0badf00d", "half a video");
    writeFile(root + "/Everyday English/.copying-0badf00d", "half a video");
    copied = awaitTask(workspace.copyVideoToWorkspace(QStringLiteral("demo-f03"), source,
                                                      QStringLiteral("abcde"), QStringLiteral("My clip")));
    QVERIFY(copied.ok());
    QCOMPARE(filesBelow(root), QStringList({"Everyday English/.copying-0badf00d",
                                            "Everyday English/Grammar_ Part 1_/[abcde]_My clip.MKV"}));
    // The replaced file is not sent to the bin: a repeated copy overwrites it.
    QCOMPARE(filesBelow(bin), QStringList{});
    QCOMPARE(readFile(root + "/Everyday English/Grammar_ Part 1_/[abcde]_My clip.MKV"), QByteArray("second"));
  }

  void copyFallsBackToTheRoot() {
    const QString source = writeFile(sources + "/noext");
    // Here the target folder itself cannot be read, so no part of the chain is known and the file
    // goes to the workspace root.
    env->service().addFault({"GET", "/api/v1/folders/demo-f03", 500, R"({"detail":"boom"})"});
    auto copied = awaitTask(workspace.copyVideoToWorkspace(
        QStringLiteral("demo-f03"), source, QStringLiteral("0123456789abcdef"), QStringLiteral("Clip")));
    QCOMPARE(copied.get(), QStringLiteral("[01234567]_Clip.mp4"));
    QVERIFY(QFile::exists(root + "/[01234567]_Clip.mp4"));

    // A source that cannot be read fails the copy and leaves the earlier file.
    auto failed = awaitTask(workspace.copyVideoToWorkspace(
        std::nullopt, sources + "/missing", QStringLiteral("0123456789abcdef"), QStringLiteral("Clip")));
    // The task finishes without an error and carries no value, so callers must test the value as
    // well as the outcome.
    QVERIFY(!failed.get().has_value());
    QVERIFY(!logged.filter("Failed to copy video to workspace").isEmpty());
  }

  void moveRenamesOnlyWhenNeeded() {
    const QString source = writeFile(sources + "/a.mp4");
    awaitTask(workspace.copyVideoToWorkspace(QStringLiteral("demo-f01"), source, QStringLiteral("vid1"),
                                             QStringLiteral("Old")));
    auto same =
        awaitTask(workspace.moveVideoInWorkspace(QStringLiteral("demo-f01"), QStringLiteral("demo-f01"),
                                                 QStringLiteral("vid1"), QStringLiteral("Old")));
    // Same folder and same title: the file is already where it belongs, and the move answers with
    // its present reference.
    QCOMPARE(same.get()->reference, native("Everyday English/[vid1]_Old.mp4"));
    auto renamed =
        awaitTask(workspace.moveVideoInWorkspace(QStringLiteral("demo-f01"), QStringLiteral("demo-f01"),
                                                 QStringLiteral("vid1"), QStringLiteral("New")));
    // A new title renames the file inside its directory, and the next check shows that no file
    // with the old title is left.
    QCOMPARE(renamed.get()->reference, native("Everyday English/[vid1]_New.mp4"));
    QCOMPARE(filesBelow(root), QStringList({"Everyday English/[vid1]_New.mp4"}));

    // Found below the root even when the previous folder is wrong.
    auto moved = awaitTask(workspace.moveVideoInWorkspace(std::nullopt, QStringLiteral("demo-f05"),
                                                          QStringLiteral("vid1"), QStringLiteral("New")));
    QCOMPARE(moved.get()->reference, QStringLiteral("[vid1]_New.mp4"));
    QCOMPARE(filesBelow(root), QStringList({"[vid1]_New.mp4"}));
  }

  void deleteSendsOnlyTheVideosFileToTheBin() {
    // Ids "1" and "12" share their first character, so a search by prefix would take both files.
    writeFile(root + "/[12]_x.mp4");
    writeFile(root + "/[1]_y.mp4");
    auto deleted = awaitTask(workspace.deleteVideoFromWorkspace(std::nullopt, QStringLiteral("1")));
    QVERIFY(deleted.get());
    QCOMPARE(filesBelow(root), QStringList({"[12]_x.mp4"}));
    QCOMPARE(filesBelow(bin), QStringList({"[1]_y.mp4"}));
    auto again = awaitTask(workspace.deleteVideoFromWorkspace(std::nullopt, QStringLiteral("1")));
    // A second deletion finds nothing and says false; that is an ordinary answer and not a
    // failure.
    QVERIFY(!again.get());
  }

  void withoutWorkspace() {
    // An empty path means that no workspace is set. The calls then answer with no value or false
    // instead of an error, so callers need no check of their own beforehand.
    setWorkspace(QString());
    const QString source = writeFile(sources + "/a.mp4");
    QVERIFY(!awaitTask(workspace.copyVideoToWorkspace(std::nullopt, source, "v", "t")).get().has_value());
    QVERIFY(
        !awaitTask(workspace.moveVideoInWorkspace(std::nullopt, std::nullopt, "v", "t")).get().has_value());
    QVERIFY(!awaitTask(workspace.deleteVideoFromWorkspace(std::nullopt, "v")).get());
    QVERIFY(!awaitTask(workspace.createFolderInWorkspace("demo-f01")).get());
    QVERIFY(!awaitTask(workspace.deleteFolderFromWorkspace("demo-f01")).get());
    QVERIFY(!awaitTask(workspace.resolveWorkspacePath("a.mp4")).get().has_value());
    // An absolute path needs no workspace and comes back unchanged, while the relative one above
    // cannot be resolved.
    QCOMPARE(awaitTask(workspace.resolveWorkspacePath(source)).get(), source);
    // The setting is checked before the folder chain is read, so nothing is asked of the service.
    QVERIFY(env->service().requests().empty());
  }

  void resolveStaysInsideTheRoot() {
    // No such file exists: resolving works on the path and does not require the file to be there.
    QCOMPARE(awaitTask(workspace.resolveWorkspacePath(native("A/b.mp4"))).get(), root + "/A/b.mp4");
    QVERIFY(!awaitTask(workspace.resolveWorkspacePath("../../x")).get().has_value());
    QVERIFY(!logged.filter("Failed to resolve workspace path").isEmpty());
  }

  void updateLocation() {
    const QString file = writeFile(env->tempPath() + "/a-file");
    const QString other = env->tempPath() + "/other";
    QDir().mkpath(other);
    auto missing = awaitTask(workspace.updateWorkspaceFolderPath(env->tempPath() + "/nowhere"));
    QCOMPARE(missing.errorText(), QStringLiteral("Folder path does not exist"));
    auto notDir = awaitTask(workspace.updateWorkspaceFolderPath(file));
    QCOMPARE(notDir.errorText(), QStringLiteral("Path is not a directory"));
    // Both refused changes must leave the earlier setting in place, so the checks have to come
    // before the path is stored.
    QCOMPARE(awaitTask(workspace.getWorkspaceFolderPath()).get(), root);
    QCOMPARE(awaitTask(workspace.updateWorkspaceFolderPath(other)).get(), other);
    QCOMPARE(awaitTask(workspace.getWorkspaceFolderPath()).get(), other);
  }

  void createFolderMakesItsDirectory() {
    const QString id = createFolder(QStringLiteral("Unit 1"), QStringLiteral("demo-f01"));
    QVERIFY(!id.isEmpty());
    QVERIFY(QFileInfo(root + "/Everyday English/Unit 1").isDir());
    // After the POST the folder is read again along with its parent: the directory comes from the
    // chain on the service and not from the title that was sent.
    QCOMPARE(requestLines(), QStringList({"POST /api/v1/folders", "GET /api/v1/folders/" + id,
                                          "GET /api/v1/folders/demo-f01"}));
  }

  void siblingsShareADirectory() {
    const QString first = createFolder(QStringLiteral("Unit 1"));
    const QString second = createFolder(QStringLiteral("Unit 1"));
    // Both folders lead to one directory, so the videos' entries on the service and the ids in the
    // file names are what tells their files apart.
    addServiceVideo("first01", first);
    addServiceVideo("second1", second);
    awaitTask(workspace.copyVideoToWorkspace(first, writeFile(sources + "/a.mp4"), "first01", "A"));
    awaitTask(workspace.copyVideoToWorkspace(second, writeFile(sources + "/b.mp4"), "second1", "B"));
    QCOMPARE(filesBelow(root), QStringList({"Unit 1/[first01]_A.mp4", "Unit 1/[second1]_B.mp4"}));

    auto deleted = awaitTask(TeacherFolderService().deleteFolder(first));
    QVERIFY(deleted.ok());
    // The shared directory still holds the other folder's file, so it stays.
    QCOMPARE(filesBelow(root), QStringList({"Unit 1/[second1]_B.mp4"}));
  }

  void deleteFolderKeepsWhatIsNotOurs() {
    writeFile(root + "/Everyday English/[demo0001]_At the station.mp4");
    writeFile(root + "/Everyday English/Grammar_ Part 1_/[demo0004]_Q.mkv");
    writeFile(root + "/Everyday English/Grammar_ Part 1_/Phrasal verbs/notes.txt");
    writeFile(root + "/Everyday English/Grammar_ Part 1_/Phrasal verbs/[demo0005]_G.mp4");
    QDir().mkpath(root + "/Everyday English/Empty");
    const QStringList before = filesBelow(root);

    // The last value limits the fault to one request, so the first DELETE is refused and the
    // second goes through.
    env->service().addFault(
        {"DELETE", "/api/v1/folders/demo-f01", 403, R"({"detail":"Forbidden"})", "application/json", 0, 1});
    auto refused = awaitTask(TeacherFolderService().deleteFolder(QStringLiteral("demo-f01")));
    QVERIFY(refused.failed());
    // The service has to agree first. Removing files before its answer would lose them for a
    // folder that still exists.
    QCOMPARE(filesBelow(root), before);

    auto deleted = awaitTask(TeacherFolderService().deleteFolder(QStringLiteral("demo-f01")));
    QVERIFY(deleted.ok());
    QCOMPARE(filesBelow(root), QStringList({"Everyday English/Grammar_ Part 1_/Phrasal verbs/notes.txt"}));
    // A directory of no folder is not the application's: it stays.
    QVERIFY(QFileInfo(root + "/Everyday English/Empty").isDir());
    QCOMPARE(filesBelow(bin),
             QStringList({"[demo0001]_At the station.mp4", "[demo0004]_Q.mkv", "[demo0005]_G.mp4"}));
    QVERIFY(!logged.filter("notes.txt").isEmpty());
  }

  // A video cut in A and pasted into B while A is being deleted: the DELETE
  // no longer takes the video, so its file must not go to the bin with A's
  // directory; the move, which found the file before, takes it to B.
  void aVideoMovedOutOfADeletedFolderKeepsItsFile() {
    seedLibrary({{"fa", "Unit A", ""}, {"fb", "Unit B", ""}},
                {{"vid00001", "Clip", "fa", "Unit A/[vid00001]_Clip.mp4"}});
    writeFile(root + "/Unit A/[vid00001]_Clip.mp4");
    const HeldDelete deleting = startHeldDelete(*env, QStringLiteral("fa"));
    // From here on the DELETE has been sent and waits, so what the deletion looked up before
    // sending it dates from a time when the video was still in A.
    QVERIFY(spinUntil([&] { return deleting.gate->held() == 1; }));
    // Holding the read of the target folder stops the move between finding the file and placing it
    // in B.
    const auto targetHeld = holdNext(*env, "GET", "/folders/fb");
    auto moved = std::make_shared<Outcome<VideoFolderMove>>();
    test_detail::capture<VideoFolderMove>(
        moved, VideoService().updateVideoFolder(QStringLiteral("fb"), QStringLiteral("vid00001")));
    QVERIFY(spinUntil([&] { return targetHeld->held() == 1; }));

    // The deletion has to finish while the file still lies in A's directory. Opening the other
    // gate first would move the file away, and the removal would have nothing left to get wrong.
    deleting.gate->open();
    QVERIFY(spinUntil([&] { return deleting.outcome->finished; }));
    QVERIFY(deleting.outcome->ok());
    targetHeld->open();
    QVERIFY(spinUntil([&] { return moved->finished; }));
    QVERIFY(moved->ok());

    QCOMPARE(filesBelow(root), QStringList({"Unit B/[vid00001]_Clip.mp4"}));
    QCOMPARE(filesBelow(bin), QStringList());
    QCOMPARE(awaitTask(VideoService().getVideo(QStringLiteral("vid00001"))).get().folderId,
             std::optional(QStringLiteral("fb")));
    // The stored reference must have followed the file; the right folder id alone would leave the
    // video without a playable file.
    QCOMPARE(resolvedFile(QStringLiteral("vid00001")),
             QFileInfo(root + "/Unit B/[vid00001]_Clip.mp4").canonicalFilePath());
  }

  // The same with a folder: X, holding a video, is moved out of A into B
  // while A is being deleted. The DELETE spares X, so the video's file stays
  // where the video's storage reference finds it.
  void aFolderMovedOutOfADeletedFolderKeepsItsVideosFiles() {
    seedLibrary({{"fa", "Unit A", ""}, {"fx", "Unit X", "fa"}, {"fb", "Unit B", ""}},
                {{"vid00001", "Clip", "fx", "Unit A/Unit X/[vid00001]_Clip.mp4"}});
    writeFile(root + "/Unit A/Unit X/[vid00001]_Clip.mp4");
    const HeldDelete deleting = startHeldDelete(*env, QStringLiteral("fa"));
    QVERIFY(spinUntil([&] { return deleting.gate->held() == 1; }));
    // This request is not on the held route, so it completes while the DELETE waits, and the
    // service no longer has X below A when the gate opens.
    auto moved = awaitTask(TeacherFolderService().moveFolder(QStringLiteral("fx"), QStringLiteral("fb")));
    QVERIFY2(moved.ok(), qPrintable(moved.errorText()));

    deleting.gate->open();
    QVERIFY(spinUntil([&] { return deleting.outcome->finished; }));
    QVERIFY(deleting.outcome->ok());

    QCOMPARE(filesBelow(bin), QStringList());
    // Moving a folder changes its parent on the service and leaves the file where it was. The
    // directory thus no longer matches the folder chain, and the stored reference is what leads to
    // the file, so a removal must not judge by directory alone.
    QCOMPARE(filesBelow(root), QStringList({"Unit A/Unit X/[vid00001]_Clip.mp4"}));
    QCOMPARE(awaitTask(TeacherFolderService().getFolder(QStringLiteral("fx"))).get().parentFolderId,
             std::optional(QStringLiteral("fb")));
    QCOMPARE(resolvedFile(QStringLiteral("vid00001")),
             QFileInfo(root + "/Unit A/Unit X/[vid00001]_Clip.mp4").canonicalFilePath());
  }

  void eventLoopRunsDuringACopy() {
    // The copy is held on its worker until the UI thread's timer has ticked
    // while the copy was under way: a copy that blocked the event loop would
    // never finish.
    const QString source = writeFile(sources + "/a.mp4");
    // `entered` tells the timer that the worker has reached the copy; `release` lets the worker go
    // on. Both outlive the copy, because the test awaits it before they leave scope.
    QSemaphore entered;
    QSemaphore release;
    WorkspaceService::setCopyHookForTesting([&entered, &release] {
      entered.release();
      release.acquire();
    });
    int ticksWhileHeld = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
      // Ticks after the release may come before the copy's answer: not counted.
      if (entered.available() == 0 || ticksWhileHeld == 3) return;
      if (++ticksWhileHeld == 3) release.release();
    });
    timer.start(5);
    // The wait has to run the event loop, since the timer that frees the worker fires on this
    // thread.
    auto copied = awaitTask(workspace.copyVideoToWorkspace(std::nullopt, source, "v1", "T"));
    QCOMPARE(copied.get(), QStringLiteral("[v1]_T.mp4"));
    QCOMPARE(ticksWhileHeld, 3);
  }
};

// Runs the tests with an event loop but without a GUI, which timers and network answers need. The
// generated moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestWorkspaceService)
#include "tst_workspace_service.moc"
