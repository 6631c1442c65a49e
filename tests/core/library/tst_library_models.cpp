/*
 * Checks how the library models read server JSON, which malformed input they refuse, and what they
 * derive afterwards: playback and thumbnail addresses, folder JSON, size texts and quota progress.
 * JSON literals go through parse into a model's fromJson, and refusals come back through failureOf
 * as text in which a test looks for the quoted key. Functions ending in _data fill a table, and Qt
 * Test runs the test of the matching name once per row. Two static settings are shared by the
 * tests: the server base address, set once at the start, and the workspace instance, reset after
 * each test.
 */
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/config/app_config.h"
#include "core/library/library_workspace.h"
#include "core/library/storage_quota.h"
#include "core/library/teacher_folder.h"
#include "core/library/video.h"
#include "support/core/await.h"

#include <QTest>

namespace {

// Used as an argument of failureOf, this runs before the try block there is entered, so only
// failures of the model's own reading are turned into text.
Json parse(const QString& text) { return Json::parse(text.toStdString()); }

// The failure text of reading `object` with `read`, or "" when it succeeds.
template <typename Read>
QString failureOf(Read read, const Json& object) {
  // Other exception types pass through and fail the test, so a model must report bad input as
  // FormatError to satisfy these checks.
  try {
    read(object);
  } catch (const FormatError& e) {
    return e.message();
  }
  return {};
}

// Resolves a reference by putting "/workspace/" in front of it, so a test can tell a resolved path
// from an untouched reference.
class FakeWorkspace final : public LibraryWorkspace {
 public:
  // Read on each call, so a test can switch to failure after the object has been installed.
  bool fail = false;
  // The co_return makes the whole body a coroutine, so the exception is kept in the task and
  // surfaces when it is awaited, not at the call.
  QCoro::Task<std::optional<QString>> resolveWorkspacePath(QString storageRef) override {
    if (fail) throw AppException(QStringLiteral("disk gone"));
    co_return QStringLiteral("/workspace/") + storageRef;
  }
};

}  // namespace

