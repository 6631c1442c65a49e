// The development service's review round trip: a teacher's new lesson and
// its post wait for an administrator and reach others only once approved;
// decisions on membership requests apply once; deleting a lesson or a
// collection takes its posts, likes and saves with it.
#include "community_state.h"
#include "support/core/dev_http.h"

#include <QTest>

#include <algorithm>
#include <set>

namespace {

const std::string kTeacher = "teacher@quorvane.test";
const std::string kAdmin = "admin@quorvane.test";
const std::string kMember = "learner2@quorvane.test";  // accepted by the teacher in each test
const std::string kOutsider = "demo@quorvane.test";    // a learner of another teacher

std::set<std::string> feedOf(DevWorld& world, const std::string& email) {
  return idsIn(world.as(email, "GET", "/api/v1/posts?page_size=100").json().value("items", dev::Json()));
}

// A teacher's lesson with its subtitles, uploaded into "Beginner Conversations".
std::string uploadLesson(DevWorld& world) {
  const DevAnswer answer =
      world.postFormAs(kTeacher, "/api/v1/videos/teacher/upload?folder_id=teacher-c01&title=Weather%20talk&language=en",
                       {{"file", "not really a video", "weather.mp4"},
                        {"subtitle_file", "WEBVTT\n\n00:00:01.000 --> 00:00:03.000\nNice weather today.\n", "weather.vtt"}});
  return answer.status == 201 ? answer.json().value("id", std::string()) : std::string();
}

bool decide(DevWorld& world, const std::string& kind, const std::string& id, const QString& decision) {
  if (decision == QLatin1String("none")) return true;
  const bool approve = decision == QLatin1String("approve");
  const std::string path = "/api/v1/admin/moderation/" + kind + "/" + id + (approve ? "/approve" : "/reject");
  return world.as(kAdmin, "PUT", path, approve ? "" : R"({"reason":"Too quiet"})").status == 200;
}

}  // namespace

