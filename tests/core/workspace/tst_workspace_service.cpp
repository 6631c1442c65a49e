#include "core/base/logger.h"
#include "core/library/library_workspace.h"
#include "core/library/teacher_folder_service.h"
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

namespace {

QString writeFile(const QString& path, const QByteArray& bytes = "video bytes") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(bytes);
  return path;
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `root`, as paths relative to it, sorted.
QStringList filesBelow(const QString& root) {
  QStringList out;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  out.sort();
  return out;
}

QString native(const char* relative) { return QDir::toNativeSeparators(QString::fromUtf8(relative)); }

}  // namespace

class TestWorkspaceService : public QObject, WorkspaceFixture {
  Q_OBJECT

  WorkspaceService workspace;

  QString createFolder(const QString& title, const std::optional<QString>& parent = std::nullopt) {
    NewFolder folder;
    folder.title = title;
    folder.parentFolderId = parent;
    auto created = awaitTask(TeacherFolderService().createFolder(folder));
    return created.ok() ? created.get().id : QString();
  }
  // A video the service keeps in `folderId`, as a registration leaves it.
  void addServiceVideo(const QString& id, const QString& folderId) {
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
    for (const auto& r : env->service().requests()) out << QString::fromStdString(r.method + " " + r.path);
    return out;
  }

 private Q_SLOTS:
  void init() {
    setUp(QStringLiteral("workspace"));
    env->service().clearRequests();
  }

  void cleanup() {
    WorkspaceService::setCopyHookForTesting({});
    tearDown();
  }

  void sanitizedNames_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    const QString long150(150, QLatin1Char('x'));
    QString pairAcrossCut = QString(99, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + "b";
    QTest::newRow("forbidden only") << "???"
                                    << "___";
    QTest::newRow("separators and colon") << "a/b:c"
                                          << "a_b_c";
    QTest::newRow("blanks and dots around") << "  ..x..  "
                                            << "x";
    QTest::newRow("leading blank kept after the dot") << ". abc"
                                                      << " abc";
    QTest::newRow("dots and blanks only") << ". ."
                                          << "Untitled";
    QTest::newRow("trailing blank and dot") << "abc ."
                                            << "abc";
    QTest::newRow("device name") << "CON"
                                 << "CON_";
    QTest::newRow("device name with extension") << "con.txt"
                                                << "con.txt_";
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
    QTest::newRow("short id of a long id") << "[abcdefgh]_T.mp4"
                                           << "abcdefgh1234" << true;
    QTest::newRow("whole id of 8") << "[abcdefgh]_T.mp4"
                                   << "abcdefgh" << true;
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
    QTest::newRow("closing bracket") << "[a_b]_x.mkv"
                                     << "a]b" << true;
    QTest::newRow("no id") << "clip.mp4"
                           << "clip" << false;
  }
  void idsCarriedAndOwned() {
    QFETCH(QString, fileName);
    QFETCH(QString, videoId);
    QFETCH(bool, owned);
    const auto id = WorkspaceService::_extractVideoIdFromFilename(fileName);
    QCOMPARE(id.has_value() && workspace_naming::fileBelongsToVideo(*id, videoId), owned);
  }

  void fileNames() {
    using workspace_naming::extensionOf;
    using workspace_naming::videoFileName;
    QCOMPARE(videoFileName("abcde", "T", extensionOf("/x/a.MP4")), "[abcde]_T.MP4");
    QCOMPARE(videoFileName("0123456789abcdef0123456789abcdef0123", "T", extensionOf("/x/noext")),
             "[01234567]_T.mp4");
    QCOMPARE(videoFileName("a/../../b", "T", extensionOf(".hidden")), "[a_.._.._]_T.mp4");
    QCOMPARE(videoFileName("id", "T", extensionOf("C:\\dir.d\\clip")), "[id]_T.mp4");
  }

  void copyIntoNestedFolder() {
    // demo-f03 "Grammar: Part 1?" lies in demo-f01 "Everyday English".
    const QString source = writeFile(sources + "/Clip.MKV", "abc");
    auto copied = awaitTask(workspace.copyVideoToWorkspace(
        QStringLiteral("demo-f03"), source, QStringLiteral("abcde"), QStringLiteral("My clip")));
    QCOMPARE(copied.get(), native("Everyday English/Grammar_ Part 1_/[abcde]_My clip.MKV"));
    QCOMPARE(readFile(root + "/Everyday English/Grammar_ Part 1_/[abcde]_My clip.MKV"), QByteArray("abc"));
    QVERIFY(QFile::exists(source));
    QCOMPARE(requestLines(), QStringList({"GET /api/v1/folders/demo-f03", "GET /api/v1/folders/demo-f01"}));

    // A second copy replaces the first and leaves no temporary file behind.
    writeFile(source, "second");
    copied = awaitTask(workspace.copyVideoToWorkspace(QStringLiteral("demo-f03"), source,
                                                      QStringLiteral("abcde"), QStringLiteral("My clip")));
    QVERIFY(copied.ok());
    QCOMPARE(filesBelow(root), QStringList({"Everyday English/Grammar_ Part 1_/[abcde]_My clip.MKV"}));
    QCOMPARE(readFile(root + "/Everyday English/Grammar_ Part 1_/[abcde]_My clip.MKV"), QByteArray("second"));
  }

