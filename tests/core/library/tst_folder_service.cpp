#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/library/library_paths.h"
#include "core/library/library_workspace.h"
#include "core/library/quota_service.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <functional>

namespace {

using Call = std::function<QCoro::Task<void>(const TeacherFolderService&)>;

// A small PNG image (48 by 27, one colour).
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAADAAAAAaCAIAAAB+"
    "V0iAAAAACXBIWXMAAAABAAAAAQBPJcTWAAAANElEQVR4nO3OMREAMAgEMGQhAat12R0D"
    "z5C7CEj1vFMqPhASEhJKD4SEhITSAyEhIaH0YPl05agsH38A1gAAAABJRU5ErkJggg==");

// Records each workspace step with the number of DELETE requests the
// service had seen at that moment, and fails the steps it is told to.
class RecordingWorkspace final : public LibraryWorkspace {
 public:
  // Keeps only a reference to the service, so this object must be gone before the TestEnv that
  // owns the service is reset; cleanup() releases the two in that order.
  explicit RecordingWorkspace(dev::DevService& service) : m_service(service) {}
  QStringList steps;
  // Holds step names, not folder ids: "create", "resolve" or "remove". A name stays in the set
  // once inserted, so that step keeps failing for the rest of the test.
  QSet<QString> failing;
  // The answer resolveFolderDirectory() gives for whatever id it is asked about. Resetting it to
  // no value plays a folder that has no directory in the workspace.
  std::optional<WorkspaceFolderRemoval> directory =
      WorkspaceFolderRemoval{QStringLiteral("/ws/Everyday English"), {}};

  // Being a coroutine, it does not throw at the caller directly: an exception from step() is kept
  // in the task and rethrown where the task is awaited. The co_return is what makes this body a
  // coroutine.
  QCoro::Task<void> createFolderInWorkspace(TeacherFolder folder) override {
    step(QStringLiteral("create"), folder.id);
    co_return;
  }
  // The id is taken by value, so the coroutine frame owns its copy and does not depend on the
  // caller's string.
  QCoro::Task<std::optional<WorkspaceFolderRemoval>> resolveFolderDirectory(QString folderId) override {
    step(QStringLiteral("resolve"), folderId);
    co_return directory;
  }
  // Notes the directory rather than a folder id, which shows that the value handed out by
  // resolveFolderDirectory() is the one that comes back here.
  QCoro::Task<void> removeFolderDirectory(WorkspaceFolderRemoval removal) override {
    step(QStringLiteral("remove"), removal.directory);
    co_return;
  }

 private:
  void step(const QString& name, const QString& arg) {
    // Counted at the moment of the step, which turns the order of two separate channels into text.
    // "after 0 DELETE" means the step ran before the request reached the service, "after 1 DELETE"
    // that it ran afterwards.
    const auto deletes = m_service.requestsTo("DELETE", ".*").size();
    // Noted before the failure check, so a step told to fail still shows up in the list. With
    // "resolve" failing for demo-f02 the entry is "resolve demo-f02 after 0 DELETE", followed by
    // the exception text "resolve failed".
    steps << QStringLiteral("%1 %2 after %3 DELETE").arg(name, arg).arg(deletes);
    if (failing.contains(name)) throw AppException(name + QStringLiteral(" failed"));
  }
  dev::DevService& m_service;
};

}  // namespace

