/*
 * Reads JSON objects into posts, profiles, subscriptions, subscribers and applications, and checks
 * what the readers make of good, null, absent and wrongly typed values. The rows of reads_data go
 * through parse() and readAs(), which flattens a record into one line of text or turns its
 * FormatError into text, so a single string comparison covers both outcomes. The other slots read
 * records in the same way but check values derived from the fields: display names, membership
 * states and thumbnail addresses. The thumbnail rows rely on the server address that initTestCase
 * sets before any of them runs.
 */
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/community/post.h"
#include "core/community/subscription.h"
#include "core/community/teacher_application.h"
#include "core/community/teacher_profile.h"
#include "core/config/app_config.h"

#include <QTest>

#include <functional>

namespace {

// reads() calls this while it builds the arguments of readAs, outside the try there, so an error
// thrown by the parsing itself never becomes a "!" text.
Json parse(const QString& text) { return Json::parse(text.toStdString()); }
QString shown(const std::optional<QString>& v) { return v ? *v : QStringLiteral("<none>"); }
QString shown(const std::optional<double>& v) { return v ? QString::number(*v) : QStringLiteral("<none>"); }
// A string literal passed to shown() would land here, because pointer to bool is a standard
// conversion and wins over the one to std::optional. Pass a QString or an optional instead.
QString shown(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// The order of the fields is what the expected texts of the post rows are written against, so a
// field added or moved here changes them all. Keys that are only checked, such as tags or
// clip_end, have no place in the summary; rows show them only through the error that a wrong kind
// raises.
QString postSummary(const Post& p) {
  return QStringList{p.id,
                     p.authorId,
                     p.videoId,
                     shown(p.clipStart),
                     p.title,
                     shown(p.body),
                     QString::number(p.likeCount),
                     QString::number(p.commentCount),
                     shown(p.isLiked),
                     shown(p.isSaved),
                     shown(p.authorUsername),
                     shown(p.authorName),
                     shown(p.thumbnailUrl),
                     shown(p.moderationStatus)}
      .join(QLatin1Char('|'));
}

// The three counts are printed as the record holds them, after the reader has dropped any
// fraction: a subscriber_count of 3.7 appears as 3 and a member_collection_count of 1.0 as 1.
QString profileSummary(const TeacherProfile& t) {
  return QStringList{t.id,
                     t.username,
                     shown(t.fullName),
                     shown(t.avatarUrl),
                     shown(t.bio),
                     shown(t.isVerified),
                     t.subscriptionStatus,
                     shown(t.subscriptionId),
                     QString::number(t.publicCollectionCount),
                     QString::number(t.memberCollectionCount),
                     QString::number(t.subscriberCount),
                     shown(t.instagram),
                     shown(t.telegram),
                     shown(t.whatsapp),
                     shown(t.otherContacts)}
      .join(QLatin1Char('|'));
}

// A failed read gives "!" and the reader's text.
QString readAs(const QString& record, const Json& object) {
  // The summaries are built inside the try as well. Only FormatError becomes text; an exception of
  // another type leaves this function and fails the test.
  try {
    if (record == "post") return postSummary(Post::fromJson(object));
    if (record == "profile") return profileSummary(TeacherProfile::fromJson(object));
    // Writing the record back to JSON lets a row check toJson() too: the order of its keys, the id
    // 5 turned into "5", the missing status filled in as "pending" and updated_at kept as null.
    if (record == "subscription")
      return QString::fromStdString(Subscription::fromJson(object).toJson().dump());
    if (record == "subscriber") {
      // Only three fields are compared. The other keys are still checked by the reader, which is
      // why a bio of 1 fails the read although no bio is printed.
      const SubscriberInfo s = SubscriberInfo::fromJson(object);
      return QStringList{s.username, shown(s.fullName), s.subscriptionId}.join(QLatin1Char('|'));
    }
    // A record name that matched none of the tests above ends here; the rows use "application" for
    // it.
    const TeacherApplication a = TeacherApplication::fromJson(object);
    return QStringList{a.userId,           a.username,        a.email,           shown(a.fullName),
                       shown(a.instagram), shown(a.telegram), shown(a.whatsapp), shown(a.otherContacts)}
        .join(QLatin1Char('|'));
  } catch (const FormatError& e) {
    // The leading "!" keeps an error text from being mistaken for a summary that happens to read
    // the same.
    return QLatin1Char('!') + e.message();
  }
}

// The members have no outer braces, so that a row can cut or change one with replace() and then
// wrap the rest in "{%1}". The replacements match this text exactly, spaces and commas included:
// removing username takes the comma after it, removing the last key takes the comma before it.
// After an edit here, check those patterns, since replace() leaves the text as it was when nothing
// matches.
const char* kSubscriber =
    R"("username":"lea","full_name":null,"subscription_id":7,"id":"u1","avatar_url":null,"bio":"hi",)"
    R"("subscription_status":"pending","subscription_created_at":"2026-03-01T10:00:00Z")";

}  // namespace

class TestCommunityRecords : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Post::fullThumbnailUrl() completes addresses without a host from this base, so the thumbnail
  // rows would have no fixed result without it.
  void initTestCase() { AppConfig::setServerBaseUrlForTesting(QStringLiteral("https://srv.test")); }