  void copyFallsBackToTheRoot() {
    const QString source = writeFile(sources + "/noext");
    env->service().addFault({"GET", "/api/v1/folders/demo-f03", 500, R"({"detail":"boom"})"});
    auto copied = awaitTask(workspace.copyVideoToWorkspace(
        QStringLiteral("demo-f03"), source, QStringLiteral("0123456789abcdef"), QStringLiteral("Clip")));
    QCOMPARE(copied.get(), QStringLiteral("[01234567]_Clip.mp4"));
    QVERIFY(QFile::exists(root + "/[01234567]_Clip.mp4"));

    // A source that cannot be read fails the copy and leaves the earlier file.
    auto failed = awaitTask(workspace.copyVideoToWorkspace(
        std::nullopt, sources + "/missing", QStringLiteral("0123456789abcdef"), QStringLiteral("Clip")));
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
    QCOMPARE(same.get(), native("Everyday English/[vid1]_Old.mp4"));
    auto renamed =
        awaitTask(workspace.moveVideoInWorkspace(QStringLiteral("demo-f01"), QStringLiteral("demo-f01"),
                                                 QStringLiteral("vid1"), QStringLiteral("New")));
    QCOMPARE(renamed.get(), native("Everyday English/[vid1]_New.mp4"));
    QCOMPARE(filesBelow(root), QStringList({"Everyday English/[vid1]_New.mp4"}));

    // Found below the root even when the previous folder is wrong.
    auto moved = awaitTask(workspace.moveVideoInWorkspace(std::nullopt, QStringLiteral("demo-f05"),
                                                          QStringLiteral("vid1"), QStringLiteral("New")));
    QCOMPARE(moved.get(), QStringLiteral("[vid1]_New.mp4"));
    QCOMPARE(filesBelow(root), QStringList({"[vid1]_New.mp4"}));
  }

  void deleteSendsOnlyTheVideosFileToTheBin() {
    writeFile(root + "/[12]_x.mp4");
    writeFile(root + "/[1]_y.mp4");
    auto deleted = awaitTask(workspace.deleteVideoFromWorkspace(std::nullopt, QStringLiteral("1")));
    QVERIFY(deleted.get());
    QCOMPARE(filesBelow(root), QStringList({"[12]_x.mp4"}));
    QCOMPARE(filesBelow(bin), QStringList({"[1]_y.mp4"}));
    auto again = awaitTask(workspace.deleteVideoFromWorkspace(std::nullopt, QStringLiteral("1")));
    QVERIFY(!again.get());
  }

  void withoutWorkspace() {
    setWorkspace(QString());
    const QString source = writeFile(sources + "/a.mp4");
    QVERIFY(!awaitTask(workspace.copyVideoToWorkspace(std::nullopt, source, "v", "t")).get().has_value());
    QVERIFY(
        !awaitTask(workspace.moveVideoInWorkspace(std::nullopt, std::nullopt, "v", "t")).get().has_value());
    QVERIFY(!awaitTask(workspace.deleteVideoFromWorkspace(std::nullopt, "v")).get());
    QVERIFY(!awaitTask(workspace.createFolderInWorkspace("demo-f01")).get());
    QVERIFY(!awaitTask(workspace.deleteFolderFromWorkspace("demo-f01")).get());
    QVERIFY(!awaitTask(workspace.resolveWorkspacePath("a.mp4")).get().has_value());
    QCOMPARE(awaitTask(workspace.resolveWorkspacePath(source)).get(), source);
    QVERIFY(env->service().requests().empty());
  }

  void resolveStaysInsideTheRoot() {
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
    QCOMPARE(awaitTask(workspace.getWorkspaceFolderPath()).get(), root);
    QCOMPARE(awaitTask(workspace.updateWorkspaceFolderPath(other)).get(), other);
    QCOMPARE(awaitTask(workspace.getWorkspaceFolderPath()).get(), other);
  }

  void createFolderMakesItsDirectory() {
    const QString id = createFolder(QStringLiteral("Unit 1"), QStringLiteral("demo-f01"));
    QVERIFY(!id.isEmpty());
    QVERIFY(QFileInfo(root + "/Everyday English/Unit 1").isDir());
    QCOMPARE(requestLines(), QStringList({"POST /api/v1/folders", "GET /api/v1/folders/" + id,
                                          "GET /api/v1/folders/demo-f01"}));
  }

  void siblingsShareADirectory() {
    const QString first = createFolder(QStringLiteral("Unit 1"));
    const QString second = createFolder(QStringLiteral("Unit 1"));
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

    env->service().addFault(
        {"DELETE", "/api/v1/folders/demo-f01", 403, R"({"detail":"Forbidden"})", "application/json", 0, 1});
    auto refused = awaitTask(TeacherFolderService().deleteFolder(QStringLiteral("demo-f01")));
    QVERIFY(refused.failed());
    QCOMPARE(filesBelow(root), before);

    auto deleted = awaitTask(TeacherFolderService().deleteFolder(QStringLiteral("demo-f01")));
    QVERIFY(deleted.ok());
    QCOMPARE(filesBelow(root), QStringList({"Everyday English/Grammar_ Part 1_/Phrasal verbs/notes.txt"}));
    QVERIFY(!QFileInfo::exists(root + "/Everyday English/Empty"));
    QCOMPARE(filesBelow(bin),
             QStringList({"[demo0001]_At the station.mp4", "[demo0004]_Q.mkv", "[demo0005]_G.mp4"}));
    QVERIFY(!logged.filter("notes.txt").isEmpty());
  }

  void eventLoopRunsDuringACopy() {
    // The copy is held on its worker until the UI thread's timer has ticked
    // while the copy was under way: a copy that blocked the event loop would
    // never finish.
    const QString source = writeFile(sources + "/a.mp4");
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
    auto copied = awaitTask(workspace.copyVideoToWorkspace(std::nullopt, source, "v1", "T"));
    QCOMPARE(copied.get(), QStringLiteral("[v1]_T.mp4"));
    QCOMPARE(ticksWhileHeld, 3);
  }
};

QTEST_GUILESS_MAIN(TestWorkspaceService)
#include "tst_workspace_service.moc"
