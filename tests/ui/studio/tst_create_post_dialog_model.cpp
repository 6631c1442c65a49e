// The lesson posting dialog's model against the development service: its
// checks, what the submit sends (multipart parts, query, then the post),
// the size limit, the second submit after a failed post, the thumbnail
// request counter during a slow frame search, picker outcomes, and which
// JPEG frames it deletes. The real media tools run on lavfi clips.

#include "core/auth/auth_provider.h"
#include "core/library/kept_lesson_uploads.h"
#include "core/community/post_service.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video_create_lookups.h"
#include "core/net/create_once.h"
#include "core/platform/key_value_store.h"
#include "community_state.h"
#include "library_state.h"
#include "support/core/await.h"
#include "support/core/media_fixtures.h"
#include "support/core/test_env.h"
#include "support/ui/fake_file_picker.h"
#include "support/ui/held_frames.h"
#include "ui/kit/text_controller.h"
#include "ui/studio/create_post_dialog_model.h"
#include "ui/studio/edit_video_dialog_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Model = CreatePostDialogModel;
// Limit for waits on the real media tools, which have to open and search a clip.
constexpr auto kTools = std::chrono::seconds(60);
// Used both as the pattern of a fault and as the exact path of recorded requests. That works
// because neither path contains a character with a special meaning in a regular expression.
const char* kUpload = "/api/v1/videos/teacher/upload";
const char* kPosts = "/api/v1/posts";

std::unique_ptr<TestEnv> teacherSignedIn() {
  auto env = TestEnv::signedIn();
  env->signIn(dev::DevService::teacherEmail());
  return env;
}

// The teacher signed in as the application does: the account known, so that
// its kept uploads are its own.
std::unique_ptr<TestEnv> teacherLoaded() {
  auto env = teacherSignedIn();
  // The provider is one instance for the whole process, so the account of an earlier test is
  // dropped before the teacher's is loaded. loadUser() needs the session that teacherSignedIn()
  // has just made.
  AuthProvider::resetForTesting();
  awaitTask(AuthProvider::instance().loadUser());
  return env;
}

// The teacher's lessons titled `title`, as the service holds them.
QStringList lessonsTitled(TestEnv& env, const std::string& title) {
  // The lock covers the walk through the service's list. The ids returned are copies and can be
  // used after it is released.
  auto lock = env.service().lock();
  QStringList ids;
  for (const auto& video : env.service().module<dev::LibraryState>().videos) {
    const auto it = video.find("title");
    // The title has to match exactly, and a lesson counts only with the type "uploaded"; an entry
    // without a type reads as an empty string and is left out.
    if (it != video.end() && it->is_string() && it->get<std::string>() == title &&
        video.value("type", std::string()) == "uploaded")
      ids << QString::fromStdString(video.value("id", std::string()));
  }
  return ids;
}

// A failed load gives an empty list and no test failure here. It shows later, for instance as a
// model that asks to choose a collection first.
QList<TeacherFolder> collections() {
  auto folders = awaitTask(TeacherFolderService().getMyFolders(QStringLiteral("creator")));
  return folders.ok() ? folders.get() : QList<TeacherFolder>();
}

// Returns the path in any case, so calls can stand inside an expression. The local QFile has
// closed the file by the time the caller uses it.
QString writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

QString queryValue(const dev::RecordedRequest& request, const char* key) {
  auto it = request.query.find(key);
  return it == request.query.end() ? QStringLiteral("<none>") : QString::fromStdString(it->second);
}

// Picks through the fake picker and waits until the pick has been applied.
bool pick(Model& model, void (Model::*op)(), const QString& path) {
  // Installing gives a picker with no recorded calls, so what it records belongs to this pick
  // alone.
  FakeFilePicker& picker = FakeFilePicker::install();
  picker.file = PlatformFile::fromLocalPath(path);
  // Connected before the pick starts, or a change signalled at once would be missed. The wait ends
  // on changed, which a cancelled or failed pick does not send (see picks), so this helper is for
  // picks that are meant to succeed.
  QSignalSpy changed(&model, &Model::changed);
  (model.*op)();
  return spinUntil([&] { return !changed.isEmpty(); });
}

// Two endings count: the dialog asks to close, or the upload is over and an error is set. For a
// complete form submit() sets isUploading before it returns, so an error left by an earlier submit
// does not end the wait. The spy must be new, because one that already holds a close would end it
// at once.
bool submitAndWait(Model& model, QSignalSpy& closed) {
  model.submit();
  return spinUntil([&] { return !closed.isEmpty() || (!model.isUploading() && model.errorText()); },
                   std::chrono::seconds(60));
}

}  // namespace

