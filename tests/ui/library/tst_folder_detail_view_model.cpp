// The folder screen's view-model without widgets, against the development
// service: the three reads of a load and which load applies, filters and
// counts, the breadcrumb, drops, cuts and pastes, and the requests and
// follow-ups of the item operations.
#include "core/library/move_clipboard.h"
#include "core/library/teacher_folder.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video_service.h"
#include "core/media_tools/tool_runner.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "ui/library/folder_detail_view_model.h"

#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Drives a FolderDetailViewModel against a development service and checks its state, its signals
// and the requests it sends. The tests that need the service build a Fixture, which signs in,
// creates the view-model and listens to its notices and navigations. A typical test then loads,
// adds a fault that delays, replaces or fails an answer, runs an operation and compares. The move
// clipboard and the captured console lines outlive a single test, so the Fixture resets both when
// it is built. Tasks whose names start with an underscore are awaited directly, while calls
// without a task are followed by waiting for a condition.
Q_DECLARE_METATYPE(LibraryNoticeKind)
Q_DECLARE_METATYPE(TeacherFolder)

namespace {

// Upper limit for one wait, not a fixed pause: a wait ends as soon as its condition holds.
constexpr auto kWait = std::chrono::milliseconds(8000);
// This and the next constant are handed to faults as regular expressions. They contain no special
// characters, so they match literally.
const char* kFolderList = "/api/v1/folders";
const char* kVideos = "/api/v1/videos/local/my-videos";

// Kept at file level because captureConsole is a free function and has no fixture to write to.
QStringList consoleLines;
void captureConsole(const QString& line) { consoleLines << line; }

// One signed-in service with one view-model on it. Nothing is loaded yet after construction, so a
// test can add its faults before the first read goes out.
struct Fixture {
  explicit Fixture(const QString& folderId = QStringLiteral("demo-f01"),
                   std::optional<QString> title = std::nullopt)
      : env(TestEnv::signedIn()) {
    // The clipboard is a single shared instance, so it is emptied before the view-model that uses
    // it exists.
    MoveClipboardController::resetForTesting();
    consoleLines.clear();
    vm = std::make_unique<FolderDetailViewModel>(folderId, std::move(title));
    // Connected before any load, so notices of the very first load are recorded too.
    notices = std::make_unique<QSignalSpy>(vm.get(), &FolderDetailViewModel::noticeRequested);
    navigations = std::make_unique<QSignalSpy>(vm.get(), &FolderDetailViewModel::navigationRequested);
  }
  dev::DevService& service() { return env->service(); }
  // Returns true when the load has ended, whether it succeeded or failed; tests of failing loads
  // rely on that. The wait also relies on isLoading being true once loadFolderData returns,
  // otherwise a second load would look finished at once.
  bool load() {
    vm->loadFolderData();
    return spinUntil([&] { return !vm->isLoading(); }, kWait);
  }
  // The signal carries the text first and the kind second. Without a notice this gives an empty
  // string, which lets a comparison fail normally.
  QString lastNotice() const { return notices->isEmpty() ? QString() : notices->last().at(0).toString(); }
  // Needs at least one recorded notice, since last() on an empty list is not allowed. Check
  // lastNotice first.
  LibraryNoticeKind lastKind() const { return notices->last().at(1).value<LibraryNoticeKind>(); }
  // The ids in the order of the screen. A cell holds either a folder or a video, so a cell without
  // a folder is read as a video.
  QStringList cellIds() const {
    QStringList ids;
    for (const FolderItem& item : vm->items()) ids << (item.folder ? item.folder->id : item.video->id);
    return ids;
  }
  // "METHOD path" of every request since the last clear, reads included.
  // "METHOD path" of every request since the last clear: up to the first
  // write as they came, the rest (the reads of a reload, sent at once) sorted.
  QString calls() {
    // The reads of a reload are sent together and may reach the service in any order, so sorting
    // them makes the text comparable. The order up to the write is kept because it matters there,
    // as in a read of a video that has to come before its move.
    QStringList out;
    for (const auto& r : service().requests()) out << QString::fromStdString(r.method + " " + r.path);
    qsizetype write = 0;
    while (write < out.size() && out.at(write).startsWith(QLatin1String("GET "))) ++write;
    // With reads alone, write equals the size and the list keeps its arrival order. For GET a, PUT
    // a, GET c, GET b, write is 1, so the first two stay and the rest becomes GET b, GET c.
    if (write < out.size()) {
      QStringList rest = out.mid(write + 1);
      rest.sort();
      out = out.mid(0, write + 1) + rest;
    }
    return out.join(QStringLiteral(", "));
  }
  // Takes over the task and waits for its end. For the void tasks ok() does not mean that
  // something was moved: a refused or failed move also ends normally, and the tests tell these
  // apart by requests and notices. Tasks with a bool report success through get().
  template <typename T>
  Outcome<T> run(QCoro::Task<T> task) {
    return awaitTask(std::move(task), kWait);
  }

  // The order of these members matters: they are destroyed from last to first, so the spies go
  // before the view-model they watch, and the view-model goes before the service it talks to.
  std::unique_ptr<TestEnv> env;
  std::unique_ptr<FolderDetailViewModel> vm;
  std::unique_ptr<QSignalSpy> notices;
  std::unique_ptr<QSignalSpy> navigations;
};

// Builds a folder for the path tests. Without a title the id is used, so that expected paths can
// be written as ids. A parent that is absent and one that is an empty string stay different values
// here.
TeacherFolder folder(const char* id, std::optional<QString> parent, const char* title = nullptr) {
  TeacherFolder f;
  f.id = QString::fromLatin1(id);
  f.parentFolderId = std::move(parent);
  f.title = title ? QString::fromLatin1(title) : f.id;
  return f;
}

QString titles(const QList<TeacherFolder>& path) {
  QStringList out;
  for (const auto& f : path) out << f.title;
  return out.join(QStringLiteral(" > "));
}

// The three reads of a reload, sorted.
const QStringList kReload{"GET /api/v1/folders", "GET /api/v1/folders/demo-f01",
                          "GET /api/v1/videos/local/my-videos"};

}  // namespace