class TestDevServiceReview : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void newLessonAndPostWaitForReview_data() {
    QTest::addColumn<QString>("lessonDecision");
    QTest::addColumn<QString>("postDecision");
    QTest::addColumn<bool>("memberSeesPost");
    QTest::addColumn<bool>("memberSeesLesson");
    QTest::newRow("nothing decided") << "none" << "none" << false << false;
    QTest::newRow("both approved") << "approve" << "approve" << true << true;
    QTest::newRow("lesson approved, post waits") << "approve" << "none" << false << true;
    // The card would open a lesson that is not there for the member.
    QTest::newRow("post approved, lesson waits") << "none" << "approve" << false << false;
    QTest::newRow("lesson rejected") << "reject" << "approve" << false << false;
    QTest::newRow("post rejected") << "approve" << "reject" << false << true;
  }
  void newLessonAndPostWaitForReview() {
    QFETCH(QString, lessonDecision);
    QFETCH(QString, postDecision);
    QFETCH(bool, memberSeesPost);
    QFETCH(bool, memberSeesLesson);
    DevWorld world;
    QCOMPARE(world.as(kTeacher, "PUT", "/api/v1/subscriptions/sub-pending-sara/approve").status, 200);
    const std::string lesson = uploadLesson(world);
    QVERIFY(!lesson.empty());
    const DevAnswer posted =
        world.as(kTeacher, "POST", "/api/v1/posts", R"({"video_id":")" + lesson + R"(","title":"Weather talk"})");
    QCOMPARE(posted.status, 201);
    const std::string post = posted.json().value("id", std::string());

    const dev::Json queue = world.as(kAdmin, "GET", "/api/v1/admin/moderation/pending").json();
    QVERIFY(idsIn(queue["videos"]).count(lesson));
    QVERIFY(idsIn(queue["posts"]).count(post));
    QVERIFY(decide(world, "videos", lesson, lessonDecision));
    QVERIFY(decide(world, "posts", post, postDecision));

    const std::string stream = "/api/v1/videos/" + lesson + "/stream";
    // The teacher always sees both, with the decision and its reason.
    QVERIFY(feedOf(world, kTeacher).count(post));
    dev::Json own = world.as(kTeacher, "GET", "/api/v1/videos/" + lesson).json();
    QCOMPARE(own.value("moderation_status", std::string()),
             lessonDecision == "none" ? std::string("pending")
                                      : (lessonDecision == "approve" ? std::string("approved") : std::string("rejected")));
    QCOMPARE(own["rejection_reason"] == dev::Json("Too quiet"), lessonDecision == "reject");
    QCOMPARE(world.as(kTeacher, "GET", stream).status, 200);

    QCOMPARE(feedOf(world, kMember).count(post) > 0, memberSeesPost);
    // A like of a post the member cannot see finds nothing.
    QCOMPARE(world.as(kMember, "POST", "/api/v1/posts/" + post + "/like").status, memberSeesPost ? 200 : 404);
    // The lesson reaches whoever may read its public collection, members or not.
    for (const std::string& viewer : {kMember, kOutsider}) {
      dev::Json collection = world.as(viewer, "GET", "/api/v1/folders/teacher-c01").json();
      QCOMPARE(idsIn(collection["videos"]).count(lesson) > 0, memberSeesLesson);
      // The count shown on the card is what the viewer finds inside.
      QCOMPARE(collection.value("video_count", std::size_t(0)), collection["videos"].size());
      QCOMPARE(world.as(viewer, "GET", "/api/v1/videos/" + lesson).status, memberSeesLesson ? 200 : 404);
      QCOMPARE(world.as(viewer, "GET", stream).status, memberSeesLesson ? 200 : 404);
    }
    // The feed is the followers' only: an outsider never sees the post.
    QVERIFY(!feedOf(world, kOutsider).count(post));
  }

  // A second decision, as a retry after a time-out or the other button
  // sends it, is refused and leaves the first one in place.
  void aMembershipIsDecidedOnce_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("member");
    QTest::newRow("approve, then reject") << "approve" << "reject" << true;
    QTest::newRow("reject, then approve") << "reject" << "approve" << false;
    QTest::newRow("approve twice") << "approve" << "approve" << true;
    QTest::newRow("reject twice") << "reject" << "reject" << false;
  }
  void aMembershipIsDecidedOnce() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, member);
    DevWorld world;
    const std::string path = "/api/v1/subscriptions/sub-pending-sara/";
    QCOMPARE(world.as(kTeacher, "PUT", path + first.toStdString()).status, 200);
    const DevAnswer again = world.as(kTeacher, "PUT", path + second.toStdString());
    QCOMPARE(again.status, 409);
    const dev::Json collection = world.as(kMember, "GET", "/api/v1/folders/teacher-c02").json();
    QCOMPARE(collection.value("is_locked", true), !member);
    QCOMPARE(collection.contains("videos"), member);
  }

  void deletingALessonOrCollectionTakesItsPosts_data() {
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QString>("kept");
    QTest::newRow("a lesson") << "teacher2@quorvane.test"
                              << "/api/v1/videos/mira001-lesson" << QStringList{"post-mira-1"} << "post-mira-2";
    QTest::newRow("a collection") << "teacher2@quorvane.test"
                                  << "/api/v1/folders/mira-c02" << QStringList{"post-mira-3", "post-mira-4"}
                                  << "post-mira-1";
    // "Unit 1: Greetings" below it holds the lesson of post-teacher-2.
    QTest::newRow("a collection with one below it")
        << "teacher@quorvane.test"
        << "/api/v1/folders/teacher-c01" << QStringList{"post-teacher-1", "post-teacher-2"} << "post-teacher-3";
  }
  void deletingALessonOrCollectionTakesItsPosts() {
    QFETCH(QString, owner);
    QFETCH(QString, request);
    QFETCH(QStringList, gone);
    QFETCH(QString, kept);
    DevWorld world;
    // Every doomed post is liked and saved by its author and by a member.
    for (const QString& id : gone) {
      for (const std::string& email : {owner.toStdString(), kOutsider}) {
        for (const char* mark : {"/like", "/save"}) world.as(email, "POST", "/api/v1/posts/" + id.toStdString() + mark);
      }
    }
    QCOMPARE(world.as(owner.toStdString(), "DELETE", request.toStdString()).status, 204);

    for (const QString& id : gone) {
      const std::string post = id.toStdString();
      QVERIFY2(!feedOf(world, owner.toStdString()).count(post), qPrintable(id));
      QCOMPARE(world.as(owner.toStdString(), "POST", "/api/v1/posts/" + post + "/save").status, 404);
      auto lock = world.service().lock();
      auto& community = world.service().module<dev::CommunityState>();
      QVERIFY(!community.findPost(post));
      QVERIFY2(!community.likes.count(post) && !community.saves.count(post), qPrintable(id));
    }
    QVERIFY(feedOf(world, owner.toStdString()).count(kept.toStdString()));
  }
};

QTEST_GUILESS_MAIN(TestDevServiceReview)
#include "tst_devservice_review.moc"
