// The library screen's view-model without widgets, against the development
// service: the two reads of a load, the counts, failures, the bodies of the
// folder actions with the reloads they cause, pastes and drops.
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/library/library_workspace.h"
#include "core/library/move_clipboard.h"
#include "core/library/teacher_folder.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video_service.h"
#include "core/media_tools/tool_runner.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "ui/library/folder_detail_view_model.h"
#include "ui/library/my_library_view_model.h"

#include <QFile>
#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

// Drives the view-model as a screen would and then checks three things: its own state, the notices
// it emits and the requests that reached the service. Most tests build a Fixture, which signs in,
// resets the shared cut clipboard and starts recording notices before any action. Actions are
// coroutines: the test either awaits one through the fixture or keeps the task pending, so that it
// can act while a write is under way. Faults added to the service replace, delay or hold an answer
// and must be in place before the request they aim at. Reloads start on their own after an action,
// so tests wait for the read count to rise and loading to end.
Q_DECLARE_METATYPE(LibraryNoticeKind)

namespace {

// Upper limit of a single wait, not a delay: a wait ends as soon as its condition holds, so only a
// failing test takes this long.
constexpr auto kWait = std::chrono::milliseconds(8000);
// Serves both as the path looked up among recorded requests and as the pattern of a fault, so a
// change here has to stay valid as a regular expression.
const char* kFolders = "/api/v1/folders";
const char* kVideos = "/api/v1/videos/local/my-videos";

// Shared by the whole run and never emptied by cleanup(), so a test that reads lines by position
// has to clear it just before its action.
QStringList consoleLines;
void captureConsole(const QString& line) { consoleLines << line; }

struct Fixture {
  Fixture() : env(TestEnv::signedIn()) {
    // The clipboard is a process-wide singleton. A cut left there would otherwise be visible to
    // the new view-model.
    MoveClipboardController::resetForTesting();
    vm = std::make_unique<MyLibraryViewModel>();
    // Attached before the test can trigger anything, so the first notice is recorded too. Argument
    // 0 is the text and argument 1 the kind, which is what lastNotice() and lastKind() unpack.
    notices = std::make_unique<QSignalSpy>(vm.get(), &MyLibraryViewModel::noticeRequested);
  }
  dev::DevService& service() { return env->service(); }
  // True means only that loading ended within kWait. A load that failed also ends, so callers
  // check the lists or the notice to learn how it went.
  bool load() {
    vm->loadData();
    return spinUntil([&] { return !vm->isLoading(); }, kWait);
  }
  // GET "/folders?scope=local" requests so far: one per load.
  int folderReads() {
    int n = 0;
    for (const auto& r : service().requestsTo("GET", kFolders)) {
      // Other reads of the same path are left out by their query. The count covers whatever asks
      // for the local scope, including the look-up after a failed create, so tests compare it with
      // a value taken earlier.
      const auto scope = r.query.find("scope");
      if (scope != r.query.end() && scope->second == "local") ++n;
    }
    return n;
  }
  QString lastNotice() const { return notices->isEmpty() ? QString() : notices->last().at(0).toString(); }
  // Needs at least one notice, since last() may not be called on an empty list. Tests check
  // lastNotice() first, which copes with none.
  LibraryNoticeKind lastKind() const { return notices->last().at(1).value<LibraryNoticeKind>(); }
  // Keeps the view-model's order, so comparing the result checks the sequence of the cards as well
  // as which ones are there.
  QStringList topLevelIds() const {
    QStringList ids;
    for (const auto& f : vm->topLevelFolders()) ids << f.id;
    return ids;
  }
  // Takes ownership of the task and spins until it ends or kWait runs out. The Outcome separates
  // "ended without throwing" (ok) from the value returned (get).
  template <typename T>
  Outcome<T> run(QCoro::Task<T> task) {
    return awaitTask(std::move(task), kWait);
  }

  // Declaration order matters: members are destroyed in reverse, so the spy goes before the
  // view-model it watches, and the view-model before the environment with the service it talks to.
  std::unique_ptr<TestEnv> env;
  std::unique_ptr<MyLibraryViewModel> vm;
  std::unique_ptr<QSignalSpy> notices;
};

// "Grammar" cut on the screen of its folder "demo-f01".
void cutGrammar() {
  // No blocked folder ids are passed here, unlike a cut made through _cutFolder(), so tests of the
  // blocked set must not start from this helper.
  MoveClipboardController::instance().cut(QStringLiteral("demo-f03"), QStringLiteral("library"),
                                          QStringLiteral("demo-f01"), QStringLiteral("Grammar"),
                                          MoveClipboardItemType::folder);
}

// True once `task` has ended without throwing.
QCoro::Task<bool> ended(QCoro::Task<void> task) {
  co_await task;
  co_return true;
}

// A discarded parent leaves the key out altogether, while "" and null are written as given. That
// yields the three spellings of "no parent" that the counts test feeds in.
dev::Json folderJson(const char* id, const dev::Json& parent) {
  dev::Json f{{"id", id}, {"title", std::string("F ") + id}, {"created_at", "2026-02-01T10:00:00Z"}};
  if (!parent.is_discarded()) f["parent_folder_id"] = parent;
  return f;
}

// A workspace that finds every moved video's file, and counts the files it
// is asked to put back.
class MovingWorkspace final : public LibraryWorkspace {
 public:
  // The counter belongs to the test. Ownership of the workspace passes to LibraryWorkspace, so the
  // test reads the result through its own variable instead of asking the object.
  explicit MovingWorkspace(int* movedBack) : m_movedBack(movedBack) {}
  QCoro::Task<std::optional<WorkspaceVideoMove>> moveVideoInWorkspace(std::optional<QString> /*target*/,
                                                                      std::optional<QString> /*previous*/,
                                                                      QString videoId,
                                                                      QString title) override {
    // Touches no disk: it just reports a move from /w/a to /w/b, whatever the folders are. The
    // paths need to differ from each other, not to exist.
    co_return WorkspaceVideoMove{videoId, QStringLiteral("/w/a/") + title, QStringLiteral("/w/b/") + title,
                                 QStringLiteral("b/") + title};
  }
  QCoro::Task<bool> moveVideoBack(WorkspaceVideoMove /*move*/) override {
    ++*m_movedBack;
    co_return true;
  }