// Qt Test runs the private slots as test functions, and a slot ending in _data supplies the rows
// for the one with the same name. The class has no members, so tests hand nothing to each other
// through it.
class TestFolderDetailViewModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs once, before the first test. The kind has to be known to the meta-type system for a
  // signal spy to record it as an argument, and the console sink stays in place for the whole run.
  void initTestCase() {
    qRegisterMetaType<LibraryNoticeKind>();
    media_console::setSinkForTesting(&captureConsole);
  }
  // Runs after each test function and data row, also when a check failed and left the function
  // early, so a cut never leaks into the next one.
  void cleanup() { MoveClipboardController::resetForTesting(); }

  void firstLoadShowsTheFolderAndItsPath() {
    Fixture f(QStringLiteral("demo-f04"), QStringLiteral("Handed over"));
    // A new view-model already counts as loading, before loadFolderData was called. The title is a
    // placeholder at this point even though one was handed over; that one shows up in the crumb.
    QVERIFY(f.vm->isLoading());
    QCOMPARE(f.vm->title(), QStringLiteral("Folder"));
    // Before the first load: one crumb with the handed-over title.
    QCOMPARE(f.vm->crumbs().size(), 1);
    QCOMPARE(f.vm->crumbs()[0].label, QStringLiteral("Handed over"));
    // A crumb without a location is the folder being shown, which does not link to itself.
    QVERIFY(!f.vm->crumbs()[0].location);
    QVERIFY(f.load());
    QCOMPARE(f.vm->title(), QStringLiteral("Phrasal verbs"));
    // The path runs from the topmost folder down to the shown one. The loaded title has replaced
    // the handed-over one.
    QCOMPARE(titles(f.vm->breadcrumbPath()),
             QStringLiteral("Everyday English > Grammar: Part 1? > Phrasal verbs"));
    const QList<FolderCrumb> crumbs = f.vm->crumbs();
    QCOMPARE(crumbs.size(), 3);
    // Ancestors link to their own screens: demo-f04 lies in demo-f03, which lies in demo-f01.
    QCOMPARE(crumbs[0].location, std::optional<QString>(QStringLiteral("/folder/demo-f01")));
    QCOMPARE(crumbs[1].location, std::optional<QString>(QStringLiteral("/folder/demo-f03")));
    QVERIFY(!crumbs[2].location);
    QVERIFY(consoleLines.contains(QStringLiteral("Loading folder data for folderId: demo-f04")));
    QVERIFY(
        consoleLines.contains(QStringLiteral("Loaded folder: Phrasal verbs, parent_folder_id: demo-f03")));
    QVERIFY(consoleLines.contains(
        QStringLiteral("Breadcrumb path: Everyday English / Grammar: Part 1? / Phrasal verbs")));
    // No title handed over and nothing loaded: no crumb at all.
    FolderDetailViewModel bare(QStringLiteral("x"), std::nullopt);
    QVERIFY(bare.crumbs().isEmpty());
  }

  // The three reads are all sent before any answer comes.
  void loadSendsTheThreeReadsAtOnce() {
    Fixture f;
    auto held = std::make_shared<dev::FaultGate>();
    // Status 0 leaves the real answer in place, so the gate merely holds it back. The cells
    // compared at the end come from the service's own data.
    f.service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/folders/demo-f01", .status = 0, .gate = held});
    f.vm->loadFolderData();
    // The folder read cannot finish while the gate is shut. If the other reads waited for it, the
    // count would stay below three and this wait would run out.
    QVERIFY(spinUntil([&] { return f.service().requests().size() >= 3; }, kWait));
    QVERIFY(f.vm->isLoading());
    held->open();
    QVERIFY(spinUntil([&] { return !f.vm->isLoading(); }, kWait));
    // Subfolders come before videos.
    QCOMPARE(f.cellIds(), (QStringList{"demo-f03", "demo0001-video", "demo0002-video", "demo0003-video"}));
  }

  // "Refresh" twice: the first answer comes last and is dropped.
  void onlyTheNewestLoadApplies() {
    Fixture f;
    auto held = std::make_shared<dev::FaultGate>();
    // The fault applies once, so the first load gets the stale folder and the second one the real
    // answer.
    f.service().addFault({.method = "GET",
                          .pathRegex = "/api/v1/folders/demo-f01",
                          .status = 200,
                          .body = R"({"id":"demo-f01","title":"Stale","created_at":"2026-02-01T10:00:00Z"})",
                          .times = 1,
                          .gate = held});
    f.vm->loadFolderData();
    // The first read must have reached the gate before the second load starts. Otherwise the
    // second load's read could use up the fault and the roles would be swapped.
    QVERIFY(spinUntil([&] { return held->held() == 1; }, kWait));
    f.vm->loadFolderData();
    QCOMPARE(f.vm->loadCounter(), 2);
    QVERIFY(spinUntil([&] { return !f.vm->isLoading(); }, kWait));
    QCOMPARE(f.vm->title(), QStringLiteral("Everyday English"));
    held->open();
    // The console line proves that the stale answer has arrived and been processed. Without this
    // wait the checks below could pass simply because they ran too early.
    QVERIFY(spinUntil(
        [&] { return consoleLines.contains(QStringLiteral("Loaded folder: Stale, parent_folder_id: null")); },
        kWait));
    QVERIFY(!f.vm->isLoading());
    QCOMPARE(f.vm->title(), QStringLiteral("Everyday English"));
    QVERIFY(f.notices->isEmpty());
  }

  // A failure of a replaced load is dropped silently too.
  void aLateFailureOfAnOlderLoadIsDropped() {
    Fixture f;
    auto held = std::make_shared<dev::FaultGate>();
    // Same arrangement as for a late success, but the held answer is an error.
    f.service().addFault({.method = "GET",
                          .pathRegex = "/api/v1/folders/demo-f01",
                          .status = 500,
                          .body = R"({"detail":"Too late"})",
                          .times = 1,
                          .gate = held});
    f.vm->loadFolderData();
    QVERIFY(spinUntil([&] { return held->held() == 1; }, kWait));
    f.vm->loadFolderData();
    QVERIFY(spinUntil([&] { return !f.vm->isLoading(); }, kWait));
    held->open();
    // A dropped failure is still written to the console, which is what makes its arrival visible
    // here. The user gets no notice of it.
    QVERIFY(spinUntil(
        [&] { return consoleLines.contains(QStringLiteral("Error loading folder data: Too late")); }, kWait));
    QVERIFY(!f.vm->isLoading());
    QCOMPARE(f.vm->title(), QStringLiteral("Everyday English"));
    QVERIFY(f.notices->isEmpty());
  }

  // A route change during a load: the old folder's answer is dropped.
  void changingTheFolderDropsTheRunningLoad() {
    Fixture f;
    // The folder can be changed right after the load starts, with no wait between: the pattern
    // fits the old folder's read and not the new one's, so the delay cannot hit the wrong load.
    f.service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/folders/demo-f01", .status = 0, .delayMs = 600, .times = 1});
    f.vm->loadFolderData();
    // Starts the load of the new folder by itself; the test does not call loadFolderData again.
    f.vm->setFolderId(QStringLiteral("demo-f03"));
    QVERIFY(consoleLines.contains(
        QStringLiteral("FolderId changed from demo-f01 to demo-f03, reloading data...")));
    // Waits until the old folder's delayed answer has been handled, so the checks below show that
    // it did not replace the new folder.
    QVERIFY(spinUntil(
        [&] {
          return consoleLines.contains(
              QStringLiteral("Loaded folder: Everyday English, parent_folder_id: null"));
        },
        kWait));
    QVERIFY(spinUntil([&] { return !f.vm->isLoading(); }, kWait));
    QCOMPARE(f.vm->folder()->id, QStringLiteral("demo-f03"));
    QCOMPARE(f.cellIds(), (QStringList{"demo-f04", "demo0004-video"}));
  }

  // Both rows expect the same message, so a user cannot tell a folder that belongs to someone else
  // from one that does not exist.
  void unknownOrForeignFolder_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("unknown") << "no-such-folder";
    QTest::newRow("another user's private collection") << "teacher-c03";
  }
  void unknownOrForeignFolder() {
    QFETCH(QString, id);
    Fixture f(id);
    QVERIFY(f.load());
    QVERIFY(!f.vm->folder());
    QCOMPARE(f.lastNotice(), QStringLiteral("Failed to load folder: Folder not found"));
    // A failed load is reported as info, whereas failed moves, edits, creations and deletions are
    // reported as errors.
    QCOMPARE(f.lastKind(), LibraryNoticeKind::info);
    QVERIFY(consoleLines.contains(QStringLiteral("Error loading folder data: Folder not found")));
    QVERIFY(f.cellIds().isEmpty());
  }

  void failedReloadKeepsTheContent() {
    Fixture f;
    QVERIFY(f.load());
    const QStringList before = f.cellIds();
    // One failing read out of the three fails the whole load. Title, cells and path keep what the
    // earlier load brought.
    f.service().addFault(
        {.method = "GET", .pathRegex = kVideos, .status = 500, .body = R"({"detail":"Videos are down"})"});
    QVERIFY(f.load());
    QCOMPARE(f.vm->title(), QStringLiteral("Everyday English"));
    QCOMPARE(f.cellIds(), before);
    QCOMPARE(f.vm->breadcrumbPath().size(), 1);
    QCOMPARE(f.lastNotice(), QStringLiteral("Failed to load folder: Videos are down"));
  }

  void filtersAndCounts_data() {
    QTest::addColumn<QByteArray>("folders");
    QTest::addColumn<QByteArray>("videos");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("counts");  // "id:videos/subfolders ..."
    // Builds one folder as the service would send it. A non-zero storedCount adds count fields
    // that disagree with the actual content, so a view-model that used them would fail the test.
    const auto row = [](const char* id, const dev::Json& parent, int storedCount = 0) {
      dev::Json f{
          {"id", id}, {"title", id}, {"created_at", "2026-02-01T10:00:00Z"}, {"parent_folder_id", parent}};
      // Stored counts are never read.
      if (storedCount) f["video_count"] = storedCount, f["folder_count"] = storedCount;
      return f;
    };
    // Besides direct children of root there are a grandchild (s1x), a folder with an empty parent
    // and one with a null parent. None of these three may appear as a cell. s2 stands before s1 to
    // show that the order is not changed by id.
    const dev::Json folders =
        dev::Json::array({row("root", nullptr), row("s2", "root", 99), row("s1", "root"), row("s1x", "s1"),
                          row("other", ""), row("loose", nullptr)});
    // s1 holds v2 and v4 and has s1x below it, hence s1:2/1. v3 lies in s1x and does not count for
    // s1. s2 is empty, hence 0/0 despite its stored 99. v5 has no folder and appears nowhere, and
    // v0 stays behind v1 as the service sent them.
    const dev::Json videos = dev::Json::array({{{"id", "v1"}, {"folder_id", "root"}},
                                               {{"id", "v2"}, {"folder_id", "s1"}},
                                               {{"id", "v3"}, {"folder_id", "s1x"}},
                                               {{"id", "v4"}, {"folder_id", "s1"}},
                                               {{"id", "v5"}, {"folder_id", nullptr}},
                                               {{"id", "v0"}, {"folder_id", "root"}}});
    QTest::newRow("service order; direct children; own videos only")
        << QByteArray::fromStdString(folders.dump()) << QByteArray::fromStdString(videos.dump())
        << QStringList{"s2", "s1", "v1", "v0"} << "s2:0/0 s1:2/1";
    // The list still contains the shown folder itself, which must not become a cell of its own
    // screen.
    QTest::newRow("nothing inside") << QByteArray::fromStdString(
                                           dev::Json::array({row("root", nullptr)}).dump())
                                    << QByteArray("[]") << QStringList{} << "";
  }
  void filtersAndCounts() {
    QFETCH(QByteArray, folders);
    QFETCH(QByteArray, videos);
    QFETCH(QStringList, cells);
    QFETCH(QString, counts);
    Fixture f(QStringLiteral("root"));
    // The three reads of a load each get a prepared answer, so the cells depend on the row's data
    // and not on what the service holds.
    f.service().addFault({.method = "GET",
                          .pathRegex = "/api/v1/folders/root",
                          .status = 200,
                          .body = R"({"id":"root","title":"Root","created_at":"2026-02-01T10:00:00Z"})"});
    f.service().addFault(
        {.method = "GET", .pathRegex = kFolderList, .status = 200, .body = folders.toStdString()});
    f.service().addFault(
        {.method = "GET", .pathRegex = kVideos, .status = 200, .body = videos.toStdString()});
    QVERIFY(f.load());
    QCOMPARE(f.cellIds(), cells);
    QStringList shown;
    for (const FolderItem& item : f.vm->items()) {
      // The counts are optional and are dereferenced here, so a folder cell has to carry both.
      // Videos are left out of the text.
      if (item.folder)
        shown << QStringLiteral("%1:%2/%3")
                     .arg(item.folder->id)
                     .arg(*item.videoCount)
                     .arg(*item.subfolderCount);
    }
    QCOMPARE(shown.join(' '), counts);
  }

  void breadcrumbPath_data() {
    QTest::addColumn<QList<TeacherFolder>>("folders");
    QTest::addColumn<TeacherFolder>("shown");
    QTest::addColumn<QString>("path");
    const std::optional<QString> none;
    // The walk starts at the shown folder and climbs by parent id: b, a, r. The result is then
    // read from the top.
    QTest::newRow("root > A > B") << QList<TeacherFolder>{folder("r", none), folder("a", "r"),
                                                          folder("b", "a")}
                                  << folder("b", "a") << "r > a > b";
    // The parent of a is not in the list, so the climb stops and a becomes the top of the path.
    QTest::newRow("chain leaves the user's folders")
        << QList<TeacherFolder>{folder("a", "someone-elses"), folder("b", "a")} << folder("b", "a")
        << "a > b";
    QTest::newRow("empty parent ends it")
        << QList<TeacherFolder>{folder("a", ""), folder("b", "a")} << folder("b", "a") << "a > b";
    // From b the climb reaches a, whose parent is b again. A folder already on the path ends the
    // climb; without that rule it would never stop.
    QTest::newRow("cycle") << QList<TeacherFolder>{folder("a", "b"), folder("b", "a")} << folder("b", "a")
                           << "a > b";
    QTest::newRow("self parent") << QList<TeacherFolder>{folder("a", "a")} << folder("a", "a") << "a";
    // p occurs twice. The later entry has the parent x, which gives x > new p > b; the earlier one
    // has no parent and would give old p > b.
    QTest::newRow("repeated id: the later one wins")
        << QList<TeacherFolder>{folder("p", none, "old p"), folder("x", none), folder("p", "x", "new p"),
                                folder("b", "p")}
        << folder("b", "p") << "x > new p > b";
  }
  void breadcrumbPath() {
    QFETCH(QList<TeacherFolder>, folders);
    QFETCH(TeacherFolder, shown);
    QFETCH(QString, path);
    // The path is computed by a static function from the two arguments, so neither a service nor a
    // load is needed.
    QCOMPARE(titles(FolderDetailViewModel::buildBreadcrumbPath(shown, folders)), path);
  }

  // A video dropped on subfolder S moves there and reloads; the clipboard
  // keeps what it held.
  void videoDroppedOnASubfolder() {
    Fixture f;
    QVERIFY(f.load());
    // The cut video is the second one and the dropped video the first, so the clipboard check at
    // the end can tell them apart.
    f.vm->_cutVideo(f.vm->videos().at(1));
    // Forgets the requests of the first load, so what is counted below belongs to the drop and its
    // reload.
    f.service().clearRequests();
    // The dragged item is given as text, its kind and its id separated by a colon. This call
    // returns no task, so the test waits for the notice instead.
    f.vm->dropOnFolder(QStringLiteral("video:demo0001-video"), QStringLiteral("demo-f03"));
    QVERIFY(spinUntil([&] { return !f.notices->isEmpty(); }, kWait));
    QCOMPARE(f.lastNotice(), QStringLiteral("Video moved successfully"));
    QCOMPARE(f.lastKind(), LibraryNoticeKind::success);
    const auto puts = f.service().requestsTo("PUT", ".*");
    QCOMPARE(puts.size(), size_t(1));
    QCOMPARE(QString::fromStdString(puts[0].path), QStringLiteral("/api/v1/videos/demo0001-video/folder"));
    QCOMPARE(QString::fromStdString(puts[0].json().dump()), QStringLiteral(R"({"folder_id":"demo-f03"})"));
    // The notice can come before the reload has begun, when isLoading is still false. The move
    // takes two requests, so four or more show that the reload is under way, and isLoading then
    // tells when it ends.
    QVERIFY(spinUntil([&] { return !f.vm->isLoading() && f.service().requests().size() >= 4; }, kWait));
    // The video service reads the video before it moves it.
    QStringList expected{QStringLiteral("GET /api/v1/videos/demo0001-video"),
                         QStringLiteral("PUT /api/v1/videos/demo0001-video/folder")};
    expected += kReload;
    QCOMPARE(f.calls(), expected.join(QStringLiteral(", ")));
    QVERIFY(!f.cellIds().contains(QStringLiteral("demo0001-video")));
    QCOMPARE(MoveClipboardController::instance().item()->id(), QStringLiteral("demo0002-video"));
  }

  // The cut video itself dragged onto a subfolder ends the cut, as a paste
  // does: deleting that subfolder afterwards leaves nothing cut that is gone.
  void theCutItemDroppedEndsTheCut() {
    Fixture f;
    QVERIFY(f.load());
    f.vm->_cutVideo(f.vm->videos().at(0));
    QCOMPARE(MoveClipboardController::instance().item()->id(), QStringLiteral("demo0001-video"));
    // Here the dropped video is the very one on the clipboard, unlike in the test above where
    // another one was cut.
    QVERIFY(
        f.run(f.vm->_dropOnFolder(QStringLiteral("video:demo0001-video"), QStringLiteral("demo-f03"))).ok());
    QCOMPARE(f.lastNotice(), QStringLiteral("Video moved successfully"));
    QVERIFY(!MoveClipboardController::instance().item());
    // The subfolder now contains the moved video. Had the cut survived the drop, the clipboard
    // would point to an item deleted along with its folder.
    QVERIFY(f.run(f.vm->_deleteSubfolder(QStringLiteral("demo-f03"))).get());
    QVERIFY(!MoveClipboardController::instance().item());
  }

  void subfolderDroppedOnItselfIsRefused() {
    Fixture f;
    QVERIFY(f.load());
    f.service().clearRequests();
    // The refusal is silent: the task ends normally, with no request and no notice.
    QVERIFY(f.run(f.vm->_dropOnFolder(QStringLiteral("folder:demo-f03"), QStringLiteral("demo-f03"))).ok());
    QVERIFY(f.calls().isEmpty());
    QVERIFY(f.notices->isEmpty());
  }

  void cutsCarryTheirSourceAndBlockedFolders() {
    Fixture f;
    QVERIFY(f.load());
    const Video untitled = f.vm->videos().last();
    QVERIFY(!untitled.title);
    f.vm->_cutVideo(untitled);
    auto item = MoveClipboardController::instance().item();
    // The video has no title, so the clipboard gets a fallback text to show.
    QCOMPARE(item->title(), QStringLiteral("Untitled"));
    QCOMPARE(item->source(), QStringLiteral("library"));
    QCOMPARE(item->sourceFolderId(), std::optional<QString>(QStringLiteral("demo-f01")));
    // A video contains no folders, so none is closed to it as a target. The folder it came from is
    // remembered separately.
    QVERIFY(item->blockedFolderIds().isEmpty());
    // A paste into the folder the item came from is refused.
    f.service().clearRequests();
    QVERIFY(f.run(f.vm->_moveClipboardItemHere()).ok());
    QVERIFY(f.calls().isEmpty());
    // A refused paste does not use up the cut; the item can still be pasted elsewhere.
    QVERIFY(MoveClipboardController::instance().item());

    f.vm->_cutSubfolder(f.vm->subfolders().at(0));
    item = MoveClipboardController::instance().item();
    QVERIFY(item->type() == MoveClipboardItemType::folder);
    // A cut folder blocks itself and what lies below it, here demo-f03 and its child demo-f04.
    // Moving it into one of these would make the folder tree a cycle.
    QCOMPARE(item->blockedFolderIds(), (QSet<QString>{"demo-f03", "demo-f04"}));
  }

  // "Move Here" pressed again while the paste runs sends nothing more.
  void moveHereTwiceDuringOnePaste() {
    Fixture f(QStringLiteral("demo-f02"));
    QVERIFY(f.load());
    Video video;
    video.id = QStringLiteral("demo0006-video");
    video.title = QStringLiteral("Ordering at a cafe");
    // The item comes from demo-f05 while the screen shows demo-f02, so the paste is not refused as
    // a move into its own folder.
    MoveClipboardController::instance().cut(video.id, QStringLiteral("library"), QStringLiteral("demo-f05"),
                                            *video.title, MoveClipboardItemType::video);
    // The delay keeps the first paste running long enough for the second call to fall into it. The
    // move itself still succeeds.
    f.service().addFault({.method = "PUT", .pathRegex = ".*/folder", .status = 0, .delayMs = 300});
    f.service().clearRequests();
    // A QCoro task starts running when it is called, up to its first suspension. That is why
    // isMoving can be checked on the next line, before anything is awaited.
    QCoro::Task<void> first = f.vm->_moveClipboardItemHere();
    QVERIFY(f.vm->isMoving());
    // Ends at once because a paste is running. The single PUT counted below shows that it sent
    // nothing.
    QVERIFY(f.run(f.vm->_moveClipboardItemHere()).ok());
    QVERIFY(f.run(std::move(first)).ok());
    QVERIFY(!f.vm->isMoving());
    QCOMPARE(f.service().requestsTo("PUT", ".*").size(), size_t(1));
    QCOMPARE(QString::fromStdString(f.service().requestsTo("PUT", ".*")[0].json().dump()),
             QStringLiteral(R"({"folder_id":"demo-f02"})"));
    // After a successful paste the clipboard is empty.
    QVERIFY(!MoveClipboardController::instance().item());
  }

  // A video cut here while a folder's paste runs stays cut when it ends.
  void aCutDuringAPasteOutlivesIt() {
    Fixture f;
    QVERIFY(f.load());
    QVERIFY(!f.vm->videos().isEmpty());
    auto& clipboard = MoveClipboardController::instance();
    // The cut names no source folder, so pasting into the shown demo-f01 is allowed.
    clipboard.cut(QStringLiteral("demo-f05"), QStringLiteral("library"), std::nullopt,
                  QStringLiteral("Listening practice"), MoveClipboardItemType::folder);
    f.service().addFault({.method = "PUT", .pathRegex = ".*", .status = 0, .delayMs = 200});
    QCoro::Task<void> paste = f.vm->_moveClipboardItemHere();
    QVERIFY(f.vm->isMoving());
    // A copy, because the reload after the move replaces the list it was taken from.
    const Video newer = f.vm->videos().first();
    // Replaces the clipboard's content while the folder is still moving. When the paste ends it
    // may clear the clipboard only if it still holds the pasted item; clearing blindly would lose
    // this newer cut.
    f.vm->_cutVideo(newer);
    QVERIFY(f.run(std::move(paste)).ok());
    QCOMPARE(f.lastNotice(), QStringLiteral("Folder moved successfully"));
    QVERIFY(clipboard.isCut(newer.id));
    QVERIFY(clipboard.item()->type() == MoveClipboardItemType::video);
  }

  void failedMoveKeepsTheClipboard() {
    Fixture f(QStringLiteral("demo-f02"));
    QVERIFY(f.load());
    MoveClipboardController::instance().cut(QStringLiteral("demo-f05"), QStringLiteral("library"),
                                            std::nullopt, QStringLiteral("Listening practice"),
                                            MoveClipboardItemType::folder);
    f.service().addFault(
        {.method = "PUT", .pathRegex = ".*", .status = 500, .body = R"({"detail":"No moves today"})"});
    QVERIFY(f.run(f.vm->_moveClipboardItemHere()).ok());
    // The service's detail text is appended to the notice.
    QCOMPARE(f.lastNotice(), QStringLiteral("Failed to move folder: No moves today"));
    QCOMPARE(f.lastKind(), LibraryNoticeKind::error);
    QVERIFY(MoveClipboardController::instance().item());
    // The flag has to be released after a failure too. If it stayed set, later pastes would be
    // ignored as repeated presses.
    QVERIFY(!f.vm->isMoving());
  }

  // An edit sends the fields the user changed; what another device changed
  // in the others since the list was read stays.
  void anEditKeepsWhatChangedElsewhere_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("after");  // title|description on the service
    QTest::newRow("video described: a title set elsewhere stays") << "editVideo" << "Set elsewhere|Mine";
    QTest::newRow("subfolder described: a title set elsewhere stays")
        << "editSubfolder" << "Set elsewhere|Mine";
  }
  void anEditKeepsWhatChangedElsewhere() {
    QFETCH(QString, operation);
    QFETCH(QString, after);
    Fixture f;
    QVERIFY(f.load());
    QString held;
    if (operation == "editVideo") {
      // The state the user saw when opening the dialog. It is taken before the change below and is
      // out of date by the time of the edit.
      const Video shown = f.vm->videos().at(1);
      // A service of its own plays the other device: the view-model is not told of this change.
      QVERIFY(awaitTask(VideoService().updateVideo({.videoId = shown.id, .title = QStringLiteral("Set elsewhere")}))
                  .ok());
      // The form repeats the old title and changes the description. Comparing form and shown video
      // leaves the description as the change to send. Sending the old title as well would
      // overwrite the one set elsewhere.
      QVERIFY(f.run(f.vm->_editVideo(shown, {shown.title.value_or(QString()), QStringLiteral("Mine"), std::nullopt}))
                  .get());
      // Read back from the service, since the view-model's list would not prove what was stored.
      const auto read = awaitTask(VideoService().getVideo(shown.id));
      held = read.get().title.value_or(QString()) + QLatin1Char('|') + read.get().description.value_or(QString());
    } else {
      const TeacherFolder shown = f.vm->subfolders().at(0);
      // The visibility is passed along unchanged, so the title is what differs afterwards.
      QVERIFY(awaitTask(TeacherFolderService().updateFolder(
                            shown.id, {.title = QStringLiteral("Set elsewhere"), .visibility = shown.visibility}))
                  .ok());
      QVERIFY(f.run(f.vm->_editSubfolder(shown, {shown.title, QStringLiteral("Mine"), std::nullopt})).get());
      const auto read = awaitTask(TeacherFolderService().getFolder(shown.id));
      held = read.get().title + QLatin1Char('|') + read.get().description.value_or(QString());
    }
    QCOMPARE(held, after);
  }

  // The item operations once their dialog was confirmed, with no workspace
  // set: the requests sent, the list, the notice and what follows.
  void itemOperations_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("body");  // of the first request; "" for none
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QStringList>("cellsAfter");  // before any reload
    QTest::addColumn<QString>("navigation");
    // The cells after a load of demo-f01, used by the rows whose operation leaves the list's
    // entries in place.
    const QStringList all{"demo-f03", "demo0001-video", "demo0002-video", "demo0003-video"};
    QTest::newRow("delete video: no reload")
        << "deleteVideo"
        << QStringList{"GET /api/v1/videos/demo0001-video", "DELETE /api/v1/videos/demo0001-video"} << ""
        << "Video deleted successfully" << QStringList{"demo-f03", "demo0002-video", "demo0003-video"} << "";
    // The reload's reads are appended in sorted order, which matches how calls() sorts what
    // follows the DELETE.
    QTest::newRow("delete subfolder: then a reload")
        << "deleteSubfolder" << (QStringList{"DELETE /api/v1/folders/demo-f03"} + kReload) << ""
        << "Subfolder deleted successfully"
        << QStringList{"demo0001-video", "demo0002-video", "demo0003-video"} << "";
    // The form holds a title with spaces around it and a description of spaces. The title is sent
    // trimmed, and a blank description becomes null. The parent is the shown folder.
    QTest::newRow("create from the title bar")
        << "createHere" << QStringList{"POST /api/v1/folders"}
        << R"({"title":"Verbs","description":null,"scope":"local","visibility":"private","parent_folder_id":"demo-f01"})"
        << "Subfolder created successfully" << all << "/library";
    // The parent is the card's folder, demo-f03, although the screen shows demo-f01. The
    // description is trimmed as well.
    QTest::newRow("create from a card: inside that card's folder")
        << "createInCard" << QStringList{"POST /api/v1/folders"}
        << R"({"title":"Verbs","description":"irregular","scope":"local","visibility":"private","parent_folder_id":"demo-f03"})"
        << "Subfolder created successfully" << all << "/library";
    // A blank description is sent as an empty string here, not as null as in a creation: the field
    // has to be present with an empty value to clear the stored text.
    QTest::newRow("edit video: a cleared description is sent, no reload")
        << "editVideo" << QStringList{"GET /api/v1/videos/demo0002-video", "PUT /api/v1/videos/demo0002-video"}
        << R"({"title":"Renamed","description":""})"
        << "Video updated successfully" << all << "";
    // The visibility is part of the request although the form leaves it unset.
    QTest::newRow("edit subfolder: then a reload")
        << "editSubfolder"
        << (QStringList{"GET /api/v1/folders/demo-f03", "PUT /api/v1/folders/demo-f03"} + kReload)
        << R"({"title":"Grammar","visibility":"private","description":""})"
        << "Subfolder updated successfully" << all << "";
  }
  void itemOperations() {
    QFETCH(QString, operation);
    QFETCH(QStringList, calls);
    QFETCH(QString, body);
    QFETCH(QString, notice);
    QFETCH(QStringList, cellsAfter);
    QFETCH(QString, navigation);
    Fixture f;
    QVERIFY(f.load());
    // The second video gets a description first, so that the edit clears it.
    Video described = f.vm->videos().at(1);
    // The local copy gets the same description as the service, because the edit finds out what
    // changed by comparing the form with the video passed in. Without it, a blank description
    // would not count as a change.
    described.description = QStringLiteral("to be cleared");
    QVERIFY(awaitTask(VideoService().updateVideo(
                          {.videoId = described.id, .title = *described.title, .description = described.description}))
                .ok());
    // Drops the requests of the load and of the preparation, so calls() starts with the operation
    // itself.
    f.service().clearRequests();
    // Starts as false, so a row naming an operation with no branch below fails instead of passing
    // unnoticed.
    bool ok = false;
    if (operation == "deleteVideo") {
      ok = f.run(f.vm->_deleteVideo(QStringLiteral("demo0001-video"))).get();
    } else if (operation == "deleteSubfolder") {
      ok = f.run(f.vm->_deleteSubfolder(QStringLiteral("demo-f03"))).get();
    } else if (operation == "createHere") {
      ok = f.run(f.vm->_createSubfolder({QStringLiteral("  Verbs "), QStringLiteral("  "), std::nullopt},
                                        f.vm->folderId()))
               .get();
    } else if (operation == "createInCard") {
      ok =
          f.run(f.vm->_createSubfolder({QStringLiteral("Verbs"), QStringLiteral(" irregular "), std::nullopt},
                                       QStringLiteral("demo-f03")))
              .get();
    } else if (operation == "editVideo") {
      ok =
          f.run(f.vm->_editVideo(described, {QStringLiteral(" Renamed "), QStringLiteral(" "), std::nullopt}))
              .get();
    } else if (operation == "editSubfolder") {
      ok = f.run(f.vm->_editSubfolder(f.vm->subfolders().at(0),
                                      {QStringLiteral("Grammar"), QString(), std::nullopt}))
               .get();
    }
    QVERIFY(ok);
    QCOMPARE(f.lastNotice(), notice);
    QCOMPARE(f.lastKind(), LibraryNoticeKind::success);
    // If a reload has begun, the test waits for it so that calls() sees its reads. The cells are
    // compared when none is running, since they then show what the operation itself did to the
    // list.
    if (f.vm->isLoading()) {
      QVERIFY(spinUntil([&] { return !f.vm->isLoading(); }, kWait));
    } else {
      QCOMPARE(f.cellIds(), cellsAfter);
    }
    QCOMPARE(f.calls(), calls.join(QStringLiteral(", ")));
    // Editing and deleting a video, and editing a subfolder, read the entry first. In these cases
    // the body to compare belongs to the second request.
    auto first = f.service().requests().front();
    if (first.method == "GET") first = f.service().requests().at(1);
    QCOMPARE(body.isEmpty() ? QString() : QString::fromStdString(first.json().dump()), body);
    QCOMPARE(f.navigations->isEmpty() ? QString() : f.navigations->last().at(0).toString(), navigation);
    // Without a reload, the new title can only have come from the view-model updating its own
    // entry.
    if (operation == "editVideo") QCOMPARE(*f.vm->videos().at(1).title, QStringLiteral("Renamed"));
  }

  void failedOperationsLeaveTheLists_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("notice");
    QTest::newRow("delete video") << "deleteVideo"
                                  << "Failed to delete video: Nope";
    QTest::newRow("delete subfolder") << "deleteSubfolder"
                                      << "Failed to delete subfolder: Nope";
    QTest::newRow("create") << "create"
                            << "Failed to create subfolder: Nope";
    QTest::newRow("edit video") << "editVideo"
                                << "Failed to update video: Nope";
    QTest::newRow("edit subfolder") << "editSubfolder"
                                    << "Failed to update subfolder: Nope";
  }
  void failedOperationsLeaveTheLists() {
    QFETCH(QString, operation);
    QFETCH(QString, notice);
    Fixture f;
    QVERIFY(f.load());
    const QStringList before = f.cellIds();
    // Added after the load, so the lists are filled before things start to fail. The pattern fits
    // any path, and no method is named, so the operations fail whichever request they send first.
    f.service().addFault({.method = "", .pathRegex = ".*", .status = 500, .body = R"({"detail":"Nope"})"});
    // Starts as true, so the check below proves that the operation itself reported the failure.
    bool ok = true;
    const FolderForm form{QStringLiteral("T"), QString(), std::nullopt};
    if (operation == "deleteVideo")
      ok = f.run(f.vm->_deleteVideo(QStringLiteral("demo0001-video"))).get();
    else if (operation == "deleteSubfolder")
      ok = f.run(f.vm->_deleteSubfolder(QStringLiteral("demo-f03"))).get();
    else if (operation == "create")
      ok = f.run(f.vm->_createSubfolder(form, f.vm->folderId())).get();
    else if (operation == "editVideo")
      ok = f.run(f.vm->_editVideo(f.vm->videos().at(0), form)).get();
    else
      ok = f.run(f.vm->_editSubfolder(f.vm->subfolders().at(0), form)).get();
    QVERIFY(!ok);
    QCOMPARE(f.lastNotice(), notice);
    QCOMPARE(f.lastKind(), LibraryNoticeKind::error);
    // An entry is removed or changed in the list after the service has agreed, not before. A
    // failure therefore has nothing to undo, and starts neither a reload nor a navigation.
    QCOMPARE(f.cellIds(), before);
    QVERIFY(!f.vm->isLoading());
    QVERIFY(f.navigations->isEmpty());
  }

  // A reload that dropped the entry meanwhile: the list stays as it is and
  // the notice still reports the service's answer.
  void operationOnAnEntryAReloadRemoved() {
    Fixture f;
    QVERIFY(f.load());
    // A copy, which stays usable after the reload has dropped the entry from the list.
    const Video gone = f.vm->videos().at(0);
    QVERIFY(f.run(f.vm->_moveVideo(gone.id, QStringLiteral("demo-f03"))).get());
    // The move starts a reload, and the entry is gone from the list once that has ended.
    QVERIFY(spinUntil([&] { return !f.vm->isLoading(); }, kWait));
    const QStringList before = f.cellIds();
    QVERIFY(!before.contains(gone.id));
    // The service still has the video in its new folder, so the edit succeeds. The view-model
    // finds no entry to update and must not add one.
    QVERIFY(f.run(f.vm->_editVideo(gone, {QStringLiteral("Elsewhere"), QString(), std::nullopt})).get());
    QCOMPARE(f.lastNotice(), QStringLiteral("Video updated successfully"));
    QCOMPARE(f.cellIds(), before);
  }

  void panelAndClip() {
    FolderDetailViewModel vm(QStringLiteral("demo-f01"), std::nullopt);
    Video video;
    video.id = QStringLiteral("v1");
    vm.togglePanel();
    QVERIFY(vm.isPanelShown());
    vm.openClip(video, 3.5, QStringLiteral("word"));
    // Opening the same clip again raises the counter to 2, which ends the key: video, the id v1,
    // then 2. The key thus differs between two openings of one clip.
    vm.openClip(video, 3.5, QStringLiteral("word"));
    QCOMPARE(vm.clipKey(), QStringLiteral("video_v1_2"));
    // A change of folder keeps the panel flag and the clip.
    vm.setFolderId(QStringLiteral("demo-f02"));
    QVERIFY(vm.isPanelShown());
    QVERIFY(vm.clip());
    vm.closeClip();
    QVERIFY(!vm.clip());
    // Closing also resets the counter, so it does not keep growing from one clip to the next.
    QCOMPARE(vm.clipCounter(), 0);
  }

  void deleteQuestions() {
    QCOMPARE(FolderDetailViewModel::deleteQuestion(QStringLiteral("Verbs")),
             QStringLiteral("Are you sure you want to delete \"Verbs\"? This action cannot be undone."));
    Video video;
    // Without a title the question falls back to a general wording.
    QCOMPARE(FolderDetailViewModel::videoTitleForQuestion(video), QStringLiteral("this video"));
    video.title = QStringLiteral("Take-off");
    QCOMPARE(FolderDetailViewModel::videoTitleForQuestion(video), QStringLiteral("Take-off"));
  }
};

// Provides a main function with a core application and its event loop but no graphical interface,
// which is enough for signals and timers. The moc file is included below because the class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestFolderDetailViewModel)
#include "tst_folder_detail_view_model.moc"