  // Every reading mode with a good value, null, absent and a wrong kind;
  // the checked-only keys fail the read too.
  void reads_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("expected");
    // The object is a QString while the other parts are literals, because the subscriber rows
    // build theirs at run time. The records differ in strictness, and the rows hold them to it: a
    // post refuses a like_count of 3.0 and an is_liked of "true", while a profile accepts real
    // numbers as counts and reads any is_verified other than true as false.
    const QList<std::tuple<const char*, const char*, QString, const char*>> rows = {
        {"post: full", "post",
         R"({"id":"p1","author_id":"t1","video_id":"v1","clip_start":12.5,"title":"Hello","body":"B",)"
         R"("like_count":3,"comment_count":1,"is_liked":true,"is_saved":false,"author_username":"tt",)"
         R"("author_name":"Tia","thumbnail_url":"/x.jpg","moderation_status":"pending","clip_end":20,)"
         R"("tags":["a"],"hashtags":[],"cefr_level":"B1","author_avatar_url":null,"rejection_reason":3,)"
         R"("created_at":{"any":"value"}})",
         "p1|t1|v1|12.5|Hello|B|3|1|true|false|tt|Tia|/x.jpg|pending"},
        {"post: defaults", "post", R"({"id":"p1"})",
         "p1|||<none>|Untitled post|<none>|0|0|false|false|<none>|<none>|<none>|<none>"},
        {"post: nulls are defaults", "post",
         R"({"id":"p1","title":null,"like_count":null,"is_liked":null,"clip_start":null,"tags":null})",
         "p1|||<none>|Untitled post|<none>|0|0|false|false|<none>|<none>|<none>|<none>"},
        {"post: converted text", "post",
         R"({"id":42,"author_id":12.0,"video_id":true,"title":{"a":1},"thumbnail_url":7})",
         R"(42|12|true|<none>|{"a":1}|<none>|0|0|false|false|<none>|<none>|7|<none>)"},
        {"post: whole clip start stays real", "post", R"({"id":"p","clip_start":0})",
         "p|||0|Untitled post|<none>|0|0|false|false|<none>|<none>|<none>|<none>"},
        {"post: like count 3.0", "post", R"({"id":"p","like_count":3.0})",
         "!\"like_count\" must be an integer, got number"},
        {"post: like count text", "post", R"({"id":"p","like_count":"3"})",
         "!\"like_count\" must be an integer, got string"},
        {"post: liked as text", "post", R"({"id":"p","is_liked":"true"})",
         "!\"is_liked\" must be a flag, got string"},
        {"post: body a number", "post", R"({"id":"p","body":5})", "!\"body\" must be text, got number"},
        {"post: clip start text", "post", R"({"id":"p","clip_start":"12"})",
         "!\"clip_start\" must be a number, got string"},
        {"post: a tag that is a number", "post", R"({"id":"p","tags":[1]})",
         "!\"tags\" must be a list of texts, got number"},
        {"post: hashtags an object", "post", R"({"id":"p","hashtags":{}})",
         "!\"hashtags\" must be a list of texts, got object"},
        {"post: clip end text", "post", R"({"id":"p","clip_end":"9"})",
         "!\"clip_end\" must be a number, got string"},
        {"post: level a number", "post", R"({"id":"p","cefr_level":2})",
         "!\"cefr_level\" must be text, got number"},
        {"post: avatar a flag", "post", R"({"id":"p","author_avatar_url":false})",
         "!\"author_avatar_url\" must be text, got boolean"},
        {"profile: full", "profile",
         R"({"id":"t1","username":"tia","full_name":"Tia T","avatar_url":"a.png","bio":"Hi","is_verified":true,)"
         R"("subscription_status":"accepted","subscription_id":9,"public_collection_count":2,)"
         R"("member_collection_count":1.0,"subscriber_count":3.7,"instagram":"@t","telegram":null,)"
         R"("whatsapp":"+1","other_contacts":"mail"})",
         "t1|tia|Tia T|a.png|Hi|true|accepted|9|2|1|3|@t|<none>|+1|mail"},
        {"profile: defaults", "profile", R"({"id":"t1"})",
         "t1||<none>|<none>|<none>|false|none|<none>|0|0|0|<none>|<none>|<none>|<none>"},
        {"profile: verified as text is not verified", "profile", R"({"id":"t1","is_verified":"true"})",
         "t1||<none>|<none>|<none>|false|none|<none>|0|0|0|<none>|<none>|<none>|<none>"},
        {"profile: verified 1 is not verified", "profile", R"({"id":"t1","is_verified":1})",
         "t1||<none>|<none>|<none>|false|none|<none>|0|0|0|<none>|<none>|<none>|<none>"},
        {"profile: count as text", "profile", R"({"id":"t1","subscriber_count":"3"})",
         "!\"subscriber_count\" must be a number, got string"},
        {"subscription: in order with nulls", "subscription",
         R"({"updated_at":null,"created_at":"2026-03-01T10:00:00Z","id":5,"follower_id":"u","followee_id":"t"})",
         R"({"id":"5","follower_id":"u","followee_id":"t","status":"pending","created_at":"2026-03-01T10:00:00Z","updated_at":null})"},
        {"subscription: status and update kept", "subscription",
         R"({"id":"s","follower_id":"u","followee_id":"t","status":"accepted","created_at":"c","updated_at":"u2"})",
         R"({"id":"s","follower_id":"u","followee_id":"t","status":"accepted","created_at":"c","updated_at":"u2"})"},
        {"subscription: no created_at", "subscription", R"({"id":"s","follower_id":"u","followee_id":"t"})",
         "!Missing required key \"created_at\""},
        {"subscription: created_at null", "subscription",
         R"({"id":"s","follower_id":"u","followee_id":"t","created_at":null})",
         "!\"created_at\" must be text, got null"},
        {"subscription: status a number", "subscription",
         R"({"id":"s","follower_id":"u","followee_id":"t","status":1,"created_at":"c"})",
         "!\"status\" must be text, got number"},
        {"subscriber: kept three", "subscriber", QStringLiteral("{%1}").arg(kSubscriber), "lea|<none>|7"},
        {"subscriber: no username", "subscriber",
         QStringLiteral("{%1}").arg(QString(kSubscriber).replace(R"("username":"lea",)", "")),
         "!Missing required key \"username\""},
        {"subscriber: checked bio a number", "subscriber",
         QStringLiteral("{%1}").arg(QString(kSubscriber).replace(R"("bio":"hi")", R"("bio":1)")),
         "!\"bio\" must be text, got number"},
        {"subscriber: checked status null", "subscriber",
         QStringLiteral("{%1}").arg(
             QString(kSubscriber)
                 .replace(R"("subscription_status":"pending")", R"("subscription_status":null)")),
         "!\"subscription_status\" must be text, got null"},
        {"subscriber: no request time", "subscriber",
         QStringLiteral("{%1}").arg(
             QString(kSubscriber).replace(R"(,"subscription_created_at":"2026-03-01T10:00:00Z")", "")),
         "!Missing required key \"subscription_created_at\""},
        {"application: converted text, extras ignored", "application",
         R"({"user_id":3,"username":"u","email":"e@x","full_name":null,"instagram":"@i","telegram":1,)"
         R"("whatsapp":null,"other_contacts":"o","status":5,"rejection_reason":[],"submitted_at":{},"reviewed_at":1})",
         "3|u|e@x|<none>|@i|1|<none>|o"},
        {"application: defaults", "application", R"({"user_id":"u1"})",
         "u1|||<none>|<none>|<none>|<none>|<none>"},
    };
    for (const auto& [name, record, object, expected] : rows) {
      // The streamed values must follow the order and types of the addColumn calls, or QFETCH in
      // reads() would not find what it asks for.
      QTest::newRow(name) << QString(record) << object << QString::fromUtf8(expected);
    }
  }
  void reads() {
    QFETCH(QString, record);
    QFETCH(QString, object);
    QFETCH(QString, expected);
    QCOMPARE(readAs(record, parse(object)), expected);
  }

  void profileGetters() {
    const auto profile = [](const char* object) { return TeacherProfile::fromJson(parse(object)); };
    // Spaces around the full name are dropped, and a name of spaces only counts as missing, so the
    // username takes its place. With neither, the result is empty text rather than an error.
    QCOMPARE(profile(R"({"id":"t","username":"quill","full_name":"  Quill  "})").displayName(), "Quill");
    QCOMPARE(profile(R"({"id":"t","username":"quill","full_name":"   "})").displayName(), "quill");
    QCOMPARE(profile(R"({"id":"t","username":"quill"})").displayName(), "quill");
    QCOMPARE(profile(R"({"id":"t"})").displayName(), "");
    // Applications follow the same rule: " Ann B " is trimmed, and an empty full name gives way to
    // the username.
    QCOMPARE(TeacherApplication::fromJson(parse(R"({"user_id":"u","username":"ann","full_name":" Ann B "})"))
                 .displayName(),
             "Ann B");
    QCOMPARE(TeacherApplication::fromJson(parse(R"({"user_id":"u","username":"ann","full_name":""})"))
                 .displayName(),
             "ann");
    // Each row holds the object, then the expected isMember() and isPending(). Only "accepted"
    // makes a member and only "pending" a waiting one; "rejected" and an absent status are
    // neither.
    const QList<std::tuple<const char*, bool, bool>> states = {
        {R"({"id":"t","subscription_status":"accepted"})", true, false},
        {R"({"id":"t","subscription_status":"pending"})", false, true},
        {R"({"id":"t","subscription_status":"none"})", false, false},
        {R"({"id":"t","subscription_status":"rejected"})", false, false},
        {R"({"id":"t"})", false, false},
    };
    for (const auto& [object, member, pending] : states) {
      QCOMPARE(profile(object).isMember(), member);
      QCOMPARE(profile(object).isPending(), pending);
    }
  }

  void postThumbnailAddress_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rooted path") << R"({"id":"p","thumbnail_url":"/x.jpg"})"
                                 << "https://srv.test/x.jpg";
    QTest::newRow("relative path stays on the host") << R"({"id":"p","thumbnail_url":"x.jpg"})"
                                                     << "https://srv.test/x.jpg";
    QTest::newRow("absolute") << R"({"id":"p","thumbnail_url":"https://h/x.jpg"})"
                              << "https://h/x.jpg";
    // An empty address counts as no address, the same as an absent key, and does not become the
    // bare base address.
    QTest::newRow("empty") << R"({"id":"p","thumbnail_url":""})"
                           << "<none>";
    QTest::newRow("absent") << R"({"id":"p"})"
                            << "<none>";
  }
  void postThumbnailAddress() {
    QFETCH(QString, object);
    QFETCH(QString, expected);
    QCOMPARE(shown(Post::fromJson(parse(object)).fullThumbnailUrl()), expected);
  }
};

// Starts a QCoreApplication without any GUI. The moc output is included below because the class
// with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestCommunityRecords)
#include "tst_community_records.moc"