class TestLibraryModels : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { AppConfig::setServerBaseUrlForTesting(QStringLiteral("https://srv.test")); }
  // Runs after every test, including failed ones, so the fake installed by resolvedFilePath cannot
  // leak into a later test.
  void cleanup() { LibraryWorkspace::setInstance(nullptr); }

  void videoReadsItsFields() {
    const Video v = Video::fromJson(
        parse(R"({"id":12.0,"folder_id":7,"duration":3,"title":"T","description":null,"tags":"a,b",)"
              R"("thumbnail_url":"/t.jpg","file_size_bytes":1.9,"owner_id":5,"created_at":"x","hash":"h",)"
              R"("visibility":"public","is_published":true})"));
    // Numeric ids become text, and a whole number written as 12.0 loses its fraction: "12", not
    // "12.0".
    QCOMPARE(v.id, QStringLiteral("12"));
    // The object has no "type" key, so this is the default.
    QCOMPARE(v.type, QStringLiteral("uploaded"));
    QCOMPARE(v.folderId, std::optional<QString>(QStringLiteral("7")));
    QCOMPARE(v.storageRef, QString());
    QCOMPARE(v.duration, std::optional<double>(3.0));
    QCOMPARE(v.title, std::optional<QString>(QStringLiteral("T")));
    QVERIFY(!v.description);
    // Fractions are cut off, not rounded: 1.9 gives 1.
    QCOMPARE(v.fileSizeBytes, std::optional<qint64>(1));
    QCOMPARE(v.visibility, QStringLiteral("public"));
    QVERIFY(v.isPublished);

    // Only the id carries a value here, so the remaining checks show the defaults: a video is
    // private and unpublished unless the server says otherwise.
    const Video bare = Video::fromJson(parse(R"({"id":"v","folder_id":""})"));
    QVERIFY2(!bare.folderId, "\"\" is the top level");
    QCOMPARE(bare.visibility, QStringLiteral("private"));
    QVERIFY(!bare.isPublished);
  }

  // A value of the wrong kind fails the whole read and names the key.
  void videoRefusesWrongKinds_data() {
    // Each row has one bad value beside a valid id, so the key named in the failure can only come
    // from that value.
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("key");
    QTest::newRow("duration as text") << R"({"id":"v","duration":"12"})"
                                      << "duration";
    QTest::newRow("hash as number") << R"({"id":"v","hash":123})"
                                    << "hash";
    QTest::newRow("title as number") << R"({"id":"v","title":5})"
                                     << "title";
    QTest::newRow("size as text") << R"({"id":"v","file_size_bytes":"1"})"
                                  << "file_size_bytes";
    QTest::newRow("published as text") << R"({"id":"v","is_published":"yes"})"
                                       << "is_published";
    QTest::newRow("visibility as number") << R"({"id":"v","visibility":1})"
                                          << "visibility";
    QTest::newRow("language as list") << R"({"id":"v","language":["en"]})"
                                      << "language";
    QTest::newRow("storage ref as object") << R"({"id":"v","storage_ref":{}})"
                                           << "storage_ref";
  }
  void videoRefusesWrongKinds() {
    QFETCH(QString, object);
    QFETCH(QString, key);
    const QString failure = failureOf(&Video::fromJson, parse(object));
    // The key is searched with its quotation marks, so a longer word containing it does not count.
    // A read that succeeds yields "" and fails here too.
    QVERIFY2(failure.contains(QLatin1Char('"') + key + QLatin1Char('"')), qPrintable(failure));
    // Not every key is strict: an object as owner_id and a number as rejection_reason are
    // accepted, and so is a missing id.
    QVERIFY(failureOf(&Video::fromJson, parse(R"({"owner_id":{"a":1},"rejection_reason":3})")).isEmpty());
  }

  // Three outcomes are possible: a web address is played directly, a local video hands back its
  // reference, and the rest goes through the authenticated stream address.
  void playbackDecision_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("ref");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<bool>("auth");
    QTest::addColumn<QString>("url");
    const QString stream = QStringLiteral("https://srv.test/api/v1/videos/v%2F1/stream");
    QTest::newRow("https") << "uploaded"
                           << "https://cdn.test/a.mp4" << true << false << "https://cdn.test/a.mp4";
    // The scheme is matched without regard to case, but the address is returned exactly as it was
    // stored.
    QTest::newRow("scheme in capitals")
        << "uploaded"
        << "HTTPS://cdn.test/a.mp4" << true << false << "HTTPS://cdn.test/a.mp4";
    QTest::newRow("http") << "uploaded"
                          << "http://cdn.test/a.mp4" << true << false << "http://cdn.test/a.mp4";
    QTest::newRow("ftp") << "uploaded"
                         << "ftp://cdn.test/a.mp4" << false << true << stream;
    QTest::newRow("empty") << "uploaded"
                           << "" << false << true << stream;
    QTest::newRow("unparsable") << "uploaded"
                                << "https://[bad" << false << true << stream;
    QTest::newRow("service reference") << "uploaded"
                                       << "s3-key/42" << false << true << stream;
    // The local type is decided before the scheme: even a web address is then neither direct nor
    // in need of authentication.
    QTest::newRow("local with https")
        << "local"
        << "https://cdn.test/a.mp4" << false << false << "https://cdn.test/a.mp4";
    QTest::newRow("local path") << "local"
                                << "Unit/[v]_a.mp4" << false << false << "Unit/[v]_a.mp4";
    // "Local" is treated like an uploaded video, so its empty reference leads to the stream
    // address instead of being returned.
    QTest::newRow("type is case-sensitive") << "Local"
                                            << "" << false << true << stream;
  }
  void playbackDecision() {
    QFETCH(QString, type);
    QFETCH(QString, ref);
    QFETCH(bool, direct);
    QFETCH(bool, auth);
    QFETCH(QString, url);
    // "v/1" shows that the id stays one path segment of the stream address.
    Video v = Video::fromJson(
        Json{{"id", "v/1"}, {"type", type.toStdString()}, {"storage_ref", ref.toStdString()}});
    QCOMPARE(v.hasDirectPlaybackUrl(), direct);
    QCOMPARE(v.playbackRequiresAuthentication(), auth);
    QCOMPARE(v.playbackUrl(), url);
  }

  void streamIdsStayOneSegment() {
    const auto stream = [](const char* id) { return Video::fromJson(Json{{"id", id}}).playbackUrl(); };
    QCOMPARE(stream("abc-1"), QStringLiteral("https://srv.test/api/v1/videos/abc-1/stream"));
    // Left bare, "?" would start the query and "#" the fragment, cutting "/stream" off the path.
    QCOMPARE(stream("a?b#c"), QStringLiteral("https://srv.test/api/v1/videos/a%3Fb%23c/stream"));
    // A bare ".." segment means the parent directory in a URL, so its dots are escaped. Inside
    // "a..b" dots are ordinary characters and stay.
    QCOMPARE(stream(".."), QStringLiteral("https://srv.test/api/v1/videos/%2E%2E/stream"));
    QCOMPARE(stream("a..b"), QStringLiteral("https://srv.test/api/v1/videos/a..b/stream"));
  }

  void resolvedFilePath() {
    const Video remote = Video::fromJson(Json{{"id", "v"}, {"storage_ref", "https://cdn.test/a.mp4"}});
    const Video local = Video::fromJson(parse(R"({"id":"v","type":"local","storage_ref":"Unit/a.mp4"})"));
    // A web reference comes back unchanged, with no workspace needed.
    QCOMPARE(awaitTask(remote.getResolvedFilePath()).get(), std::optional<QString>("https://cdn.test/a.mp4"));
    // A local reference needs a workspace; with none installed the result is absent rather than an
    // error.
    QCOMPARE(awaitTask(local.getResolvedFilePath()).get(), std::optional<QString>());

    auto fake = std::make_unique<FakeWorkspace>();
    // The raw pointer is taken before the move, which leaves `fake` null. It is used only while
    // the workspace is still installed.
    FakeWorkspace* workspace = fake.get();
    LibraryWorkspace::setInstance(std::move(fake));
    QCOMPARE(awaitTask(local.getResolvedFilePath()).get(), std::optional<QString>("/workspace/Unit/a.mp4"));
    workspace->fail = true;
    // The fake now throws on await; the model swallows that and reports an absent path, so callers
    // see the same result as without a workspace.
    const auto failed = awaitTask(local.getResolvedFilePath());
    QVERIFY2(failed.ok(), "never fails");
    QCOMPARE(failed.get(), std::optional<QString>());
  }

  void fullThumbnailUrl_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rooted") << R"({"thumbnail_url":"/t.jpg"})"
                            << "https://srv.test/t.jpg";
    QTest::newRow("relative: joined with one slash") << R"({"thumbnail_url":"t.jpg"})"
                                                     << "https://srv.test/t.jpg";
    QTest::newRow("absolute") << "{\"thumbnail_url\":\"http:\\/\\/img.test/t.jpg\"}"
                              << "http://img.test/t.jpg";
    QTest::newRow("empty") << R"({"thumbnail_url":""})"
                           << "<none>";
    QTest::newRow("absent") << R"({})"
                            << "<none>";
  }
  void fullThumbnailUrl() {
    QFETCH(QString, object);
    QFETCH(QString, expected);
    QCOMPARE(Video::fromJson(parse(object)).fullThumbnailUrl().value_or(QStringLiteral("<none>")), expected);
  }

  void folderReadsItsFields() {
    const TeacherFolder f = TeacherFolder::fromJson(parse(
        R"({"id":3,"teacher_id":41,"parent_folder_id":"","title":"T","created_at":"2026-01-01T00:00:00Z",)"
        R"("tags":" a, ,b ,,","video_count":2,"videos":[{"id":"v"}],"subfolders":[]})"));
    QCOMPARE(f.id, QStringLiteral("3"));
    // The object has no owner_id, so teacher_id fills in, with the number 41 turned into text.
    QCOMPARE(f.ownerId, QStringLiteral("41"));
    QVERIFY2(!f.parentFolderId, "\"\" is the top level");
    QCOMPARE(f.scope, QStringLiteral("local"));
    QCOMPARE(f.visibility, QStringLiteral("private"));
    // The text is split at commas, each piece is trimmed and blank ones are dropped: " a, ,b ,,"
    // leaves "a" and "b".
    QCOMPARE(f.tagList(), QStringList({"a", "b"}));
    QCOMPARE(f.videoCount, std::optional<qint64>(2));
    QCOMPARE(f.videos->size(), 1);
    QCOMPARE(f.subfolders->size(), 0);
    // Nested videos stay raw JSON inside the folder and become Video objects only when a caller
    // reads them.
    QCOMPARE(Video::fromJson(f.videos->first()).id, QStringLiteral("v"));

    // Title and created_at are the only keys a folder must have.
    const Json base = parse(R"({"title":"T","created_at":"c"})");
    QCOMPARE(TeacherFolder::fromJson(base).ownerId, QString());
    Json both = base;
    both["owner_id"] = "o";
    both["teacher_id"] = "t";
    // With both keys present, owner_id wins over teacher_id.
    QCOMPARE(TeacherFolder::fromJson(both).ownerId, QStringLiteral("o"));
    QVERIFY(TeacherFolder::fromJson(base).tagList().isEmpty());
  }

  // Other kinds of value read as false instead of failing the folder, unlike is_locked, which
  // refuses text.
  void teacherIsVerifiedOnlyForTrue_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("verified");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("text") << R"("true")" << false;
    QTest::newRow("one") << "1" << false;
    QTest::newRow("null") << "null" << false;
  }
  void teacherIsVerifiedOnlyForTrue() {
    QFETCH(QString, value);
    QFETCH(bool, verified);
    // The value is spliced in as raw JSON, so the row with inner quotes yields a string and the
    // row without them a boolean.
    const Json o = parse(R"({"title":"T","created_at":"c","teacher_is_verified":)" + value + "}");
    QCOMPARE(TeacherFolder::fromJson(o).teacherIsVerified, verified);
  }

  void folderRefusesMalformed_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("key");
    QTest::newRow("no title") << R"({"created_at":"c"})"
                              << "title";
    QTest::newRow("no created_at") << R"({"title":"T"})"
                                   << "created_at";
    // An explicit null is refused just like a missing key.
    QTest::newRow("null created_at") << R"({"title":"T","created_at":null})"
                                     << "created_at";
    // Counts must be JSON integers. This is stricter than a video's file size, where a fraction is
    // accepted and cut off.
    QTest::newRow("video count 2.0") << R"({"title":"T","created_at":"c","video_count":2.0})"
                                     << "video_count";
    QTest::newRow("videos as object") << R"({"title":"T","created_at":"c","videos":{"id":"v"}})"
                                      << "videos";
    // One element of the wrong kind refuses the whole folder, and the failure names the list's
    // key.
    QTest::newRow("subfolder not an object") << R"({"title":"T","created_at":"c","subfolders":[{},"x"]})"
                                             << "subfolders";
    QTest::newRow("locked as text") << R"({"title":"T","created_at":"c","is_locked":"no"})"
                                    << "is_locked";
    QTest::newRow("thumbnail as number") << R"({"title":"T","created_at":"c","thumbnail_url":1})"
                                         << "thumbnail_url";
  }
  void folderRefusesMalformed() {
    QFETCH(QString, object);
    QFETCH(QString, key);
    const QString failure = failureOf(&TeacherFolder::fromJson, parse(object));
    QVERIFY2(failure.contains(QLatin1Char('"') + key + QLatin1Char('"')), qPrintable(failure));
  }

  void folderToJsonKeepsOrderAndNulls() {
    const TeacherFolder f = TeacherFolder::fromJson(parse(
        R"({"subfolders":[{"x":1}],"created_at":"c","title":"T","id":"f","teacher_is_verified":true})"));
    // Comparing dumped text also checks the key order, which is fixed and independent of the
    // input's. Absent values are written as null, and the subfolder survives although it lacks a
    // title, since nested entries are not checked.
    QCOMPARE(
        QString::fromStdString(f.toJson().dump()),
        QStringLiteral(
            R"({"id":"f","owner_id":"","parent_folder_id":null,"title":"T","description":null,)"
            R"("thumbnail_url":null,"tags":null,"scope":"local","visibility":"private","is_published":false,)"
            R"("is_locked":false,"teacher_username":null,"teacher_name":null,"teacher_avatar_url":null,)"
            R"("teacher_is_verified":true,"created_at":"c","updated_at":null,"video_count":null,)"
            R"("folder_count":null,"videos":null,"subfolders":[{"x":1}]})"));
    // Reading the output back must accept those nulls and lose nothing.
    const TeacherFolder again = TeacherFolder::fromJson(f.toJson());
    QVERIFY(again.toJson() == f.toJson());
  }

  void searchResult() {
    const auto empty = CollectionSearchResult::fromJson(parse(R"({})"));
    QVERIFY(empty.items.isEmpty());
    QCOMPARE(empty.total, 0);
    const auto page = CollectionSearchResult::fromJson(
        parse(R"({"items":[{"id":"a","title":"A","created_at":"c"}],"total":7.9,"page":1,"page_size":20})"));
    QCOMPARE(page.items.size(), 1);
    QCOMPARE(page.items[0].title, QStringLiteral("A"));
    // The total is cut to a whole number, 7.9 to 7.
    QCOMPARE(page.total, 7);
    QVERIFY(failureOf(&CollectionSearchResult::fromJson, parse(R"({"page":"1"})")).contains("\"page\""));
    QVERIFY(failureOf(&CollectionSearchResult::fromJson, parse(R"({"page_size":true})"))
                .contains("\"page_size\""));
    // Items are read as full folders, so one without a title fails the whole page and the failure
    // names the item's key.
    QVERIFY(failureOf(&CollectionSearchResult::fromJson, parse(R"({"items":[{"id":"a"}]})"))
                .contains("\"title\""));
  }

  void formatBytes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Two to the 40th does not fit a 32-bit int, so the 1 must be widened before the shift.
    const qint64 tib = qint64(1) << 40;
    QTest::newRow("0") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.00 KiB";
    QTest::newRow("1536") << qint64(1536) << "1.50 KiB";
    // 10239 / 1024 is about 9.999, still below 10, so two decimals are chosen before rounding
    // shows 10.00. From 10 upwards there is one decimal.
    QTest::newRow("10239") << qint64(10239) << "10.00 KiB";
    QTest::newRow("10240") << qint64(10240) << "10.0 KiB";
    // The unit is also chosen before rounding: 1023.999 KiB shows as 1024.0 KiB, not 1.00 MiB.
    QTest::newRow("1048575") << qint64(1048575) << "1024.0 KiB";
    QTest::newRow("1048576") << qint64(1048576) << "1.00 MiB";
    QTest::newRow("1024^4") << tib << "1.00 TiB";
    // TiB is the largest unit, so the number grows past 1024 instead of moving on.
    QTest::newRow("1024^5") << tib * 1024 << "1024.0 TiB";
    QTest::newRow("-5") << qint64(-5) << "-5 B";
  }
  void formatBytes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(StorageQuota::formatBytes(bytes), text);
  }

  // Byte counts are cut to whole numbers and null becomes 0. Progress is the percentage divided by
  // 100 and held within 0 to 1: 150 gives 1.0, -5 gives 0.0 and 42.5 gives 0.425.
  void quota() {
    const auto q = StorageQuota::fromJson(
        parse(R"({"used_bytes":10.7,"quota_bytes":100,"remaining_bytes":null,"percent_used":150})"));
    QCOMPARE(q.usedBytes, 10);
    QCOMPARE(q.quotaBytes, 100);
    QCOMPARE(q.remainingBytes, 0);
    QCOMPARE(q.progress(), 1.0);
    QCOMPARE(StorageQuota::fromJson(parse(R"({"percent_used":-5})")).progress(), 0.0);
    QCOMPARE(StorageQuota::fromJson(parse(R"({"percent_used":42.5})")).progress(), 0.425);
    QVERIFY(failureOf(&StorageQuota::fromJson, parse(R"({"used_bytes":"1"})")).contains("\"used_bytes\""));
  }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestLibraryModels)
#include "tst_library_models.moc"