// Drives the model without widgets: picks come from FakeFilePicker, frames from noFrames(),
// HeldFrames or the real tools, and results are read from the model's state, its signals and the
// requests the development service recorded. Tests about uploads kept for an account use
// teacherLoaded(); the others get by with teacherSignedIn(). Each test and data row makes its own
// environment, while the files written in initTestCase are shared and must stay unchanged.
class TestCreatePostDialogModel : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  // Valid subtitles, shared by the tests and never written again.
  QString m_vtt;
  // The image a user would pick. Several tests check that it still exists afterwards, since the
  // model may delete just the frames it made itself.
  QString m_png;

  // A model whose frame search answers at once with none, with a video and
  // subtitles chosen and a title typed.
  void fill(Model& model, const QString& video) {
    QVERIFY(pick(model, &Model::pickVideo, video));
    // Submitting is not possible while a frame is being prepared. The wait relies on a search that
    // ends by itself, so a model with held frames cannot be filled this way.
    QVERIFY(spinUntil([&] { return !model.isPreparingThumbnail(); }));
    QVERIFY(pick(model, &Model::pickSubtitle, m_vtt));
    model.titleController()->setText(QStringLiteral("Lesson"));
  }
  // A first submit whose post fails once: the lesson is uploaded, the
  // dialog stays open with the failure.
  void submitWithAFailedPost(TestEnv& env, Model& model) {
    // The fault fires once, so the first post gets the 500 and a later submit gets through. The
    // upload has another path and is not touched, which leaves a lesson without a post.
    env.service().addFault({.method = "POST",
                            .pathRegex = kPosts,
                            .status = 500,
                            .body = R"({"detail":"try later"})",
                            .times = 1});
    fill(model, MediaFixtures::get().patternClip());
    QSignalSpy closed(&model, &Model::closeRequested);
    QVERIFY(submitAndWait(model, closed));
    QVERIFY(closed.isEmpty());
    // The footer shows the "detail" of the service's answer as it is, with nothing put before it.
    QCOMPARE(model.errorText(), std::optional<QString>("try later"));
  }
  static Model::Seams noFrames() {
    Model::Seams seams;
    // The outer lambda ignores the path and returns a coroutine that ends with no frame. The inner
    // lambda captures nothing, so its coroutine does not depend on a closure that is gone once the
    // call has returned.
    seams.extractFrame = [](QString) -> QCoro::Task<std::optional<QString>> {
      return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
    };
    return seams;
  }

 private Q_SLOTS:
  void initTestCase() {
    m_vtt = writeBytes(m_dir.filePath(QStringLiteral("lesson.vtt")),
                      "WEBVTT\n\n00:00.000 --> 00:01.500\nHello there\n\n00:01.500 --> 00:03.000\nBye\n");
    // A plain picture made here, so that picking an image needs no media tools. Tests recognise it
    // by its path.
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x90, 0xc0));
    m_png = m_dir.filePath(QStringLiteral("picked.png"));
    QVERIFY(image.save(m_png));
  }

  void startsAsTheTableSays() {
    auto env = teacherSignedIn();
    const QList<TeacherFolder> folders = collections();
    // More than one collection is needed, or asking for teacher-c02 would not differ from falling
    // back to the first.
    QVERIFY(folders.size() > 1);
    Model given(folders, QStringLiteral("teacher-c02"));
    QCOMPARE(given.collectionId(), std::optional<QString>("teacher-c02"));
    QCOMPARE(given.languageController()->text(), QStringLiteral("en"));
    QCOMPARE(given.thumbnailRequestCounter(), quint64(0));
    QVERIFY(!given.isUploading() && !given.isPreparingThumbnail() && !given.errorText());
    QCOMPARE(given.primaryLabel(), QStringLiteral("Submit for review"));
    // Without an id the first collection is taken; with no collections either, as in the next
    // line, nothing is chosen and nothing fails.
    QCOMPARE(Model(folders, std::nullopt).collectionId(), std::optional<QString>(folders.first().id));
    QCOMPARE(Model({}, std::nullopt).collectionId(), std::nullopt);
    // Both separators are cut whatever the platform, so a Windows path gives "a.mp4" on other
    // systems too.
    QCOMPARE(Model::fileNameOf(QStringLiteral("C:\\videos\\a.mp4")), QStringLiteral("a.mp4"));
    QCOMPARE(Model::fileNameOf(QStringLiteral("/data/lessons/a.mp4")), QStringLiteral("a.mp4"));
  }

  void checksComeInOrder_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("withCollections");
    QTest::addColumn<bool>("withVideo");
    QTest::addColumn<bool>("withSubtitles");
    QTest::addColumn<QString>("shown");
    // Three blanks count as no title. Video and subtitles are missing as well, so the message also
    // shows that the title is checked first.
    QTest::newRow("blank title, nothing chosen") << "   " << true << false << false << "A title is required.";
    // Everything but the collection is present here, while the rows after it leave out just the
    // video or just the subtitles. A message therefore points to one check.
    QTest::newRow("no collection, the form complete")
        << "Lesson" << false << true << true << "Choose a collection first.";
    QTest::newRow("no video") << "Lesson" << true << false << true
                              << "Choose a video file (MP4 or MOV, up to 50 MB).";
    QTest::newRow("no subtitles") << "Lesson" << true << true << false
                                  << "A WebVTT (.vtt) subtitle file is required.";
  }
  void checksComeInOrder() {
    QFETCH(QString, title);
    QFETCH(bool, withCollections);
    QFETCH(bool, withVideo);
    QFETCH(bool, withSubtitles);
    QFETCH(QString, shown);
    auto env = teacherSignedIn();
    Model model(withCollections ? collections() : QList<TeacherFolder>(), std::nullopt, noFrames());
    if (withVideo) QVERIFY(pick(model, &Model::pickVideo, MediaFixtures::get().patternClip()));
    if (withSubtitles) QVERIFY(pick(model, &Model::pickSubtitle, m_vtt));
    model.titleController()->setText(title);
    QSignalSpy closed(&model, &Model::closeRequested);
    model.submit();
    QTRY_COMPARE(model.errorText(), std::optional<QString>(shown));
    QVERIFY(!model.isUploading());
    QVERIFY(closed.isEmpty());
    // A failed check ends the submit before anything goes out; neither the busy state nor a close
    // request may follow.
    QVERIFY(env->service().requestsTo("POST", kUpload).empty());
  }

  // The upload's parts and query, then the post of the new video, then true.
  void submitSendsTheLessonThenPostsIt_data() {
    // In the last row every character of title and description takes two bytes in UTF-8, and each
    // byte three characters once percent-encoded. That makes 100 x 6 + 1,000 x 6 = 6,600 of the
    // 8,192 bytes, which leaves room for the path and the other values.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("keepFrame");
    QTest::newRow("blanks left out, the frame sent") << " Lesson one "
                                                     << "  " << QStringList() << "  " << true;
    QTest::newRow("every field, no thumbnail")
        << "Lesson two"
        << " Learn the past. " << QStringList{"a", "b"} << " fr " << false;
    // Two bytes a character in UTF-8: 1,000 of them stay within the
    // development service's 8,192-byte request line once encoded.
    QTest::newRow("100 and 1000 characters of other scripts")
        << QString(100, QChar(0x0627)) << QString(1000, QChar(0x06CC))
        << QStringList{QStringLiteral("\u00E9t\u00E9")} << "fa" << false;
  }
  void submitSendsTheLessonThenPostsIt() {
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QStringList, tags);
    QFETCH(QString, language);
    QFETCH(bool, keepFrame);
    if (!MediaFixtures::get().available()) QSKIP(qPrintable(MediaFixtures::get().error()));
    auto env = teacherSignedIn();
    // On the heap so that the test can destroy it before its own end and then look for the frame
    // file.
    auto model = std::make_unique<Model>(collections(), QStringLiteral("teacher-c01"));
    // The real tools find the pattern after the black second.
    QVERIFY(pick(*model, &Model::pickVideo, MediaFixtures::get().blackThenPatternClip()));
    // pick() returns at the first change, while the real search is still running. The waiting
    // label and the blocked submit can therefore be checked here without holding the search.
    QVERIFY(model->isPreparingThumbnail());
    QCOMPARE(model->primaryLabel(), QStringLiteral("Preparing thumbnail\u2026"));
    QVERIFY(!model->canSubmit());
    QVERIFY(spinUntil([&] { return !model->isPreparingThumbnail(); }, kTools));
    const std::optional<QString> frame = model->thumbnailFile();
    QVERIFY(frame && QFileInfo(*frame).fileName().endsWith(QLatin1String(".jpg")));
    QCOMPARE(QImageReader(*frame).size(), QSize(512, 512));
    // Only takes the frame off the lesson. The path stays in frame, so the last check covers the
    // file of a removed thumbnail as well.
    if (!keepFrame) model->removeThumbnail();
    QVERIFY(pick(*model, &Model::pickSubtitle, m_vtt));
    model->titleController()->setText(title);
    model->descriptionController()->setText(description);
    model->languageController()->setText(language);
    model->setTags(tags);

    QSignalSpy closed(model.get(), &Model::closeRequested);
    QVERIFY(submitAndWait(*model, closed));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toBool(), true);
    const auto uploads = env->service().requestsTo("POST", kUpload);
    QCOMPARE(uploads.size(), std::size_t(1));
    const dev::RecordedRequest& upload = uploads.front();
    // The service gets the bare file name and not the local path.
    QCOMPARE(upload.files.at("file").filename, std::string("black_then_pattern.mp4"));
    QCOMPARE(upload.files.at("subtitle_file").filename, std::string("lesson.vtt"));
    QCOMPARE(upload.files.count("thumbnail_file"), std::size_t(keepFrame ? 1 : 0));
    if (keepFrame)
      QCOMPARE(QString::fromStdString(upload.files.at("thumbnail_file").filename),
               QFileInfo(*frame).fileName());
    // The size on disk against the size received shows that the video arrived whole.
    QCOMPARE(upload.files.at("file").content.size(),
             std::size_t(QFileInfo(MediaFixtures::get().blackThenPatternClip()).size()));
    // Text goes out trimmed. A blank language becomes "en", while a blank description or an empty
    // tag list leaves its key out altogether; the tags "a" and "b" travel as "a,b".
    QCOMPARE(queryValue(upload, "folder_id"), QStringLiteral("teacher-c01"));
    QCOMPARE(queryValue(upload, "title"), title.trimmed());
    QCOMPARE(queryValue(upload, "language"), language.trimmed().isEmpty() ? "en" : language.trimmed());
    QCOMPARE(queryValue(upload, "description"),
             description.trimmed().isEmpty() ? "<none>" : description.trimmed());
    QCOMPARE(queryValue(upload, "tags"), tags.isEmpty() ? "<none>" : tags.join(','));

    const auto posts = env->service().requestsTo("POST", kPosts);
    QCOMPARE(posts.size(), std::size_t(1));
    const dev::Json post = posts.front().json();
    QVERIFY(QString::fromStdString(post["video_id"].get<std::string>()).startsWith('v'));
    QCOMPARE(QString::fromStdString(post["title"].get<std::string>()), title.trimmed());
    QCOMPARE(post.contains("body"), !description.trimmed().isEmpty());
    // The upload went first.
    const auto all = env->service().requests();
    // Position of the first request to a path in the order of arrival. A path that was never asked
    // gives the length of the list, but the counts above have already made sure that both are
    // there.
    const auto at = [&](const char* path) {
      return std::find_if(all.begin(), all.end(), [&](const auto& r) { return r.path == path; }) -
             all.begin();
    };
    QVERIFY(at(kUpload) < at(kPosts));
    // The frame it made goes with it.
    model.reset();
    QVERIFY(!QFileInfo::exists(*frame));
  }

  void videoSizeLimit_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sent");
    // 50 x 1024 x 1024 = 52,428,800 bytes is the last size allowed, so the limit itself passes and
    // one more byte does not.
    QTest::newRow("one byte over") << qint64(52'428'801) << false;
    QTest::newRow("exactly 50 MiB") << qint64(52'428'800) << true;
  }
  void videoSizeLimit() {
    QFETCH(qint64, size);
    QFETCH(bool, sent);
    auto env = teacherSignedIn();
    const QString video = m_dir.filePath(QStringLiteral("big.mp4"));
    QFile file(video);
    // resize() gives the file its length without writing 50 MB from the test. Opening for writing
    // empties what the other row left, as both use the same name.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    file.close();
    Model model(collections(), std::nullopt, noFrames());
    fill(model, video);
    QSignalSpy closed(&model, &Model::closeRequested);
    QVERIFY(submitAndWait(model, closed));
    // A video that is too large is refused before the request, so the service sees none.
    QCOMPARE(env->service().requestsTo("POST", kUpload).size(), std::size_t(sent ? 1 : 0));
    QCOMPARE(closed.size(), sent ? 1 : 0);
    if (!sent) {
      QVERIFY(model.errorText()->contains(QStringLiteral("Video size must not exceed 50 MB.")));
      QCOMPARE(*model.errorText(), QStringLiteral("Exception: Video size must not exceed 50 MB."));
    }
  }

  // A post that failed after the upload: submitting again posts the same
  // video, unless something the upload was made from changed.
  void secondSubmitAfterAFailedPost_data() {
    // An upload count of 1 means that the second submit posted the lesson already uploaded; 2
    // means that the lesson was sent again with the change.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("uploads");
    QTest::newRow("nothing changed") << "" << 1;
    QTest::newRow("the title") << "title" << 2;
    QTest::newRow("the description") << "description" << 2;
    QTest::newRow("the tags") << "tags" << 2;
    QTest::newRow("the language") << "language" << 2;
    QTest::newRow("the subtitle file") << "subtitles" << 2;
    QTest::newRow("an image picked") << "image" << 2;
  }
  void secondSubmitAfterAFailedPost() {
    QFETCH(QString, change);
    QFETCH(int, uploads);
    auto env = teacherSignedIn();
    Model model(collections(), std::nullopt, noFrames());
    submitWithAFailedPost(*env, model);
    // Made after the failed submit, so it starts empty and records the second one alone.
    QSignalSpy closed(&model, &Model::closeRequested);
    QVERIFY(!model.isUploading());
    QCOMPARE(model.titleController()->text(), QStringLiteral("Lesson"));
    QVERIFY(model.keptUploadId());
    const QString first = *model.keptUploadId();

    if (change == "title") model.titleController()->setText(QStringLiteral("Lesson 2"));
    if (change == "description") model.descriptionController()->setText(QStringLiteral("More"));
    if (change == "tags") model.setTags({QStringLiteral("x")});
    if (change == "language") model.languageController()->setText(QStringLiteral("de"));
    // The same path is picked again and a second upload is still expected: within an open dialog
    // the pick itself counts as a change, whatever file it returns.
    if (change == "subtitles") QVERIFY(pick(model, &Model::pickSubtitle, m_vtt));
    if (change == "image") QVERIFY(pick(model, &Model::pickThumbnail, m_png));
    QVERIFY(submitAndWait(model, closed));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(env->service().requestsTo("POST", kUpload).size(), std::size_t(uploads));
    const auto posts = env->service().requestsTo("POST", kPosts);
    // Two in every row: the post that failed and the one that went through. The last one has to
    // name the first lesson exactly when nothing was uploaded again.
    QCOMPARE(posts.size(), std::size_t(2));
    const std::string posted = posts.back().json()["video_id"].get<std::string>();
    QCOMPARE(posted == first.toStdString(), uploads == 1);
  }

  // Failures of the upload: the footer tells, every entry stays.
  void uploadFailuresKeepTheEntries_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("413") << "413"
                         << "Video size must not exceed 50 MB";
    QTest::newRow("500") << "500"
                         << "boom";
    QTest::newRow("subtitles that are not WebVTT") << "not-webvtt"
                                                   << "Subtitles must be a WebVTT file";
    QTest::newRow("the video vanished") << "vanished"
                                        << "";
  }
  void uploadFailuresKeepTheEntries() {
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    auto env = teacherSignedIn();
    // Just these two kinds are answers set up in advance. The other two fail because of the files
    // themselves.
    if (kind == "413" || kind == "500") {
      env->service().addFault({.method = "POST",
                               .pathRegex = kUpload,
                               .status = kind.toInt(),
                               .body = kind == "413" ? R"({"detail":"Video size must not exceed 50 MB"})"
                                                     : R"({"detail":"boom"})"});
    }
    // One file per kind, since "vanished" deletes its own. QFile::copy does not overwrite and
    // returns false when the target exists, which is accepted here.
    const QString video = m_dir.filePath(QStringLiteral("lesson-%1.mp4").arg(kind));
    QVERIFY(QFile::copy(MediaFixtures::get().patternClip(), video) || QFileInfo::exists(video));
    Model model(collections(), std::nullopt, noFrames());
    fill(model, video);
    // The name ends in .vtt and the pick succeeds, but the content has no WEBVTT header and writes
    // its times with commas. The failure therefore comes with the submit and not with the pick.
    if (kind == "not-webvtt") {
      QVERIFY(pick(model, &Model::pickSubtitle,
                   writeBytes(m_dir.filePath(QStringLiteral("srt-inside.vtt")),
                             "1\n00:00:00,000 --> 00:00:01,000\nHi\n")));
    }
    // Removed after the pick, so the model holds a path with nothing behind it when the upload
    // starts.
    if (kind == "vanished") QVERIFY(QFile::remove(video));
    QSignalSpy closed(&model, &Model::closeRequested);
    QVERIFY(submitAndWait(model, closed));
    QVERIFY(closed.isEmpty());
    QVERIFY(model.errorText() && !model.errorText()->isEmpty());
    // The row for the vanished video leaves the text open, and then any message that is not empty
    // will do.
    if (!shown.isEmpty()) QCOMPARE(*model.errorText(), shown);
    QVERIFY(!model.isUploading());
    QCOMPARE(model.videoFile(), std::optional<QString>(video));
    QCOMPARE(model.titleController()->text(), QStringLiteral("Lesson"));
    QVERIFY(model.subtitleFile());
    QVERIFY(env->service().requestsTo("POST", kPosts).empty());
    // After a failure the form can be submitted again at once, without picking or typing anything
    // anew.
    QCOMPARE(model.canSubmit(), true);
  }

  // The counter during a slow frame search: only the latest request counts.
  void thumbnailRequestCounter_data() {
    // Steps are played in order. "video a" or "video b" picks a clip, "answer 1" ends search 1
    // with a frame and "none 1" ends it without; searches are numbered from 0 as they start. The
    // other columns give the thumbnail left at the end, how many searches were started, and the
    // frames whose files must be gone while the model still lives.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("thumbnail");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("deleted");
    QTest::newRow("an image picked meanwhile stays")
        << QStringList{"video a", "image", "answer 0"} << "image" << 1 << QStringList{"0"};
    // Video a starts search 0 and video b search 1. Answer 1 belongs to the latest request and is
    // shown; answer 0 comes too late, so its frame is dropped and its file deleted.
    QTest::newRow("a second video shows only its own frame")
        << QStringList{"video a", "video b", "answer 1", "answer 0"} << "frame 1" << 2 << QStringList{"0"};
    // A latest search that found nothing still counts as the latest: the older frame that arrives
    // afterwards must not fill the gap.
    QTest::newRow("the first video's late frame after the second's none")
        << QStringList{"video a", "video b", "none 1", "answer 0"} << "none" << 2 << QStringList{"0"};
    QTest::newRow("remove while preparing: none, and nothing starts")
        << QStringList{"video a", "remove", "answer 0"} << "none" << 1 << QStringList{"0"};
    // Nothing is listed as deleted because frame 0 had been accepted. An accepted frame stays on
    // disk until the model is gone, as framesAreRemoved checks.
    QTest::newRow("remove after the frame: none, and nothing starts")
        << QStringList{"video a", "answer 0", "remove"} << "none" << 1 << QStringList{};
    QTest::newRow("Auto after a picked image makes a new frame")
        << QStringList{"video a", "answer 0", "image", "auto", "answer 1"} << "frame 1" << 2 << QStringList{};
    // Picking the video starts search 0 and the two presses start 1 and 2. Frame 2 arrives first
    // and is shown, then frame 1 is out of date and deleted. Frame 0 was accepted before, so it is
    // not listed.
    QTest::newRow("Auto twice: the later frame")
        << QStringList{"video a", "answer 0", "auto", "auto", "answer 2", "answer 1"} << "frame 2" << 3
        << QStringList{"1"};
    QTest::newRow("an image during Auto stays")
        << QStringList{"video a", "answer 0", "auto", "image", "answer 1"} << "image" << 2
        << QStringList{"1"};
  }
  void thumbnailRequestCounter() {
    QFETCH(QStringList, steps);
    QFETCH(QString, thumbnail);
    QFETCH(int, asked);
    QFETCH(QStringList, deleted);
    auto env = teacherSignedIn();
    HeldFrames frames;
    const QString a = MediaFixtures::get().patternClip();
    const QString b = MediaFixtures::get().colourClip();
    // frames is declared before the model and so outlives it, since the searches of the model go
    // through its seams.
    Model model(collections(), std::nullopt, frames.seams());
    QStringList made;
    for (const QString& step : steps) {
      const QStringList words = step.split(' ');
      if (words[0] == "video") {
        QVERIFY(pick(model, &Model::pickVideo, words[1] == "a" ? a : b));
      } else if (words[0] == "image") {
        QVERIFY(pick(model, &Model::pickThumbnail, m_png));
      } else if (words[0] == "remove") {
        model.removeThumbnail();
      } else if (words[0] == "auto") {
        model.autoThumbnail();
      } else {
        // The second argument tells whether there is a frame: true for "answer", false for "none".
        frames.answer(words[1].toInt(), words[0] == "answer");
      }
      // Lets the work a step has queued run, so that label and button are compared after the model
      // has taken the answer.
      QCoreApplication::processEvents();
      // The label waits only while a frame is prepared and none is set.
      const bool waits = model.isPreparingThumbnail() && !model.thumbnailFile();
      QCOMPARE(model.primaryLabel(),
               waits ? QStringLiteral("Preparing thumbnail\u2026") : QStringLiteral("Submit for review"));
      QCOMPARE(model.canSubmit(), !waits);
    }
    // Counts searches and not answers, which shows that removing a thumbnail or picking an image
    // started none.
    QCOMPARE(int(frames.asked.size()), asked);
    QCOMPARE(frames.asked.first(), a);
    QString shown = QStringLiteral("none");
    if (model.thumbnailFile() == m_png) shown = QStringLiteral("image");
    // Turns the path the model holds back into the number of its search. If it is neither a frame
    // nor the picked image, the word stays "none".
    for (int i = 0; i < asked; ++i) {
      if (model.thumbnailFile() == frames.framePath(i)) shown = QStringLiteral("frame %1").arg(i);
    }
    QCOMPARE(shown, thumbnail);
    for (const QString& index : deleted)
      QVERIFY2(!QFileInfo::exists(frames.framePath(index.toInt())), qPrintable(index));
    QVERIFY(QFileInfo::exists(m_png));
  }

  void picks_data() {
    // The outcome sets up the picker: "fails" gives it an error text, "no path" a file that is not
    // on the local disk, "missing" a local path with no file, and "cancelled" leaves it with
    // neither file nor error.
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("notice");
    QTest::newRow("video: picker fails") << "video"
                                         << "fails"
                                         << "Error selecting video: no dialog";
    QTest::newRow("subtitles: picker fails") << "subtitles"
                                             << "fails"
                                             << "Error selecting subtitles: no dialog";
    QTest::newRow("image: picker fails") << "image"
                                         << "fails"
                                         << "Error selecting image: no dialog";
    QTest::newRow("video: cancelled") << "video"
                                      << "cancelled"
                                      << "";
    QTest::newRow("subtitles: not a file URI") << "subtitles"
                                               << "no path"
                                               << "";
    QTest::newRow("image: a missing file") << "image"
                                           << "missing"
                                           << "";
  }
  void picks() {
    QFETCH(QString, op);
    QFETCH(QString, outcome);
    QFETCH(QString, notice);
    auto env = teacherSignedIn();
    HeldFrames frames;
    Model model(collections(), std::nullopt, frames.seams());
    FakeFilePicker& picker = FakeFilePicker::install();
    if (outcome == "fails") picker.failure = QStringLiteral("no dialog");
    // A content URI cannot be turned into a local path, so the model takes nothing and gives no
    // notice either.
    if (outcome == "no path") picker.file = PlatformFile(QStringLiteral("a.vtt"), QUrl("content://x/a.vtt"));
    if (outcome == "missing")
      picker.file = PlatformFile::fromLocalPath(m_dir.filePath(QStringLiteral("gone.png")));
    QSignalSpy notices(&model, &Model::noticeRequested);
    QSignalSpy changed(&model, &Model::changed);
    if (op == "video") model.pickVideo();
    if (op == "subtitles") model.pickSubtitle();
    if (op == "image") model.pickThumbnail();
    QTRY_COMPARE(picker.calls.size(), 1);
    // Most checks below say that something did not happen. They would pass too early if the
    // picker's answer had not been worked through first.
    QCoreApplication::processEvents();
    const FakeFilePicker::Call call = picker.calls.first();
    const FileType expected = op == "video"   ? FileType::video
                              : op == "image" ? FileType::image
                                              : FileType::custom;
    QCOMPARE(call.type, expected);
    // Subtitles are asked for as a custom type with the extension "vtt"; video and image use the
    // types the picker has for them.
    if (op == "subtitles") QCOMPARE(call.extensions, std::optional<QStringList>(QStringList{"vtt"}));
    QCOMPARE(notices.size(), notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty()) QCOMPARE(notices.first().first().toString(), notice);
    QVERIFY(changed.isEmpty());
    QVERIFY(!model.videoFile() && !model.subtitleFile() && !model.thumbnailFile());
    // The counter moves only when a thumbnail request is made, so a pick that came to nothing must
    // leave it at 0 and start no search.
    QCOMPARE(model.thumbnailRequestCounter(), quint64(0));
    QVERIFY(frames.asked.isEmpty());
  }

  // Frames it made are deleted once the dialog is gone; a picked image never.
  void framesAreRemoved() {
    auto env = teacherSignedIn();
    // One object serves the three models in turn, so the numbers run on: searches 0 and 1 belong
    // to the first block, 2 to the second and 3 to the third.
    HeldFrames frames;
    {
      // Cancel: the shown frame and the one a removal dropped.
      Model model(collections(), std::nullopt, frames.seams());
      QVERIFY(pick(model, &Model::pickVideo, MediaFixtures::get().patternClip()));
      const QString first = frames.answer(0);
      QTRY_COMPARE(model.thumbnailFile(), std::optional<QString>(first));
      model.autoThumbnail();
      const QString second = frames.answer(1);
      QTRY_COMPARE(model.thumbnailFile(), std::optional<QString>(second));
      // Frame 1 has replaced frame 0, yet both files are still there: replaced frames are cleared
      // away when the model goes, not when they are replaced.
      QVERIFY(QFileInfo::exists(first) && QFileInfo::exists(second));
      QVERIFY(pick(model, &Model::pickThumbnail, m_png));
    }
    QVERIFY(!QFileInfo::exists(frames.framePath(0)) && !QFileInfo::exists(frames.framePath(1)));
    QVERIFY(QFileInfo::exists(m_png));
    {
      // A frame search that ends after the dialog closed.
      Model model(collections(), std::nullopt, frames.seams());
      QVERIFY(pick(model, &Model::pickVideo, MediaFixtures::get().patternClip()));
      // Three searches started so far. Number 2 is unanswered when the block ends and the model is
      // destroyed.
      QCOMPARE(int(frames.asked.size()), 3);
    }
    const QString late = frames.answer(2);
    // Nobody is left to show this frame, so its file has to go by itself. That happens after
    // answer() has returned, hence the wait.
    QVERIFY(spinUntil([&] { return !QFileInfo::exists(late); }));
    {
      // After a submit: the uploaded frame.
      Model model(collections(), std::nullopt, frames.seams());
      QVERIFY(pick(model, &Model::pickVideo, MediaFixtures::get().patternClip()));
      const QString sent = frames.answer(3);
      QTRY_COMPARE(model.thumbnailFile(), std::optional<QString>(sent));
      QVERIFY(pick(model, &Model::pickSubtitle, m_vtt));
      model.titleController()->setText(QStringLiteral("Lesson"));
      QSignalSpy closed(&model, &Model::closeRequested);
      QVERIFY(submitAndWait(model, closed));
      QCOMPARE(closed.size(), 1);
      // Asking to close does not delete the frame; it goes with the model, as the check after the
      // block shows.
      QVERIFY(QFileInfo::exists(sent));
    }
    QVERIFY(!QFileInfo::exists(frames.framePath(3)));
  }

  // A file the tools cannot read gives no frame: the lesson goes without one.
  void unreadableVideoGoesWithoutAFrame() {
    auto env = teacherSignedIn();
    const QString empty = writeBytes(m_dir.filePath(QStringLiteral("empty.mp4")), QByteArray());
    // No seams are passed, so the real tools get the empty file. They have to end with no frame
    // and must not leave the model preparing for good.
    Model model(collections(), std::nullopt);
    QVERIFY(pick(model, &Model::pickVideo, empty));
    QVERIFY(spinUntil([&] { return !model.isPreparingThumbnail(); }, kTools));
    QCOMPARE(model.thumbnailFile(), std::nullopt);
    QCOMPARE(model.primaryLabel(), QStringLiteral("Submit for review"));
    QVERIFY(pick(model, &Model::pickSubtitle, m_vtt));
    model.titleController()->setText(QStringLiteral("Lesson"));
    QSignalSpy closed(&model, &Model::closeRequested);
    QVERIFY(submitAndWait(model, closed));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(env->service().requestsTo("POST", kUpload).front().files.count("thumbnail_file"),
             std::size_t(0));
  }

  // While uploading nothing changes and nothing starts again.
  void lockedWhileUploading() {
    auto env = teacherSignedIn();
    // Delays the upload by 600 ms, so the calls below fall into the time it is running. No error
    // is set, and the upload then succeeds.
    env->service().addFault({.method = "POST", .pathRegex = kUpload, .status = 0, .delayMs = 600});
    HeldFrames frames;
    Model model(collections(), std::nullopt, frames.seams());
    QVERIFY(pick(model, &Model::pickVideo, MediaFixtures::get().patternClip()));
    frames.answer(0);
    QTRY_VERIFY(model.thumbnailFile());
    QVERIFY(pick(model, &Model::pickSubtitle, m_vtt));
    model.titleController()->setText(QStringLiteral("Lesson"));
    QSignalSpy closed(&model, &Model::closeRequested);
    model.submit();
    // Checked directly after submit(), because the lock has to be in place before control returns
    // to the event loop.
    QVERIFY(model.isUploading());
    QCOMPARE(model.primaryLabel(), QStringLiteral("Uploading\u2026"));
    QVERIFY(!model.canSubmit() && !model.canAutoThumbnail());
    // A new picker with an empty list of calls: the picks made to fill the form do not count in
    // the check below.
    FakeFilePicker& picker = FakeFilePicker::install();
    picker.file = PlatformFile::fromLocalPath(m_png);
    // From here to setTags() each call has to be ignored. The checks after them look for a picker
    // that was opened, a thumbnail that changed and a tag that got in; the request counts at the
    // end look for a second submit.
    model.submit();
    model.pickVideo();
    model.pickSubtitle();
    model.pickThumbnail();
    model.removeThumbnail();
    model.autoThumbnail();
    model.setTags({QStringLiteral("late")});
    QVERIFY(picker.calls.isEmpty());
    QCOMPARE(model.thumbnailFile(), std::optional<QString>(frames.framePath(0)));
    QVERIFY(model.tags().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 20000);
    QCOMPARE(env->service().requestsTo("POST", kUpload).size(), std::size_t(1));
    QCOMPARE(env->service().requestsTo("POST", kPosts).size(), std::size_t(1));
    // Stays locked after success, so nothing can be submitted between the request to close and the
    // end of the dialog.
    QVERIFY(model.isUploading());
  }
  // Whatever becomes of an answer, the lesson is uploaded once and posted
  // once, and the dialog closes as posted: nothing is left to submit again.
  void aLostAnswerIsPostedOnce_data() {
    // The column names the request whose answer is lost; the other one is answered as usual.
    QTest::addColumn<QString>("lost");
    QTest::newRow("the upload's answer") << kUpload;
    QTest::newRow("the post's answer") << kPosts;
  }
  void aLostAnswerIsPostedOnce() {
    QFETCH(QString, lost);
    auto env = teacherLoaded();
    // With afterHandling the service does the work first and then answers 504. The lesson or the
    // post exists although the model is told of a failure, and this happens once.
    env->service().addFault({.method = "POST",
                             .pathRegex = lost.toStdString(),
                             .status = 504,
                             .body = R"({"detail":"Gateway Time-out"})",
                             .times = 1,
                             .afterHandling = true});
    Model model(collections(), std::nullopt, noFrames());
    fill(model, MediaFixtures::get().patternClip());
    QSignalSpy closed(&model, &Model::closeRequested);
    QVERIFY(submitAndWait(model, closed));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toBool(), true);
    const QStringList lessons = lessonsTitled(*env, "Lesson");
    QCOMPARE(lessons.size(), 1);
    // One request in both rows: the model has to find out that the lesson or post was made,
    // because sending it again would make a second one.
    QCOMPARE(env->service().requestsTo("POST", kUpload).size(), std::size_t(1));
    const auto posts = env->service().requestsTo("POST", kPosts);
    QCOMPARE(posts.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(posts.front().json()["video_id"].get<std::string>()), lessons.first());
    // Posted: nothing is kept for a next submit.
    QVERIFY(!KeyValueStore::instance().contains(
        KeptLessonUploads::keyFor(QString::fromStdString(env->userId(dev::DevService::teacherEmail())))));
  }

  // A post that failed, then the dialog gone: the same lesson submitted from
  // a new dialog, also once the preferences are read anew as after a
  // restart, posts the upload kept for the account. One whose lesson left
  // its collection meanwhile is forgotten, and the lesson is sent anew.
  void aKeptUploadIsPostedFromANewDialog_data() {
    // An upload count of 1 means that the new dialog posts the kept lesson; with 2 the kept one is
    // passed over and the lesson is sent again.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("uploads");
    QTest::newRow("nothing") << "" << 1;
    QTest::newRow("a restart") << "restart" << 1;
    QTest::newRow("the lesson deleted") << "deleted" << 2;
    QTest::newRow("another picture picked") << "picture" << 2;
    // A lesson the teacher changed since is theirs: the dialog's lesson is
    // sent anew rather than posting it.
    QTest::newRow("the lesson renamed on another device") << "renamed elsewhere" << 2;
    QTest::newRow("the lesson edited in the Studio and its title put back") << "edited back" << 2;
  }
  void aKeptUploadIsPostedFromANewDialog() {
    QFETCH(QString, meanwhile);
    QFETCH(int, uploads);
    auto env = teacherLoaded();
    {
      // Destroyed at the end of the block, so what the second model finds can come just from what
      // was stored for the account.
      Model model(collections(), std::nullopt, noFrames());
      submitWithAFailedPost(*env, model);
    }
    const QStringList first = lessonsTitled(*env, "Lesson");
    QCOMPARE(first.size(), 1);
    // A new store on the same prefs.ini has to read everything from disk. What lived just in the
    // memory of the old one is lost, as in a restart.
    if (meanwhile == "restart")
      KeyValueStore::setInstance(std::make_unique<SettingsKeyValueStore>(env->tempPath() + "/prefs.ini"));
    if (meanwhile == "deleted") QVERIFY(awaitTask(VideoService().deleteVideo(first.first())).ok());
    if (meanwhile == "renamed elsewhere") {
      const VideoUpdate renamed{.videoId = first.first(), .title = QStringLiteral("Renamed")};
      QVERIFY(awaitTask(VideoService().updateVideo(renamed)).ok());
    }
    if (meanwhile == "edited back") {
      // Saves the lesson twice through the edit dialog's model, first as "Renamed" and then as
      // "Lesson" again. The title ends as it was, so a comparison of titles alone would take the
      // lesson for unchanged, while the expected second upload says that it is not.
      for (const QString& title : {QStringLiteral("Renamed"), QStringLiteral("Lesson")}) {
        // Fetched again in both rounds, so the second edit starts from what the first one saved.
        const auto lesson = awaitTask(VideoService().getVideo(first.first()));
        QVERIFY(lesson.ok());
        EditVideoDialogModel edit(lesson.get());
        QSignalSpy saved(&edit, &EditVideoDialogModel::closeRequested);
        edit.titleController()->setText(title);
        edit.save();
        QVERIFY(spinUntil([&] { return !saved.isEmpty(); }));
      }
    }

    Model model(collections(), std::nullopt, noFrames());
    fill(model, MediaFixtures::get().patternClip());
    if (meanwhile == "picture") QVERIFY(pick(model, &Model::pickThumbnail, m_png));
    QSignalSpy closed(&model, &Model::closeRequested);
    QVERIFY(submitAndWait(model, closed));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(env->service().requestsTo("POST", kUpload).size(), std::size_t(uploads));
    const auto posts = env->service().requestsTo("POST", kPosts);
    QCOMPARE(posts.size(), std::size_t(2));
    const QString posted = QString::fromStdString(posts.back().json()["video_id"].get<std::string>());
    // Posting the first lesson and uploading once go together; with two uploads the post has to
    // name the new lesson.
    QCOMPARE(posted == first.first(), uploads == 1);
    // A second lesson called "Lesson" remains just where the old one was neither deleted nor
    // renamed. With another picture or an edit put back, old and new stand side by side; with
    // "deleted" and "renamed elsewhere" the new one is the only one of that title.
    QCOMPARE(lessonsTitled(*env, "Lesson").size(), meanwhile == "picture" || meanwhile == "edited back" ? 2 : 1);
  }

  // The application ended while the upload's or the post's answer was on
  // its way, rebuilt as it leaves things: the attempt written for the
  // account before it went out, the service holding what it made, no answer
  // read, and the preferences read anew. The same lesson submitted then is
  // uploaded no second time and posted once.
  void anAttemptUnderWayAtTheEndIsFoundAfterARestart_data() {
    QTest::addColumn<QString>("underWay");
    QTest::newRow("the upload") << "upload";
    QTest::newRow("the post") << "post";
  }
  void anAttemptUnderWayAtTheEndIsFoundAfterARestart() {
    QFETCH(QString, underWay);
    auto env = teacherLoaded();
    const QString userId = QString::fromStdString(env->userId(dev::DevService::teacherEmail()));
    // Has to equal what fill() and the submit further down produce: the first collection, language
    // "en", title "Lesson", the same clip and subtitles. If one of them differed, the stored
    // attempt would not belong to that submit.
    const TeacherVideoUpload upload{.folderId = collections().first().id,
                                    .language = QStringLiteral("en"),
                                    .subtitleFile = m_vtt,
                                    .title = QStringLiteral("Lesson"),
                                    .videoFile = MediaFixtures::get().patternClip()};
    // Read before the upload, so the list does not hold the new lesson. Stored with the attempt,
    // it lets the lesson made since be told from those that were there before.
    const auto held = awaitTask(video_lookups::lessonIdsOf(upload.folderId));
    QVERIFY(held.ok());
    const auto made = awaitTask(VideoService().uploadTeacherVideo(upload));
    QVERIFY(made.ok());
    if (underWay == "upload") {
      const LessonAttempt attempt = KeptLessonUploads::attemptOf(userId, {upload, false});
      // Leaves the upload marked as sent without a known result, under a key made from its kind
      // and its content, together with the ids held before it.
      attempt.doubts->doubt(create_once_detail::doubtKey({QStringLiteral("lesson upload"), *attempt.sent, {}}),
                            held.get());
    } else {
      // Here the upload is known to have succeeded and is kept under its lesson id. What stays
      // open is the post, marked under a key made from that id, and the service then really makes
      // the post.
      KeptLessonUploads(userId).keep(made.get().id, {upload, false});
      StoredCreateDoubts(userId).doubt(
          create_once_detail::doubtKey({QStringLiteral("lesson post"), SentForm::onePer(made.get().id), {}}), {});
      QVERIFY(awaitTask(PostService().createPost(made.get().id, QStringLiteral("Lesson"))).ok());
    }
    // Must come after the attempt has been written, because the new store knows just what the old
    // one left in the file.
    KeyValueStore::setInstance(std::make_unique<SettingsKeyValueStore>(env->tempPath() + "/prefs.ini"));
    // Forgets the requests made by the preparation, so the counts below are those of the model
    // alone.
    env->service().clearRequests();

    Model model(collections(), std::nullopt, noFrames());
    fill(model, MediaFixtures::get().patternClip());
    QSignalSpy closed(&model, &Model::closeRequested);
    QVERIFY(submitAndWait(model, closed));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(env->service().requestsTo("POST", kUpload).size(), std::size_t(0));
    // For the upload row the lesson is found and still has to be posted, so one post goes out. For
    // the post row the existing post is found and none is sent.
    QCOMPARE(env->service().requestsTo("POST", kPosts).size(), std::size_t(underWay == "upload" ? 1 : 0));
    QCOMPARE(lessonsTitled(*env, "Lesson"), QStringList{made.get().id});
    auto lock = env->service().lock();
    // Counts what the service holds rather than what was sent: one post for the lesson, whether
    // the preparation or the model made it.
    int posts = 0;
    for (const auto& post : env->service().module<dev::CommunityState>().posts) {
      if (post.videoId == made.get().id.toStdString()) ++posts;
    }
    QCOMPARE(posts, 1);
  }
};

QTEST_MAIN(TestCreatePostDialogModel)
#include "tst_create_post_dialog_model.moc"
