// A collection below a closed one is closed to the same viewers: locked below
// a member-only collection, absent below a draft or a private one, and its
// lessons with their streams, transcripts and lines with it; the search, a
// teacher's list and the counts of the teacher's profile do not show it.
#include "support/core/dev_http.h"

#include <QTest>

#include <set>

namespace {

const std::string kTeacher = "teacher@quorvane.test";
const std::string kAdmin = "admin@quorvane.test";

// A published, public collection below `parent`, as the collection dialog
// makes it; gives its id.
std::string addPublishedCollection(DevWorld& world, const std::string& parent, const std::string& title) {
  const DevAnswer made = world.as(kTeacher, "POST", "/api/v1/folders",
                                  dev::Json{{"title", title},
                                            {"scope", "creator"},
                                            {"visibility", "public"},
                                            {"parent_folder_id", parent}}
                                      .dump());
  const std::string id = made.json().value("id", std::string());
  if (made.status != 201 || world.as(kTeacher, "POST", "/api/v1/folders/" + id + "/publish").status != 200) return {};
  return id;
}

// An approved lesson in the collection; gives its id.
std::string addApprovedLesson(DevWorld& world, const std::string& folder) {
  const DevAnswer uploaded =
      world.postFormAs(kTeacher, "/api/v1/videos/teacher/upload?folder_id=" + folder + "&title=Vowels",
                       {{"file", "lesson bytes", "vowels.mp4"},
                        {"subtitle_file", "WEBVTT\n\n00:01.000 --> 00:02.000\nA sunny day\n", "v.vtt"}});
  const std::string id = uploaded.json().value("id", std::string());
  if (uploaded.status != 201) return {};
  world.as(kAdmin, "PUT", "/api/v1/admin/moderation/videos/" + id + "/approve");
  const dev::Json lesson = world.as(kTeacher, "GET", "/api/v1/videos/" + id).json();
  return lesson.value("moderation_status", std::string()) == "approved" ? id : std::string();
}

// The collections of a list by visibility: {public, member-only}.
std::pair<long, long> countsOf(const dev::Json& list) {
  std::pair<long, long> counts;
  for (const auto& folder : list) {
    const std::string visibility = folder.value("visibility", std::string());
    if (visibility == "public") ++counts.first;
    if (visibility == "subscribers") ++counts.second;
  }
  return counts;
}

// The teacher's profile counts as the viewer reads them.
std::pair<long, long> profileCounts(DevWorld& world, const std::string& viewer) {
  const dev::Json profile = world.as(viewer, "GET", "/api/v1/subscriptions/teachers/user_teacher").json();
  return {profile.value("public_collection_count", -1L), profile.value("member_collection_count", -1L)};
}

}  // namespace

class TestDevServiceClosed : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void belowAClosedCollection_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("depth");  // how far below the parent the new collection lies
    QTest::addColumn<QString>("viewer");
    QTest::addColumn<int>("folderStatus");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("listed");  // by the search and the teacher's list
    QTest::addColumn<int>("lessonStatus");
    const QString member = "learner2@quorvane.test";
    const QString outsider = "demo@quorvane.test";
    QTest::newRow("below a public collection") << "teacher-c01" << 1 << outsider << 200 << false << true << 200;
    QTest::newRow("below a member-only collection") << "teacher-c02" << 1 << outsider << 200 << true << false << 404;
    QTest::newRow("two below a member-only collection")
        << "teacher-c02" << 2 << outsider << 200 << true << false << 404;
    QTest::newRow("two below a member-only collection, to a member")
        << "teacher-c02" << 2 << member << 200 << false << true << 200;
    QTest::newRow("below a draft") << "teacher-c03" << 1 << member << 404 << false << false << 404;
    QTest::newRow("below an unpublished public collection")
        << "teacher-c04" << 1 << outsider << 404 << false << false << 404;
    QTest::newRow("below a private published collection")
        << "teacher-c07" << 2 << member << 404 << false << false << 404;
  }
  void belowAClosedCollection() {
    QFETCH(QString, parent);
    QFETCH(int, depth);
    QFETCH(QString, viewer);
    QFETCH(int, folderStatus);
    QFETCH(bool, locked);
    QFETCH(bool, listed);
    QFETCH(int, lessonStatus);
    DevWorld world;
    QCOMPARE(world.as(kTeacher, "PUT", "/api/v1/subscriptions/sub-pending-sara/approve").status, 200);
    std::string folder = parent.toStdString();
    for (int level = 1; level <= depth; ++level) {
      folder = addPublishedCollection(world, folder, "Weather unit " + std::to_string(level));
      QVERIFY(!folder.empty());
    }
    const std::string lesson = addApprovedLesson(world, folder);
    QVERIFY(!lesson.empty());

    const std::string who = viewer.toStdString();
    DevAnswer opened = world.as(who, "GET", "/api/v1/folders/" + folder);
    QCOMPARE(opened.status, folderStatus);
    if (folderStatus == 200) {
      dev::Json json = opened.json();
      QCOMPARE(json.value("is_locked", !locked), locked);
      QCOMPARE(idsIn(json.value("videos", dev::Json())).count(lesson) > 0, !locked);
    }
    QCOMPARE(world.as(who, "GET", "/api/v1/videos/" + lesson).status, lessonStatus);
    QCOMPARE(world.as(who, "GET", "/api/v1/videos/" + lesson + "/stream").status, lessonStatus);
    const dev::Json found = world.as(who, "GET", "/api/v1/folders/discover?q=weather%20unit&page_size=100").json();
    QCOMPARE(idsIn(found.value("items", dev::Json())).count(folder) > 0, listed);
    const dev::Json teacherList = world.as(who, "GET", "/api/v1/folders/teachers/user_teacher/folders").json();
    QCOMPARE(idsIn(teacherList).count(folder) > 0, listed);
    // The profile counts what the list shows.
    QCOMPARE(profileCounts(world, who), countsOf(teacherList));

    // The lesson's lines are read as the lesson is, also through saving a
    // word of one: context ids are sequential.
    QCOMPARE(world.as(who, "GET", "/api/v1/subtitles/video/" + lesson).status, lessonStatus);
    const dev::Json transcripts = world.as(kTeacher, "GET", "/api/v1/subtitles/video/" + lesson).json();
    const std::string context =
        transcripts[0]["json_payload"]["subtitles"][0].value("subtitle_context_id", "");
    QVERIFY(!context.empty());
    const DevAnswer saved = world.as(
        who, "POST", "/api/v1/highlights",
        dev::Json{{"subtitle_context_id", context}, {"highlight_word", "sunny"}, {"word_idx", 0}}.dump());
    if (lessonStatus == 200) {
      QCOMPARE(saved.status, 201);
      QCOMPARE(saved.json().value("context_text", std::string()), std::string("A sunny day"));
    } else {
      QCOMPARE(saved.status, 404);
      QCOMPARE(saved.json().value("detail", std::string()), std::string("Subtitle context not found"));
    }

    // The teacher sees their own collection open wherever it lies, and
    // counts every published collection.
    QCOMPARE(world.as(kTeacher, "GET", "/api/v1/videos/" + lesson + "/stream").status, 200);
    const dev::Json ownList =
        world.as(kTeacher, "GET", "/api/v1/folders/teachers/user_teacher/folders").json();
    QVERIFY(idsIn(ownList).count(folder) > 0);
    QCOMPARE(profileCounts(world, kTeacher), countsOf(ownList));
  }
};

QTEST_GUILESS_MAIN(TestDevServiceClosed)
#include "tst_devservice_closed.moc"
