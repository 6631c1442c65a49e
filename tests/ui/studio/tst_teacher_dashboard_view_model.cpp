// Creator Studio's state and operations against the development service,
// without widgets: the order of the loads and the counts, what survives a
// failed read, the stale load, the reload rule and notice of every action,
// the walk through the tree, and the paste.
#include "core/library/move_clipboard.h"
#include "core/net/api_client.h"
#include "library_state.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/held_answers.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "ui/studio/teacher_dashboard_view_model.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Longest wait in milliseconds for something that depends on the service. The waits end as soon as
// their condition holds, so this is paid in full only by a failure.
constexpr int kWait = 8000;

// Every recorded request in order as "METHOD path", with "?query" added when there is one.
// Comparing whole lists shows both what was sent and what was not; clearRequests() sets the point
// from which a test counts.
QStringList wire(const dev::DevService& service) {
  QStringList out;
  for (const auto& r : service.requests()) {
    QString line = QString::fromStdString(r.method + " " + r.path);
    if (!r.query.empty()) line += QLatin1Char('?') + queryText(r);
    out << line;
  }
  return out;
}

// The requests that change something, so GET is left out. A body follows after a space, as in PUT
// /api/v1/folders/teacher-c05 {"parent_folder_id":""}; without a body the line ends with the path.
QStringList writes(const dev::DevService& service) {
  QStringList out;
  for (const auto& r : service.requests()) {
    if (r.method == "GET") continue;
    out << QString::fromStdString(r.method + " " + r.path) +
               (r.body.empty() ? QString() : QLatin1Char(' ') + QString::fromStdString(r.body));
  }
  return out;
}

// This request marks a full reload: its presence in wire() tells the tests whether all collections
// were read again or just the open one.
const QString kAll = QStringLiteral("GET /api/v1/folders?scope=creator");
const QString kRequests = QStringLiteral("GET /api/v1/subscriptions/my-subscribers?status=pending");
// The same request serves two purposes: it reads an opened collection, and it is sent once for
// each top-level collection to get its counts.
QString folderGet(const QString& id) { return QStringLiteral("GET /api/v1/folders/") + id; }

// Answers each dialog with the next queued value (false when none is left)
// and records what it was asked.
struct DialogLog {
  // One line for each dialog asked for, in order, with its arguments. An empty list proves that no
  // dialog was opened.
  QStringList calls;
  QList<bool> answers;
  // A collection dialog answered yes saves for real under this parent (""
  // the top level), as a teacher who picks another parent would; without
  // it the save is only reported, under the parent the dialog was given.
  std::optional<QString> saveUnder;
  // The deletions' answers come only once this lets them go, as a real
  // dialog's come once it has faded out; none: at once.
  HeldAnswers* held = nullptr;
  // Takes the answers from the front, one for each dialog. An unexpected dialog finds the list
  // empty and counts as dismissed, so it cannot confirm anything by accident.
  bool next() { return answers.isEmpty() ? false : answers.takeFirst(); }
  // Takes the queued answer at the moment of the call, even when `held` delays its delivery.
  // Changing `answers` afterwards has no effect on a dialog that is already waiting.
  QCoro::Task<bool> answer() {
    const bool yes = next();
    return held ? held->after(yes) : answerNow(yes);
  }
  // Static and with its value passed by copy, so the task needs nothing from the log once it has
  // been created.
  static QCoro::Task<bool> answerNow(bool yes) { co_return yes; }
};

// Stands in for the real dialogs. The view model owns this object, while the log is shared with
// the fixture, so a test can still read it after the view model is gone.
class RecordingDialogs final : public StudioDialogs {
 public:
  explicit RecordingDialogs(std::shared_ptr<DialogLog> log) : m_log(std::move(log)) {}

  DialogTask<std::optional<TeacherFolder>> collectionDialog(QList<TeacherFolder> folders,
                                                             std::optional<TeacherFolder> folder,
                                                             std::optional<QString> parentId) override {
    // Example: "collection 8 edit=- parent=teacher-c01" for a new collection inside teacher-c01,
    // with eight collections offered. A dash stands for a value that was not given.
    m_log->calls << QStringLiteral("collection %1 edit=%2 parent=%3")
                        .arg(folders.size())
                        .arg(folder ? folder->id : QStringLiteral("-"))
                        .arg(parentId.value_or(QStringLiteral("-")));
    // No value means the dialog was dismissed. An edit answered yes returns the collection
    // unchanged and sends nothing itself, so the requests seen afterwards come from the view
    // model's reload.
    if (!m_log->next()) co_return std::nullopt;
    if (folder) co_return folder;
    if (m_log->saveUnder) {
      const TeacherFolderService service;
      // The number makes each title different; the first one is "New 1", which
      // aNewCollectionShowsWhereItWasSaved looks for. An empty `saveUnder` becomes no parent at
      // all, which puts the collection at the top level.
      NewFolder created{.title = QStringLiteral("New %1").arg(++m_created),
                        .parentFolderId = m_log->saveUnder->isEmpty() ? std::nullopt : m_log->saveUnder,
                        .scope = QStringLiteral("creator")};
      // The service, the new collection and the task are locals of this coroutine, so they stay
      // alive until the answer has come.
      auto save = service.createFolder(created, {});
      co_return co_await save;
    }
    // A collection the service does not have: it carries just an id and the parent the dialog was
    // given. The tests that use it check where the view goes and what is read again, not whether
    // the collection is listed.
    TeacherFolder reported;
    reported.id = QStringLiteral("reported-new");
    reported.parentFolderId = parentId;
    co_return reported;
  }
  DialogTask<bool> postDialog(QList<TeacherFolder> folders, std::optional<QString> collectionId) override {
    m_log->calls << QStringLiteral("post %1 into=%2").arg(folders.size()).arg(collectionId.value_or("-"));
    co_return m_log->next();
  }
  // Not a coroutine: the call is logged and the answer taken at once, and the waiting task does
  // not refer to this object. That matters when the view model, and this object with it, is
  // destroyed before the answer arrives.
  DialogTask<bool> confirmDelete(TeacherFolder folder) override {
    m_log->calls << QStringLiteral("delete ") + folder.id;
    return m_log->answer();
  }
  DialogTask<bool> editVideoDialog(Video video) override {
    m_log->calls << QStringLiteral("edit lesson ") + video.id;
    co_return m_log->next();
  }
  DialogTask<bool> confirmDeleteVideo(Video video) override {
    m_log->calls << QStringLiteral("delete lesson ") + video.id;
    return m_log->answer();
  }

 private:
  std::shared_ptr<DialogLog> m_log;
  int m_created = 0;
};

struct Notice {
  QString text;
  StudioNoticeKind kind;
};

// Construction signs the teacher in but creates no view model, so a test can add faults or change
// data before the first load. The environment is declared first and is therefore destroyed last.
struct Fixture {
  std::unique_ptr<TestEnv> env;
  std::shared_ptr<DialogLog> dialogs = std::make_shared<DialogLog>();
  std::unique_ptr<TeacherDashboardViewModel> vm;
  QList<Notice> notices;

