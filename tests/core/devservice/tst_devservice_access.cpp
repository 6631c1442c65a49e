// Who may do what on the development service, as one table: account x
// request x expected status, over collections, lessons, streams,
// transcripts, saved words, posts, membership requests, decks, labels and
// reviews. After every refused request the owners' data reads back exactly
// as it was.
#include "community_state.h"
#include "deck_state.h"
#include "highlight_state.h"
#include "label_state.h"
#include "library_state.h"
#include "review_state.h"
#include "support/core/dev_http.h"
#include "transcript_state.h"
#include "video_stream_state.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <map>
#include <vector>

namespace {

// The teacher owns the collections, lessons, posts and requests of the
// table; the learner owns the decks, labels and reviews.
enum class Account { teacher, member, outsider, otherTeacher, admin, demoted, learner };

struct AccountInfo {
  const char* name;
  const char* email;
};

AccountInfo infoOf(Account account) {
  switch (account) {
    case Account::teacher:
      return {"teacher", "teacher@quorvane.test"};
    case Account::member:  // accepted by the teacher before each request
      return {"member", "learner2@quorvane.test"};
    case Account::outsider:  // a learner with no membership at all
      return {"outsider", "applicant@quorvane.test"};
    case Account::otherTeacher:
      return {"other teacher", "teacher2@quorvane.test"};
    case Account::admin:
      return {"admin", "admin@quorvane.test"};
    case Account::demoted:  // the teacher, set back to learner by the administrator
      return {"teacher set back to learner", "teacher@quorvane.test"};
    case Account::learner:
      return {"learner", "demo@quorvane.test"};
  }
  return {"", ""};
}

struct Rule {
  const char* method;  // "FORM": a multipart upload to `path`: a lesson, or the subtitle file `body`
  const char* path;    // below /api/v1; {deck}, {label}, {card} and {manual} name the learner's
  const char* body;
  std::vector<std::pair<Account, int>> expected;
};

using A = Account;

const char* const kVtt = "WEBVTT\n\n00:01.000 --> 00:02.000\nNot the teacher's words\n";

const std::vector<Rule>& rules() {
  static const std::vector<Rule> table{
      // Collections. teacher-c02 is member-only, teacher-c03 a draft.
      {"GET", "/folders/teacher-c02", "",
       {{A::teacher, 200}, {A::member, 200}, {A::outsider, 200}, {A::otherTeacher, 200}, {A::demoted, 200}}},
      {"GET", "/folders/teacher-c03", "",
       {{A::teacher, 200}, {A::member, 404}, {A::outsider, 404}, {A::admin, 404}, {A::demoted, 200}}},
      {"GET", "/folders?scope=creator", "", {{A::teacher, 200}, {A::member, 403}, {A::demoted, 403}}},
      {"POST", "/folders", R"({"title":"New","scope":"creator"})",
       {{A::teacher, 201}, {A::outsider, 403}, {A::admin, 201}, {A::demoted, 403}}},
      // A learner keeps a library of their own.
      {"POST", "/folders", R"({"title":"Mine","scope":"local"})", {{A::demoted, 201}, {A::outsider, 201}}},
      {"PUT", "/folders/teacher-c01", R"({"title":"Renamed"})",
       {{A::teacher, 200}, {A::member, 404}, {A::otherTeacher, 404}, {A::admin, 404}, {A::demoted, 403}}},
      {"DELETE", "/folders/teacher-c01", "",
       {{A::teacher, 204}, {A::member, 404}, {A::otherTeacher, 404}, {A::admin, 404}, {A::demoted, 403}}},
      {"POST", "/folders/teacher-c04/publish", "",
       {{A::teacher, 200}, {A::outsider, 404}, {A::otherTeacher, 404}, {A::demoted, 403}}},
      {"POST", "/folders/teacher-c01/unpublish", "", {{A::teacher, 200}, {A::member, 404}, {A::demoted, 403}}},
      // Lessons. teach003-lesson is in the member-only collection.
      {"GET", "/videos/teach003-lesson", "",
       {{A::teacher, 200},
        {A::member, 200},
        {A::outsider, 404},
        {A::otherTeacher, 404},
        {A::admin, 404},
        {A::demoted, 200}}},
      {"GET", "/videos/lesson-pending-1", "",
       {{A::teacher, 200}, {A::member, 404}, {A::outsider, 404}, {A::otherTeacher, 404}, {A::admin, 200}}},
      {"PUT", "/videos/teach001-lesson", R"({"title":"Renamed"})",
       {{A::teacher, 200}, {A::member, 404}, {A::otherTeacher, 404}, {A::admin, 404}, {A::demoted, 403}}},
      {"DELETE", "/videos/teach001-lesson", "",
       {{A::teacher, 204}, {A::outsider, 404}, {A::otherTeacher, 404}, {A::admin, 404}, {A::demoted, 403}}},
      {"PUT", "/videos/teach001-lesson/folder", R"({"folder_id":"teacher-c02"})",
       {{A::teacher, 200}, {A::otherTeacher, 404}, {A::demoted, 403}}},
      {"FORM", "/videos/teacher/upload?folder_id=teacher-c01&title=New", "",
       {{A::teacher, 201}, {A::member, 403}, {A::otherTeacher, 422}, {A::demoted, 403}}},
      // Streams and transcripts answer as the lesson does.
      {"GET", "/videos/teach003-lesson/stream", "",
       {{A::teacher, 200},
        {A::member, 200},
        {A::outsider, 404},
        {A::otherTeacher, 404},
        {A::admin, 404},
        {A::demoted, 200}}},
      {"GET", "/videos/lesson-pending-1/stream", "",
       {{A::teacher, 200}, {A::member, 404}, {A::outsider, 404}, {A::admin, 200}}},
      {"GET", "/subtitles/video/teach003-lesson", "",
       {{A::teacher, 200}, {A::member, 200}, {A::outsider, 404}, {A::otherTeacher, 404}, {A::demoted, 200}}},
      // A lesson's transcript changes as the lesson does: by its teacher, while a teacher.
      {"FORM", "/subtitles/upload?video_id=teach003-lesson&language=en", kVtt,
       {{A::teacher, 201},
        {A::member, 403},
        {A::outsider, 404},
        {A::otherTeacher, 404},
        {A::admin, 404},
        {A::demoted, 403},
        {A::learner, 404}}},
      {"FORM", "/subtitles/upload?video_id=teach001-lesson&language=en", kVtt,
       {{A::member, 403}, {A::outsider, 403}, {A::otherTeacher, 403}, {A::admin, 403}, {A::learner, 403}}},
      {"FORM", "/subtitles/upload?video_id=lesson-pending-1&language=en", kVtt,
       {{A::teacher, 201}, {A::member, 404}, {A::admin, 403}, {A::demoted, 403}}},
      // A video the service stores for the learner is the learner's own, no lesson.
      {"FORM", "/subtitles/upload?video_id=learner-stored&language=en", kVtt,
       {{A::learner, 201}, {A::teacher, 404}, {A::admin, 404}}},
      {"PUT", "/videos/learner-stored", R"({"title":"Renamed"})", {{A::learner, 200}, {A::teacher, 404}}},
      // Saving a word reads its line: ctx-schwa is a line of teach003-lesson,
      // ctx-pending one of the lesson that waits for review.
      {"POST", "/highlights", R"({"subtitle_context_id":"ctx-schwa","highlight_word":"schwa","word_idx":1})",
       {{A::teacher, 201},
        {A::member, 201},
        {A::outsider, 404},
        {A::otherTeacher, 404},
        {A::admin, 404},
        {A::demoted, 201},
        {A::learner, 404}}},
      {"POST", "/highlights", R"({"subtitle_context_id":"ctx-pending","highlight_word":"coffee","word_idx":1})",
       {{A::teacher, 201}, {A::member, 404}, {A::learner, 404}, {A::admin, 201}}},
      // Posts: post-teacher-1 is approved, post-teacher-2 waits for review.
      {"POST", "/posts/post-teacher-1/like", "",
       {{A::teacher, 200}, {A::member, 200}, {A::outsider, 404}, {A::otherTeacher, 404}, {A::demoted, 200}}},
      {"POST", "/posts/post-teacher-2/save", "", {{A::teacher, 200}, {A::member, 404}, {A::admin, 404}}},
      {"POST", "/posts", R"({"video_id":"teach001-lesson","title":"Again"})",
       {{A::teacher, 201}, {A::member, 403}, {A::otherTeacher, 422}, {A::demoted, 403}}},
      // Membership requests: Kenji's waits, Sara's was accepted.
      {"PUT", "/subscriptions/sub-pending-kenji/approve", "",
       {{A::teacher, 200}, {A::member, 403}, {A::otherTeacher, 404}, {A::admin, 404}, {A::demoted, 403}}},
      {"PUT", "/subscriptions/sub-pending-sara/reject", "",
       {{A::teacher, 409}, {A::otherTeacher, 404}, {A::demoted, 403}}},
      {"GET", "/subscriptions/my-subscribers", "", {{A::teacher, 200}, {A::member, 403}, {A::demoted, 403}}},
      {"DELETE", "/subscriptions/sub-demo-mira", "",
       {{A::learner, 204}, {A::otherTeacher, 404}, {A::teacher, 404}, {A::admin, 404}}},
      // The learner's decks, labels and cards.
      {"GET", "/decks/{deck}", "", {{A::learner, 200}, {A::teacher, 404}, {A::member, 404}, {A::admin, 404}}},
      {"PATCH", "/decks/{deck}", R"({"name":"Mine now"})", {{A::learner, 200}, {A::teacher, 404}, {A::admin, 404}}},
      {"DELETE", "/decks/{deck}", "", {{A::learner, 204}, {A::outsider, 404}, {A::admin, 404}}},
      {"POST", "/decks/{deck}/reviews/{manual}", "", {{A::learner, 200}, {A::teacher, 404}}},
      {"PATCH", "/labels/{label}", R"({"header":"Taken","color":"#000000"})",
       {{A::learner, 200}, {A::teacher, 404}, {A::admin, 404}}},
      {"DELETE", "/labels/{label}", "", {{A::learner, 200}, {A::member, 404}}},
      {"PUT", "/labels/{label}/decks", R"({"deck_ids":[]})", {{A::learner, 200}, {A::outsider, 404}}},
      {"POST", "/reviews/{card}/grade", R"({"correct":true,"client_event_id":"access-1"})",
       {{A::learner, 200}, {A::teacher, 404}, {A::admin, 404}}},
      {"PATCH", "/reviews/{manual}", R"({"back_text":"changed"})", {{A::learner, 200}, {A::teacher, 404}}},
      {"DELETE", "/reviews/{manual}", "", {{A::learner, 204}, {A::member, 404}}},
  };
  return table;
}

// Everything the accounts own, in one text: collections and folders,
// videos, posts with likes and saves, memberships, decks, labels, cards with
// their grades, saved words, transcripts with their lines, and streams.
std::string snapshot(dev::DevService& service) {
  auto lock = service.lock();
  dev::Json all = dev::Json::object();
  for (const auto& f : service.module<dev::LibraryState>().folders) {
    all["folders"].push_back({f.id, f.ownerId, f.parentId, f.title, f.description.value_or("-"),
                              f.thumbnailUrl.value_or("-"), f.tags.value_or("-"), f.scope, f.visibility,
                              f.isPublished, f.updatedAt});
  }
  all["videos"] = service.module<dev::LibraryState>().videos;
  const auto& community = service.module<dev::CommunityState>();
  for (const auto& post : community.posts) all["posts"].push_back(community.postJson(service, post, post.authorId));
  for (const auto& [post, users] : community.likes) all["likes"][post] = users;
  for (const auto& [post, users] : community.saves) all["saves"][post] = users;
  for (const auto& m : community.memberships) all["memberships"].push_back(dev::CommunityState::membershipJson(m));
  for (const auto& d : service.module<dev::DeckState>().decks) {
    all["decks"].push_back({d.id, d.userId, d.name, d.description.value_or("-"), d.directReviewIds, d.updatedAt});
  }
  // A lookup may leave an empty list for the one who asked: no data of anyone's.
  for (const auto& [user, labels] : service.module<dev::LabelState>().byUser) {
    if (!labels.empty()) all["labels"][user] = labels;
  }
  for (const auto& [user, reviews] : service.module<dev::ReviewState>().users) {
    if (!reviews.cards.empty() || !reviews.history.empty()) all["cards"][user] = {reviews.cards, reviews.history};
  }
  for (const auto& h : service.module<dev::HighlightState>().highlights) all["highlights"].push_back({h.userId, h.json});
  for (const auto& [video, transcripts] : service.module<dev::TranscriptState>().byVideo)
    all["transcripts"][video] = transcripts;
  for (const auto& [video, file] : service.module<dev::VideoStreamState>().files) all["streams"][video] = file;
  return all.dump(1);
}

// The first id of the learner's list that `pick` accepts.
template <typename List, typename Pick>
std::string firstId(const List& list, Pick pick) {
  for (const auto& item : list) {
    if (pick(item)) return item.value("id", std::string());
  }
  return {};
}

}  // namespace

