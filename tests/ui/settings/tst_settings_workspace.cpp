// The workspace tab's operations on the settings view-model, against the
// development service and a workspace in a temporary folder with its own
// recycle bin: choosing the folder, analyses that succeed, fail or overlap,
// and carrying a plan out (also while the screen closes).
#include "core/auth/auth_provider.h"
#include "core/platform/key_value_store.h"
#include "core/workspace/workspace_service.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/media_fixtures.h"
#include "support/core/memory_key_value_store.h"
#include "support/core/test_env.h"
#include "support/core/workspace_fixture.h"
#include "support/ui/fake_file_picker.h"
#include "ui/settings/label_settings_view_model.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

const QString kError = QStringLiteral(" [error]");
const QString kSuccess = QStringLiteral(" [success]");
using Counts = QMap<QString, int>;
constexpr auto kSyncData = "/api/v1/videos/workspace/sync-data";
// The eight characters a video's file name carries of its id.
constexpr auto kVideoId = "c0ffee00-0000-4000-8000-000000000001";

QString kindText(SettingsNoticeKind kind) {
  switch (kind) {
    case SettingsNoticeKind::success:
      return kSuccess;
    case SettingsNoticeKind::error:
      return kError;
    case SettingsNoticeKind::info:
      break;
  }
  return QStringLiteral(" [info]");
}

}  // namespace

class TestSettingsWorkspace : public QObject, WorkspaceFixture {
  Q_OBJECT

  std::unique_ptr<LabelSettingsViewModel> vm;
  std::unique_ptr<QSignalSpy> notices;
  FakeFilePicker* picker = nullptr;

  QStringList noticeLines() const {
    QStringList out;
    for (const auto& args : *notices)
      out << args.at(0).toString() + kindText(args.at(1).value<SettingsNoticeKind>());
    return out;
  }

  void newViewModel() {
    vm = std::make_unique<LabelSettingsViewModel>(LabelSettingsViewModel::workspaceTab);
    notices = std::make_unique<QSignalSpy>(vm.get(), &LabelSettingsViewModel::noticeRequested);
    awaitTask(vm->_loadWorkspaceFolderPath());
  }

  // A local video of the library whose file lies outside the workspace: a
  // plan copies it into "Unit 1".
  bool seedVideoToCopy() {
    const MediaFixtures& media = MediaFixtures::get();
    if (!media.available()) return false;
    QDir().mkpath(sources);
    if (!QFile::copy(media.colourClip(), sources + QStringLiteral("/clip.mp4"))) return false;
    seedLibrary({{"f1", "Unit 1", ""}}, {{kVideoId, "Clip", "f1", "{S}/clip.mp4"}});
    return true;
  }

  // A stray video file (to the bin), an emptied directory (removed) and a
  // directory that keeps a text file.
  void plantStrays() {
    writeFile(root + QStringLiteral("/[zzzzzzzz]_x.mp4"));
    QDir().mkpath(root + QStringLiteral("/old"));
    writeFile(root + QStringLiteral("/keep/notes.txt"), "notes");
  }

  static QString planSummary(const WorkspaceSyncResult& plan) {
    return QStringLiteral("copy=%1 delete=%2 move=%3 folders=%4")
        .arg(plan.videosToCopy.size())
        .arg(plan.videosToDelete.size())
        .arg(plan.videosToMove.size())
        .arg(plan.foldersToDelete.size());
  }

  void analyze() { awaitTask(vm->_analyzeSync()); }
  int syncDataRequests() const { return int(env->service().requestsTo("GET", kSyncData).size()); }

 private Q_SLOTS:
  void initTestCase() { qRegisterMetaType<SettingsNoticeKind>(); }

  void init() {
    setUp(QStringLiteral("W"));
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    seedLibrary({}, {});
    picker = &FakeFilePicker::install();
    newViewModel();
    QCOMPARE(vm->workspaceFolderPath().value_or(QString()), root);
  }

