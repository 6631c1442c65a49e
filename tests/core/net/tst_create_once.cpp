// Every create of the client against the two ways a create fails: refused
// before the service acted (the retry makes the one record), and carried
// out with its answer lost on the way back (one record, reported as made,
// no second request). The development service keeps no idempotency key, so
// what is counted here is the client's doing.
#include "ai_card_state.h"
#include "community_state.h"
#include "deck_state.h"
#include "core/ai_cards/ai_card_service.h"
#include "core/auth/auth_provider.h"
#include "core/base/exceptions.h"
#include "core/community/post_service.h"
#include "core/decks/deck_service.h"
#include "core/labels/label_service.h"
#include "core/library/kept_lesson_uploads.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video_create_lookups.h"
#include "core/library/video_service.h"
#include "core/media_tools/media_tools.h"
#include "core/net/api_client.h"
#include "core/net/create_doubts.h"
#include "core/net/create_once.h"
#include "core/review/review_service.h"
#include "library_state.h"
#include "review_state.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "transcript_state.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Ids come as JSON strings or as numbers. A string is taken without its quotes, which dump() would
// add, and a number becomes its digits, so 12 and "12" both give the text 12 and can be compared.
std::string textOf(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

// Returns the path whether or not the file could be opened, so a failed write shows only in the
// test that uses it. Opening for writing empties an existing file, so a second call for one path
// replaces its bytes.
QString writeFixture(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

// One create: what it sends, how to make it, and how many records of it the
// service holds.
struct CreateCase {
  // The tests sign this account in after building the case and before counting records or making
  // the create.
  std::string account;
  std::string method;
  std::string path;
  // Each call makes the same create from the start with a fresh service object, as a second press
  // would, and gives the new record's id on success.
  std::function<Outcome<QString>()> create;
  // The ids of the records of it that the service holds, oldest first.
  std::function<std::vector<std::string>()> records;
  // The read its finder makes, and how many such reads come before the
  // create is sent.
  std::string lookupPath;
  // Becomes the skip of the fault on lookupPath. With 1, the first read passes and the second, the
  // finder's own, is the one that fails.
  int readsBefore = 0;
};

}  // namespace

// Each data row picks a create by name. caseNamed() turns the name into a CreateCase, the test
// signs its account in, counts the records, puts faults on the development service and then makes
// the create once or twice. What the client reports is compared with the service's stored records
// and its log of requests. The helpers stay above the private slots because Qt Test runs the
// private slots as tests.
class TestCreateOnce : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

  // The reference belongs to the environment that init() builds, so it must not be kept past
  // cleanup().
  dev::DevService& service() { return env->service(); }

  // A folder counts only if title, parent and scope all match. A folder without a parent is asked
  // for with an empty parent.
  std::vector<std::string> foldersTitled(const std::string& title, const std::string& parent,
                                         const std::string& scope) {
    // The lock covers the walk over the live list and is released on return. Callers that poll
    // with QTRY_COMPARE therefore leave the service free to store the record between two looks.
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
      // Items without the key, or with something other than text under it, are passed over, since
      // get<std::string>() throws on a null or a number.
      const auto it = item.find(key);
      if (it != item.end() && it->is_string() && it->get<std::string>() == value)
        ids.push_back(textOf(item.value(idKey, Json(""))));
    }
    return ids;
  }

  std::vector<std::string> videosWith(const char* key, const std::string& value) {
    // idsWhere() reads the live list by reference, so the lock is taken first and held until the
    // ids have been copied out.
    auto lock = service().lock();
    return idsWhere(service().module<dev::LibraryState>().videos, key, value);
  }

  CreateCase folderCase(const QString& title, std::optional<QString> parent, const QString& scope) {
    CreateCase c;
    // Collections of the creator scope are made by the teacher account, other folders by the demo
    // account.
    c.account = scope == QLatin1String("creator") ? dev::DevService::teacherEmail() : dev::DevService::demoEmail();
    c.method = "POST";
    c.path = "/api/v1/folders";
    NewFolder folder{.title = title, .parentFolderId = parent, .scope = scope};
    if (scope == QLatin1String("creator")) folder.visibility = QStringLiteral("public");
    // The folder is captured by value because the case is used after this function has returned.
    // Both presses therefore send equal input.
    c.create = [folder] {
      auto made = awaitTask(TeacherFolderService().createFolder(folder, {}));
      // Carries the outcome over with only the id as its value. The value is filled in on success
      // alone, so a failed create keeps its error and never shows an id.
      Outcome<QString> out{made.finished, std::nullopt, made.error};
      if (made.ok()) out.value = made.get().id;
      return out;
    };
    const std::string t = title.toStdString();
    // No parent becomes the empty text that foldersTitled() compares with the stored parentId.
    const std::string p = parent.value_or(QString()).toStdString();
    const std::string s = scope.toStdString();
    c.records = [this, t, p, s] { return foldersTitled(t, p, s); };
    c.lookupPath = "/api/v1/folders";
    return c;
  }

  // The folder id here must agree with the lookupPath in lessonCase(), which names the same
  // folder. The files go to fixed names in the environment's temporary directory, so init() must
  // have run.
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
    c.lookupPath = "/api/v1/folders/teacher-c01";
    // The upload reads the folder once before it sends. A fault without this skip would hit that
    // read, and the upload would fail before there was a create to doubt.
    c.readsBefore = 1;
    return c;
  }

  CreateCase postCase() {
    CreateCase c{dev::DevService::teacherEmail(), "POST", "/api/v1/posts", {}, {}};
    // The post needs a lesson to belong to, so the teacher signs in and uploads one while the case
    // is being built. This has to happen before the test clears the request log and adds its
    // faults, or the preparation would be counted or refused.
    env->signIn(c.account);
    auto lesson = awaitTask(VideoService().uploadTeacherVideo(lessonUpload(), {}));
    const QString videoId = lesson.ok() ? lesson.get().id : QString();
    c.create = [videoId] {
      auto made = awaitTask(PostService().createPost(videoId, QStringLiteral("Lost on the way")));
      Outcome<QString> out{made.finished, std::nullopt, made.error};
      if (made.ok()) out.value = made.get().id;
      return out;
    };
    // Posts are matched by the lesson made just above and not by their text, so posts on other
    // lessons do not count.
    c.records = [this, v = videoId.toStdString()] {
      auto lock = service().lock();
      std::vector<std::string> ids;
      for (const auto& post : service().module<dev::CommunityState>().posts) {
        if (post.videoId == v) ids.push_back(post.id);
      }
      return ids;
    };
    c.lookupPath = "/api/v1/posts";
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
    // The cards are looked up under env->userId() at the time of the call, so records() is to be
    // called only after the case's account has signed in.
    c.records = [this] {
      auto lock = service().lock();
      return idsWhere(service().module<dev::ReviewState>().cards(env->userId()), "front_text", "lost answer");
    };
    c.lookupPath = "/api/v1/reviews/all";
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
        // A revoked link of the same label is not counted, so the expected number speaks of active
        // links only.
        if (link.label == "Lost laptop" && !link.revokedAt) ids.push_back(link.id);
      }
      return ids;
    };
    c.lookupPath = "/api/v1/mcp/tokens";
    return c;
  }

  CreateCase subtitleCase() {
    CreateCase c{dev::DevService::demoEmail(), "POST", "/api/v1/subtitles/upload", {}, {}};
    c.create = [] {
      // The first cue has two lines of text, so finding this transcript again also depends on a
      // line break inside a cue being compared correctly.
      NewSubtitle subtitle{QStringLiteral("lost.srt"), QStringLiteral("SRT"), QStringLiteral("fr"),
                           QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nBonjour\ntout le monde\n\n"
                                          "2\n00:00:03,000 --> 00:00:04,000\nAu revoir\n"),
                           QStringLiteral("demo0001-video")};
      auto made = awaitTask(VideoService().createSubtitle(subtitle, {}));
      Outcome<QString> out{made.finished, std::nullopt, made.error};
      // The service call gives back raw JSON here. Using textOf(), as idsWhere() does, puts both
      // ids in the same form for the later comparison.
      if (made.ok()) out.value = QString::fromStdString(textOf(made.get().value("id", Json(""))));
      return out;
    };
    // Counts every French transcript of the video, whatever its lines, so a second upload shows as
    // one more even if its content differs.
    c.records = [this] {
      auto lock = service().lock();
      return idsWhere(service().module<dev::TranscriptState>().byVideo["demo0001-video"], "language", "fr");
    };
    c.lookupPath = "/api/v1/subtitles/video/demo0001-video";
    return c;
  }

  CreateCase registrationCase() {
    CreateCase c{dev::DevService::demoEmail(), "POST", "/api/v1/videos/local/register", {}, {}};
    // The file is written once, while the case is built, and not inside create(). Both presses
    // then register the same untouched file.
    const QString file = writeFixture(env->tempPath() + "/registered once.mp4", "not a video");
    c.create = [file] {
      auto made = awaitTask(VideoService().registerLocalVideo(QString(), file), std::chrono::seconds(60));
      Outcome<QString> out{made.finished, std::nullopt, made.error};
      if (made.ok()) out.value = made.get().id;
      return out;
    };
    // The stored storage_ref must equal the full path sent. The path lies in the environment's
    // temporary directory, which ties the match to this file.
    c.records = [this, file] { return videosWith("storage_ref", file.toStdString()); };
    c.lookupPath = "/api/v1/videos/local/my-videos";
    return c;
  }

  // The create of `name` sent again by a caller that held `held`.
  Outcome<bool> heldCreate(const QString& name, const QString& held) {
    // The texts below must stay equal to those in folderCase(), cardCase() and linkCase(). Only
    // then is the held record a true look-alike of the new create. A name that is neither folder
    // nor flashcard makes the link.
    const HeldIds ids{held};
    if (name == "library folder")
      return discard(TeacherFolderService().createFolder({.title = QStringLiteral("Lost folder")}, ids));
    if (name == "manual flashcard")
      return discard(ReviewService().createManualCard(QStringLiteral("lost answer"),
                                                      QStringLiteral("a reply that never came"), std::nullopt, {},
                                                      ids));
    return discard(AICardService().createToken(QStringLiteral("Lost laptop"), ids));
  }

  // The creates return different types, and tests that care only about success need one common
  // type. The value is dropped, true stands for success, and a failure keeps its error.
  template <typename T>
  static Outcome<bool> discard(QCoro::Task<T> task) {
    auto done = awaitTask(std::move(task));
    return Outcome<bool>{done.finished, done.ok() ? std::optional<bool>(true) : std::nullopt, done.error};
  }

  // The names must match the data rows letter for letter. Any name not listed ends in the
  // registration case, so a new row needs its own branch here. Building a case can write files and
  // send requests, so tests call this before they clear the log or add faults.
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
  // Qt Test calls this before every data row, so records, faults and logged requests of one row do
  // not reach the next.
  void init() {
    env = TestEnv::signedIn();
  }
  void cleanup() { env.reset(); }

  // Nine creates in two ways of failing give eighteen rows.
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
    // The tests compare with this count plus one and not with a fixed number, so records already
    // there do not matter.
    const std::size_t before = c.records().size();
    service().clearRequests();
    // The fault is used up by one request. In the refused case the retry therefore reaches the
    // service normally.
    dev::Fault fault{.method = c.method, .pathRegex = c.path, .times = 1};
    // The status decides what the client may conclude. A 504 comes from a gateway and leaves open
    // whether the create was carried out, while the 500 here stands for a create that stored
    // nothing.
    fault.status = lost ? 504 : 500;
    fault.body = lost ? R"({"detail":"Gateway Time-out"})" : R"({"detail":"Internal Server Error"})";
    // When true, the service carries out the create first and only its answer is replaced. When
    // false, the request is answered with the fault and nothing is stored.
    fault.afterHandling = lost;
    service().addFault(fault);

    Outcome<QString> first = c.create();
    QVERIFY(first.finished);
    if (lost) {
      // Made, and reported as made: nothing is left to try again.
      QVERIFY2(first.ok(), qPrintable(first.errorText()));
      QCOMPARE(c.records().size(), before + 1);
      // The records are listed oldest first, so the last one is the new one. The id reported must
      // be that one and not an older look-alike's.
      QCOMPARE(first.get().toStdString(), c.records().back());
      QCOMPARE(service().requestsTo(c.method, c.path).size(), std::size_t(1));
      return;
    }
    QVERIFY(first.failed());
    // The first attempt must leave nothing behind. Otherwise the retry could bring the count to
    // the expected number by finding a record instead of making it.
    QCOMPARE(c.records().size(), before);
    Outcome<QString> retry = c.create();
    QVERIFY2(retry.ok(), qPrintable(retry.errorText()));
    QCOMPARE(c.records().size(), before + 1);
    QCOMPARE(retry.get().toStdString(), c.records().back());
  }

  // The creates of a user on a slow connection: their outcome stays in doubt
  // until what they made is found, and the next press looks before it sends.
  void aCreateInDoubtIsLookedUpBeforeItIsSentAgain_data() {
    QTest::addColumn<QString>("create");
    QTest::addColumn<QString>("door");
    // Each create is left in doubt in two ways: the record does not exist yet when the client
    // looks, or it exists but the look fails.
    for (const char* create : {"library folder", "subfolder", "Studio collection", "lesson upload", "lesson post",
                               "manual flashcard", "MCP link", "subtitle upload", "video registration"}) {
      QTest::addRow("%s, stored after the gateway gave up", create) << QString(create) << "stored late";
      QTest::addRow("%s, answer lost and the look-up failed", create) << QString(create) << "look-up failed";
    }
  }
  void aCreateInDoubtIsLookedUpBeforeItIsSentAgain() {
    QFETCH(QString, create);
    QFETCH(QString, door);
    CreateCase c = caseNamed(create);
    env->signIn(c.account);
    const std::size_t before = c.records().size();
    service().clearRequests();
    dev::Fault fault{.method = c.method, .pathRegex = c.path, .status = 504,
                     .body = R"({"detail":"Gateway Time-out"})", .times = 1};
    // The gate is shared because the service stores the record after the request has been
    // answered, and waits on the gate until the test opens it.
    auto gate = std::make_shared<dev::FaultGate>();
    if (door == "stored late") {
      // Answered at once; the service stores it once the test lets it.
      fault.late = true;
      fault.gate = gate;
    } else {
      // The record is made at once, but the 504 hides it and the one look that could find it fails
      // too, so the client cannot tell.
      fault.afterHandling = true;
      dev::Fault lookup{.method = "GET", .pathRegex = c.lookupPath, .status = 500, .times = 1};
      // Lets the reads made before the create pass. For a lesson upload the first read of the
      // folder succeeds and the second gets the 500; the other creates skip none.
      lookup.skip = c.readsBefore;
      service().addFault(lookup);
    }
    service().addFault(fault);

    Outcome<QString> first = c.create();
    // In both cases the client has no proof that the record exists, so it must report a failure
    // and not a guess.
    QVERIFY(first.failed());
    if (door == "stored late") {
      QCOMPARE(c.records().size(), before);
      gate->open();
      // Polls, because the record appears some time after the gate opens. The second press must
      // wait for it, or its look would again find nothing.
      QTRY_COMPARE(c.records().size(), before + 1);
    }
    Outcome<QString> again = c.create();
    QVERIFY2(again.ok(), qPrintable(again.errorText()));
    QCOMPARE(c.records().size(), before + 1);
    QCOMPARE(again.get().toStdString(), c.records().back());
    // Counts the requests of both presses together. The second press succeeded, so with one
    // request in all it can only have found the record.
    QCOMPARE(service().requestsTo(c.method, c.path).size(), std::size_t(1));
  }

  // The same create put together a second time in a way that changes
  // nothing the record holds: the first attempt, stored after the gateway
  // gave up, is found and nothing is sent again.
  void aCreatePutTogetherAgainIsTheSameAttempt_data() {
    QTest::addColumn<QString>("create");
    QTest::newRow("Studio collection, a new dialog with the same picture") << "collection";
    QTest::newRow("manual flashcard, decks ticked in the other order") << "flashcard";
    QTest::newRow("practice deck, labels chosen in another order") << "deck";
  }
  void aCreatePutTogetherAgainIsTheSameAttempt() {
    QFETCH(QString, create);
    std::string path;
    // The create, put together the first or the second way.
    std::function<Outcome<bool>(bool)> make;
    // Counts the records the chosen create has made; the test compares the count before and after.
    std::function<std::size_t()> records;
    if (create == "collection") {
      env->signIn(dev::DevService::teacherEmail());
      // A green picture, 300 by 120, in the plainest format ffmpeg reads.
      QByteArray pixels;
      // 300 times 120 pixels of three bytes each give 108000 bytes, which must agree with the
      // width and height in the header written below.
      for (int i = 0; i < 300 * 120; ++i) pixels.append("\x40\xa0\x60", 3);
      const QString picked = writeFixture(env->tempPath() + "/picked.ppm", "P6\n300 120\n255\n" + pixels);
      path = "/api/v1/folders";
      // The argument is unused, since each call makes its own squared copy. The two attempts
      // differ in the file's path while the picture is the same.
      make = [picked](bool) {
        // Each dialog squares the picture into a temporary copy of its own.
        auto square = awaitTask(MediaTools::prepareSquareThumbnail(picked), std::chrono::seconds(60));
        // The task can succeed and still give no picture, so both are checked before the value is
        // used.
        if (!square.ok() || !square.get())
          return Outcome<bool>{true, std::nullopt, std::make_exception_ptr(std::runtime_error("no square"))};
        return discard(TeacherFolderService().createFolder({.title = QStringLiteral("Night shows"),
                                                            .visibility = QStringLiteral("public"),
                                                            .thumbnailPath = *square.get(),
                                                            .scope = QStringLiteral("creator")},
                                                           {}));
      };
      records = [this] { return foldersTitled("Night shows", "", "creator").size(); };
    } else if (create == "flashcard") {
      auto decks = awaitTask(DeckService().listDecks());
      // Two decks are needed, since with fewer there is no other order to try.
      QVERIFY(decks.ok() && decks.get().size() >= 2);
      const QStringList ticked{decks.get().at(0).id, decks.get().at(1).id};
      path = "/api/v1/reviews/manual";
      make = [ticked](bool again) {
        // The first attempt sends the ids as A, B and the second as B, A. The set of decks is the
        // same, so it must count as the same create.
        const QStringList order = again ? QStringList{ticked.at(1), ticked.at(0)} : ticked;
        return discard(ReviewService().createManualCard(QStringLiteral("in two decks"), QStringLiteral("once"),
                                                        std::nullopt, order, {}));
      };
      records = [this] {
        auto lock = service().lock();
        return idsWhere(service().module<dev::ReviewState>().cards(env->userId()), "front_text", "in two decks")
            .size();
      };
    } else {
      // The labels are read before the fault is set and the log is cleared, so this preparation
      // does not touch what is measured.
      auto labels = awaitTask(LabelService().readLabels());
      QVERIFY(labels.ok() && labels.get().size() >= 2);
      const QStringList chosen{labels.get().at(0).id, labels.get().at(1).id};
      path = "/api/v1/decks";
      make = [chosen](bool again) {
        const QStringList order = again ? QStringList{chosen.at(1), chosen.at(0)} : chosen;
        return discard(DeckService().createDeck(QStringLiteral("Two labels"), std::nullopt, order, {}));
      };
      records = [this] {
        auto lock = service().lock();
        std::size_t count = 0;
        // The comparison adds 1 for a deck of that name and 0 for another.
        for (const auto& deck : service().module<dev::DeckState>().decks) count += deck.name == "Two labels";
        return count;
      };
    }
    const std::size_t before = records();
    auto gate = std::make_shared<dev::FaultGate>();
    // The first request is answered with a 504 straight away and stored only once the gate opens,
    // so the client's own look right after it cannot find the record.
    dev::Fault fault{.method = "POST", .pathRegex = path, .status = 504, .body = R"({"detail":"Gateway Time-out"})",
                     .times = 1, .gate = gate, .late = true};
    service().addFault(fault);
    service().clearRequests();

    Outcome<bool> first = make(false);
    QVERIFY(first.failed());
    gate->open();
    // The second attempt starts only when the record is there. Sent earlier, it would have nothing
    // to find, and the test would say nothing about recognising the same create.
    QTRY_COMPARE(records(), before + 1);
    Outcome<bool> again = make(true);
    QVERIFY2(again.ok(), qPrintable(again.errorText()));
    QCOMPARE(records(), before + 1);
    QCOMPARE(service().requestsTo("POST", path).size(), std::size_t(1));
  }

  // A look-up that fails before a create in doubt is sent again sends
  // nothing: the next press, with the connection back, finds the record.
  void aFailedLookUpSendsNothing() {
    service().addFault(dev::Fault{.method = "POST", .pathRegex = "/api/v1/folders", .status = 504,
                                  .times = 1, .afterHandling = true});
    // Two failures cover two presses. The first press stores the folder, loses the answer and
    // fails its look; the second fails its look and sends nothing; the third look passes and finds
    // the folder.
    service().addFault(dev::Fault{.method = "GET", .pathRegex = "/api/v1/folders", .status = 503, .times = 2});
    const NewFolder folder{.title = QStringLiteral("Patient")};
    QVERIFY(awaitTask(TeacherFolderService().createFolder(folder, {})).failed());
    QVERIFY(awaitTask(TeacherFolderService().createFolder(folder, {})).failed());
    // Checked between the presses, so that a request sent by the second one is not mistaken for
    // the third one's.
    QCOMPARE(service().requestsTo("POST", "/api/v1/folders").size(), std::size_t(1));
    const auto found = awaitTask(TeacherFolderService().createFolder(folder, {}));
    QVERIFY2(found.ok(), qPrintable(found.errorText()));
    QCOMPARE(foldersTitled("Patient", "", "local").size(), std::size_t(1));
    QCOMPARE(service().requestsTo("POST", "/api/v1/folders").size(), std::size_t(1));
  }

  // A create left in doubt by one account is that account's own: another
  // account signed in afterwards, making the same create, neither looks it
  // up nor takes its own older record for what the first one made.
  void anotherAccountsDoubtIsNotItsOwn() {
    const NewFolder folder{.title = QStringLiteral("Shared title")};
    // Loading the user after signing in lets the client's AuthProvider know which account is now
    // active. A failing QVERIFY in here returns from the lambda only, and the test goes on.
    const auto signInAs = [this](const std::string& email) {
      env->signIn(email);
      QVERIFY(awaitTask(AuthProvider::instance().loadUser()).ok());
    };
    // Filters by owner as well as title, because the demo account makes a folder of the same title
    // in between.
    const auto ownedByTeacher = [this] {
      auto lock = service().lock();
      const std::string teacher = env->userId(dev::DevService::teacherEmail());
      QStringList ids;
      for (const auto& f : service().module<dev::LibraryState>().folders)
        if (f.ownerId == teacher && f.title == "Shared title") ids << QString::fromStdString(f.id);
      return ids;
    };
    signInAs(dev::DevService::teacherEmail());
    // This older folder of the teacher is the record that could wrongly be taken for the new one
    // later.
    QVERIFY(awaitTask(TeacherFolderService().createFolder(folder, {})).ok());
    const QStringList teacherHeld = ownedByTeacher();
    QCOMPARE(teacherHeld.size(), 1);

    signInAs(dev::DevService::demoEmail());
    // The fault has no afterHandling, so the demo account's folder is never stored. The 504 and
    // the failed look leave its create in doubt all the same.
    service().addFault(dev::Fault{.method = "POST", .pathRegex = "/api/v1/folders", .status = 504, .times = 1});
    service().addFault(dev::Fault{.method = "GET", .pathRegex = "/api/v1/folders", .status = 503, .times = 1});
    QVERIFY(awaitTask(TeacherFolderService().createFolder(folder, {})).failed());

    signInAs(dev::DevService::teacherEmail());
    // The log still holds the requests of both accounts, so the check compares with the count at
    // this point.
    const std::size_t postsBefore = service().requestsTo("POST", "/api/v1/folders").size();
    // Exactly one more request shows that the teacher's create was sent afresh. Had the other
    // account's doubt been applied, the client would have looked first and could have returned the
    // older folder without sending.
    const auto second = awaitTask(TeacherFolderService().createFolder(folder, HeldIds(teacherHeld.begin(), teacherHeld.end())));
    QVERIFY2(second.ok(), qPrintable(second.errorText()));
    QVERIFY(!teacherHeld.contains(second.get().id));
    QCOMPARE(service().requestsTo("POST", "/api/v1/folders").size(), postsBefore + 1);
    QCOMPARE(ownedByTeacher().size(), 2);
  }

  // A record the caller held before is never taken for the one just made:
  // one of the same text that was there already stays the other one.
  void aHeldRecordIsNotTheNewOne_data() {
    QTest::addColumn<QString>("create");
    QTest::newRow("a folder of the same title") << "library folder";
    QTest::newRow("a flashcard of the same sides") << "manual flashcard";
    QTest::newRow("an active link of the same name") << "MCP link";
  }
  void aHeldRecordIsNotTheNewOne() {
    QFETCH(QString, create);
    CreateCase c = caseNamed(create);
    env->signIn(c.account);
    QVERIFY(c.create().ok());
    const std::vector<std::string> held = c.records();
    // The environment must start without such a record, so that the one made here is the only
    // look-alike and its id the only one to hold.
    QCOMPARE(held.size(), std::size_t(1));
    service().addFault(dev::Fault{.method = c.method, .pathRegex = c.path, .status = 500, .times = 1});
    // Nothing new is stored, so the only matching record is the held one. A success here could
    // only mean that it had been taken for the new one.
    QVERIFY(heldCreate(create, QString::fromStdString(held.front())).failed());
    QCOMPARE(c.records(), held);
  }

  // A finder takes a record for the one just made only when it holds exactly
  // what was sent, even when nothing was held before: an older transcript
  // or lesson that shares the lines, the title or the file is another one.
  void aFinderTakesOnlyWhatWasSent_data() {
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("found");
    QTest::newRow("subtitles, exactly those") << "same subtitles" << true;
    QTest::newRow("the same lines at new times") << "new times" << false;
    QTest::newRow("a line more") << "a line more" << false;
    QTest::newRow("a lesson, exactly that") << "same lesson" << true;
    QTest::newRow("other subtitles") << "other subtitles" << false;
    QTest::newRow("a picture") << "a picture" << false;
    QTest::newRow("another language") << "another language" << false;
  }
  void aFinderTakesOnlyWhatWasSent() {
    QFETCH(QString, sent);
    QFETCH(bool, found);
    // Sends the subtitle rows into this branch. The row "other subtitles" matches none of the
    // three tests on purpose, because it changes the subtitle file of a lesson and belongs to the
    // part below.
    if (sent.contains(QLatin1String("times")) || sent.contains(QLatin1String("line")) ||
        sent == QLatin1String("same subtitles")) {
      const QString older = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nBonjour\n\n"
                                           "2\n00:00:03,000 --> 00:00:04,000\nAu revoir\n");
      NewSubtitle subtitle{QStringLiteral("old.srt"), QStringLiteral("SRT"), QStringLiteral("fr"), older,
                           QStringLiteral("demo0001-video")};
      QVERIFY(awaitTask(VideoService().createSubtitle(subtitle, {})).ok());
      // Moves every cue by ten seconds and leaves the words alone: 00:00:01,000 becomes
      // 00:00:11,000 and 00:00:03,000 becomes 00:00:13,000.
      if (sent == "new times") subtitle.content.replace(QStringLiteral("00:00:0"), QStringLiteral("00:00:1"));
      // The older text ends with one line break, so the leading one here makes the blank line that
      // SRT needs between cues.
      if (sent == "a line more") subtitle.content += QStringLiteral("\n3\n00:00:05,000 --> 00:00:06,000\nEncore\n");
      // Calls the finder directly with no held ids, so nothing but the content can rule the older
      // record out.
      const auto looked = awaitTask(video_lookups::findSubtitle(subtitle, {}));
      QVERIFY2(looked.ok(), qPrintable(looked.errorText()));
      QCOMPARE(looked.get().has_value(), found);
      return;
    }
    env->signIn(dev::DevService::teacherEmail());
    // The older lesson is stored as it is, and each row then changes at most one field of the
    // copy. A wrong match thus points to the field that was not compared.
    const TeacherVideoUpload older = lessonUpload();
    QVERIFY(awaitTask(VideoService().uploadTeacherVideo(older)).ok());
    TeacherVideoUpload upload = older;
    if (sent == "other subtitles")
      upload.subtitleFile = writeFixture(env->tempPath() + "/fixed.vtt",
                                         "WEBVTT\n\n00:01.000 --> 00:02.000\nHello there\n");
    // The older lesson has no picture, so the eight bytes of the PNG signature are enough to make
    // a difference.
    if (sent == "a picture")
      upload.thumbnailFile = writeFixture(env->tempPath() + "/picture.png", QByteArray("\x89PNG\r\n\x1A\n", 8));
    if (sent == "another language") upload.language = QStringLiteral("de");
    const auto looked = awaitTask(video_lookups::findLesson(upload, {}));
    QVERIFY2(looked.ok(), qPrintable(looked.errorText()));
    QCOMPARE(looked.get().has_value(), found);
  }

  // What a kept upload was made from does not change with the computer's
  // time zone.
  void aKeptUploadOutlivesAChangeOfTimeZone() {
    // Keeps apart a TZ that is not set, which gives a null array, and one set to an empty text, so
    // that the end of the test can restore either.
    const QByteArray zone = qgetenv("TZ");
    const KeptLessonUploads::Source source{lessonUpload(), false};
    const KeptLessonUploads kept(QStringLiteral("teacher"));
    qputenv("TZ", "UTC");
    // The C library reads TZ again when tzset() is called, so it follows each change of the
    // variable.
    tzset();
    kept.keep(QStringLiteral("lesson-1"), source);
    // Tehran lies three and a half hours ahead of UTC, so a file time of 12:00 in UTC reads 15:30
    // there. If local time were part of what is compared, find() would miss the entry.
    qputenv("TZ", "Asia/Tehran");
    tzset();
    const std::optional<QString> found = kept.find(source);
    // The zone is put back before the comparison, because a failing QCOMPARE leaves the function
    // at once and later tests would run in the wrong zone.
    if (zone.isNull()) qunsetenv("TZ"); else qputenv("TZ", zone);
    tzset();
    QCOMPARE(found, std::optional<QString>(QStringLiteral("lesson-1")));
  }

  // An answer the service gave itself, refusing the create, is no lost one:
  // nothing is looked up.
  void aRefusalIsNotLookedUp() {
    // Clears the log so that a folder read made earlier is not counted as a look-up.
    service().clearRequests();
    auto blank = awaitTask(TeacherFolderService().createFolder({.title = QStringLiteral("  ")}, {}));
    QVERIFY(blank.failed());
    QCOMPARE(service().requestsTo("GET", "/api/v1/folders").size(), std::size_t(0));
  }
};

// Runs the tests with a QCoreApplication and no GUI. The moc file is included below because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCreateOnce)
#include "tst_create_once.moc"