 private:
  int* m_movedBack;
};

}  // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows its namesake runs on,
// one call per row. QVERIFY and QCOMPARE leave only the function they stand in, which is why the
// fixture's helpers return values for the slots to check.
class TestLibraryViewModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // The kind travels inside a QVariant, both as a recorded signal argument and as a test column,
    // so its type has to be known to the meta-type system before the first spy is made.
    qRegisterMetaType<LibraryNoticeKind>();
    media_console::setSinkForTesting(&captureConsole);
  }
  // Qt Test calls this after each test function and each data row, also after a failed one, so
  // neither a cut nor a substitute workspace reaches the next.
  void cleanup() {
    MoveClipboardController::resetForTesting();
    LibraryWorkspace::setInstance(nullptr);
  }

  // The second read is sent while the first is still unanswered.
  void loadSendsBothReadsAtOnce() {
    Fixture f;
    auto held = std::make_shared<dev::FaultGate>();
    // Status 0 with a gate holds the request and then lets the service answer as usual; the ids
    // checked at the end come from that real answer.
    f.service().addFault({.method = "GET", .pathRegex = kVideos, .status = 0, .gate = held});
    f.vm->loadData();
    QVERIFY(f.vm->isLoading());
    // The video read cannot finish while the gate is shut, so a folder read arriving now proves
    // that it did not wait for the other. Sent one after the other with videos first, it would
    // never show up and the wait would time out.
    QVERIFY(spinUntil([&] { return !f.service().requestsTo("GET", kFolders).empty(); }, kWait));
    // One answer is not enough to end a load: it stays in progress until the held read is answered
    // too.
    QVERIFY(f.vm->isLoading());
    held->open();
    QVERIFY(spinUntil([&] { return !f.vm->isLoading(); }, kWait));
    QCOMPARE(f.topLevelIds(), (QStringList{"demo-f01", "demo-f02", "demo-f05"}));
  }

  void counts_data() {
    QTest::addColumn<QByteArray>("folders");
    QTest::addColumn<QByteArray>("videos");
    QTest::addColumn<QStringList>("topLevel");
    QTest::addColumn<QString>("countsText");  // "id:videos/subfolders ..."
    // A marker for folderJson() only; it never reaches the JSON that is sent.
    const dev::Json absent = dev::Json::value_t::discarded;
    const dev::Json folders =
        dev::Json::array({folderJson("a", absent), folderJson("b", ""), folderJson("c", nullptr),
                          folderJson("a1", "a"), folderJson("a2", "a"), folderJson("a1x", "a1")});
    // Two videos sit directly in "a" and one in "a1x", two levels further down. The last three
    // have an empty, a null and no folder id, and must add to no folder's count.
    const dev::Json videos = dev::Json::array({{{"id", "v1"}, {"folder_id", "a"}},
                                               {{"id", "v2"}, {"folder_id", "a"}},
                                               {{"id", "v3"}, {"folder_id", "a1x"}},
                                               {{"id", "v4"}, {"folder_id", ""}},
                                               {{"id", "v5"}, {"folder_id", nullptr}},
                                               {{"id", "v6"}}});
    // In "a:2/2" the videos are v1 and v2 and the subfolders a1 and a2. v3 and a1x lie deeper and
    // do not count for "a", so a1 shows 0/1 and a1x shows 1/0.
    QTest::newRow("parents absent, empty and null; direct children only")
        << QByteArray::fromStdString(folders.dump()) << QByteArray::fromStdString(videos.dump())
        << QStringList{"a", "b", "c"} << "a:2/2 b:0/0 c:0/0 a1:0/1 a2:0/0 a1x:1/0";
    QTest::newRow("nothing") << QByteArray("[]") << QByteArray("[]") << QStringList{} << "";
  }
  void counts() {
    QFETCH(QByteArray, folders);
    QFETCH(QByteArray, videos);
    QFETCH(QStringList, topLevel);
    QFETCH(QString, countsText);
    Fixture f;
    // Both answers are replaced before the load, because it sends its two reads together; the demo
    // data then plays no part in the counts.
    f.service().addFault(
        {.method = "GET", .pathRegex = kFolders, .status = 200, .body = folders.toStdString()});
    f.service().addFault(
        {.method = "GET", .pathRegex = kVideos, .status = 200, .body = videos.toStdString()});
    QVERIFY(f.load());
    QCOMPARE(f.topLevelIds(), topLevel);
    QStringList shown;
    // Walks the full list rather than the top level, so nested folders are checked too, in the
    // order the service listed them.
    for (const auto& folder : f.vm->allFolders())
      shown << QStringLiteral("%1:%2/%3")
                   .arg(folder.id)
                   .arg(f.vm->videoCount(folder.id))
                   .arg(f.vm->subfolderCount(folder.id));
    QCOMPARE(shown.join(' '), countsText);
  }

  void failedLoadKeepsTheListsAndTellsWhy() {
    Fixture f;
    QVERIFY(f.load());
    const QStringList before = f.topLevelIds();
    const auto videos = f.vm->videos().size();
    // Added after a good load, so there are lists to lose. The "detail" text of the error body
    // becomes the end of the notice.
    f.service().addFault(
        {.method = "GET", .pathRegex = kFolders, .status = 500, .body = R"({"detail":"Folders are down"})"});
    QVERIFY(f.load());
    QCOMPARE(f.topLevelIds(), before);
    QCOMPARE(f.vm->videos().size(), videos);
    QCOMPARE(f.lastNotice(), QStringLiteral("Failed to load data: Folders are down"));
    // A failed load is reported as information, unlike a failed action, which uses the error kind.
    QCOMPARE(f.lastKind(), LibraryNoticeKind::info);
  }

  // A load whose screen went away applies nothing and logs no failure.
  void resultsAfterTheScreenIsGoneAreDropped() {
    Fixture f;
    QStringList errors;
    AppLogger::setSinkForTesting([&](LogLevel level, const QString& line) {
      if (level == LogLevel::error) errors << line;
    });
    // Made before the load starts, so that both of its answers fall within the count awaited
    // below.
    const ClientAnswers answers;
    f.vm->loadData();
    // The spy goes first because it watches the view-model destroyed on the next line, just as in
    // the fixture's own teardown.
    f.notices.reset();
    f.vm.reset();
    // Both answers of the screen's load come back, in either order, and are
    // handled with nobody left to take them.
    QVERIFY(spinUntil(
        [&] {
          return answers.to(QStringLiteral("GET"), QString::fromLatin1(kVideos)) == 1 &&
                 answers.to(QStringLiteral("GET"), QString::fromLatin1(kFolders)) == 1;
        },
        kWait));
    AppLogger::setSinkForTesting({});
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
  }

  void createSendsTheFormAndReloads_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice");
    // Blank and missing values differ in the body: a description of spaces is sent as null, while
    // the empty parent leaves out parent_folder_id entirely.
    QTest::newRow("top level, blank description")
        << "  Trip notes  "
        << "   "
        << ""
        << QByteArray(R"({"title":"Trip notes","description":null,"visibility":"private","scope":"local"})")
        << "Folder created successfully";
    QTest::newRow("subfolder with description")
        << "Verbs"
        << " irregular ones "
        << "demo-f01"
        << QByteArray(
               R"({"title":"Verbs","description":"irregular ones","visibility":"private","parent_folder_id":"demo-f01","scope":"local"})")
        << "Subfolder created successfully";
  }
  void createSendsTheFormAndReloads() {
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QString, parent);
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    Fixture f;
    QVERIFY(f.load());
    const int reads = f.folderReads();
    consoleLines.clear();
    const auto created = f.run(f.vm->_createFolder({title, description, std::nullopt},
                                                   parent.isEmpty() ? std::nullopt : std::optional(parent)));
    // ok() comes first: it tells that the task ended without throwing, and only then is there a
    // value to read.
    QVERIFY(created.ok() && created.get());
    const auto posts = f.service().requestsTo("POST", kFolders);
    QCOMPARE(posts.size(), size_t(1));
    // Both sides are parsed, so the order of keys does not matter, but an extra or missing key
    // still fails.
    QCOMPARE(nlohmann::json::parse(posts.back().body), nlohmann::json::parse(body.toStdString()));
    QCOMPARE(f.lastNotice(), notice);
    QCOMPARE(f.lastKind(), LibraryNoticeKind::success);
    // The create can end before the reload it caused, so the test waits for exactly one more read
    // and for loading to finish. The counts below would otherwise come from the old lists.
    QVERIFY(spinUntil([&] { return f.folderReads() == reads + 1 && !f.vm->isLoading(); }, kWait));
    QCOMPARE(consoleLines.value(0), QStringLiteral("📁 Creating folder with:"));
    QCOMPARE(consoleLines.value(1), QStringLiteral("   Title: ") + title.trimmed());
    QCOMPARE(consoleLines.value(5), QStringLiteral("   Thumbnail file to send: none"));
    // A subfolder shows only in its parent's count.
    if (!parent.isEmpty()) {
      QCOMPARE(f.topLevelIds(), (QStringList{"demo-f01", "demo-f02", "demo-f05"}));
      // "demo-f01" already holds "demo-f03", so the new folder makes two.
      QCOMPARE(f.vm->subfolderCount(parent), 2);
    }
  }

  void createWithAPickedImageSendsItAsIs() {
    Fixture f;
    const QString image = f.env->tempPath() + QStringLiteral("/pick.png");
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="));
    file.close();
    consoleLines.clear();
    const auto created = f.run(f.vm->_createFolder({QStringLiteral("Pics"), QString(), image}, std::nullopt));
    QVERIFY(created.ok() && created.get());
    const auto body = f.service().requestsTo("POST", kFolders).back().json();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The body must carry the base64 of the very bytes on disk. Scaling or re-encoding the image
    // on the way would make the two differ.
    QCOMPARE(QByteArray::fromStdString(body.value("thumbnail_base64", std::string())),
             file.readAll().toBase64());
    QVERIFY(consoleLines.contains(QStringLiteral("   Thumbnail file exists check: true")));
    QVERIFY(consoleLines.contains(QStringLiteral("   Thumbnail file size: %1 bytes").arg(file.size())));
  }

  // Edit: trimmed texts, a cleared description sent as "", a kept one
  // unchanged; a failure reports and does not reload.
  void editSendsTheFormAndReloads_data() {
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("body");
    // The old description decides what a blank one means. "demo-f01" has a text to clear, so "" is
    // sent; "demo-f02" has none, so the next row expects no description key at all.
    QTest::newRow("description cleared")
        << "demo-f01"
        << "  " << QByteArray(R"({"title":"New title","description":"","visibility":"private"})");
    QTest::newRow("no description before or after")
        << "demo-f02"
        << "" << QByteArray(R"({"title":"New title","visibility":"private"})");
    QTest::newRow("description changed")
        << "demo-f02"
        << " Some words "
        << QByteArray(R"({"title":"New title","description":"Some words","visibility":"private"})");
  }
  void editSendsTheFormAndReloads() {
    QFETCH(QString, folderId);
    QFETCH(QString, description);
    QFETCH(QByteArray, body);
    Fixture f;
    QVERIFY(f.load());
    const int reads = f.folderReads();
    // The edit takes the whole folder as loaded, not just its id, because it compares the form
    // with the folder's previous description.
    TeacherFolder folder;
    for (const auto& candidate : f.vm->allFolders())
      if (candidate.id == folderId) folder = candidate;
    const auto edited =
        f.run(f.vm->_editFolder(folder, {QStringLiteral(" New title "), description, std::nullopt}));
    QVERIFY(edited.ok() && edited.get());
    const auto puts = f.service().requestsTo("PUT", std::string(kFolders) + "/" + folderId.toStdString());
    QCOMPARE(puts.size(), size_t(1));
    QCOMPARE(nlohmann::json::parse(puts.back().body), nlohmann::json::parse(body.toStdString()));
    QCOMPARE(f.lastNotice(), QStringLiteral("Folder updated successfully"));
    QVERIFY(spinUntil([&] { return f.folderReads() == reads + 1 && !f.vm->isLoading(); }, kWait));
  }

  void failedActionsReportAndKeepTheGrid() {
    Fixture f;
    QVERIFY(f.load());
    const int reads = f.folderReads();
    const QStringList before = f.topLevelIds();
    // The empty method matches whatever verb is used, and the pattern covers the collection as
    // well as single folders. So this one fault fails the create, edit, delete and move below, and
    // folder reads too.
    f.service().addFault(
        {.method = "", .pathRegex = "/api/v1/folders.*", .status = 500, .body = R"({"detail":"No way"})"});
    const TeacherFolder folder = f.vm->topLevelFolders().first();
    // A refused action does not throw: it reports a notice and returns false, so the result can be
    // read directly.
    QVERIFY(!f.run(f.vm->_createFolder({QStringLiteral("X"), QString(), std::nullopt}, std::nullopt)).get());
    QCOMPARE(f.lastNotice(), QStringLiteral("Failed to create folder: No way"));
    QCOMPARE(f.lastKind(), LibraryNoticeKind::error);
    QVERIFY(!f.run(f.vm->_editFolder(folder, {QStringLiteral("X"), QString(), std::nullopt})).get());
    QCOMPARE(f.lastNotice(), QStringLiteral("Failed to update folder: No way"));
    QVERIFY(!f.run(f.vm->_deleteFolder(folder)).get());
    QCOMPARE(f.lastNotice(), QStringLiteral("Failed to delete folder: No way"));
    QVERIFY(!f.run(f.vm->_moveFolder(QStringLiteral("demo-f02"), QStringLiteral("demo-f05"))).get());
    QCOMPARE(f.lastNotice(), QStringLiteral("Failed to move folder: No way"));
    // Video paths lie outside the folder pattern, so the video move needs a fault of its own.
    f.service().addFault({.method = "PUT",
                          .pathRegex = "/api/v1/videos/.*",
                          .status = 500,
                          .body = R"({"detail":"Video stuck"})"});
    QVERIFY(!f.run(f.vm->_moveVideo(QStringLiteral("demo0006-video"), QStringLiteral("demo-f02"))).get());
    QCOMPARE(f.lastNotice(), QStringLiteral("Failed to move video: Video stuck"));
    // Nothing reloaded: the one read is the failed create's look-up of what
    // the service holds, which failed too.
    QCOMPARE(f.folderReads(), reads + 1);
    QCOMPARE(f.topLevelIds(), before);
  }

  // A video moved on the service whose file could not follow it (its new
  // place was not stored) is not reported as a plain success.
  void aMovedVideosFileThatStaysIsReported_data() {
    QTest::addColumn<int>("storeStatus");  // of the storage-reference update; 0: stored
    QTest::addColumn<QString>("notice");
    QTest::addColumn<LibraryNoticeKind>("kind");
    QTest::newRow("file moved along") << 0 << "Video moved successfully" << LibraryNoticeKind::success;
    QTest::newRow("file stayed") << 503 << "Video moved, but its file stayed where it was"
                                 << LibraryNoticeKind::info;
  }
  void aMovedVideosFileThatStaysIsReported() {
    QFETCH(int, storeStatus);
    QFETCH(QString, notice);
    QFETCH(LibraryNoticeKind, kind);
    int movedBack = 0;
    // Replaces the workspace for this test, so the file part of the move always succeeds and only
    // the storing of its new place can go wrong.
    LibraryWorkspace::setInstance(std::make_unique<MovingWorkspace>(&movedBack));
    Fixture f;
    QVERIFY(f.load());
    if (storeStatus != 0) {
      // Only the storage-reference update fails; the request that changes the video's folder still
      // succeeds. That is the half-done state under test.
      f.service().addFault({.method = "PUT",
                            .pathRegex = "/api/v1/videos/demo0006-video/storage-ref",
                            .status = storeStatus,
                            .body = R"({"detail":"busy"})"});
    }
    // True in both rows: the video did move on the service, and a file left behind changes only
    // the notice.
    QVERIFY(f.run(f.vm->_moveVideo(QStringLiteral("demo0006-video"), QStringLiteral("demo-f02"))).get());
    QCOMPARE(f.lastNotice(), notice);
    QCOMPARE(f.lastKind(), kind);
    // When the new place is not stored, the file is put back exactly once, so that file and stored
    // reference agree again. A full success must not put anything back.
    QCOMPARE(movedBack, storeStatus != 0 ? 1 : 0);
  }

  // The card goes at once; nothing is read again and the other counts stay.
  void deleteRemovesTheCardWithoutAReload() {
    Fixture f;
    QVERIFY(f.load());
    const int reads = f.folderReads();
    // Taken before the delete to show that removing one card leaves the count of another folder
    // alone.
    const int videos = f.vm->videoCount(QStringLiteral("demo-f01"));
    QSignalSpy folders(f.vm.get(), &MyLibraryViewModel::foldersChanged);
    TeacherFolder gone = f.vm->topLevelFolders().at(2);
    QCOMPARE(gone.id, QStringLiteral("demo-f05"));
    QVERIFY(f.run(f.vm->_deleteFolder(gone)).get());
    QCOMPARE(f.topLevelIds(), (QStringList{"demo-f01", "demo-f02"}));
    QCOMPARE(f.lastNotice(), QStringLiteral("Folder deleted successfully"));
    // One change signal for the whole delete; a second would point to an extra reload or a
    // repeated update.
    QCOMPARE(folders.size(), 1);
    QCOMPARE(f.vm->videoCount(QStringLiteral("demo-f01")), videos);
    // Proving that something was not sent needs a quiet client first. Checked at once, the count
    // could miss a reload about to start.
    QVERIFY(clientSettled());
    QCOMPARE(f.folderReads(), reads);
  }

  // What a create or a delete on either library screen does to the cut: a
  // folder made below the cut folder may not take it either; a delete that
  // takes the cut item away (the item, or a folder holding it) drops it;
  // the rest keeps the cut as it was. The clipboard step belongs to the
  // write, so it also happens when the screen closes before the answer.
  void theCutFollowsCreatesAndDeletes_data() {
    // Screen, cut and action are coded as short strings, with the part before the colon choosing
    // the kind and the rest giving the id, so one test body serves all rows.
    QTest::addColumn<QString>("screen");  // "library", or the folder screen's folder id
    QTest::addColumn<QString>("cut");     // "folder:<id>", or "video:<id>" (of its folder)
    // "create:<parent>", "deleteFolder:<id>", "deleteVideo:<id>", "paste:" (into the screen's folder)
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closeMidway");
    QTest::addColumn<QString>("expect");  // "blocked", "cleared" or "kept"
    const QString library = QStringLiteral("library");
    const QString english = QStringLiteral("demo-f01");
    QTest::newRow("library: subfolder of the cut folder")
        << library << "folder:demo-f01" << "create:demo-f01" << false << "blocked";
    QTest::newRow("folder: subfolder of the cut folder")
        << english << "folder:demo-f01" << "create:demo-f01" << false << "blocked";
    QTest::newRow("folder: deeper below the cut folder")
        << QStringLiteral("demo-f03") << "folder:demo-f01" << "create:demo-f03" << false << "blocked";
    QTest::newRow("folder: beside the cut folder")
        << english << "folder:demo-f03" << "create:demo-f01" << false << "kept";
    QTest::newRow("folder: made as the screen closes")
        << english << "folder:demo-f01" << "create:demo-f01" << true << "blocked";
    QTest::newRow("library: the cut folder deleted")
        << library << "folder:demo-f01" << "deleteFolder:demo-f01" << false << "cleared";
    QTest::newRow("library: a folder holding the cut video deleted")
        << library << "video:demo0005-video" << "deleteFolder:demo-f01" << false << "cleared";
    QTest::newRow("library: another folder deleted")
        << library << "folder:demo-f03" << "deleteFolder:demo-f05" << false << "kept";
    QTest::newRow("library: deleted as the screen closes")
        << library << "folder:demo-f01" << "deleteFolder:demo-f01" << true << "cleared";
    QTest::newRow("folder: the cut subfolder deleted")
        << english << "folder:demo-f03" << "deleteFolder:demo-f03" << false << "cleared";
    // The demo folders nest as demo-f01, demo-f03, demo-f04. Deleting the middle one takes the cut
    // demo-f04 along although its own id is never named in the request.
    QTest::newRow("folder: a subfolder holding the cut folder deleted")
        << english << "folder:demo-f04" << "deleteFolder:demo-f03" << false << "cleared";
    QTest::newRow("folder: the cut video deleted")
        << english << "video:demo0001-video" << "deleteVideo:demo0001-video" << false << "cleared";
    QTest::newRow("folder: another video deleted")
        << english << "video:demo0001-video" << "deleteVideo:demo0002-video" << false << "kept";
    QTest::newRow("library: pasted as the screen closes")
        << library << "folder:demo-f03" << "paste:" << true << "cleared";
    QTest::newRow("folder: pasted as the screen closes")
        << QStringLiteral("demo-f02") << "video:demo0001-video" << "paste:" << true << "cleared";
  }
  void theCutFollowsCreatesAndDeletes() {
    QFETCH(QString, screen);
    QFETCH(QString, cut);
    QFETCH(QString, action);
    QFETCH(bool, closeMidway);
    QFETCH(QString, expect);
    Fixture f;
    // Asks the service directly, because the rows need nested folders too and in the folder-screen
    // rows the library view-model is never loaded.
    const auto listed = f.run(TeacherFolderService().getMyFolders());
    const QList<TeacherFolder> all = listed.get();
    // The id must be in the list, as the result of the search is dereferenced straight away; rows
    // may name only folders that exist in the demo data.
    const auto known = [&all](const QString& id) {
      return *std::find_if(all.cbegin(), all.cend(), [&id](const TeacherFolder& x) { return x.id == id; });
    };
    auto& clipboard = MoveClipboardController::instance();
    const QString cutId = cut.section(QLatin1Char(':'), 1);
    if (cut.startsWith(QLatin1String("folder:"))) {
      const TeacherFolder folder = known(cutId);
      // The subtree ids are the folders that may not take the cut one: itself and everything below
      // it. For demo-f01 these are demo-f01, demo-f03 and demo-f04.
      clipboard.cut(cutId, QStringLiteral("library"), folder.parentFolderId, folder.title,
                    MoveClipboardItemType::folder, folderSubtreeIds(folder, all));
    } else {
      const auto video = f.run(VideoService().getVideo(cutId));
      clipboard.cut(cutId, QStringLiteral("library"), video.get().folderId, QStringLiteral("Clip"),
                    MoveClipboardItemType::video);
    }
    // A copy, not a reference: the clipboard's item changes or disappears during the action, and
    // the blocked ids are compared with this earlier state.
    const std::optional<MoveClipboardItem> before = clipboard.item();

    std::unique_ptr<FolderDetailViewModel> folderScreen;
    if (screen == QLatin1String("library")) {
      QVERIFY(f.load());
    } else {
      folderScreen = std::make_unique<FolderDetailViewModel>(screen, std::nullopt);
      folderScreen->loadFolderData();
      QVERIFY(spinUntil([&] { return !folderScreen->isLoading(); }, kWait));
    }
    const QString verb = action.section(QLatin1Char(':'), 0, 0);
    const QString target = action.section(QLatin1Char(':'), 1);
    const FolderForm form{QStringLiteral("Made here"), QString(), std::nullopt};
    std::string method = "DELETE";
    // Starts as the path of a folder delete; the other verbs overwrite it. For "paste:" the target
    // is empty, and the path is built from the cut item instead.
    std::string path = "/api/v1/folders/" + target.toStdString();
    if (verb == QLatin1String("create")) {
      method = "POST";
      path = "/api/v1/folders";
    } else if (verb == QLatin1String("deleteVideo")) {
      path = "/api/v1/videos/" + target.toStdString();
    } else if (verb == QLatin1String("paste")) {
      method = "PUT";
      path = cut.startsWith(QLatin1String("folder:")) ? "/api/v1/folders/" + cutId.toStdString()
                                                      : "/api/v1/videos/" + cutId.toStdString() + "/folder";
    }
    auto gate = std::make_shared<dev::FaultGate>();
    if (closeMidway) {
      dev::Fault hold;
      hold.method = method;
      hold.pathRegex = path;
      hold.status = 0;
      // Only the first matching request is held, and with status 0 it is carried out normally once
      // released. The write therefore succeeds on the service although its screen has gone.
      hold.times = 1;
      hold.gate = gate;
      f.service().addFault(hold);
    }
    // Shared with the running capture so that the test can go on and poll it. Awaiting the action
    // here would leave no moment to close the screen while the write is pending.
    auto done = std::make_shared<Outcome<bool>>();
    if (verb == QLatin1String("paste")) {
      test_detail::capture<bool>(done, folderScreen ? ended(folderScreen->_moveClipboardItemHere())
                                                    : ended(f.vm->_moveClipboardItemHere()));
    } else if (!folderScreen) {
      test_detail::capture<bool>(done, verb == QLatin1String("create") ? f.vm->_createFolder(form, target)
                                                                       : f.vm->_deleteFolder(known(target)));
    } else if (verb == QLatin1String("create")) {
      test_detail::capture<bool>(done, folderScreen->_createSubfolder(form, target));
    } else if (verb == QLatin1String("deleteFolder")) {
      test_detail::capture<bool>(done, folderScreen->_deleteSubfolder(target));
    } else {
      test_detail::capture<bool>(done, folderScreen->_deleteVideo(target));
    }
    if (closeMidway) {
      // Waits until the write has reached the service. Closing the screen earlier could stop it
      // from being sent, which would be a different case.
      QVERIFY(spinUntil([&] { return gate->held() == 1; }, kWait));
      // Both view-models are destroyed before the gate opens, so whatever the clipboard does
      // afterwards cannot depend on either of them.
      f.vm.reset();
      folderScreen.reset();
      gate->open();
    }
    QVERIFY(spinUntil([&] { return done->finished; }, kWait));
    // A write whose screen closed ends without a result for it.
    QCOMPARE(done->ok(), !closeMidway);
    if (!closeMidway) QVERIFY(done->get());

    const std::optional<MoveClipboardItem>& after = clipboard.item();
    if (expect == QLatin1String("cleared")) {
      QVERIFY(!after);
      return;
    }
    QVERIFY(after);
    QCOMPARE(after->id(), cutId);
    QSet<QString> blocked = before->blockedFolderIds();
    if (expect == QLatin1String("blocked")) {
      // The service picks the new folder's id, so the folder is looked up by the title the form
      // gave it.
      const auto relisted = f.run(TeacherFolderService().getMyFolders());
      const auto isMade = [](const TeacherFolder& x) { return x.title == QLatin1String("Made here"); };
      const auto made = std::find_if(relisted.get().cbegin(), relisted.get().cend(), isMade);
      QVERIFY(made != relisted.get().cend());
      blocked.insert(made->id);
      QVERIFY(!clipboard.canMoveTo(made->id));
    }
    // Compares the whole set, so stray additions fail too. With demo-f01 cut, "blocked" expects
    // its three ids plus the new one, while "kept" expects exactly the set from before.
    QCOMPARE(after->blockedFolderIds(), blocked);
  }

  // Cut on a folder screen, pasted here: the folder goes to the top level,
  // the clipboard empties and the library loads again; a second paste
  // meanwhile sends nothing.
  void pasteAtTheTopLevel() {
    Fixture f;
    QVERIFY(f.load());
    const int reads = f.folderReads();
    auto& clipboard = MoveClipboardController::instance();
    cutGrammar();
    QVERIFY(MyLibraryViewModel::canPasteAtTopLevel());
    // The delay keeps the first move unanswered long enough for the second paste to be tried in
    // between.
    f.service().addFault(
        {.method = "PUT", .pathRegex = "/api/v1/folders/demo-f03", .status = 0, .delayMs = 200});
    // The paste runs up to its first wait as soon as it is called, so isPasting() is already true
    // on the next line without an await.
    auto first = f.vm->_moveClipboardItemHere();
    QVERIFY(f.vm->isPasting());
    // The second call ends normally at once instead of throwing or queuing; the single PUT counted
    // below shows that it did nothing.
    const auto second = f.run(f.vm->_moveClipboardItemHere());
    QVERIFY(second.ok());
    QVERIFY(f.run(std::move(first)).ok());
    const auto puts = f.service().requestsTo("PUT", "/api/v1/folders/demo-f03");
    QCOMPARE(puts.size(), size_t(1));
    // The top level is written as an empty parent id, not as null or a missing key.
    QCOMPARE(puts.back().json(), dev::Json::parse(R"({"parent_folder_id":""})"));
    QVERIFY(!clipboard.item());
    QVERIFY(!f.vm->isPasting());
    QCOMPARE(f.lastNotice(), QStringLiteral("Folder moved successfully"));
    QVERIFY(spinUntil([&] { return f.folderReads() == reads + 1 && !f.vm->isLoading(); }, kWait));
    QVERIFY(f.topLevelIds().contains(QStringLiteral("demo-f03")));
  }

  // A cut made while a paste runs is the user's newer choice: the paste
  // clears only the item it moved.
  void aCutDuringAPasteOutlivesIt() {
    Fixture f;
    QVERIFY(f.load());
    auto& clipboard = MoveClipboardController::instance();
    cutGrammar();
    f.service().addFault(
        {.method = "PUT", .pathRegex = "/api/v1/folders/demo-f03", .status = 0, .delayMs = 200});
    auto paste = f.vm->_moveClipboardItemHere();
    QVERIFY(f.vm->isPasting());
    // Index 1 is demo-f02, a folder other than the one being pasted. It is copied, so it stays
    // valid if the list is replaced by the reload after the paste.
    const TeacherFolder newer = f.vm->topLevelFolders().at(1);
    f.vm->_cutFolder(newer);
    QVERIFY(f.run(std::move(paste)).ok());
    QCOMPARE(f.lastNotice(), QStringLiteral("Folder moved successfully"));
    // Clearing the clipboard regardless of its content after the move would lose this newer cut.
    QVERIFY(clipboard.isCut(newer.id));
    QVERIFY(!f.vm->isPasting());
  }

  void failedPasteKeepsTheItemCut() {
    Fixture f;
    QVERIFY(f.load());
    auto& clipboard = MoveClipboardController::instance();
    cutGrammar();
    f.service().addFault({.method = "PUT",
                          .pathRegex = "/api/v1/folders/demo-f03",
                          .status = 404,
                          .body = R"({"detail":"Folder not found"})"});
    // The refusal is caught inside the paste and shown as a notice, so the task itself still ends
    // normally.
    QVERIFY(f.run(f.vm->_moveClipboardItemHere()).ok());
    QVERIFY(clipboard.isCut(QStringLiteral("demo-f03")));
    QVERIFY(!f.vm->isPasting());
    QCOMPARE(f.lastNotice(), QStringLiteral("Failed to move folder: Folder not found"));
  }

  // A folder cut here already sits at the top level: nothing to paste here.
  void folderCutHereCannotBePastedHere() {
    Fixture f;
    QVERIFY(f.load());
    f.vm->_cutFolder(f.vm->topLevelFolders().first());
    const auto& item = MoveClipboardController::instance().item();
    QVERIFY(item);
    QCOMPARE(item->source(), QStringLiteral("library"));
    QVERIFY(!item->sourceFolderId());
    // The whole chain below demo-f01 is blocked, not just the folder itself; otherwise it could be
    // moved into its own descendant.
    QCOMPARE(item->blockedFolderIds(), (QSet<QString>{"demo-f01", "demo-f03", "demo-f04"}));
    QVERIFY(!MyLibraryViewModel::canPasteAtTopLevel());
    QVERIFY(MoveClipboardController::instance().canMoveTo(QStringLiteral("demo-f02")));
    // The paste is called although canPasteAtTopLevel() says no, to show that the action checks
    // for itself and does not rely on a disabled button.
    QVERIFY(f.run(f.vm->_moveClipboardItemHere()).ok());
    QVERIFY(f.service().requestsTo("PUT", ".*").empty());
  }

  void drops_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("request");  // "" when nothing is sent
    QTest::addColumn<QString>("notice");
    // A folder dropped on itself must be ignored silently: no request and no notice, the same as
    // for text that is not a folder or video payload.
    QTest::newRow("own folder") << "folder:demo-f02"
                                << ""
                                << "";
    QTest::newRow("another folder") << "folder:demo-f05"
                                    << "PUT /api/v1/folders/demo-f05 {\"parent_folder_id\":\"demo-f02\"}"
                                    << "Folder moved successfully";
    QTest::newRow("a video") << "video:demo0006-video"
                             << "PUT /api/v1/videos/demo0006-video/folder {\"folder_id\":\"demo-f02\"}"
                             << "Video moved successfully";
    QTest::newRow("other text") << "hello"
                                << ""
                                << "";
  }
  void drops() {
    QFETCH(QString, payload);
    QFETCH(QString, request);
    QFETCH(QString, notice);
    Fixture f;
    QVERIFY(f.load());
    // Drops the requests of the first load, so the counts below start at zero and a single folder
    // read means exactly one reload.
    f.service().clearRequests();
    f.vm->dropOnFolder(payload, QStringLiteral("demo-f02"));
    if (request.isEmpty()) {
      // dropOnFolder() hands back no task to await, so the test lets the client come to rest
      // before it concludes that nothing was sent.
      QVERIFY(clientSettled());
      QVERIFY(f.service().requestsTo("PUT", ".*").empty());
      QVERIFY(f.notices->isEmpty());
      return;
    }
    QVERIFY(spinUntil([&] { return !f.notices->isEmpty(); }, kWait));
    const auto puts = f.service().requestsTo("PUT", ".*");
    QCOMPARE(puts.size(), size_t(1));
    QCOMPARE(QStringLiteral("PUT %1 %2")
                 .arg(QString::fromStdString(puts[0].path), QString::fromStdString(puts[0].json().dump())),
             request);
    QCOMPARE(f.lastNotice(), notice);
    QVERIFY(spinUntil([&] { return f.folderReads() == 1 && !f.vm->isLoading(); }, kWait));
  }

  // A video id holding "%n" stays as it is in the clip's key.
  void clipKeysKeepTheId_data() {
    QTest::addColumn<QString>("id");
    // Filling "video_%1_%2" in two steps would first give "video_50%2 off_%2" and then put the
    // counter in both places: "video_501 off_1". The expected key is "video_50%2 off_1".
    QTest::newRow("a percent and a digit") << "50%2 off";
    QTest::newRow("a whole marker") << "%1";
    QTest::newRow("a later marker inside") << "a%3b";
  }
  void clipKeysKeepTheId() {
    QFETCH(QString, id);
    Video video;
    video.id = id;
    MyLibraryViewModel library;
    library.openClip(video, 1.0, QStringLiteral("word"));
    QCOMPARE(library.clipKey(), QStringLiteral("video_") + id + QStringLiteral("_1"));
    // The folder screen builds its clip keys in the same form, so it is held to the same rule.
    FolderDetailViewModel folder(QStringLiteral("demo-f01"), std::nullopt);
    folder.openClip(video, 1.0, QStringLiteral("word"));
    QCOMPARE(folder.clipKey(), QStringLiteral("video_") + id + QStringLiteral("_1"));
  }

  void clipKeysAndClosing() {
    MyLibraryViewModel vm;
    Video video;
    video.id = QStringLiteral("v1");
    QSignalSpy changed(&vm, &MyLibraryViewModel::changed);
    vm.openClip(video, 12.5, QStringLiteral("take off"));
    const QString first = vm.clipKey();
    // Opening the same word at the same time again still gives a new key, because the counter in
    // it goes up with each opening.
    vm.openClip(video, 12.5, QStringLiteral("take off"));
    QCOMPARE(first, QStringLiteral("video_v1_1"));
    QCOMPARE(vm.clipKey(), QStringLiteral("video_v1_2"));
    QCOMPARE(vm.clip()->start, 12.5);
    QCOMPARE(vm.clip()->word, QStringLiteral("take off"));
    vm.closeClip();
    QVERIFY(!vm.clip());
    // Closing resets the counter as well as the clip, so numbering starts over with the next
    // opening.
    QCOMPARE(vm.clipCounter(), 0);
    // One signal for each of the two openings and one for the close.
    QCOMPARE(changed.size(), 3);
  }

  // The rule looks at the trimmed title: spaces alone are an error, while spaces around a letter
  // are fine. No error is expressed as an empty optional.
  void titleRule() {
    QCOMPARE(MyLibraryViewModel::titleError(QStringLiteral("   ")),
             std::optional(QStringLiteral("Title is required")));
    QCOMPARE(MyLibraryViewModel::titleError(QStringLiteral(" a ")), std::nullopt);
  }
};

QTEST_GUILESS_MAIN(TestLibraryViewModel)
#include "tst_library_view_model.moc"