class TestDevServiceAccess : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;

  // Streams come from a small file rather than a clip made by ffmpeg; the
  // member-only and the pending lesson have a line each; the learner has a
  // video the service stores.
  void giveStreamsAndLines(dev::DevService& service) {
    const std::string file = m_dir.filePath(QStringLiteral("clip.mp4")).toStdString();
    std::ofstream(file) << "stream bytes";
    auto lock = service.lock();
    for (const char* id : {"teach003-lesson", "lesson-pending-1"}) service.module<dev::VideoStreamState>().files[id] = file;
    const std::string learner = service.findUserByEmail(infoOf(Account::learner).email)->id;
    service.module<dev::LibraryState>().videos.push_back(
        dev::Json{{"id", "learner-stored"}, {"owner_id", learner}, {"folder_id", nullptr}, {"type", "uploaded"},
                  {"title", "Stored clip"}, {"moderation_status", "approved"}});
    auto& transcripts = service.module<dev::TranscriptState>();
    transcripts.addTranscript(service, "teach003-lesson", "en", {{1.0, 3.0, "The schwa sound is short.", "ctx-schwa"}});
    transcripts.addTranscript(service, "lesson-pending-1", "en", {{1.0, 3.0, "A coffee, please.", "ctx-pending"}});
  }

  static std::string resolved(dev::DevService& service, std::string path) {
    auto lock = service.lock();
    const dev::User* learner = service.findUserByEmail(infoOf(Account::learner).email);
    std::string deck;
    for (const auto& d : service.module<dev::DeckState>().decks) {
      if (d.userId == learner->id && d.name == "Everyday words") deck = d.id;
    }
    const auto& cards = service.module<dev::ReviewState>().cards(learner->id);
    const std::map<std::string, std::string> names{
        {"{deck}", deck},
        {"{label}", firstId(service.module<dev::LabelState>().labelsOf(learner->id),
                            [](const dev::Json& l) { return !l.value("is_system", false); })},
        {"{card}", firstId(cards, [](const dev::Json& c) { return c.value("card_type", "") == "highlight"; })},
        {"{manual}", firstId(cards, [](const dev::Json& c) { return c.value("card_type", "") == "manual"; })},
    };
    for (const auto& [name, id] : names) {
      for (auto at = path.find(name); at != std::string::npos; at = path.find(name)) path.replace(at, name.size(), id);
    }
    return "/api/v1" + path;
  }

 private Q_SLOTS:
  void initTestCase() { QVERIFY(m_dir.isValid()); }

  void whoMayDoWhat_data() {
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("account");
    QTest::addColumn<int>("status");
    for (std::size_t i = 0; i < rules().size(); ++i) {
      const Rule& rule = rules()[i];
      for (const auto& [account, status] : rule.expected) {
        QTest::addRow("%s: %s %s", infoOf(account).name, rule.method, rule.path)
            << int(i) << int(account) << status;
      }
    }
  }
  void whoMayDoWhat() {
    QFETCH(int, rule);
    QFETCH(int, account);
    QFETCH(int, status);
    const Rule& r = rules()[std::size_t(rule)];
    const Account who = Account(account);
    DevWorld world;
    giveStreamsAndLines(world.service());
    QCOMPARE(world.as(infoOf(Account::teacher).email, "PUT", "/api/v1/subscriptions/sub-pending-sara/approve").status,
             200);
    if (who == Account::demoted) {
      QCOMPARE(world.as(infoOf(Account::admin).email, "PUT", "/api/v1/admin/users/user_teacher/role",
                        R"({"role":"learner"})")
                   .status,
               200);
    }
    const std::string path = resolved(world.service(), r.path);
    const std::string before = snapshot(world.service());

    const std::string email = infoOf(who).email;
    const std::vector<DevFormPart> parts =
        *r.body ? std::vector<DevFormPart>{{"file", r.body, "lines.vtt"}}
                : std::vector<DevFormPart>{{"file", "lesson bytes", "new.mp4"},
                                           {"subtitle_file", "WEBVTT\n\n00:01.000 --> 00:02.000\nHi\n", "new.vtt"}};
    const DevAnswer answer = std::string(r.method) == "FORM" ? world.postFormAs(email, path, parts)
                                                              : world.as(email, r.method, path, r.body);
    QVERIFY2(answer.status == status, (std::to_string(answer.status) + " " + answer.body).c_str());
    if (status >= 400) QCOMPARE(snapshot(world.service()), before);
  }
};

QTEST_GUILESS_MAIN(TestDevServiceAccess)
#include "tst_devservice_access.moc"