  void cleanup() {
    WorkspaceService::setCopyHookForTesting({});
    notices.reset();
    vm.reset();
    AuthProvider::resetForTesting();
    tearDown();
  }

  void choosingAFolder_data() {
    QTest::addColumn<QString>("answer");  // what the dialog gives
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("stored");  // the answer became the folder
    QTest::newRow("cancel") << "cancel"
                            << "" << false;
    QTest::newRow("a file") << "file"
                            << "Selected folder does not exist" + kError << false;
    QTest::newRow("nothing there") << "missing"
                                   << "Selected folder does not exist" + kError << false;
    QTest::newRow("a directory") << "dir"
                                 << "Workspace folder path updated successfully" + kSuccess << true;
    QTest::newRow("non-ASCII name") << "dir:Vidéos ویدیو 映像"
                                    << "Workspace folder path updated successfully" + kSuccess << true;
    QTest::newRow("300 characters") << "dir:" + QString(60, 'a') + "/" + QString(60, 'b') + "/" +
                                           QString(60, 'c') + "/" + QString(60, 'd') + "/" + QString(55, 'e')
                                    << "Workspace folder path updated successfully" + kSuccess << true;
    QTest::newRow("removed after the test")
        << "vanishing"
        << "Failed to update workspace folder path: Folder path does not exist" + kError << false;
    QTest::newRow("the dialog fails") << "fail"
                                      << "Failed to select folder: dialog broke" + kError << false;
    QTest::newRow("the store refuses the write")
        << "refused"
        << "Failed to update workspace folder path: The preference store refused to save it" + kError
        << false;
  }
  void choosingAFolder() {
    QFETCH(QString, answer);
    QFETCH(QString, notice);
    QFETCH(bool, stored);
    const QString base = env->tempPath() + QStringLiteral("/chosen");
    QString chosen = base;
    if (answer == "file") {
      chosen = writeFile(base + QStringLiteral("/video.mp4"));
    } else if (answer.startsWith("dir")) {
      if (answer.startsWith("dir:")) chosen = base + QLatin1Char('/') + answer.mid(4);
      QVERIFY(QDir().mkpath(chosen));
    } else if (answer == "refused") {
      QVERIFY(QDir().mkpath(chosen));
      auto store = std::make_unique<MemoryKeyValueStore>();
      store->values.insert(QStringLiteral("workspace_folder_path"), root);
      store->values.insert(QStringLiteral("workspace_folder_owner"), account);
      store->failWrites = true;
      KeyValueStore::setInstance(std::move(store));
    } else if (answer == "vanishing") {
      QVERIFY(QDir().mkpath(chosen));
      // The directory goes between the tab's test and the store.
      connect(vm.get(), &LabelSettingsViewModel::changed, this, [this, chosen] {
        if (vm->isFolderSaving()) QDir(chosen).removeRecursively();
      });
    }
    if (answer != "cancel") picker->directory = chosen;
    if (answer == "fail") picker->failure = QStringLiteral("dialog broke");
    bool sawSaving = false;
    connect(vm.get(), &LabelSettingsViewModel::changed, this,
            [this, &sawSaving] { sawSaving |= vm->isFolderSaving(); });

    awaitTask(vm->_selectWorkspaceFolder());

    QCOMPARE(picker->calls.size(), 1);
    QCOMPARE(picker->calls[0].op, QStringLiteral("getDirectoryPath"));
    QCOMPARE(noticeLines(), notice.isEmpty() ? QStringList{} : QStringList{notice});
    QVERIFY(!vm->isFolderSaving());
    QCOMPARE(sawSaving, stored || answer == "vanishing" || answer == "refused");
    const QString expected = stored ? chosen : root;
    QCOMPARE(vm->workspaceFolderPath().value_or(QString()), expected);
    auto kept = awaitTask(workspace.getWorkspaceFolderPath());
    QCOMPARE(kept.get().value_or(QString()), expected);
    // Choosing copies, moves and removes nothing.
    QCOMPARE(entriesBelow(root), QStringList{});
  }