// Qt Test runs the private slots in turn; a slot named like a test with "_data" added fills the
// rows for that test. Tests may change folders, sign in as someone else or add faults without
// affecting the next one, because init() gives every run a new environment.
class TestFolderService : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;
  // Filled by the sink that init() installs, one string per log entry. An entry can span several
  // lines, since message, data and context arrive together.
  QStringList logged;
  TeacherFolderService folders;

  // With nothing recorded it returns an empty request instead of calling back() on an empty list,
  // so a test whose call sent nothing fails on a comparison rather than crashing.
  dev::RecordedRequest lastRequest() {
    const auto all = env->service().requests();
    return all.empty() ? dev::RecordedRequest{} : all.back();
  }
  // The messages logged (first line of each entry) that contain `text`.
  QStringList logsWith(const QString& text) const {
    // The search is case sensitive and covers the stored string as a whole, and the whole string
    // is returned. Callers can therefore look for details such as "folder_id: f1" in the entries
    // they get back.
    QStringList out;
    for (const auto& line : logged) {
      if (line.contains(text)) out << line;
    }
    return out;
  }
  // Creates or overwrites a file in the environment's temporary directory. An empty path means the
  // file could not be opened. The QFile closes when it goes out of scope, so the bytes are written
  // out before the caller uses the path; empty bytes give an existing file of length zero.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = env->tempPath() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return path;
  }
  RecordingWorkspace* installWorkspace() {
    auto workspace = std::make_unique<RecordingWorkspace>(env->service());
    // The plain pointer is taken before ownership moves to LibraryWorkspace. It stays usable until
    // another instance is set, which here is the setInstance(nullptr) in cleanup(), so tests must
    // not keep it longer.
    RecordingWorkspace* raw = workspace.get();
    LibraryWorkspace::setInstance(std::move(workspace));
    return raw;
  }

 private Q_SLOTS:
  void init() {
    env = TestEnv::signedIn();
    // Drops whatever signing in may have sent. Tests that expect exactly one request, or none,
    // count from this point.
    env->service().clearRequests();
    logged.clear();
    // The sink captures this object and appends to its list, so it has to be removed again in
    // cleanup().
    AppLogger::setSinkForTesting([this](LogLevel, const QString& line) { logged << line; });
  }

  // The order matters. The sink goes first, so later teardown steps add nothing to the list; the
  // workspace goes before the environment because it refers to the environment's service.
  void cleanup() {
    AppLogger::setSinkForTesting(nullptr);
    LibraryWorkspace::setInstance(nullptr);
    env.reset();
    ApiClient::resetForTesting();
  }

  // In the expected values an empty query means that no query was sent, and "-" stands for a
  // request without a body.
  void requestShapes_data() {
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("body");
    // Taking the lambda as a Call converts it here, so the value streamed into the row has exactly
    // the type declared for the column. Streaming the lambda itself would give a type the column
    // does not accept. In the rows, discard() fits a call with a result to the Task<void> that
    // Call returns.
    auto row = [](const char* name, Call call, const char* method, const char* path, const char* query,
                  const char* body) {
      QTest::newRow(name) << call << QString(method) << QString(path) << QString(query) << QString(body);
    };
    row(
        "my folders: scope local by default", [](const auto& s) { return discard(s.getMyFolders()); }, "GET",
        "/api/v1/folders", "scope=local", "-");
    row(
        "my collections", [](const auto& s) { return discard(s.getMyFolders(QStringLiteral("creator"))); },
        "GET", "/api/v1/folders", "scope=creator", "-");
    row(
        "one folder", [](const auto& s) { return discard(s.getFolder(QStringLiteral("demo-f01"))); }, "GET",
        "/api/v1/folders/demo-f01", "", "-");
    row(
        "a teacher's collections",
        [](const auto& s) { return discard(s.getTeacherFolders(QStringLiteral("user_teacher"))); }, "GET",
        "/api/v1/folders/teachers/user_teacher/folders", "", "-");
    // The spaces around the word must be gone in the request: "  begin " is sent as q=begin.
    row(
        "discover: trimmed query",
        [](const auto& s) { return discard(s.discoverCollections(QStringLiteral("  begin "))); }, "GET",
        "/api/v1/folders/discover", "q=begin", "-");
    // Trimming leaves nothing here, and then the parameter is dropped altogether instead of being
    // sent as an empty "q=". The request is the same as with no argument.
    row(
        "discover: blank query sends none",
        [](const auto& s) { return discard(s.discoverCollections(QStringLiteral("   "))); }, "GET",
        "/api/v1/folders/discover", "", "-");
    row(
        "discover: no query", [](const auto& s) { return discard(s.discoverCollections()); }, "GET",
        "/api/v1/folders/discover", "", "-");
    // Moving to the top is expressed by an empty parent id. The key must be present, as both no
    // value and an empty string are sent as "" in this row and the next.
    row(
        "move to the top: none",
        [](const auto& s) { return discard(s.moveFolder(QStringLiteral("demo-f03"), std::nullopt)); }, "PUT",
        "/api/v1/folders/demo-f03", "", R"({"parent_folder_id":""})");
    row(
        "move to the top: empty",
        [](const auto& s) { return discard(s.moveFolder(QStringLiteral("demo-f03"), QString())); }, "PUT",
        "/api/v1/folders/demo-f03", "", R"({"parent_folder_id":""})");
    row(
        "move into a folder",
        [](const auto& s) {
          return discard(s.moveFolder(QStringLiteral("demo-f03"), QStringLiteral("demo-f05")));
        },
        "PUT", "/api/v1/folders/demo-f03", "", R"({"parent_folder_id":"demo-f05"})");
    // An optional that holds an empty string differs from one without a value: the empty tags are
    // sent as "", which clears them, while the description that was not given has no key in the
    // body.
    row(
        "update: empty tags sent, no description",
        [](const auto& s) {
          return discard(s.updateFolder(QStringLiteral("demo-f02"), {.title = QStringLiteral("Renamed"),
                                                                     .visibility = QStringLiteral("private"),
                                                                     .tags = QString()}));
        },
        "PUT", "/api/v1/folders/demo-f02", "", R"({"title":"Renamed","visibility":"private","tags":""})");
    // The body is compared as text, so the order of the keys counts: title, visibility,
    // description, tags. The spaces in " a,b " are kept, as tags are not trimmed.
    row(
        "update: description and tags",
        [](const auto& s) {
          return discard(s.updateFolder(QStringLiteral("demo-f02"), {.title = QStringLiteral("T"),
                                                                     .description = QStringLiteral("d"),
                                                                     .visibility = QStringLiteral("public"),
                                                                     .tags = QStringLiteral(" a,b ")}));
        },
        "PUT", "/api/v1/folders/demo-f02", "",
        R"({"title":"T","visibility":"public","description":"d","tags":" a,b "})");
    row(
        "update: no tags",
        [](const auto& s) {
          return discard(
              s.updateFolder(QStringLiteral("demo-f02"),
                             {.title = QStringLiteral("T"), .visibility = QStringLiteral("private")}));
        },
        "PUT", "/api/v1/folders/demo-f02", "", R"({"title":"T","visibility":"private"})");
    row(
        "delete", [](const auto& s) { return s.deleteFolder(QStringLiteral("demo-f02")); }, "DELETE",
        "/api/v1/folders/demo-f02", "", "-");
    row(
        "publish", [](const auto& s) { return discard(s.publishFolder(QStringLiteral("demo-f02"))); }, "POST",
        "/api/v1/folders/demo-f02/publish", "", "-");
    row(
        "unpublish", [](const auto& s) { return discard(s.unpublishFolder(QStringLiteral("demo-f02"))); },
        "POST", "/api/v1/folders/demo-f02/unpublish", "", "-");
    // Ignores the folder service it is handed and uses a QuotaService instead, so that the quota
    // request goes through the same checks as the folder requests.
    row(
        "quota", [](const auto&) { return discard(QuotaService().getMyVideoQuota()); }, "GET",
        "/api/v1/videos/quota/me", "", "-");
  }

  void requestShapes() {
    QFETCH(Call, call);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QString, body);
    // The outcome is deliberately not looked at: this test is about the request only, and a call
    // that the service refuses still passes when method, path, query and body are right.
    awaitTask(call(folders));
    const auto request = lastRequest();
    QCOMPARE(QString::fromStdString(request.method), method);
    QCOMPARE(QString::fromStdString(request.path), path);
    QCOMPARE(queryText(request), query);
    QCOMPARE(bodyText(request), body);
    // One request and no more: a retry, or an extra lookup before or after the operation, would
    // fail here even though the last request looks right.
    QCOMPARE(env->service().requests().size(), std::size_t(1));
  }

  // An expected path of "!" marks an id that must be refused with an exception. The paths lack the
  // "/api/v1" that appears in recorded requests, because library_paths::folder() is tested on its
  // own here.
  void idsStayOneSegmentAndDotsAreRefused_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("path");
    QTest::newRow("ordinary") << "demo-f01"
                              << "/folders/demo-f01";
    QTest::newRow("slash") << "a/b"
                           << "/folders/a%2Fb";
    // Both "?" and "=" are encoded, so an id cannot end the path and add a parameter of its own.
    QTest::newRow("query") << "a?scope=creator"
                           << "/folders/a%3Fscope%3Dcreator";
    // The percent sign is encoded again. Left as it is, "a%2Fb" would be decoded to "a/b" at the
    // other end and name a different path.
    QTest::newRow("percent") << "a%2Fb"
                             << "/folders/a%252Fb";
    QTest::newRow("dots inside") << "a..b"
                                 << "/folders/a..b";
    // A segment that is just "." or ".." has a special meaning in a URL, and encoding does not
    // take it away because a dot is an ordinary character there. Such ids are refused, whereas
    // "a..b" above is accepted.
    QTest::newRow("dot") << "."
                         << "!";
    QTest::newRow("dot dot") << ".."
                             << "!";
  }
  void idsStayOneSegmentAndDotsAreRefused() {
    QFETCH(QString, id);
    QFETCH(QString, path);
    QString got;
    try {
      got = library_paths::folder(id);
    } catch (const AppException&) {
      got = QStringLiteral("!");
    }
    QCOMPARE(got, path);
  }

  // A dot-only id fails every operation with its wrapped text and sends nothing.
  void dotOnlyIdsSendNothing() {
    const QList<std::pair<QString, Call>> calls = {
        {"Failed to get folder: ", [](const auto& s) { return discard(s.getFolder(QStringLiteral(".."))); }},
        {"Failed to get teacher folders: ",
         [](const auto& s) { return discard(s.getTeacherFolders(QStringLiteral("."))); }},
        {"Failed to update folder: ",
         [](const auto& s) {
           return discard(s.updateFolder(QStringLiteral(".."), {.title = QStringLiteral("T")}));
         }},
        {"Failed to move folder: ",
         [](const auto& s) { return discard(s.moveFolder(QStringLiteral(".."), {})); }},
        {"Failed to delete folder: ", [](const auto& s) { return s.deleteFolder(QStringLiteral("..")); }},
        {"Failed to publish folder: ", [](const auto& s) { return s.publishFolder(QStringLiteral(".")); }},
        {"Failed to unpublish folder: ",
         [](const auto& s) { return s.unpublishFolder(QStringLiteral("..")); }},
    };
    // Installed so that deleteFolder() has a workspace to ask. The empty step list at the end
    // shows that the id is checked before the directory is resolved.
    RecordingWorkspace* workspace = installWorkspace();
    for (const auto& [prefix, call] : calls) {
      const auto outcome = awaitTask(call(folders));
      // The refusal reaches the caller as a NetworkException with the operation's own prefix, the
      // same form that failuresAreWrapped() expects for unusable answers.
      QVERIFY2(outcome.errorAs<NetworkException>(), qPrintable(prefix));
      QVERIFY2(outcome.errorText().startsWith(prefix), qPrintable(outcome.errorText()));
    }
    // Checked once after the loop, so it covers the seven calls together.
    QCOMPARE(env->service().requests().size(), std::size_t(0));
    QVERIFY(workspace->steps.isEmpty());
  }

  void readsTheServiceAnswers() {
    const auto mine = awaitTask(folders.getMyFolders()).get();
    QStringList ids;
    for (const auto& f : mine) ids << f.id;
    // The list is flat: demo-f03 appears beside its parent demo-f01, and the nesting is visible
    // only through parentFolderId.
    QCOMPARE(ids, QStringList({"demo-f01", "demo-f02", "demo-f03", "demo-f04", "demo-f05"}));
    QCOMPARE(mine[0].videoCount, std::optional<qint64>(3));
    QCOMPARE(mine[0].folderCount, std::optional<qint64>(1));
    QCOMPARE(mine[2].parentFolderId, std::optional<QString>(QStringLiteral("demo-f01")));
    QCOMPARE(mine[2].title, QStringLiteral("Grammar: Part 1?"));

    const auto full = awaitTask(folders.getFolder(QStringLiteral("demo-f01"))).get();
    QCOMPARE(full.videos->size(), 3);
    QCOMPARE(full.subfolders->size(), 1);
    // Subfolders are kept as raw JSON in the parent folder, so the test parses the entry itself to
    // read its id.
    QCOMPARE(TeacherFolder::fromJson(full.subfolders->first()).id, QStringLiteral("demo-f03"));

    const auto teacher = awaitTask(folders.getTeacherFolders(QStringLiteral("user_teacher"))).get();
    ids.clear();
    // Puts the lock state into the compared text, so one comparison checks the ids, their order
    // and which of them are locked.
    for (const auto& f : teacher) ids << f.id + (f.isLocked ? QStringLiteral(" locked") : QString());
    QCOMPARE(ids, QStringList({"teacher-c01", "teacher-c02 locked", "teacher-c05"}));
    QVERIFY(teacher[0].teacherIsVerified);
    QCOMPARE(teacher[0].teacherUsername, std::optional<QString>(QStringLiteral("teacher")));

    const auto hits = awaitTask(folders.discoverCollections(QStringLiteral("BEGINNER"))).get();
    ids.clear();
    for (const auto& f : hits.items) ids << f.id;
    QCOMPARE(ids, QStringList({"teacher-c01", "teacher-c05"}));
    QCOMPARE(hits.total, 2);
    // The second demo teacher's collections too, and the member-only ones (locked or not).
    QCOMPARE(awaitTask(folders.discoverCollections()).get().total, 5);

    const auto quota = awaitTask(QuotaService().getMyVideoQuota()).get();
    // The six video sizes add up to 271,175,300 bytes.
    QCOMPARE(quota.usedBytes,
             qint64(48'234'112 + 36'110'204 + 21'004'873 + 80'553'020 + 55'402'991 + 29'870'100));
    // The cast comes before the shift because 5 << 30 is 5,368,709,120, more than a 32-bit int can
    // hold.
    QCOMPARE(quota.quotaBytes, qint64(5) << 30);
    QCOMPARE(quota.remainingBytes, quota.quotaBytes - quota.usedBytes);
    // 271,175,300 of 5,368,709,120 bytes is about 5.05 percent. A range is used because the value
    // is a floating-point quotient.
    QVERIFY(quota.percentUsed > 5.0 && quota.percentUsed < 5.1);
  }

  // An ApiException passes unchanged; anything else becomes "Failed to ...: "
  // with its cause, logged under the operation's message and context.
  void failuresAreWrapped_data() {
    // The rows feed answers whose JSON is well formed but has the wrong shape. The log column
    // holds only a fragment that must occur in the error entry, either the message or the context
    // such as the folder id.
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("pathRegex");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("log");
    auto row = [](const char* name, Call call, const char* path, const char* answer, const char* text,
                  const char* log) {
      QTest::newRow(name) << call << QString(path) << QString(answer) << QString(text) << QString(log);
    };
    row(
        "folder list that is an object", [](const auto& s) { return discard(s.getMyFolders()); },
        "/api/v1/folders", R"({"items":[]})",
        "Failed to get folders: Expected a JSON list for the folder list, got object",
        "TeacherFolderService: Failed to get folders");
    row(
        "folder without created_at", [](const auto& s) { return discard(s.getFolder(QStringLiteral("f1"))); },
        "/api/v1/folders/f1", R"({"id":"f1","title":"T"})",
        R"(Failed to get folder: "created_at" is required)", "folder_id: f1");
    // The list itself is acceptable and the fault lies in its element, so the message speaks of a
    // folder of the list rather than of the list.
    row(
        "teacher list of numbers",
        [](const auto& s) { return discard(s.getTeacherFolders(QStringLiteral("t9"))); },
        "/api/v1/folders/teachers/t9/folders", "[1]",
        "Failed to get teacher folders: Expected a JSON object for a folder of the list, got number",
        "teacher_id: t9");
    row(
        "created folder that is a list",
        [](const auto& s) { return discard(s.createFolder({.title = QStringLiteral("A")}, {})); },
        "/api/v1/folders", "[]", "Failed to create folder: Expected a JSON object for a folder, got array",
        "TeacherFolderService: Failed to create folder");
    row(
        "updated folder with a numeric title",
        [](const auto& s) {
          return discard(s.updateFolder(QStringLiteral("f1"), {.title = QStringLiteral("T")}));
        },
        "/api/v1/folders/f1", R"({"title":5,"created_at":"c"})",
        R"(Failed to update folder: "title" must be text, got number)", "folder_id: f1");
    // A count sent as the text "2" is rejected, not converted. The log fragment is the target of
    // the move, which shows that the context includes the parent id.
    row(
        "moved folder with a bad count",
        [](const auto& s) { return discard(s.moveFolder(QStringLiteral("f1"), QStringLiteral("p"))); },
        "/api/v1/folders/f1", R"({"title":"T","created_at":"c","video_count":"2"})",
        R"(Failed to move folder: "video_count" must be an integer, got string)", "parent_folder_id: p");
  }

  void failuresAreWrapped() {
    QFETCH(Call, call);
    QFETCH(QString, pathRegex);
    QFETCH(QString, answer);
    QFETCH(QString, text);
    QFETCH(QString, log);
    // Has to be set before the call, as it replaces the answer to the request that the call is
    // about to make.
    answerOnce(env->service(), pathRegex.toStdString(), answer.toStdString());
    const auto outcome = awaitTask(call(folders));
    const auto wrapped = outcome.errorAs<NetworkException>();
    QVERIFY2(wrapped, qPrintable(outcome.errorText()));
    QCOMPARE(wrapped->message(), text);
    // The wrapper keeps the original exception, so a caller can still tell an unreadable answer
    // from other failures behind the same NetworkException.
    QVERIFY2(wrapped->cause() && dynamic_cast<const FormatError*>(wrapped->cause().get()), "keeps its cause");
    // Exactly one entry: the failure is logged by the operation that wraps it and not a second
    // time elsewhere.
    const QStringList errors = logsWith(QStringLiteral("❌ ERROR"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(log), qPrintable(errors[0]));
  }

  // Covers an error the service raises by itself and one injected with addFault(). In both, the
  // caller sees the service's detail text without a "Failed to ..." prefix.
  void apiExceptionsPassUnchanged() {
    const auto missing = awaitTask(folders.getFolder(QStringLiteral("nope")));
    QVERIFY(!missing.errorAs<NetworkException>());
    QCOMPARE(missing.errorAs<HttpException>()->statusCode(), std::optional<int>(404));
    QCOMPARE(missing.errorText(), QStringLiteral("Folder not found"));

    env->service().addFault({"POST", "/api/v1/folders/f1/publish", 500, R"({"detail":"boom"})"});
    const auto failed = awaitTask(folders.publishFolder(QStringLiteral("f1")));
    QCOMPARE(failed.errorText(), QStringLiteral("boom"));
    QVERIFY(!failed.errorAs<NetworkException>());
    // Errors that pass through are not logged as errors here, in contrast to the wrapped ones.
    QVERIFY(logsWith(QStringLiteral("❌ ERROR")).isEmpty());
  }

  // Discovery and quota do not wrap: a badly shaped answer arrives as the FormatError itself and
  // writes no error entry. The answers have a wrong type for the items, for the whole document and
  // for a number.
  void discoverAndQuotaPassEverything() {
    answerOnce(env->service(), "/api/v1/folders/discover", R"({"items":{}})");
    const auto discover = awaitTask(folders.discoverCollections());
    QVERIFY2(discover.errorAs<FormatError>(), qPrintable(discover.errorText()));
    answerOnce(env->service(), "/api/v1/folders/discover", "[]");
    QVERIFY(awaitTask(folders.discoverCollections()).errorAs<FormatError>());
    answerOnce(env->service(), "/api/v1/videos/quota/me", R"({"used_bytes":"1"})");
    QVERIFY(awaitTask(QuotaService().getMyVideoQuota()).errorAs<FormatError>());
    env->service().addFault({"GET", "/api/v1/videos/quota/me", 503, R"({"detail":"later"})"});
    QCOMPARE(awaitTask(QuotaService().getMyVideoQuota()).errorText(), QStringLiteral("later"));
    QVERIFY(logsWith(QStringLiteral("❌ ERROR")).isEmpty());
  }

  void createFolderBodies_data() {
    QTest::addColumn<QString>("tags");  // "<none>" for none
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("thumbnail");  // "missing", "empty", "png" or ""
    QTest::addColumn<QString>("body");       // without the Base64 text
    QTest::addColumn<QStringList>("logs");
    const QString noThumb = QStringLiteral("thumbnail_base64 is null or empty, not including in request");
    // The description is sent as null when there is none, unlike in an update, where the key is
    // missing. The four keys counted in the log are title, description, scope and visibility.
    QTest::newRow("plain")
        << "<none>"
        << "<none>"
        << ""
        << R"({"title":"A","description":null,"scope":"local","visibility":"private"})"
        << QStringList{
               "🐛 DEBUG] Quorvane: TeacherFolderService: No thumbnail file provided",
               "⚠️  WARN] Quorvane: TeacherFolderService: " + noThumb,
               "Sending folder creation request\n📦 Data: data_keys: List(4 items)\n  has_thumbnail: false"};
    // Tags of spaces only are dropped when creating. An update behaves differently and sends empty
    // tags, because there they clear the old ones.
    QTest::newRow("blank tags are left out")
        << "  "
        << "<none>"
        << ""
        << R"({"title":"A","description":null,"scope":"local","visibility":"private"})" << QStringList{};
    QTest::newRow("tags sent untrimmed, empty parent left out")
        << " a, b "
        << ""
        << ""
        << R"({"title":"A","description":null,"scope":"local","visibility":"private","tags":" a, b "})"
        << QStringList{};
    QTest::newRow("parent")
        << "<none>"
        << "demo-f01"
        << ""
        << R"({"title":"A","description":null,"scope":"local","visibility":"private","parent_folder_id":"demo-f01"})"
        << QStringList{};
    // A path to a file that does not exist does not stop the creation. The folder is created
    // without a picture and the log carries the warnings.
    QTest::newRow("missing thumbnail file")
        << "<none>"
        << "<none>"
        << "missing"
        << R"({"title":"A","description":null,"scope":"local","visibility":"private"})"
        << QStringList{"ℹ️  INFO] Quorvane: TeacherFolderService: Processing thumbnail file",
                       "⚠️  WARN] Quorvane: TeacherFolderService: Thumbnail file does not exist", noThumb};
    // An empty file is read and converted without trouble, but the result is an empty text, which
    // is then left out just like no thumbnail. Hence both the conversion message and the noThumb
    // warning are expected.
    QTest::newRow("empty thumbnail file")
        << "<none>"
        << "<none>"
        << "empty"
        << R"({"title":"A","description":null,"scope":"local","visibility":"private"})"
        << QStringList{"Thumbnail converted to base64", "size_bytes: 0", noThumb};
    // The full case with seven keys. The picture has 130 bytes, so its Base64 text has 44 groups
    // of 4, or 176 characters; the line break after the preview pins its length to 50 of them.
    QTest::newRow("thumbnail")
        << "a"
        << "demo-f01"
        << "png"
        << R"({"title":"A","description":null,"scope":"local","visibility":"private","tags":"a","parent_folder_id":"demo-f01","thumbnail_base64":"…"})"
        << QStringList{"Thumbnail converted to base64",
                       "base64_length: " + QString::number(kPng.toBase64().size()),
                       "base64_preview: " + QString::fromLatin1(kPng.toBase64().left(50)) + "\n",
                       "Adding thumbnail_base64 to request",
                       "data_keys: List(7 items)",
                       "has_thumbnail: true"};
  }

  void createFolderBodies() {
    QFETCH(QString, tags);
    QFETCH(QString, parent);
    QFETCH(QString, thumbnail);
    QFETCH(QString, body);
    QFETCH(QStringList, logs);
    NewFolder folder{.title = QStringLiteral("A")};
    if (tags != QLatin1String("<none>")) folder.tags = tags;
    if (parent != QLatin1String("<none>")) folder.parentFolderId = parent;
    if (thumbnail == QLatin1String("missing"))
      folder.thumbnailPath = env->tempPath() + QStringLiteral("/nope.png");
    if (thumbnail == QLatin1String("empty")) folder.thumbnailPath = writeFile(QStringLiteral("e.png"), {});
    if (thumbnail == QLatin1String("png")) folder.thumbnailPath = writeFile(QStringLiteral("t.png"), kPng);

    const auto created = awaitTask(folders.createFolder(folder, {}));
    QVERIFY2(created.ok(), qPrintable(created.errorText()));
    const auto request = lastRequest();
    QString sent = bodyText(request);
    const QString base64 = QString::fromLatin1(kPng.toBase64());
    if (thumbnail == QLatin1String("png")) {
      // The encoded picture is checked in full first and only then shortened to "…", so the
      // expected body in the row stays readable without weakening the check.
      QVERIFY(sent.contains(base64));
      sent.replace(base64, QStringLiteral("…"));
      QVERIFY2(created.get().thumbnailUrl && created.get().thumbnailUrl->startsWith('/'),
               "stored and served");
    }
    QCOMPARE(sent, body);
    // Entries are joined with a separator, so an expected fragment may span the lines of one entry
    // but cannot match across two.
    const QString all = logged.join(QStringLiteral("\n---\n"));
    for (const auto& expected : logs) QVERIFY2(all.contains(expected), qPrintable(expected + "\nin\n" + all));
    if (thumbnail != QLatin1String("png")) QVERIFY(!all.contains(QStringLiteral("Adding thumbnail_base64")));
  }

  // The stored thumbnail is served back under its relative address.
  void thumbnailIsServedUnderItsRelativeAddress() {
    const QString path = writeFile(QStringLiteral("t.png"), kPng);
    const auto folder =
        awaitTask(folders.createFolder({.title = QStringLiteral("Pics"), .thumbnailPath = path}, {})).get();
    QNetworkAccessManager network;
    // The absolute address is built by Video, so the folder's relative one is passed through a
    // Video that has nothing but a thumbnail.
    const auto video = Video::fromJson(Json{{"thumbnail_url", json::toStd(*folder.thumbnailUrl)}});
    const QString url = *video.fullThumbnailUrl();
    QVERIFY(url.startsWith(QString::fromStdString(env->service().baseUrl()) + QStringLiteral("/media/")));
    // A reply is a child of its manager. It is declared after the manager and so destroyed first,
    // which keeps it from being deleted twice.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    // Keeps the event loop running while it waits; without that the reply would make no progress.
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->readAll(), kPng);
  }

  void updateWithUnreadableThumbnail() {
    const auto updated = awaitTask(folders.updateFolder(
        QStringLiteral("demo-f02"), {.title = QStringLiteral("T"),
                                     .visibility = QStringLiteral("private"),
                                     .thumbnailPath = env->tempPath() + QStringLiteral("/missing.jpg")}));
    // The unreadable file costs only the thumbnail: title and visibility are still sent, the
    // thumbnail key is missing, and one warning is logged.
    QVERIFY2(updated.ok(), qPrintable(updated.errorText()));
    QCOMPARE(bodyText(lastRequest()), QStringLiteral(R"({"title":"T","visibility":"private"})"));
    QCOMPARE(logsWith(QStringLiteral(
                          "WARN] Quorvane: TeacherFolderService: Failed to convert thumbnail to base64"))
                 .size(),
             1);

    const QString path = writeFile(QStringLiteral("t.png"), kPng);
    const auto withThumb = awaitTask(folders.updateFolder(
        QStringLiteral("demo-f02"),
        {.title = QStringLiteral("T"), .visibility = QStringLiteral("private"), .thumbnailPath = path}));
    QVERIFY(withThumb.get().thumbnailUrl);
    QVERIFY(logsWith(QStringLiteral("Thumbnail converted to base64 for update"))
                .first()
                .contains("size_bytes: 130"));
  }

  void createRunsTheWorkspaceStepForLibraryFoldersOnly() {
    RecordingWorkspace* workspace = installWorkspace();
    const auto local = awaitTask(folders.createFolder({.title = QStringLiteral("Mine")}, {})).get();
    // The step carries the id assigned by the service, so it can only run after the service has
    // answered the creation.
    QCOMPARE(workspace->steps, QStringList{"create " + local.id + " after 0 DELETE"});

    workspace->steps.clear();
    // Collections need a teacher account; a learner gets the 403 checked in serviceRefusals(). The
    // empty step list afterwards shows that the "creator" scope leaves the workspace alone.
    env->signIn(dev::DevService::teacherEmail());
    const auto collection = awaitTask(
        folders.createFolder({.title = QStringLiteral("Course"), .scope = QStringLiteral("creator")}, {}));
    QVERIFY2(collection.ok(), qPrintable(collection.errorText()));
    QVERIFY(workspace->steps.isEmpty());

    // Back to the default user before the failing case, which again needs a folder of the "local"
    // scope.
    env->signIn();
    workspace->failing.insert(QStringLiteral("create"));
    const auto survived = awaitTask(folders.createFolder({.title = QStringLiteral("Still")}, {}));
    QVERIFY2(survived.ok(), "a workspace failure never fails the operation");
    QCOMPARE(survived.get().title, QStringLiteral("Still"));
    const QStringList warnings = logsWith(QStringLiteral("Failed to create folder in workspace"));
    QCOMPARE(warnings.size(), 1);
    // The text after "error: " is the message thrown by RecordingWorkspace::step(), so the warning
    // keeps the real reason.
    QVERIFY(warnings[0].contains(QStringLiteral("error: create failed")));
  }

  void deleteResolvesThenDeletesThenRemoves() {
    RecordingWorkspace* workspace = installWorkspace();
    QVERIFY(awaitTask(folders.deleteFolder(QStringLiteral("demo-f01"))).ok());
    // The directory is looked up while the folder still exists on the service and removed only
    // after the DELETE was sent.
    QCOMPARE(workspace->steps,
             QStringList({"resolve demo-f01 after 0 DELETE", "remove /ws/Everyday English after 1 DELETE"}));
    // The folder, its subfolders and their videos are gone.
    const auto left = awaitTask(folders.getMyFolders()).get();
    // Of the five folders, demo-f01, demo-f03 and demo-f04 go, as the last two lie below the
    // first. What remains of the quota is the size of a single video.
    QCOMPARE(left.size(), 2);
    QCOMPARE(awaitTask(QuotaService().getMyVideoQuota()).get().usedBytes, 29'870'100);
  }

  void deleteRefusedLeavesTheWorkspace() {
    RecordingWorkspace* workspace = installWorkspace();
    env->service().addFault({"DELETE", "/api/v1/folders/demo-f01", 403, R"({"detail":"Not yours"})"});
    const auto outcome = awaitTask(folders.deleteFolder(QStringLiteral("demo-f01")));
    QCOMPARE(outcome.errorText(), QStringLiteral("Not yours"));
    QVERIFY(outcome.errorAs<AuthenticationException>());
    // A refused DELETE ends the operation before the removal, so local files survive when the
    // service keeps the folder.
    QCOMPARE(workspace->steps, QStringList{"resolve demo-f01 after 0 DELETE"});
  }

  void deleteWorkspaceFailuresAreWarnings_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("steps");
    // Without a resolved directory there is nothing to remove, so the list ends after the first
    // step although the DELETE itself is still sent.
    QTest::newRow("resolve fails: no removal") << "resolve" << QStringList{"resolve demo-f02 after 0 DELETE"};
    QTest::newRow("remove fails") << "remove"
                                  << QStringList{"resolve demo-f02 after 0 DELETE",
                                                 "remove /ws/Everyday English after 1 DELETE"};
  }
  void deleteWorkspaceFailuresAreWarnings() {
    QFETCH(QString, failing);
    QFETCH(QStringList, steps);
    RecordingWorkspace* workspace = installWorkspace();
    workspace->failing.insert(failing);
    QVERIFY(awaitTask(folders.deleteFolder(QStringLiteral("demo-f02"))).ok());
    QCOMPARE(workspace->steps, steps);
    // The folder is deleted on the service exactly once in both rows: a workspace failure neither
    // prevents the request nor repeats it.
    QCOMPARE(env->service().requestsTo("DELETE", "/api/v1/folders/demo-f02").size(), std::size_t(1));
    const QStringList warnings = logsWith(
        QStringLiteral("WARN] Quorvane: TeacherFolderService: Failed to delete folder from workspace"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings[0].contains(QStringLiteral("error: ") + failing + QStringLiteral(" failed")));
  }

  void deleteWithoutWorkspaceDirectory() {
    RecordingWorkspace* workspace = installWorkspace();
    // No directory is a normal answer and not a failure: the deletion succeeds and the removal
    // step is skipped.
    workspace->directory.reset();
    QVERIFY(awaitTask(folders.deleteFolder(QStringLiteral("demo-f02"))).ok());
    QCOMPARE(workspace->steps, QStringList{"resolve demo-f02 after 0 DELETE"});
  }

  // What the development service refuses, as the real one would.
  void serviceRefusals_data() {
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");
    auto row = [](const char* name, Call call, int status, const char* detail) {
      QTest::newRow(name) << call << status << QString(detail);
    };
    // The client sends the blank title as it is; the refusal and its text come from the service.
    // The same holds for the unknown scope and visibility below.
    row(
        "blank title", [](const auto& s) { return discard(s.createFolder({.title = QStringLiteral("  ")}, {})); },
        422, "Title is required");
    row(
        "unknown scope",
        [](const auto& s) {
          return discard(s.createFolder({.title = QStringLiteral("A"), .scope = QStringLiteral("global")}, {}));
        },
        422, "Scope must be local or creator");
    row(
        "unknown visibility",
        [](const auto& s) {
          return discard(
              s.createFolder({.title = QStringLiteral("A"), .visibility = QStringLiteral("friends")}, {}));
        },
        422, "Visibility must be one of public, subscribers, private");
    row(
        "learner creating a collection",
        [](const auto& s) {
          return discard(s.createFolder({.title = QStringLiteral("A"), .scope = QStringLiteral("creator")}, {}));
        },
        403, "Only teachers can create collections");
    row(
        "parent of another user",
        [](const auto& s) {
          return discard(s.createFolder(
              {.title = QStringLiteral("A"), .parentFolderId = QStringLiteral("teacher-c01")}, {}));
        },
        422, "Parent folder must be one of your folders of the same scope");
    row(
        "move into itself",
        [](const auto& s) {
          return discard(s.moveFolder(QStringLiteral("demo-f01"), QStringLiteral("demo-f01")));
        },
        422, "A folder cannot be moved into itself or one of its subfolders");
    // demo-f04 lies below demo-f01, so this move would close a loop in the folder tree. It gets
    // the same text as the direct move into itself.
    row(
        "move below itself",
        [](const auto& s) {
          return discard(s.moveFolder(QStringLiteral("demo-f01"), QStringLiteral("demo-f04")));
        },
        422, "A folder cannot be moved into itself or one of its subfolders");
    // Answered with 404 instead of 403, just as for an id that does not exist; the next row shows
    // the same for a change.
    row(
        "another user's folder",
        [](const auto& s) { return discard(s.getFolder(QStringLiteral("teacher-c03"))); }, 404,
        "Folder not found");
    row(
        "another user's folder: change",
        [](const auto& s) { return discard(s.moveFolder(QStringLiteral("teacher-c01"), {})); }, 404,
        "Folder not found");
    row(
        "publishing a library folder",
        [](const auto& s) { return s.publishFolder(QStringLiteral("demo-f01")); }, 422,
        "Only collections can be published");
  }
  void serviceRefusals() {
    QFETCH(Call, call);
    QFETCH(int, status);
    QFETCH(QString, detail);
    const auto outcome = awaitTask(call(folders));
    const auto failure = outcome.errorAs<HttpException>();
    QVERIFY2(failure, qPrintable(outcome.errorText()));
    QCOMPARE(failure->statusCode(), std::optional<int>(status));
    // The message must equal the service's detail exactly, without a prefix or the status code.
    QCOMPARE(failure->message(), detail);
  }

  void serviceRefusesAThumbnailThatIsNoImage() {
    // The content starts with the GIF signature, a real image format but not an accepted one. The
    // client sends the file, and the service turns it down.
    const QString path = writeFile(QStringLiteral("t.gif"), QByteArray("GIF89a....."));
    const auto outcome =
        awaitTask(folders.createFolder({.title = QStringLiteral("A"), .thumbnailPath = path}, {}));
    QCOMPARE(outcome.errorAs<ValidationException>()->message(),
             QStringLiteral("Thumbnail must be a JPEG or PNG image"));
  }

  void serviceEditsAndPublishes() {
    const auto edited =
        awaitTask(folders.updateFolder(QStringLiteral("demo-f01"), {.title = QStringLiteral("Daily"),
                                                                    .description = QString(),
                                                                    .visibility = QStringLiteral("private"),
                                                                    .tags = QString()}))
            .get();
    QCOMPARE(edited.title, QStringLiteral("Daily"));
    // Empty strings sent in an update remove the stored values, so they read back as no value
    // rather than as "".
    QVERIFY2(!edited.description && !edited.tags, "\"\" clears them");
    const auto moved = awaitTask(folders.moveFolder(QStringLiteral("demo-f04"), std::nullopt)).get();
    QVERIFY(!moved.parentFolderId);

    env->signIn(dev::DevService::teacherEmail());
    // Publishing needs the owner, so the test signs in as the teacher here and then as the default
    // user to see the collection from outside. The same search finds one hit now and none after
    // the unpublish below, so the order of these steps matters.
    QVERIFY(awaitTask(folders.publishFolder(QStringLiteral("teacher-c04"))).ok());
    env->signIn();
    QCOMPARE(awaitTask(folders.discoverCollections(QStringLiteral("travel"))).get().items.size(), 1);
    env->signIn(dev::DevService::teacherEmail());
    QVERIFY(awaitTask(folders.unpublishFolder(QStringLiteral("teacher-c04"))).ok());
    QCOMPARE(awaitTask(folders.discoverCollections(QStringLiteral("travel"))).get().items.size(), 0);
    const auto collections = awaitTask(folders.getMyFolders(QStringLiteral("creator"))).get();
    QCOMPARE(collections.size(), 8);  // every depth
  }
};

// Creates an application object without a GUI, which supplies the event loop that the network
// calls need. The moc include below is required because a Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestFolderService)
#include "tst_folder_service.moc"
