// Every create of the client against the two ways a create fails: refused
// before the service acted (the retry makes the one record), and carried
// out with its answer lost on the way back (one record, reported as made,
// no second request). The development service keeps no idempotency key, so
// what is counted here is the client's doing.
#include "ai_card_state.h"
#include "community_state.h"
#include "core/ai_cards/ai_card_service.h"
#include "core/base/exceptions.h"
#include "core/community/post_service.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video_service.h"
#include "core/net/api_client.h"
#include "core/net/create_once.h"
#include "core/review/review_service.h"
#include "library_state.h"
#include "review_state.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "transcript_state.h"

#include <QFile>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

std::string textOf(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

QString writeFixture(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

// One create: what it sends, how to make it, and how many records of it the
// service holds.
struct CreateCase {
  std::string account;
  std::string method;
  std::string path;
  std::function<Outcome<QString>()> create;
  // The ids of the records of it that the service holds, oldest first.
  std::function<std::vector<std::string>()> records;
};

}  // namespace

class TestCreateOnce : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

  dev::DevService& service() { return env->service(); }

  std::vector<std::string> foldersTitled(const std::string& title, const std::string& parent,
                                         const std::string& scope) {
    auto lock = service().lock();
    std::vector<std::string> ids;
    for (const auto& folder : service().module<dev::LibraryState>().folders) {
      if (folder.title == title && folder.parentId == parent && folder.scope == scope) ids.push_back(folder.id);
    }
    return ids;
  }

  // The "id" of every object of `list` whose `key` holds the text `value`.
  static std::vector<std::string> idsWhere(const std::vector<Json>& list, const char* key, const std::string& value,
                                           const char* idKey = "id") {
    std::vector<std::string> ids;
    for (const auto& item : list) {
      const auto it = item.find(key);
      if (it != item.end() && it->is_string() && it->get<std::string>() == value)
        ids.push_back(textOf(item.value(idKey, Json(""))));
    }
    return ids;
  }

  std::vector<std::string> videosWith(const char* key, const std::string& value) {
    auto lock = service().lock();
    return idsWhere(service().module<dev::LibraryState>().videos, key, value);
  }

  CreateCase folderCase(const QString& title, std::optional<QString> parent, const QString& scope) {
    CreateCase c;
    c.account = scope == QLatin1String("creator") ? dev::DevService::teacherEmail() : dev::DevService::demoEmail();
    c.method = "POST";
    c.path = "/api/v1/folders";
    NewFolder folder{.title = title, .parentFolderId = parent, .scope = scope};
    if (scope == QLatin1String("creator")) folder.visibility = QStringLiteral("public");
    c.create = [folder] {
      auto made = awaitTask(TeacherFolderService().createFolder(folder, {}));
      Outcome<QString> out{made.finished, std::nullopt, made.error};
      if (made.ok()) out.value = made.get().id;
      return out;
    };
    const std::string t = title.toStdString();
    const std::string p = parent.value_or(QString()).toStdString();
    const std::string s = scope.toStdString();
    c.records = [this, t, p, s] { return foldersTitled(t, p, s); };
    return c;
  }

  TeacherVideoUpload lessonUpload() {
    TeacherVideoUpload lesson;
    lesson.folderId = "teacher-c01";
    lesson.language = "en";
    lesson.title = "Lost on the way";
    lesson.description = "A lesson whose answer went missing";
    lesson.videoFile = writeFixture(env->tempPath() + "/lesson.mp4", "the lesson's bytes");
    lesson.subtitleFile = writeFixture(env->tempPath() + "/lesson.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nHello\n");
    return lesson;
  }

  CreateCase lessonCase() {
    CreateCase c{dev::DevService::teacherEmail(), "POST", "/api/v1/videos/teacher/upload", {}, {}};
    const TeacherVideoUpload lesson = lessonUpload();
    c.create = [lesson] {
      auto made = awaitTask(VideoService().uploadTeacherVideo(lesson, {}));
      Outcome<QString> out{made.finished, std::nullopt, made.error};
      if (made.ok()) out.value = made.get().id;
      return out;
    };
    c.records = [this] { return videosWith("title", "Lost on the way"); };
    return c;
  }

  CreateCase postCase() {
    CreateCase c{dev::DevService::teacherEmail(), "POST", "/api/v1/posts", {}, {}};
    env->signIn(c.account);
    auto lesson = awaitTask(VideoService().uploadTeacherVideo(lessonUpload(), {}));
    const QString videoId = lesson.ok() ? lesson.get().id : QString();
    c.create = [videoId] {
      auto made = awaitTask(PostService().createPost(videoId, QStringLiteral("Lost on the way")));
      Outcome<QString> out{made.finished, std::nullopt, made.error};
      if (made.ok()) out.value = made.get().id;
      return out;
    };
    c.records = [this, v = videoId.toStdString()] {
      auto lock = service().lock();
      std::vector<std::string> ids;
      for (const auto& post : service().module<dev::CommunityState>().posts) {
        if (post.videoId == v) ids.push_back(post.id);
      }
      return ids;
    };
    return c;
  }

  CreateCase cardCase() {
    CreateCase c{dev::DevService::demoEmail(), "POST", "/api/v1/reviews/manual", {}, {}};
    c.create = [] {
      auto made = awaitTask(ReviewService().createManualCard(QStringLiteral("lost answer"),
                                                             QStringLiteral("a reply that never came"),
                                                             std::nullopt, {}, {}));
      Outcome<QString> out{made.finished, std::nullopt, made.error};
      if (made.ok()) out.value = made.get().id;
      return out;
    };
    c.records = [this] {
      auto lock = service().lock();
      return idsWhere(service().module<dev::ReviewState>().cards(env->userId()), "front_text", "lost answer");
    };
    return c;
  }

  CreateCase linkCase() {
    CreateCase c{dev::DevService::demoEmail(), "POST", "/api/v1/mcp/tokens", {}, {}};
    c.create = [] {
      auto made = awaitTask(AICardService().createToken(QStringLiteral("Lost laptop"), {}));
      Outcome<QString> out{made.finished, std::nullopt, made.error};
      if (made.ok()) out.value = made.get().id;
      return out;
    };
    c.records = [this] {
      auto lock = service().lock();
      std::vector<std::string> ids;
      for (const auto& link : service().module<dev::AiCardState>().links) {
        if (link.label == "Lost laptop" && !link.revokedAt) ids.push_back(link.id);
      }
      return ids;
    };
    return c;
  }

  CreateCase subtitleCase() {
    CreateCase c{dev::DevService::demoEmail(), "POST", "/api/v1/subtitles/upload", {}, {}};
    c.create = [] {
      NewSubtitle subtitle{QStringLiteral("lost.srt"), QStringLiteral("SRT"), QStringLiteral("fr"),
                           QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nBonjour\ntout le monde\n\n"
                                          "2\n00:00:03,000 --> 00:00:04,000\nAu revoir\n"),
                           QStringLiteral("demo0001-video")};
      auto made = awaitTask(VideoService().createSubtitle(subtitle));
      Outcome<QString> out{made.finished, std::nullopt, made.error};
      if (made.ok()) out.value = QString::fromStdString(textOf(made.get().value("id", Json(""))));
      return out;
    };
    c.records = [this] {
      auto lock = service().lock();
      return idsWhere(service().module<dev::TranscriptState>().byVideo["demo0001-video"], "language", "fr");
    };
    return c;
  }

  CreateCase registrationCase() {
    CreateCase c{dev::DevService::demoEmail(), "POST", "/api/v1/videos/local/register", {}, {}};
    const QString file = writeFixture(env->tempPath() + "/registered once.mp4", "not a video");
    c.create = [file] {
      auto made = awaitTask(VideoService().registerLocalVideo(QString(), file), std::chrono::seconds(60));
      Outcome<QString> out{made.finished, std::nullopt, made.error};
      if (made.ok()) out.value = made.get().id;
      return out;
    };
    c.records = [this, file] { return videosWith("storage_ref", file.toStdString()); };
    return c;
  }

  CreateCase caseNamed(const QString& name) {
    if (name == "library folder") return folderCase("Lost folder", std::nullopt, "local");
    if (name == "subfolder") return folderCase("Lost subfolder", QStringLiteral("demo-f01"), "local");
    if (name == "Studio collection") return folderCase("Lost collection", std::nullopt, "creator");
    if (name == "lesson upload") return lessonCase();
    if (name == "lesson post") return postCase();
    if (name == "manual flashcard") return cardCase();
    if (name == "MCP link") return linkCase();
    if (name == "subtitle upload") return subtitleCase();
    return registrationCase();
  }

 private Q_SLOTS:
  void init() {
    env = TestEnv::signedIn();
  }
  void cleanup() { env.reset(); }

  void aCreateHappensOnce_data() {
    QTest::addColumn<QString>("create");
    QTest::addColumn<bool>("lost");
    for (const char* create : {"library folder", "subfolder", "Studio collection", "lesson upload", "lesson post",
                               "manual flashcard", "MCP link", "subtitle upload", "video registration"}) {
      QTest::addRow("%s, refused before it acted", create) << QString(create) << false;
      QTest::addRow("%s, answer lost after it acted", create) << QString(create) << true;
    }
  }
  void aCreateHappensOnce() {
    QFETCH(QString, create);
    QFETCH(bool, lost);
    CreateCase c = caseNamed(create);
    env->signIn(c.account);
    const std::size_t before = c.records().size();
    service().clearRequests();
    dev::Fault fault{.method = c.method, .pathRegex = c.path, .times = 1};
    fault.status = lost ? 504 : 500;
    fault.body = lost ? R"({"detail":"Gateway Time-out"})" : R"({"detail":"Internal Server Error"})";
    fault.afterHandling = lost;
    service().addFault(fault);

    Outcome<QString> first = c.create();
    QVERIFY(first.finished);
    if (lost) {
      // Made, and reported as made: nothing is left to try again.
      QVERIFY2(first.ok(), qPrintable(first.errorText()));
      QCOMPARE(c.records().size(), before + 1);
      QCOMPARE(first.get().toStdString(), c.records().back());
      QCOMPARE(service().requestsTo(c.method, c.path).size(), std::size_t(1));
      return;
    }
    QVERIFY(first.failed());
    QCOMPARE(c.records().size(), before);
    Outcome<QString> retry = c.create();
    QVERIFY2(retry.ok(), qPrintable(retry.errorText()));
    QCOMPARE(c.records().size(), before + 1);
    QCOMPARE(retry.get().toStdString(), c.records().back());
  }

  // A record the caller held before is never taken for the one just made:
  // a folder of the same title that was there already stays the other one.
  void aHeldRecordIsNotTheNewOne() {
    auto first = awaitTask(TeacherFolderService().createFolder({.title = QStringLiteral("Twice")}, {}));
    QVERIFY(first.ok());
    dev::Fault fault{.method = "POST", .pathRegex = "/api/v1/folders", .status = 500, .times = 1};
    service().addFault(fault);
    auto second = awaitTask(TeacherFolderService().createFolder({.title = QStringLiteral("Twice")},
                                                                HeldIds{first.get().id}));
    QVERIFY(second.failed());
    QCOMPARE(foldersTitled("Twice", "", "local").size(), std::size_t(1));
  }

  // An answer the service gave itself, refusing the create, is no lost one:
  // nothing is looked up.
  void aRefusalIsNotLookedUp() {
    service().clearRequests();
    auto blank = awaitTask(TeacherFolderService().createFolder({.title = QStringLiteral("  ")}, {}));
    QVERIFY(blank.failed());
    QCOMPARE(service().requestsTo("GET", "/api/v1/folders").size(), std::size_t(0));
  }
};

QTEST_GUILESS_MAIN(TestCreateOnce)
#include "tst_create_once.moc"