  // Another account signed in on the same computer finds no workspace
  // folder: the one on record is the first account's.
  void anotherAccountHasNoFolder() {
    env->signIn(dev::DevService::teacherEmail());
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    QCOMPARE(AuthProvider::instance().user()->id, QStringLiteral("user_teacher"));
    newViewModel();
    QCOMPARE(vm->workspaceFolderPath(), std::nullopt);
    QVERIFY(!vm->canAnalyzeSync());
    awaitTask(vm->_analyzeSync());
    QCOMPARE(syncDataRequests(), 0);
    QVERIFY(!vm->isApplySyncOffered());
  }

  // A plan belongs to the folder it was made for: a new folder drops it, and
  // an analysis of the old folder still running is dropped too.
  void aNewFolderDropsThePlan() {
    plantStrays();
    analyze();
    QVERIFY(vm->isSyncPanelShown());
    QVERIFY(vm->isApplySyncOffered());
    const QString other = env->tempPath() + QStringLiteral("/other");
    QVERIFY(QDir().mkpath(other));

    auto held = std::make_shared<dev::FaultGate>();
    env->service().addFault(
        dev::Fault{.method = "GET", .pathRegex = kSyncData, .status = 0, .times = 1, .gate = held});
    vm->analyzeSync();
    QVERIFY(vm->isAnalysing());
    picker->directory = other;
    awaitTask(vm->_selectWorkspaceFolder());
    QVERIFY(!vm->syncPlan());
    QVERIFY(!vm->isSyncPanelShown());
    QVERIFY(!vm->isAnalysing());
    QVERIFY(vm->canAnalyzeSync());
    vm->executeSync();  // nothing held: nothing happens
    QVERIFY(!vm->isExecuting());
    // The old folder's answer arrives and changes nothing.
    QVERIFY(spinUntil([&] { return held->held() == 1; }));
    held->open();
    QVERIFY(clientSettled());
    QVERIFY(!vm->syncPlan());
    QVERIFY(!vm->isSyncPanelShown());

    analyze();
    QVERIFY(vm->isSyncPanelShown());
    QVERIFY(vm->syncPlan()->isEmpty());
    QVERIFY(QFile::exists(root + QStringLiteral("/[zzzzzzzz]_x.mp4")));
    QCOMPARE(noticeLines(), QStringList{"Workspace folder path updated successfully" + kSuccess});
  }

  void analysesShowThePlan() {
    QVERIFY(!vm->isSyncPanelShown());
    analyze();
    QVERIFY(vm->isSyncPanelShown());
    QVERIFY(vm->syncPlan()->isEmpty());
    QVERIFY(!vm->isApplySyncOffered());  // "Workspace is in sync!"
    QVERIFY(seedVideoToCopy());
    plantStrays();
    analyze();
    QCOMPARE(planSummary(*vm->syncPlan()), QStringLiteral("copy=1 delete=1 move=0 folders=1"));
    QVERIFY(vm->isApplySyncOffered());
    QVERIFY(!vm->isAnalysing());
    QCOMPARE(noticeLines(), QStringList{});
  }