  Fixture() {
    env = TestEnv::signedIn();
    env->signIn(dev::DevService::teacherEmail());
  }
  // Connects to the notices before anything is started, so a notice from the very first load is
  // recorded too.
  void make() {
    vm = std::make_unique<TeacherDashboardViewModel>(std::make_unique<RecordingDialogs>(dialogs));
    QObject::connect(vm.get(), &TeacherDashboardViewModel::noticeRequested,
                     [this](const QString& text, StudioNoticeKind kind) {
                       notices.append({text, kind});
                     });
  }
  // Started, loaded, and every count answered.
  bool started() {
    // The spy has to exist before start(), or a signal could be missed. Both conditions are
    // needed: the lists are there before the counts have been answered.
    make();
    QSignalSpy counts(vm.get(), &TeacherDashboardViewModel::countsRead);
    vm->start();
    return QTest::qWaitFor([&] { return !vm->isLoading() && counts.count() == 1; }, kWait);
  }
  // Opened and loaded, with the collection's counts.
  bool open(const QString& id) {
    // countsRead is the last sign of a finished opening, so one signal after the call means that
    // the collection's lists and counts are in. The id is compared as well, since the signal does
    // not say which collection it belongs to.
    QSignalSpy counts(vm.get(), &TeacherDashboardViewModel::countsRead);
    vm->_openFolder(folder(id));
    return QTest::qWaitFor([&] { return counts.count() == 1; }, kWait) && vm->currentFolderId() == id;
  }
  TeacherFolder folder(const QString& id) const {
    // The full list comes first, then the subcollections of the open collection. An unknown id
    // gives a default collection with an empty id, which is why some tests compare the id before
    // using the result.
    for (const TeacherFolder& f : vm->allFolders())
      if (f.id == id) return f;
    for (const TeacherFolder& f : vm->subfolders())
      if (f.id == id) return f;
    return {};
  }
  // Runs a task to its end.
  bool run(QCoro::Task<void> task) {
    // The task is wrapped by finish(), which sets the flag after the task has ended. Waiting for
    // the flag keeps the event loop running, and without that no answer would be delivered.
    bool done = false;
    vm->launch(finish(std::move(task), &done), QStringLiteral("test"));
    return QTest::qWaitFor([&] { return done; }, kWait);
  }
  // Static, with the task moved into its parameter: the coroutine then owns the task for as long
  // as it runs and needs nothing else of the fixture.
  static QCoro::Task<void> finish(QCoro::Task<void> task, bool* done) {
    co_await task;
    *done = true;
  }
  // Opens a collection at any depth, reading its parents' lists on the way.
  bool openAnywhere(const QString& id) {
    // The ids are collected before the first step, because opening a collection changes the lists
    // being walked. For teacher-c08 the chain is teacher-c01, teacher-c05, teacher-c08, and each
    // is opened in that order.
    QStringList chain;
    for (const TeacherFolder& f : TeacherDashboardViewModel::folderPathFrom(folder(id), vm->allFolders()))
      chain << f.id;
    for (const QString& step : chain)
      if (!open(step)) return false;
    return true;
  }
  // "folder:<id>" or "video:<id>", cut where the view is now.
  void cut(const QString& item) {
    // Everything after the first colon: "folder:teacher-c05" gives "teacher-c05".
    const QString id = item.section(':', 1);
    if (item.startsWith(QLatin1String("folder"))) {
      vm->_cutFolder(folder(id));
      return;
    }
    // A lesson can be cut only from the open collection, since that is where the view model has
    // its lessons. An id that is not there cuts nothing.
    for (const Video& video : vm->videos())
      if (video.id == id) vm->_cutVideo(video);
  }
  // Each crumb as "label>target id", or "label" for one that cannot be tapped.
  bool crumbsAre(const QStringList& expected) const {
    // The crumbs are turned into strings so that label, target and order are compared in one step.
    // The actual list is printed on a difference, as the caller's QVERIFY would report no more
    // than false.
    QStringList shown;
    for (const StudioCrumb& crumb : vm->crumbs())
      shown << (crumb.target ? crumb.label + QLatin1Char('>') + crumb.target->id : crumb.label);
    if (shown != expected) qWarning() << "crumbs" << shown;
    return shown == expected;
  }
  // Waits until the counts that a reload starts have been answered.
  void settle() { QVERIFY(clientSettled(kWait)); }
};

}  // namespace

class TestTeacherDashboardViewModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Called after each test function and data row, so a cut item or a client cannot reach the next
  // one. aCutCollectionCannotGoIntoItsNewChild also calls it between its own passes.
  void cleanup() {
    MoveClipboardController::resetForTesting();
    ApiClient::resetForTesting();
  }

  // The collections, then the requests, one after the other; then one count
  // request per top-level collection, all out at once, each applied as it
  // answers.
  void startLoadsInOrderAndAppliesEachCountAsItArrives() {
    Fixture f;
    // One count answers late, another fails.
    dev::Fault late{"GET", "/api/v1/folders/teacher-c03", 0, "", "", 0, 1};
    // The gate holds the answer until the test opens it, so the state with one count missing can
    // be examined for as long as needed, without relying on timing.
    late.gate = std::make_shared<dev::FaultGate>();
    f.env->service().addFault(late);
    f.env->service().addFault({"GET", "/api/v1/folders/teacher-c02", 500, R"({"detail":"boom"})"});
    f.make();
    QVERIFY(f.vm->isLoading());
    QVERIFY(!f.vm->canCreatePost());
    // Two signals are told apart here: countChanged comes for each count that could be read,
    // countsRead once when the last request of the round has been answered.
    QSignalSpy counts(f.vm.get(), &TeacherDashboardViewModel::countsRead);
    QSignalSpy each(f.vm.get(), &TeacherDashboardViewModel::countChanged);
    const ClientAnswers answers;
    f.vm->start();
    QTRY_VERIFY_WITH_TIMEOUT(!f.vm->isLoading(), kWait);
    // Eight requests: the list of collections, the pending requests, and one count for each of the
    // six top-level collections.
    QTRY_COMPARE_WITH_TIMEOUT(f.env->service().requests().size(), std::size_t(8), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(late.gate->held(), 1, kWait);
    // Every other count has answered and shows; the late one is not known,
    // not 0, until its own answer.
    QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 7, kWait);
    // Seven of the eight answers have come. countsRead is still missing because teacher-c03 is
    // open, and countChanged came four times: six collections without the late one and the failed
    // one.
    QCOMPARE(counts.count(), 0);
    QCOMPARE(each.count(), 4);
    QCOMPARE(f.vm->videoCount("teacher-c01"), std::optional<int>(3));
    QCOMPARE(f.vm->videoCount("teacher-c03"), std::nullopt);
    QCOMPARE(f.vm->subfolderCount("teacher-c03"), std::nullopt);
    late.gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(counts.count(), 1, kWait);
    // The late answer makes it five. The failed count never gets a countChanged, yet it does not
    // keep countsRead from coming.
    QCOMPARE(each.count(), 5);
    QCOMPARE(each.last().first().toString(), QStringLiteral("teacher-c03"));
    const QStringList sent = wire(f.env->service());
    QCOMPARE(sent.mid(0, 2), (QStringList{kAll, kRequests}));
    // The count requests go out together, so their order at the service is not fixed and they are
    // sorted before the comparison. The first two are compared in place, because their order is
    // part of the rule.
    QStringList countRequests = sent.mid(2);
    countRequests.sort();
    QStringList expected;
    // teacher-c05 and teacher-c08 lie inside other collections, so the root asks for no counts for
    // them.
    for (const char* id :
         {"teacher-c01", "teacher-c02", "teacher-c03", "teacher-c04", "teacher-c06", "teacher-c07"})
      expected << folderGet(id);
    QCOMPARE(countRequests, expected);
    QCOMPARE(f.vm->videoCount("teacher-c01"), std::optional<int>(3));
    QCOMPARE(f.vm->subfolderCount("teacher-c01"), std::optional<int>(1));
    // Its count could not be read: not known, never 0.
    QCOMPARE(f.vm->videoCount("teacher-c02"), std::nullopt);
    QCOMPARE(f.vm->subfolderCount("teacher-c02"), std::nullopt);
    QCOMPARE(f.vm->pendingRequests().size(), 3);
    QVERIFY(f.vm->canCreatePost());
    QVERIFY(f.notices.isEmpty());
    QStringList top;
    for (const TeacherFolder& folder : f.vm->_topLevelFolders()) top << folder.id;
    QCOMPARE(top, (QStringList{"teacher-c01", "teacher-c02", "teacher-c03", "teacher-c04", "teacher-c06",
                               "teacher-c07"}));
  }

  // Only the requests failed: the collections that arrived are shown.
  void aFailedRequestsReadKeepsTheCollections() {
    Fixture f;
    f.env->service().addFault(
        {"GET", "/api/v1/subscriptions/my-subscribers", 500, R"({"detail":"Requests are down"})"});
    QVERIFY(f.started());
    QCOMPARE(f.vm->_topLevelFolders().size(), 6);
    QVERIFY(f.vm->canCreatePost());
    QVERIFY(f.vm->pendingRequests().isEmpty());
    QCOMPARE(f.vm->videoCount("teacher-c01"), std::optional<int>(3));
    // One notice, made of a fixed opening and the service's own detail. The failure is told, but
    // the collections and their counts are there all the same.
    QCOMPARE(f.notices.size(), 1);
    QVERIFY(f.notices[0].text.startsWith("Failed to load data: "));
    QVERIFY(f.notices[0].text.contains("Requests are down"));
    QCOMPARE(f.notices[0].kind, StudioNoticeKind::info);

    // A failed read of the collections keeps what was shown.
    f.env->service().addFault({"GET", "/api/v1/folders", 200, "not json", "application/json", 0, 1});
    f.notices.clear();
    // This time the answer has status 200 but cannot be read as JSON. It has to count as a failed
    // read too, so the six collections stay and the loading state ends.
    QVERIFY(f.run(f.vm->_loadData()));
    QCOMPARE(f.vm->_topLevelFolders().size(), 6);
    QVERIFY(f.vm->pendingRequests().isEmpty());
    QVERIFY(!f.vm->isLoading());
    QCOMPARE(f.notices.size(), 1);
    QVERIFY(f.notices[0].text.startsWith("Failed to load data: "));
  }

  void noCollectionsLeavesCreatePostDisabled() {
    Fixture f;
    {
      auto lock = f.env->service().lock();
      std::erase_if(f.env->service().module<dev::LibraryState>().folders,
                    [](const auto& folder) { return folder.ownerId == "user_teacher"; });
    }
    f.make();
    f.vm->start();
    QTRY_VERIFY_WITH_TIMEOUT(!f.vm->isLoading(), kWait);
    QVERIFY(f.vm->_topLevelFolders().isEmpty());
    QVERIFY(!f.vm->canCreatePost());
    QVERIFY(!f.vm->currentFolder());
  }

  // A's answer arrives after B was opened: B stays open, with B's lists.
  void aLateLoadNeverReplacesANewerView() {
    Fixture f;
    QVERIFY(f.started());
    dev::Fault late{"GET", "/api/v1/folders/teacher-c01", 0, "", "", 0, 1};
    late.gate = std::make_shared<dev::FaultGate>();
    f.env->service().addFault(late);
    // Called directly rather than through open(), which would wait for the very answer that is
    // being held back.
    f.vm->_openFolder(f.folder("teacher-c01"));
    // Makes sure the request is waiting at the gate before the next collection is opened, so the
    // two loads really overlap.
    QTRY_COMPARE_WITH_TIMEOUT(late.gate->held(), 1, kWait);
    QVERIFY(f.open("teacher-c02"));
    // Created after teacher-c02 has been opened, so that the wait below counts the late answer
    // alone.
    const ClientAnswers answers;
    late.gate->open();
    // Without waiting for the client to receive the late answer, the checks below would run too
    // early and pass even if that answer replaced the view.
    QTRY_COMPARE_WITH_TIMEOUT(answers.to(QStringLiteral("GET"), QStringLiteral("/folders/teacher-c01")), 1, kWait);
    QCOMPARE(f.vm->currentFolderId(), std::optional<QString>("teacher-c02"));
    QCOMPARE(f.vm->videos().size(), 1);
    QCOMPARE(f.vm->videos().first().id, QStringLiteral("teach003-lesson"));
    QCOMPARE(f.vm->path().size(), 1);
    QCOMPARE(f.vm->path().first().id, QStringLiteral("teacher-c02"));
  }

  // Each action from the root or inside a collection: what it writes, whether
  // everything is read again, where the view ends, and the notice.
  void actionsFollowTheirReloadRule_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("openAt");  // "" for the root
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("answer");    // the dialog's
    QTest::addColumn<QString>("fault");  // a path answered 500 once
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<bool>("reloadsAll");
    QTest::addColumn<QString>("viewAfter");
    QTest::addColumn<QString>("notice");  // "" for none; "!" prefix: kind info

    // With eight collections offered and no parent, the dialog is logged as "collection 8 edit=-
    // parent=-". The view stays at the root, and the root is refreshed by reading the whole list
    // again.
    QTest::newRow("create from the title bar at the root")
        << "create"
        << ""
        << "" << true << ""
        << "collection 8 edit=- parent=-" << QStringList{} << true << ""
        << "";
    QTest::newRow("create from the title bar inside")
        << "create"
        << "teacher-c01"
        << "teacher-c01" << true << ""
        << "collection 8 edit=- parent=teacher-c01" << QStringList{} << false << "teacher-c01"
        << "";
    QTest::newRow("create from a card at the root")
        << "create"
        << ""
        << "teacher-c04" << true << ""
        << "collection 8 edit=- parent=teacher-c04" << QStringList{} << true << ""
        << "";
    // The new collection is reported under teacher-c05, so the view moves from teacher-c01 to
    // teacher-c05 and reads that one collection. The full list is not read again.
    QTest::newRow("create from a card inside opens the card's collection")
        << "create"
        << "teacher-c01"
        << "teacher-c05" << true << ""
        << "collection 8 edit=- parent=teacher-c05" << QStringList{} << false << "teacher-c05"
        << "";
    QTest::newRow("create dismissed")
        << "create"
        << "teacher-c01"
        << "teacher-c01" << false << ""
        << "collection 8 edit=- parent=teacher-c01" << QStringList{} << false << "teacher-c01"
        << "";
    QTest::newRow("edit the open collection")
        << "edit"
        << "teacher-c01"
        << "teacher-c01" << true << ""
        << "collection 8 edit=teacher-c01 parent=-" << QStringList{} << false << "teacher-c01"
        << "";
    // Compare with the row before: editing the collection that is open reads just that one again,
    // while editing a card inside it reads everything and ends at the root.
    QTest::newRow("edit a subcollection's card returns to the root")
        << "edit"
        << "teacher-c01"
        << "teacher-c05" << true << ""
        << "collection 8 edit=teacher-c05 parent=-" << QStringList{} << true << ""
        << "";
    QTest::newRow("edit dismissed") << "edit"
                                    << ""
                                    << "teacher-c01" << false << ""
                                    << "collection 8 edit=teacher-c01 parent=-" << QStringList{} << false
                                    << ""
                                    << "";
    QTest::newRow("publish the open collection")
        << "publish"
        << "teacher-c04"
        << "teacher-c04" << true << ""
        << "" << QStringList{"POST /api/v1/folders/teacher-c04/publish"} << false << "teacher-c04"
        << "Collection published";
    QTest::newRow("unpublish a subcollection's card returns to the root")
        << "publish"
        << "teacher-c01"
        << "teacher-c05" << true << ""
        << "" << QStringList{"POST /api/v1/folders/teacher-c05/unpublish"} << true << ""
        << "Collection unpublished";
    // A failed action still sends its one request, but nothing is reloaded, the view stays where
    // it was, and the notice is of kind info.
    QTest::newRow("publish fails") << "publish"
                                   << "teacher-c01"
                                   << "teacher-c01" << true << "/api/v1/folders/teacher-c01/unpublish"
                                   << "" << QStringList{"POST /api/v1/folders/teacher-c01/unpublish"} << false
                                   << "teacher-c01"
                                   << "!Action failed: ";
    QTest::newRow("delete the open collection")
        << "delete"
        << "teacher-c03"
        << "teacher-c03" << true << ""
        << "delete teacher-c03" << QStringList{"DELETE /api/v1/folders/teacher-c03"} << true << ""
        << "Collection deleted";
    QTest::newRow("delete another collection")
        << "delete"
        << "teacher-c01"
        << "teacher-c05" << true << ""
        << "delete teacher-c05" << QStringList{"DELETE /api/v1/folders/teacher-c05"} << true << ""
        << "Collection deleted";
    QTest::newRow("delete dismissed") << "delete"
                                      << "teacher-c01"
                                      << "teacher-c01" << false << ""
                                      << "delete teacher-c01" << QStringList{} << false << "teacher-c01"
                                      << "";
    // The question was answered yes and the DELETE was sent, so both appear. Only the reload is
    // missing.
    QTest::newRow("delete fails") << "delete"
                                  << ""
                                  << "teacher-c06" << true << "/api/v1/folders/teacher-c06"
                                  << "delete teacher-c06" << QStringList{"DELETE /api/v1/folders/teacher-c06"}
                                  << false << ""
                                  << "!Failed to delete: ";
    QTest::newRow("post at the root gives no collection") << "post"
                                                          << ""
                                                          << "" << true << ""
                                                          << "post 8 into=-" << QStringList{} << true << ""
                                                          << "Upload submitted for admin review.";
    // A post made from a card inside reloads the open collection, teacher-c01, and not the card's
    // own. Creating a collection from the same card moves the view instead.
    QTest::newRow("post from a card inside reloads the open collection")
        << "post"
        << "teacher-c01"
        << "teacher-c05" << true << ""
        << "post 8 into=teacher-c05" << QStringList{} << false << "teacher-c01"
        << "Upload submitted for admin review.";
    QTest::newRow("post dismissed") << "post"
                                    << "teacher-c01"
                                    << "teacher-c01" << false << ""
                                    << "post 8 into=teacher-c01" << QStringList{} << false << "teacher-c01"
                                    << "";
  }
  void actionsFollowTheirReloadRule() {
    QFETCH(QString, action);
    QFETCH(QString, openAt);
    QFETCH(QString, target);
    QFETCH(bool, answer);
    QFETCH(QString, fault);
    QFETCH(QString, dialog);
    QFETCH(QStringList, written);
    QFETCH(bool, reloadsAll);
    QFETCH(QString, viewAfter);
    QFETCH(QString, notice);

    Fixture f;
    QVERIFY(f.started());
    if (!openAt.isEmpty()) QVERIFY(f.open(openAt));
    const TeacherFolder folder = f.folder(target);
    // folder() returns an empty collection for an unknown id; this stops the test there, before
    // the action runs on it.
    if (!target.isEmpty()) QCOMPARE(folder.id, target);
    // Requests from opening must be answered before the record is cleared, or their traces would
    // be counted as the action's.
    f.settle();
    f.env->service().clearRequests();
    if (!fault.isEmpty())
      f.env->service().addFault(
          {"", fault.toStdString(), 500, R"({"detail":"Service is down"})", "application/json", 0, 1});
    f.dialogs->answers = {answer};

    // An empty target stands for the title bar at the root and is passed on as no value, not as a
    // collection or an id that is empty.
    if (action == "create")
      QVERIFY(
          f.run(f.vm->_createFolder(target.isEmpty() ? std::nullopt : std::optional<TeacherFolder>(folder))));
    else if (action == "edit")
      QVERIFY(f.run(f.vm->_editFolder(folder)));
    else if (action == "publish")
      QVERIFY(f.run(f.vm->_togglePublish(folder)));
    else if (action == "delete")
      QVERIFY(f.run(f.vm->_deleteFolder(folder)));
    else if (action == "post")
      QVERIFY(f.run(f.vm->_createPost(target.isEmpty() ? std::nullopt : std::optional<QString>(target))));
    // The task may end while the counts its reload asked for are still on their way; the lists
    // below are compared once these have been answered.
    f.settle();

    QCOMPARE(f.dialogs->calls, dialog.isEmpty() ? QStringList{} : QStringList{dialog});
    QCOMPARE(writes(f.env->service()), written);
    // Checked in both directions: a full reload that is missing fails the row, and so does one
    // that was not needed.
    QCOMPARE(wire(f.env->service()).contains(kAll), reloadsAll);
    QCOMPARE(f.vm->currentFolderId().value_or(QString()), viewAfter);
    if (!viewAfter.isEmpty()) {
      // The open collection was read again (a dismissed dialog reads nothing).
      QCOMPARE(wire(f.env->service()).contains(folderGet(viewAfter)), answer && fault.isEmpty());
    }
    if (notice.isEmpty()) {
      QVERIFY(f.notices.isEmpty());
    } else {
      QCOMPARE(f.notices.size(), 1);
      // The "!" belongs to the table, not to the text: it is cut off before the comparison and
      // selects kind info. The text is compared by its beginning, since a failure's notice goes on
      // with the details.
      const bool info = notice.startsWith('!');
      QVERIFY2(f.notices[0].text.startsWith(info ? notice.mid(1) : notice), qPrintable(f.notices[0].text));
      QCOMPARE(f.notices[0].kind, info ? StudioNoticeKind::info : StudioNoticeKind::success);
    }
    // A dismissed dialog must leave the service alone entirely, reads included.
    if (!answer) QVERIFY(f.env->service().requests().empty());
  }

  // The dialog saves the new collection somewhere else than it was opened
  // for: the view and the list of all collections follow where it went.
  void aNewCollectionShowsWhereItWasSaved_data() {
    QTest::addColumn<QString>("openAt");
    QTest::addColumn<QString>("parent");     // given to the dialog
    QTest::addColumn<QString>("saveUnder");  // chosen in it ("" the top level)
    QTest::addColumn<QString>("viewAfter");
    QTest::newRow("inside A, saved under B") << "teacher-c01"
                                             << "teacher-c01"
                                             << "teacher-c04"
                                             << "teacher-c04";
    QTest::newRow("inside A, saved at the top level") << "teacher-c01"
                                                      << "teacher-c01"
                                                      << ""
                                                      << "";
    QTest::newRow("at the root, saved under B") << ""
                                                << ""
                                                << "teacher-c04"
                                                << "";
  }
  void aNewCollectionShowsWhereItWasSaved() {
    QFETCH(QString, openAt);
    QFETCH(QString, parent);
    QFETCH(QString, saveUnder);
    QFETCH(QString, viewAfter);
    Fixture f;
    QVERIFY(f.started());
    if (!openAt.isEmpty()) QVERIFY(f.open(openAt));
    f.settle();
    f.dialogs->answers = {true};
    // Set even when it is the empty string, which means the top level. The dialog then saves for
    // real, so the collection can be found in the lists that are read afterwards.
    f.dialogs->saveUnder = saveUnder;
    QVERIFY(f.run(f.vm->_createFolder(parent.isEmpty() ? std::nullopt : std::optional(f.folder(parent)))));
    f.settle();
    QCOMPARE(f.vm->currentFolderId().value_or(QString()), viewAfter);
    // At the root the visible list is the top-level collections, otherwise the subcollections of
    // the open one.
    const QList<TeacherFolder> shown = viewAfter.isEmpty() ? f.vm->_topLevelFolders() : f.vm->subfolders();
    bool listed = false;
    for (const TeacherFolder& folder : shown) listed = listed || folder.title == QLatin1String("New 1");
    // Shown when the view is where it went (from the root the view stays there).
    QCOMPARE(listed, viewAfter == saveUnder);
    bool known = false;
    // Wherever the view ends, the list of all collections has to hold the new one with its real
    // parent, because paths and paste rules are worked out from that list.
    for (const TeacherFolder& folder : f.vm->allFolders())
      known = known || (folder.title == QLatin1String("New 1") &&
                        folder.parentFolderId.value_or(QString()) == saveUnder);
    QVERIFY(known);
  }

  // A collection made inside A is below A: cut A, and "Move Here" is refused
  // there, whichever came first.
  void aCutCollectionCannotGoIntoItsNewChild() {
    for (const bool cutFirst : {false, true}) {
      // Qt Test calls cleanup() after the whole function, not after a pass of this loop. Without
      // this call the second pass would start with the collection still cut in the first.
      cleanup();
      Fixture f;
      QVERIFY(f.started());
      if (cutFirst) f.cut("folder:teacher-c04");
      QVERIFY(f.open("teacher-c04"));
      f.dialogs->answers = {true};
      f.dialogs->saveUnder = QStringLiteral("teacher-c04");
      QVERIFY(f.run(f.vm->_createFolder(f.folder("teacher-c04"))));
      f.settle();
      // teacher-c04 has no other subcollection, so the single entry is the one just made, and its
      // id is known from here on.
      QCOMPARE(f.vm->subfolders().size(), 1);
      const TeacherFolder child = f.vm->subfolders().first();
      // In this pass the child is known when the collection is cut. In the other the cut came
      // first, and the ids it may not enter have to grow when the child is made.
      if (!cutFirst) {
        f.vm->_goRoot();
        f.cut("folder:teacher-c04");
        QVERIFY(f.open("teacher-c04"));
      }
      QVERIFY(f.open(child.id));
      f.settle();
      f.env->service().clearRequests();
      QVERIFY2(!MoveClipboardController::instance().canMoveTo(child.id),
               cutFirst ? "cut first" : "made first");
      // canMoveTo() is what refuses the place; the action is run as well, to show that it asks the
      // same rule and sends nothing. The item stays cut so that it can be put elsewhere.
      QVERIFY(f.run(f.vm->_moveClipboardItemHere()));
      QVERIFY(f.env->service().requests().empty());
      QVERIFY(MoveClipboardController::instance().item());
    }
  }

  // A delete that takes the cut item away clears the cut; any other leaves it.
  void aDeleteClearsTheCutItCovers_data() {
    QTest::addColumn<QString>("cutAt");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("deleted");  // "folder:<id>" or "video:<id>", deleted from teacher-c01
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("stillCut");
    QTest::newRow("the cut lesson") << "teacher-c01"
                                    << "video:teach001-lesson"
                                    << "video:teach001-lesson" << false << false;
    QTest::newRow("the cut collection") << "teacher-c01"
                                        << "folder:teacher-c05"
                                        << "folder:teacher-c05" << false << false;
    // The deleted collection lies below the cut one, so the cut item itself still exists and stays
    // cut. The next two rows are the reverse: the item goes with the collection around it.
    QTest::newRow("a collection below the cut one's parent") << ""
                                                             << "folder:teacher-c01"
                                                             << "folder:teacher-c05" << false << true;
    QTest::newRow("the collection holding the cut one") << "teacher-c05"
                                                        << "folder:teacher-c08"
                                                        << "folder:teacher-c05" << false << false;
    QTest::newRow("the collection holding the cut lesson") << "teacher-c05"
                                                           << "video:teach002-lesson"
                                                           << "folder:teacher-c05" << false << false;
    QTest::newRow("another lesson") << "teacher-c01"
                                    << "video:teach001-lesson"
                                    << "video:teach005-lesson" << false << true;
    QTest::newRow("a failed delete") << "teacher-c01"
                                     << "video:teach001-lesson"
                                     << "video:teach001-lesson" << true << true;
  }
  void aDeleteClearsTheCutItCovers() {
    QFETCH(QString, cutAt);
    QFETCH(QString, item);
    QFETCH(QString, deleted);
    QFETCH(bool, fails);
    QFETCH(bool, stillCut);
    Fixture f;
    QVERIFY(f.started());
    // teacher-c05 is not at the top level, so its parents are opened on the way before something
    // inside it can be cut.
    if (!cutAt.isEmpty()) QVERIFY(f.openAnywhere(cutAt));
    f.cut(item);
    QVERIFY(MoveClipboardController::instance().item());
    // The view returns to teacher-c01 in each row, because that is where the deleted item is
    // listed. The cut has to survive this walk.
    f.vm->_goRoot();
    QVERIFY(f.open("teacher-c01"));
    f.settle();
    const QString id = deleted.section(':', 1);
    f.dialogs->answers = {true};
    if (deleted.startsWith("video")) {
      if (fails)
        f.env->service().addFault({"DELETE", "/api/v1/videos/" + id.toStdString(), 500, R"({"detail":"x"})"});
      Video lesson;
      for (const Video& video : f.vm->videos())
        if (video.id == id) lesson = video;
      // Stops the test when the lesson was not found, so that the deletion is never run with an
      // empty lesson.
      QCOMPARE(lesson.id, id);
      QVERIFY(f.run(f.vm->_deleteVideo(lesson)));
    } else {
      QVERIFY(f.run(f.vm->_deleteFolder(f.folder(id))));
    }
    f.settle();
    // The item goes only when the deletion succeeded and covered it; after the failed DELETE the
    // lesson still exists and is still cut.
    QCOMPARE(MoveClipboardController::instance().item().has_value(), stillCut);
  }

  // "Delete" confirmed, then Back before the dialog has faded out: the page
  // is gone when the answer comes, and the collection or lesson is still
  // deleted, once, with the cut it was dropped.
  void aConfirmedDeletionOutlivesThePage_data() {
    QTest::addColumn<QString>("item");
    QTest::newRow("collection") << "folder:teacher-c06";
    QTest::newRow("lesson") << "video:teach007-lesson";
  }
  void aConfirmedDeletionOutlivesThePage() {
    QFETCH(QString, item);
    Fixture f;
    HeldAnswers held;
    // From here on the answers to the delete questions wait in `held` until release(), which
    // leaves room to destroy the view model in between.
    f.dialogs->held = &held;
    QVERIFY(f.started());
    const QString id = item.section(':', 1);
    const bool lesson = item.startsWith(QLatin1String("video"));
    if (lesson) QVERIFY(f.open("teacher-c06"));
    f.settle();
    f.cut(item);
    QVERIFY(MoveClipboardController::instance().item());
    f.dialogs->answers = {true};
    // The task is kept in the test and not started through launch(), which belongs to the view
    // model about to be destroyed. The lambda is an ordinary function that hands on the view
    // model's task; it throws when the lesson is missing, as it has no task to return.
    QCoro::Task<void> deleting = [&]() -> QCoro::Task<void> {
      if (!lesson) return f.vm->_deleteFolder(f.folder(id));
      for (const Video& video : f.vm->videos())
        if (video.id == id) return f.vm->_deleteVideo(video);
      throw std::logic_error("no lesson");
    }();
    // The deletion has run as far as its question and is waiting for the answer, which is the
    // moment at which the page is to disappear.
    QCOMPARE(held.waiting, 1);
    f.vm.reset();
    // Cleared after the view model is gone, so the DELETE counted below can come only from the
    // deletion that lives on.
    f.env->service().clearRequests();
    held.release();
    const std::string path = (lesson ? "/api/v1/videos/" : "/api/v1/folders/") + id.toStdString();
    QVERIFY(QTest::qWaitFor([&] { return f.env->service().requestsTo("DELETE", path).size() == 1; }, kWait));
    QVERIFY(QTest::qWaitFor([&] { return !MoveClipboardController::instance().item(); }, kWait));
    f.settle();
    // Counted a second time after the client has settled: the wait above ends at the first DELETE
    // and would not notice another one following it.
    QCOMPARE(f.env->service().requestsTo("DELETE", path).size(), std::size_t(1));
    // The lock is taken after the last wait, since the service has to answer its requests before
    // its data is read directly.
    auto guard = f.env->service().lock();
    auto& library = f.env->service().module<dev::LibraryState>();
    if (lesson) {
      QVERIFY(std::none_of(library.videos.begin(), library.videos.end(), [&](const dev::Json& v) {
        return v.value("id", std::string()) == id.toStdString();
      }));
    } else {
      QVERIFY(!library.find(id.toStdString()));
    }
  }

  void upAndTheCrumbsFollowThePath() {
    Fixture f;
    QVERIFY(f.started());
    QVERIFY(f.crumbsAre({}));
    QVERIFY(!f.vm->isSectionTappable());
    QVERIFY(f.open("teacher-c01"));
    QVERIFY(f.open("teacher-c05"));
    QVERIFY(f.open("teacher-c08"));
    // The last crumb is the open collection itself. It has no target and so appears as a bare
    // label, while its parents can be tapped.
    QVERIFY(f.crumbsAre({"Beginner Conversations>teacher-c01", "Unit 1: Greetings>teacher-c05",
                         "Lesson 1: Formal and informal"}));
    QVERIFY(f.vm->isSectionTappable());

    f.vm->_goUp();  // from two deep
    QCOMPARE(f.vm->currentFolderId(), std::optional<QString>("teacher-c05"));
    // Going up reads the parent again, so its subcollections arrive later than the change of the
    // current collection.
    QTRY_COMPARE_WITH_TIMEOUT(f.vm->subfolders().size(), 1, kWait);
    f.vm->_goUp();
    QCOMPARE(f.vm->currentFolderId(), std::optional<QString>("teacher-c01"));
    f.settle();
    f.env->service().clearRequests();
    f.vm->_goUp();  // from a top-level collection
    QVERIFY(!f.vm->currentFolder());
    QVERIFY(f.vm->path().isEmpty());
    QVERIFY(f.crumbsAre({}));
    f.settle();
    // The root's list is not read again, only its counts.
    QCOMPARE(wire(f.env->service()).size(), 6);
    // The six requests are the counts of the top-level collections. The list itself is kept from
    // before, so going back to the root does not ask for it.
    QVERIFY(!wire(f.env->service()).contains(kAll));
    QCOMPARE(f.vm->videoCount("teacher-c01"), std::optional<int>(3));
  }

  // Parent ids that loop, a parent not in the list, a collection that is
  // its own parent: the path ends.
  void thePathEndsWhateverTheParents_data() {
    QTest::addColumn<QStringList>("links");  // "id<parent"
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("path");
    // The path is followed from the start up to its parents and returned with the outermost first:
    // from c to b to a, giving a, b, c.
    QTest::newRow("nested") << QStringList{"a<", "b<a", "c<b"} << "c" << QStringList{"a", "b", "c"};
    // From c the way leads to b, to a and back to c, which has been seen already, so it ends there
    // with the same three ids. Without such a stop the walk would never finish.
    QTest::newRow("loop") << QStringList{"a<c", "b<a", "c<b"} << "c" << QStringList{"a", "b", "c"};
    QTest::newRow("own parent") << QStringList{"a<a"} << "a" << QStringList{"a"};
    QTest::newRow("unknown parent") << QStringList{"b<gone"} << "b" << QStringList{"b"};
  }
  void thePathEndsWhateverTheParents() {
    QFETCH(QStringList, links);
    QFETCH(QString, start);
    QFETCH(QStringList, path);
    QList<TeacherFolder> folders;
    TeacherFolder first;
    for (const QString& link : links) {
      TeacherFolder folder;
      folder.id = link.section('<', 0, 0);
      // "b<a" gives the parent "a", while "a<" gives an empty text and leaves the parent unset, as
      // for a top-level collection.
      const QString parent = link.section('<', 1);
      if (!parent.isEmpty()) folder.parentFolderId = parent;
      folders.append(folder);
    }
    TeacherFolder from;
    for (const TeacherFolder& folder : folders)
      if (folder.id == start) from = folder;
    QStringList ids;
    for (const TeacherFolder& folder : TeacherDashboardViewModel::folderPathFrom(from, folders))
      ids << folder.id;
    QCOMPARE(ids, path);
  }

  // "Move Here" refused: nothing is sent and the item stays cut.
  void pasteIsRefusedWhereTheRulesSayNo_data() {
    QTest::addColumn<QString>("cutAt");  // where the item was cut ("" root)
    QTest::addColumn<QString>("item");   // "folder:<id>" or "video:<id>"
    QTest::addColumn<QString>("pasteAt");
    QTest::newRow("collection cut at the root, at the root") << ""
                                                             << "folder:teacher-c04"
                                                             << "";
    QTest::newRow("cut inside A, into A") << "teacher-c01"
                                          << "folder:teacher-c05"
                                          << "teacher-c01";
    QTest::newRow("into itself") << "teacher-c01"
                                 << "folder:teacher-c05"
                                 << "teacher-c05";
    // teacher-c08 lies in teacher-c05, which is the cut collection. Moving it there would make it
    // its own ancestor.
    QTest::newRow("below itself") << "teacher-c01"
                                  << "folder:teacher-c05"
                                  << "teacher-c08";
    QTest::newRow("a lesson at the root") << "teacher-c01"
                                          << "video:teach001-lesson"
                                          << "";
  }
  void pasteIsRefusedWhereTheRulesSayNo() {
    QFETCH(QString, cutAt);
    QFETCH(QString, item);
    QFETCH(QString, pasteAt);
    Fixture f;
    QVERIFY(f.started());
    if (!cutAt.isEmpty()) QVERIFY(f.open(cutAt));
    f.cut(item);
    // Three cases: back to the root, on to another collection, or staying where the item was cut.
    // For the last neither branch runs, as with the row that cuts and pastes at the root.
    if (pasteAt.isEmpty() && f.vm->currentFolder()) {
      f.vm->_goRoot();
    } else if (!pasteAt.isEmpty() && f.vm->currentFolderId() != pasteAt) {
      QVERIFY(f.openAnywhere(pasteAt));
    }
    f.settle();
    f.env->service().clearRequests();
    // The rule is asked directly first and the action is run afterwards. A refusal is silent: no
    // request, no notice, and the item is still cut.
    QVERIFY(!MoveClipboardController::instance().canMoveTo(f.vm->currentFolderId()));
    QVERIFY(f.run(f.vm->_moveClipboardItemHere()));
    QVERIFY(f.env->service().requests().empty());
    QVERIFY(MoveClipboardController::instance().item());
    QVERIFY(f.notices.isEmpty());
  }

  void aGoodMoveSendsClearsAndKnowsTheNewParent() {
    Fixture f;
    QVERIFY(f.started());
    // Cut inside a collection, pasted at the top level.
    QVERIFY(f.open("teacher-c01"));
    f.cut("folder:teacher-c05");
    f.vm->_goRoot();
    f.settle();
    f.env->service().clearRequests();
    QVERIFY(f.run(f.vm->_moveClipboardItemHere()));
    // The top level is sent as an empty parent id, while in the view model's list the collection
    // has no parent at all, which is checked further down.
    QCOMPARE(writes(f.env->service()),
             QStringList{R"(PUT /api/v1/folders/teacher-c05 {"parent_folder_id":""})"});
    QVERIFY(!MoveClipboardController::instance().item());
    QCOMPARE(f.notices.size(), 1);
    QCOMPARE(f.notices[0].text, QStringLiteral("Collection moved successfully"));
    QCOMPARE(f.notices[0].kind, StudioNoticeKind::success);
    QVERIFY(!f.folder("teacher-c05").parentFolderId);

    // Cut at the root, pasted inside a collection: the list knows the new
    // parent at once, so the path and the next cut's blocked ids follow.
    f.cut("folder:teacher-c06");
    QVERIFY(f.open("teacher-c01"));
    f.settle();
    f.env->service().clearRequests();
    f.notices.clear();
    QVERIFY(f.run(f.vm->_moveClipboardItemHere()));
    f.settle();
    QCOMPARE(writes(f.env->service()),
             QStringList{R"(PUT /api/v1/folders/teacher-c06 {"parent_folder_id":"teacher-c01"})"});
    // The new parent is known without reading the whole list again, so the view model has to have
    // changed its own copy.
    QVERIFY(!wire(f.env->service()).contains(kAll));
    QCOMPARE(f.folder("teacher-c06").parentFolderId, std::optional<QString>("teacher-c01"));
    QCOMPARE(f.vm->subfolders().size(), 1);  // teacher-c05 left it above
    QCOMPARE(f.vm->subfolders().first().id, QStringLiteral("teacher-c06"));
    QVERIFY(f.open("teacher-c06"));
    // The path is now teacher-c01 and then teacher-c06. With the old parent it would have had one
    // entry, and going up would have led to the root.
    QCOMPARE(f.vm->path().size(), 2);
    f.vm->_goUp();
    QCOMPARE(f.vm->currentFolderId(), std::optional<QString>("teacher-c01"));
    f.vm->_goRoot();
    f.vm->_cutFolder(f.folder("teacher-c01"));
    // What a cut collection may not enter is worked out from the same list, so teacher-c06 is
    // blocked as soon as its new parent is cut.
    QVERIFY(MoveClipboardController::instance().item()->blockedFolderIds().contains("teacher-c06"));

    // A lesson into another collection.
    QVERIFY(f.open("teacher-c01"));
    f.cut("video:teach001-lesson");
    f.vm->_goRoot();
    QVERIFY(f.open("teacher-c02"));
    f.settle();
    f.env->service().clearRequests();
    f.notices.clear();
    QVERIFY(f.run(f.vm->_moveClipboardItemHere()));
    // A lesson goes to an address of its own, with "folder_id" in the body; a collection is
    // changed itself, with "parent_folder_id".
    QCOMPARE(writes(f.env->service()),
             QStringList{R"(PUT /api/v1/videos/teach001-lesson/folder {"folder_id":"teacher-c02"})"});
    QCOMPARE(f.notices.first().text, QStringLiteral("Video moved successfully"));
    QVERIFY(!MoveClipboardController::instance().item());
    // teacher-c02 held one lesson before; the moved one makes two, so the open collection was read
    // again after the move.
    QCOMPARE(f.vm->videos().size(), 2);
  }

  void aFailedMoveKeepsTheItemCut_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("notice");
    QTest::newRow("collection") << "folder:teacher-c06"
                                << "/api/v1/folders/teacher-c06"
                                << "Failed to move collection: ";
    QTest::newRow("lesson") << "video:teach003-lesson"
                            << "/api/v1/videos/teach003-lesson/folder"
                            << "Failed to move video: ";
  }
  void aFailedMoveKeepsTheItemCut() {
    QFETCH(QString, item);
    QFETCH(QString, path);
    QFETCH(QString, notice);
    Fixture f;
    QVERIFY(f.started());
    // A lesson has to be cut inside its collection; the collection of the other row is at the top
    // level and can be cut from the root.
    if (item.startsWith("video")) QVERIFY(f.open("teacher-c02"));
    f.cut(item);
    f.vm->_goRoot();
    QVERIFY(f.open("teacher-c04"));
    f.env->service().addFault({"PUT", path.toStdString(), 422, R"({"detail":"Not allowed"})"});
    QVERIFY(f.run(f.vm->_moveClipboardItemHere()));
    QVERIFY(MoveClipboardController::instance().item());
    QCOMPARE(f.notices.size(), 1);
    // The whole text is compared: the notice of the row followed by the detail the service gave,
    // with nothing added.
    QCOMPARE(f.notices[0].text, notice + QStringLiteral("Not allowed"));
    QCOMPARE(f.notices[0].kind, StudioNoticeKind::info);
    // The moving state has to end after a failure too, or the item, which is still cut, could not
    // be moved by another try.
    QVERIFY(!f.vm->isMoving());
  }

  void aSecondMoveHereWhileOneRunsSendsNothing() {
    Fixture f;
    QVERIFY(f.started());
    f.cut("folder:teacher-c06");
    QVERIFY(f.open("teacher-c04"));
    f.env->service().addFault({"PUT", "/api/v1/folders/teacher-c06", 0, "", "", 500, 1});
    f.env->service().clearRequests();
    bool first = false;
    // Launched without waiting for its end, unlike run(), so that the second call meets a move
    // that is still going on.
    f.vm->launch(Fixture::finish(f.vm->_moveClipboardItemHere(), &first), "first");
    // True straight after the launch, with no event loop in between: the mark has to be set before
    // the first request is awaited, or two quick clicks would both get through.
    QVERIFY(f.vm->isMoving());
    // The second call comes to its end without sending anything, while the first is still waiting
    // for the delayed answer.
    QVERIFY(f.run(f.vm->_moveClipboardItemHere()));
    QTRY_VERIFY_WITH_TIMEOUT(first, kWait);
    QCOMPARE(writes(f.env->service()).size(), 1);
    QVERIFY(!f.vm->isMoving());
  }

  // Editing reloads the open collection once saved; deleting asks first,
  // then deletes, tells, and reloads; answers of no change nothing.
  void lessonActionsFollowTheirRules_data() {
    QTest::addColumn<QString>("action");  // "edit" or "delete"
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("failure");   // a 500 "detail" on the DELETE, or ""
    QTest::addColumn<QStringList>("sent");  // every request after the dialog
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("kept");  // the lesson still listed
    const QString reload = folderGet("teacher-c06");
    const QString read = QStringLiteral("GET /api/v1/videos/teach007-lesson");
    const QString remove = QStringLiteral("DELETE /api/v1/videos/teach007-lesson");
    QTest::newRow("edit saved") << "edit" << true << "" << QStringList{reload} << "" << false << true;
    QTest::newRow("edit cancelled") << "edit" << false << "" << QStringList{} << "" << false << true;
    // Three requests in this order: the lesson is read, then deleted, then the open collection is
    // read again. In the failing row the last one is missing.
    QTest::newRow("delete confirmed")
        << "delete" << true << "" << QStringList{read, remove, reload} << "Video deleted" << true << false;
    QTest::newRow("delete dismissed") << "delete" << false << "" << QStringList{} << "" << false << true;
    QTest::newRow("delete fails") << "delete" << true << "Storage is down" << QStringList{read, remove}
                                  << "Failed to delete: Storage is down" << false << true;
  }
  void lessonActionsFollowTheirRules() {
    QFETCH(QString, action);
    QFETCH(bool, answer);
    QFETCH(QString, failure);
    QFETCH(QStringList, sent);
    QFETCH(QString, notice);
    QFETCH(bool, success);
    QFETCH(bool, kept);
    Fixture f;
    QVERIFY(f.started());
    QVERIFY(f.open("teacher-c06"));
    f.settle();
    Video lesson;
    for (const Video& video : f.vm->videos())
      if (video.id == "teach007-lesson") lesson = video;
    QCOMPARE(lesson.id, QStringLiteral("teach007-lesson"));
    if (!failure.isEmpty())
      f.env->service().addFault({"DELETE", "/api/v1/videos/teach007-lesson", 500,
                                 QStringLiteral(R"({"detail":"%1"})").arg(failure).toStdString()});
    // The opening of the collection has left requests behind; with them cleared, the list below
    // can be compared as a whole.
    f.env->service().clearRequests();
    f.notices.clear();
    f.dialogs->answers = {answer};
    QVERIFY(f.run(action == "edit" ? f.vm->_editVideo(lesson) : f.vm->_deleteVideo(lesson)));
    f.settle();
    QCOMPARE(
        f.dialogs->calls.last(),
        (action == "edit" ? QStringLiteral("edit lesson ") : QStringLiteral("delete lesson ")) + lesson.id);
    // Reads are compared here as well as writes, so an edit that was cancelled has to leave the
    // list empty.
    QCOMPARE(wire(f.env->service()), sent);
    QCOMPARE(f.notices.size(), notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty()) {
      QCOMPARE(f.notices[0].text, notice);
      QCOMPARE(f.notices[0].kind, success ? StudioNoticeKind::success : StudioNoticeKind::info);
    }
    bool listed = false;
    for (const Video& video : f.vm->videos()) listed = listed || video.id == lesson.id;
    QCOMPARE(listed, kept);
    // None of the lesson actions moves the view, whether they succeed, fail or are dismissed.
    QCOMPARE(f.vm->currentFolderId(), std::optional<QString>("teacher-c06"));
  }

  void theDeleteQuestionNamesTheLesson_data() {
    // A QVariant can tell "no title" from "an empty title": an invalid one leaves the lesson's
    // title unset. Both have to give the same question, with "this video" in place of the name.
    QTest::addColumn<QVariant>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("titled") << QVariant("Linking words")
                            << R"(Delete "Linking words"? This cannot be undone.)";
    QTest::newRow("no title") << QVariant() << R"(Delete "this video"? This cannot be undone.)";
    QTest::newRow("empty title") << QVariant("") << R"(Delete "this video"? This cannot be undone.)";
  }
  void theDeleteQuestionNamesTheLesson() {
    QFETCH(QVariant, title);
    QFETCH(QString, message);
    Video video;
    if (title.isValid()) video.title = title.toString();
    QCOMPARE(TeacherDashboardViewModel::deleteVideoMessage(video), message);
  }

  // A decision is one PUT without a body; success drops the request from
  // the list without reading it again, failure keeps it.
  void decisionsShortenTheListOnlyOnSuccess_data() {
    QTest::addColumn<bool>("approve");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("status");  // a fault on the PUT, 0 for none
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("approve") << true << "sub-pending-sara" << 0 << "Subscription approved" << true
                             << QStringList{"sub-pending-learner3", "sub-pending-kenji"};
    // A rejection that went through is told with kind info, not success, so `success` is false
    // here although the request leaves the list.
    QTest::newRow("reject") << false << "sub-pending-kenji" << 0 << "Subscription rejected" << false
                            << QStringList{"sub-pending-sara", "sub-pending-learner3"};
    QTest::newRow("approve fails") << true << "sub-pending-sara" << 500 << "Failed to approve: boom" << false
                                   << QStringList{"sub-pending-sara", "sub-pending-learner3",
                                                  "sub-pending-kenji"};
    QTest::newRow("reject fails") << false << "sub-pending-learner3" << 500 << "Failed to reject: boom"
                                  << false
                                  << QStringList{"sub-pending-sara", "sub-pending-learner3",
                                                 "sub-pending-kenji"};
  }
  void decisionsShortenTheListOnlyOnSuccess() {
    QFETCH(bool, approve);
    QFETCH(QString, id);
    QFETCH(int, status);
    QFETCH(QString, notice);
    QFETCH(bool, success);
    QFETCH(QStringList, left);
    Fixture f;
    QVERIFY(f.started());
    const QString path =
        QStringLiteral("/api/v1/subscriptions/%1/%2").arg(id, approve ? "approve" : "reject");
    if (status) f.env->service().addFault({"PUT", path.toStdString(), status, R"({"detail":"boom"})"});
    f.env->service().clearRequests();
    QSignalSpy changed(f.vm.get(), &TeacherDashboardViewModel::changed);
    QVERIFY(f.run(approve ? f.vm->_approveSubscription(id) : f.vm->_rejectSubscription(id)));
    f.settle();
    // The PUT is the only request: the shorter list comes from the view model's own copy and not
    // from another read.
    QCOMPARE(wire(f.env->service()), QStringList{QStringLiteral("PUT ") + path});
    QVERIFY(f.env->service().requests().front().body.empty());
    QCOMPARE(f.notices.size(), 1);
    QCOMPARE(f.notices[0].text, notice);
    QCOMPARE(f.notices[0].kind, success ? StudioNoticeKind::success : StudioNoticeKind::info);
    QStringList ids;
    for (const SubscriberInfo& request : f.vm->pendingRequests()) ids << request.subscriptionId;
    // The remaining requests keep their order; after a failure the list is the full one from
    // before.
    QCOMPARE(ids, left);
    // The mark has to be taken off on success and failure alike, or a request that could not be
    // decided would stay blocked.
    QVERIFY(!f.vm->isDeciding(id));
    // The menu's number is read on `changed`.
    if (!status) QVERIFY(changed.count() > 0);
  }

  // An approved learner is a member: the members' collection opens for them.
  void approvingOpensTheMembersCollection() {
    Fixture f;
    QVERIFY(f.started());
    // Signs in as the given learner, reads the members' collection and signs the teacher in again,
    // because the decision that follows has to be sent as the teacher.
    const auto lockedFor = [&f](const std::string& email) {
      f.env->signIn(email);
      auto folder = awaitTask(TeacherFolderService().getFolder(QStringLiteral("teacher-c02")));
      f.env->signIn(dev::DevService::teacherEmail());
      return folder.ok() ? folder.get().isLocked : false;
    };
    // Checked before the approval as well, so that the change afterwards is known to come from it.
    QVERIFY(lockedFor("learner2@quorvane.test"));
    QVERIFY(f.run(f.vm->_approveSubscription("sub-pending-sara")));
    QVERIFY(!lockedFor("learner2@quorvane.test"));
    // The approval of one learner must not open the collection for another, who has not been
    // approved.
    QVERIFY(lockedFor("learner4@quorvane.test"));
  }

  // A request whose id is missing: the service's answer, nothing else.
  void aRequestWithoutIdFailsAtTheService() {
    Fixture f;
    QVERIFY(f.started());
    f.env->service().clearRequests();
    // The empty id is not caught beforehand: the request goes out and fails, which becomes the
    // usual notice, and all three requests stay listed.
    QVERIFY(f.run(f.vm->_approveSubscription(QString())));
    QCOMPARE(f.notices.size(), 1);
    QVERIFY(f.notices[0].text.startsWith("Failed to approve: "));
    QCOMPARE(f.vm->pendingRequests().size(), 3);
  }

  // While a decision runs, another on the same request sends nothing;
  // another request can be decided meanwhile. The last one empties the list.
  void oneDecisionPerRequestAtATime() {
    Fixture f;
    QVERIFY(f.started());
    f.env->service().addFault({"PUT", "/api/v1/subscriptions/sub-pending-sara/approve", 0, "", "", 500, 1});
    f.env->service().clearRequests();
    QSignalSpy requests(f.vm.get(), &TeacherDashboardViewModel::requestsChanged);
    bool first = false;
    f.vm->launch(Fixture::finish(f.vm->_approveSubscription("sub-pending-sara"), &first), "first");
    // The mark is there as soon as the task has been launched and belongs to this one request.
    // requestsChanged has come once by then, which lets a view follow the change.
    QVERIFY(f.vm->isDeciding("sub-pending-sara"));
    QVERIFY(!f.vm->isDeciding("sub-pending-kenji"));
    QCOMPARE(requests.count(), 1);
    QVERIFY(f.run(f.vm->_approveSubscription("sub-pending-sara")));
    // A rejection is turned away just like a second approval: what counts is the request being
    // decided, not the decision.
    QVERIFY(f.run(f.vm->_rejectSubscription("sub-pending-sara")));
    QVERIFY(f.run(f.vm->_rejectSubscription("sub-pending-kenji")));
    QTRY_VERIFY_WITH_TIMEOUT(first, kWait);
    // The two decisions overlap, so they are sorted here to compare which were sent, not in what
    // order.
    QStringList sent = writes(f.env->service());
    sent.sort();
    QCOMPARE(sent, (QStringList{"PUT /api/v1/subscriptions/sub-pending-kenji/reject",
                                "PUT /api/v1/subscriptions/sub-pending-sara/approve"}));
    QStringList texts;
    for (const Notice& notice : f.notices) texts << notice.text;
    // The order does matter here: the approval was started first but its answer is delayed, so the
    // rejection of the other request is told before it.
    QCOMPARE(texts, (QStringList{"Subscription rejected", "Subscription approved"}));
    // The first two decisions have taken their requests off the list, so this one removes the
    // last.
    QVERIFY(f.run(f.vm->_approveSubscription("sub-pending-learner3")));
    QVERIFY(f.vm->pendingRequests().isEmpty());
    // No decision read the list again.
    QVERIFY(!wire(f.env->service()).contains(kRequests));
  }

  // A reload's list of requests, read before a request was decided and
  // answering after: the decided request stays off the list, while the
  // collections of that reload still show.
  void aListReadBeforeADecisionKeepsItOff_data() {
    QTest::addColumn<bool>("approve");
    QTest::newRow("approve") << true;
    QTest::newRow("reject") << false;
  }
  void aListReadBeforeADecisionKeepsItOff() {
    QFETCH(bool, approve);
    Fixture f;
    QVERIFY(f.started());
    // The service's real answer is fetched while sub-pending-sara is still pending. Given to the
    // held request below, it becomes a list from before the decision that arrives after it.
    auto listed = awaitTask(
        ApiClient::instance().get(QStringLiteral("/subscriptions/my-subscribers"),
                                  QueryParams{{QStringLiteral("status"), QStringLiteral("pending")}}));
    QVERIFY(listed.ok());
    auto gate = std::make_shared<dev::FaultGate>();
    dev::Fault held{
        "GET", "/api/v1/subscriptions/my-subscribers", 200, listed.get().data.dump(), "application/json", 0,
        1};
    held.gate = gate;
    f.env->service().addFault(held);
    bool reloaded = false;
    f.vm->launch(Fixture::finish(f.vm->_loadData(), &reloaded), "reload");
    // The reload must have sent its request for the list before the decision is made, or it would
    // count as one asked for afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(gate->held() == 1, kWait);

    const QString id = QStringLiteral("sub-pending-sara");
    // The decision runs to its end while the reload is still waiting, so when the gate opens the
    // old list names a request that has already been decided.
    QVERIFY(f.run(approve ? f.vm->_approveSubscription(id) : f.vm->_rejectSubscription(id)));
    gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(reloaded, kWait);
    QStringList ids;
    for (const SubscriberInfo& request : f.vm->pendingRequests()) ids << request.subscriptionId;
    QCOMPARE(ids, (QStringList{"sub-pending-learner3", "sub-pending-kenji"}));
    // Leaving the decided request out does not cost the rest of the reload: loading ends and the
    // collections are shown.
    QVERIFY(!f.vm->isLoading());
    QVERIFY(!f.vm->_topLevelFolders().isEmpty());

    // A reload asked for after the decision shows what the service answers.
    answerOnce(f.env->service(), "/api/v1/subscriptions/my-subscribers", listed.get().data.dump());
    QVERIFY(f.run(f.vm->_loadData()));
    ids.clear();
    for (const SubscriberInfo& request : f.vm->pendingRequests()) ids << request.subscriptionId;
    // The same answer is taken as it is this time, with all three requests. A decided id is kept
    // off only the lists asked for before its decision, not for good.
    QCOMPARE(ids, (QStringList{"sub-pending-sara", "sub-pending-learner3", "sub-pending-kenji"}));
  }
};

// Runs with a QCoreApplication, so nothing in this test may create a widget; the dialogs are
// replaced by RecordingDialogs.
QTEST_GUILESS_MAIN(TestTeacherDashboardViewModel)
#include "tst_teacher_dashboard_view_model.moc"