  // A failed analysis is never "in sync" and never applied; the plan shown
  // before stays.
  void failedAnalysesKeepTheEarlierPlan_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");  // part of the notice
    QTest::newRow("500") << "500"
                         << "";
    QTest::newRow("null storage_ref") << "null"
                                      << "storage_ref";
    QTest::newRow("workspace gone") << "gone"
                                    << "does not exist";
  }
  void failedAnalysesKeepTheEarlierPlan() {
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    const auto inject = [&] {
      if (fault == "500") {
        env->service().addFault(
            dev::Fault{"GET", kSyncData, 500, R"({"detail":"boom"})", "application/json", 0, 1});
      } else if (fault == "null") {
        env->service().addFault(dev::Fault{
            "GET", kSyncData, 200, R"({"videos":[{"id":"v1","title":"A","storage_ref":null}],"folders":[]})",
            "application/json", 0, 1});
      } else {
        QDir().rename(root, root + QStringLiteral("-unplugged"));
      }
    };
    for (int round = 0; round < 2; ++round) {
      notices->clear();
      inject();
      analyze();
      const QStringList lines = noticeLines();
      QCOMPARE(lines.size(), 1);
      QVERIFY2(lines[0].startsWith("Failed to analyze sync: ") && lines[0].endsWith(kError) &&
                   lines[0].contains(reason),
               qPrintable(lines[0]));
      QVERIFY(!vm->isAnalysing());
      if (round == 0) {
        // Nothing was shown before: still nothing, never "in sync".
        QVERIFY(!vm->syncPlan());
        QVERIFY(!vm->isSyncPanelShown());
        if (fault == "gone") QDir().rename(root + QStringLiteral("-unplugged"), root);
        plantStrays();
        analyze();
        QVERIFY(vm->isApplySyncOffered());
      } else {
        QCOMPARE(planSummary(*vm->syncPlan()), QStringLiteral("copy=0 delete=1 move=0 folders=1"));
        QVERIFY(vm->isSyncPanelShown());
        QVERIFY(vm->isApplySyncOffered());
      }
    }
    QVERIFY(QFile::exists(root + (fault == "gone" ? QStringLiteral("-unplugged") : QString()) +
                          QStringLiteral("/[zzzzzzzz]_x.mp4")));
  }

  // Two analyses at once: the one started later decides, whichever answers
  // first, and the analysing flag follows it.
  void theLaterAnalysisWins_data() {
    QTest::addColumn<bool>("olderAnswersLast");
    QTest::newRow("older answers last") << true;
    QTest::newRow("older answers first") << false;
  }
  void theLaterAnalysisWins() {
    QFETCH(bool, olderAnswersLast);
    QVERIFY(seedVideoToCopy());
    // The older analysis sees an empty library (nothing to do), the newer
    // one the real library (one video to copy).
    const std::string empty = R"({"videos":[],"folders":[]})";
    env->service().addFault(
        dev::Fault{"GET", kSyncData, 200, empty, "application/json", olderAnswersLast ? 900 : 300, 1});
    env->service().addFault(dev::Fault{"GET", kSyncData, 0, "", "", olderAnswersLast ? 300 : 900, 1});
    auto older = vm->_analyzeSync();
    QVERIFY(spinUntil([&] { return syncDataRequests() == 1; }));
    auto newer = vm->_analyzeSync();
    if (olderAnswersLast) {
      awaitTask(std::move(newer));
      QVERIFY(!vm->isAnalysing());
      QCOMPARE(vm->syncPlan()->videosToCopy.size(), 1);
      awaitTask(std::move(older));
    } else {
      awaitTask(std::move(older));
      QVERIFY(vm->isAnalysing());
      QVERIFY(!vm->syncPlan());
      QVERIFY(!vm->isSyncPanelShown());
      awaitTask(std::move(newer));
    }
    QCOMPARE(vm->syncPlan()->videosToCopy.size(), 1);
    QVERIFY(!vm->isAnalysing());
    QCOMPARE(noticeLines(), QStringList{});
  }

  void applyingCarriesThePlanOut() {
    QVERIFY(seedVideoToCopy());
    plantStrays();
    analyze();
    QCOMPARE(planSummary(*vm->syncPlan()), QStringLiteral("copy=1 delete=1 move=0 folders=1"));
    env->service().clearRequests();

    vm->executeSync();
    QVERIFY(vm->isExecuting());
    vm->executeSync();  // a second press while the first runs: nothing
    QVERIFY(spinUntil([&] { return !notices->isEmpty(); }));

    QCOMPARE(noticeLines(),
             QStringList{"Sync completed: 1 copied, 1 deleted, 0 moved, 1 folders deleted" + kSuccess});
    QVERIFY(!vm->isExecuting());
    // The stray file went to the bin, not away; the directory that holds
    // a text file stays.
    QVERIFY(QFile::exists(bin + QStringLiteral("/[zzzzzzzz]_x.mp4")));
    QCOMPARE(entriesBelow(root),
             (QStringList{"Unit 1/", "Unit 1/[c0ffee00]_Clip.mp4", "keep/", "keep/notes.txt"}));
    QVERIFY(QFile::exists(sources + QStringLiteral("/clip.mp4")));
    // The analysis after the sync found nothing left to do.
    QCOMPARE(syncDataRequests(), 1);
    QVERIFY(vm->syncPlan()->isEmpty());
    QVERIFY(!vm->isApplySyncOffered());
  }

  void completedCounts_data() {
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<QString>("text");
    QTest::newRow("all four") << Counts{{"copied", 2}, {"deleted", 0}, {"moved", 1}, {"folders_deleted", 1}}
                              << "Sync completed: 2 copied, 0 deleted, 1 moved, 1 folders deleted";
    QTest::newRow("nothing") << Counts{{"copied", 0}, {"deleted", 0}, {"moved", 0}, {"folders_deleted", 0}}
                             << "Sync completed: 0 copied, 0 deleted, 0 moved";
    QTest::newRow("no folders_deleted") << Counts{{"copied", 3}, {"deleted", 4}, {"moved", 5}}
                                        << "Sync completed: 3 copied, 4 deleted, 5 moved";
    QTest::newRow("nothing counted") << Counts{} << "Sync completed: 0 copied, 0 deleted, 0 moved";
  }
  void completedCounts() {
    QFETCH(Counts, counts);
    QFETCH(QString, text);
    QCOMPARE(LabelSettingsViewModel::syncCompletedText(counts), text);
  }

  // The analysis after a sync fails: both notices in order, and the plan
  // carried out stays on show without being offered again.
  void aFailedReanalysisKeepsTheCarriedOutPlan() {
    plantStrays();
    analyze();
    const quint64 version = vm->syncPlanVersion();
    env->service().addFault(
        dev::Fault{"GET", kSyncData, 500, R"({"detail":"boom"})", "application/json", 0, 1});
    awaitTask(vm->_executeSync());
    const QStringList lines = noticeLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("Failed to analyze sync: ") && lines[0].endsWith(kError),
             qPrintable(lines[0]));
    QCOMPARE(lines[1], "Sync completed: 0 copied, 1 deleted, 0 moved, 1 folders deleted" + kSuccess);
    QCOMPARE(vm->syncPlanVersion(), version);
    QCOMPARE(planSummary(*vm->syncPlan()), QStringLiteral("copy=0 delete=1 move=0 folders=1"));
    QVERIFY(vm->isSyncPlanApplied());
    QVERIFY(!vm->isApplySyncOffered());
    QVERIFY(vm->isSyncPanelShown());
    vm->executeSync();
    QVERIFY(!vm->isExecuting());
    // The next successful analysis offers its own plan again.
    plantStrays();
    analyze();
    QVERIFY(vm->isApplySyncOffered());
  }

  // The screen closes while an analysis waits for the service: its answer
  // is dropped without a notice or a crash.
  void closingTheScreenDuringAnAnalysis() {
    plantStrays();
    QObject listener;
    int told = 0;
    connect(vm.get(), &LabelSettingsViewModel::noticeRequested, &listener, [&told] { ++told; });
    auto held = std::make_shared<dev::FaultGate>();
    env->service().addFault(dev::Fault{.method = "GET",
                                       .pathRegex = kSyncData,
                                       .status = 500,
                                       .body = R"({"detail":"late"})",
                                       .times = 1,
                                       .gate = held});
    vm->analyzeSync();
    QVERIFY(spinUntil([&] { return held->held() == 1; }));
    notices.reset();
    vm.reset();
    held->open();
    QVERIFY(clientSettled());
    QCOMPARE(told, 0);
    QVERIFY(QFile::exists(root + QStringLiteral("/[zzzzzzzz]_x.mp4")));
  }

  // A folder chosen while a plan is carried out: the rest of the plan still
  // runs in the folder it was made for, and nothing lands in the new one.
  void aFolderChosenDuringASyncTakesNothingAlong() {
    const MediaFixtures& media = MediaFixtures::get();
    if (!media.available()) QSKIP("ffmpeg is not available");
    QDir().mkpath(sources);
    QVERIFY(QFile::copy(media.colourClip(), sources + QStringLiteral("/clip.mp4")));
    QVERIFY(QFile::copy(media.colourClip(), sources + QStringLiteral("/clip2.mp4")));
    const QString secondId = QStringLiteral("c0ffee02-0000-4000-8000-000000000002");
    seedLibrary({{"f1", "Unit 1", ""}, {"f2", "Unit 2", ""}},
                {{kVideoId, "Clip", "f1", "{S}/clip.mp4"},
                 {secondId, "Clip 2", "f1", "{S}/clip2.mp4"},
                 {"c0ffee03-0000-4000-8000-000000000003", "Placed", "f2", "Unit 1/[c0ffee03]_Placed.mp4"}});
    // A file in the wrong folder: the plan moves it to "Unit 2".
    writeFile(root + QStringLiteral("/Unit 1/[c0ffee03]_Placed.mp4"));
    analyze();
    QCOMPARE(planSummary(*vm->syncPlan()), QStringLiteral("copy=2 delete=0 move=1 folders=0"));
    const QString other = env->tempPath() + QStringLiteral("/other");
    QVERIFY(QDir().mkpath(other));
    auto held = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    WorkspaceService::setCopyHookForTesting([held, release] {
      held->release();
      release->acquire();
    });
    vm->executeSync();
    QVERIFY(spinUntil([&] { return held->available() > 0; }));
    picker->directory = other;
    awaitTask(vm->_selectWorkspaceFolder());
    QCOMPARE(vm->workspaceFolderPath().value_or(QString()), other);
    release->release(2);  // this copy and the next
    QVERIFY(spinUntil([&] { return !vm->isExecuting(); }));
    QCOMPARE(entriesBelow(other), QStringList{});
    QVERIFY(QFile::exists(root + QStringLiteral("/Unit 1/[c0ffee00]_Clip.mp4")));
    QVERIFY(QFile::exists(root + QStringLiteral("/Unit 1/[c0ffee02]_Clip 2.mp4")));
    QVERIFY(QFile::exists(root + QStringLiteral("/Unit 2/[c0ffee03]_Placed.mp4")));
    QCOMPARE(storageRefOnService(secondId), std::optional(QStringLiteral("Unit 1/[c0ffee02]_Clip 2.mp4")));
  }

  // The screen closes while a plan is carried out: the service finishes it,
  // nothing is told and nothing crashes.
  void closingTheScreenDuringASync() {
    QVERIFY(seedVideoToCopy());
    plantStrays();
    analyze();
    notices->clear();
    auto held = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    WorkspaceService::setCopyHookForTesting([held, release] {
      held->release();
      release->acquire();
    });
    QObject listener;
    int told = 0;
    connect(vm.get(), &LabelSettingsViewModel::noticeRequested, &listener, [&told] { ++told; });
    vm->executeSync();
    QVERIFY(spinUntil([&] { return held->available() > 0; }));
    notices.reset();
    vm.reset();
    release->release();
    QVERIFY(spinUntil([&] {
      return QFile::exists(bin + QStringLiteral("/[zzzzzzzz]_x.mp4")) &&
             !QDir(root + QStringLiteral("/old")).exists();
    }));
    QVERIFY(QFile::exists(root + QStringLiteral("/Unit 1/[c0ffee00]_Clip.mp4")));
    QVERIFY(clientSettled());
    QCOMPARE(told, 0);
  }
};

QTEST_GUILESS_MAIN(TestSettingsWorkspace)
#include "tst_settings_workspace.moc"
