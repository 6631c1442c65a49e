// The lesson posting dialog through its widgets: the frame and its footer,
// the two arrangements of the body around 820 pixels of window, the file
// names on the tiles, what Escape, a click beside and Cancel do while
// editing and while uploading, the picker notices, and a lesson posted from
// Creator Studio with the application's posting slot.

#include "community_state.h"
#include "core/net/api_client.h"
#include "core/routing/navigation_helper.h"
#include "core/routing/router.h"
#include "support/core/await.h"
#include "support/core/media_fixtures.h"
#include "support/core/test_env.h"
#include "support/ui/fake_file_picker.h"
#include "support/ui/held_frames.h"
#include "support/ui/ui_harness.h"
#include "ui/app/app_studio_posting.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_view.h"
#include "ui/library/tags_input_field.h"
#include "ui/studio/create_post_dialog.h"
#include "ui/studio/create_post_dialog_widgets.h"
#include "ui/studio/studio_slots.h"
#include "ui/studio/teacher_dashboard_screen.h"
#include "ui/studio/teacher_dashboard_view_model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Milliseconds for waits on the service's answers, passed to the _WITH_TIMEOUT macros because the
// plain QTRY macros give up after five seconds.
constexpr int kWait = 20000;

// A dialog shown over a window of the given size.
struct ShownDialog {
  // Order matters: the test service is up and the teacher signed in before the dialog exists, and
  // the window is shown before the dialog is put on its page. A test that passes seams from a
  // local object has to declare that object before this one, so that it outlives the dialog.
  explicit ShownDialog(QSize size = QSize(1280, 800), CreatePostDialogModel::Seams seams = {})
      : env(TestEnv::signedIn()), window(std::make_unique<KitWindow>(size)) {
    env->signIn(dev::DevService::teacherEmail());
    window->showAndWait();
    // The list of collections is empty, so the id alone names the target; lockedWhileUploading
    // completes an upload with nothing more.
    dialog = new CreatePostDialog({}, QStringLiteral("teacher-c01"), std::move(seams));
    // The running task is kept as a member because the dialog's answer comes out of it later, in
    // answer().
    shown = std::make_unique<DialogTask<std::optional<bool>>>(
        showAppDialog<bool>(window->page(), dialog, false));
    // Lets the opening settle first, so that the tests click and measure a dialog that is in its
    // place.
    waitForOverlaysIdle(window->host());
  }
  ModalRoute* route() const { return window->host()->topRoute(); }
  StyledButton* button(const QString& key) const { return dialog->actionButton(key); }
  CreatePostDialogBody* body() const { return dialog->body(); }
  // Waits until the dialog has closed and moves the task out, so it can be called once per
  // ShownDialog. The tests rely on three results: false after Cancel, true after a lesson was
  // posted, and nullopt when closeAppDialog closed it without an answer.
  std::optional<bool> answer() { return awaitTask(std::move(*shown)).get(); }

  // Members are destroyed in reverse order: the task first, then the window, and the test
  // environment last, so the service outlasts the widgets that talk to it.
  std::unique_ptr<TestEnv> env;
  std::unique_ptr<KitWindow> window;
  // Handed to showAppDialog by the constructor and not deleted here.
  CreatePostDialog* dialog = nullptr;
  std::unique_ptr<DialogTask<std::optional<bool>>> shown;
};

// Joins the texts of the notification on show with '|', or gives an empty string when there is
// none. Callers look for their message with contains(), since other texts may stand beside it.
QString shownNotice() {
  QWidget* toast = GlassNotification::current();
  if (!toast) return {};
  QStringList texts;
  for (TextView* text : toast->findChildren<TextView*>()) texts << text->text();
  return texts.join('|');
}

}  // namespace

// The tests press real widgets and read back what they show. Most go through ShownDialog, which
// opens the dialog directly; postedFromTheStudio opens it from the dashboard's button instead.
// Slow parts are put under the test's control: file choices come from FakeFilePicker, frame
// searches from HeldFrames where a test needs them to wait, and the upload from a gate in the
// service.
class TestCreatePostDialog : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  // Path of the subtitle file written once in initTestCase. It lies in m_dir and goes with it.
  QString m_vtt;

 private Q_SLOTS:
  void initTestCase() {
    applyKitTheme();
    // A local QFile, so its destructor flushes and closes the file before a test reads it through
    // m_vtt.
    QFile vtt(m_dir.filePath(QStringLiteral("lesson.vtt")));
    QVERIFY(vtt.open(QIODevice::WriteOnly));
    vtt.write("WEBVTT\n\n00:00.000 --> 00:01.500\nHello there\n");
    m_vtt = vtt.fileName();
  }
  // Runs after every test function and data row, failed ones too. The primary router is a local of
  // postedFromTheStudio, so the global pointer must not stay set for the next test, and neither
  // may the slot installed there.
  void cleanup() {
    Router::setPrimary(nullptr);
    StudioSlots::reset();
    NavigationHelper::resetForTesting();
    ApiClient::resetForTesting();
  }

  void theFrameAndItsFooter() {
    ShownDialog shown;
    CreatePostDialog* dialog = shown.dialog;
    QCOMPARE(dialog->params().title, QStringLiteral("Create Post"));
    QCOMPARE(dialog->params().subtitle,
             QStringLiteral("Upload a lesson. It will be reviewed by admins before publishing."));
    QCOMPARE(dialog->params().icon, QStringLiteral("round/video_call"));
    QCOMPARE(dialog->params().mode, AppDialogMode::autoMode);
    QCOMPARE(dialog->params().width, 900.0);
    QCOMPARE(dialog->params().maxHeight, 720.0);
    QVERIFY(dialog->params().scrollable);
    // Not dismissible and without a close button, so the footer is where the user leaves; Cancel
    // does so at the end of this test.
    QVERIFY(!dialog->isDismissible());
    QVERIFY(!dialog->closeButton());
    QVERIFY(dialog->height() <= 720);
    QCOMPARE(shown.button(CreatePostDialog::kCancelKey)->text(), QStringLiteral("Cancel"));
    StyledButton* submit = shown.button(CreatePostDialog::kSubmitKey);
    QCOMPARE(submit->text(), QStringLiteral("Submit for review"));
    QCOMPARE(submit->iconName(), QStringLiteral("round/send"));
    // Enabled on a blank form: the checks run on the press and answer in the footer, as the click
    // further down shows.
    QVERIFY(submit->isEnabled());

    CreatePostDialogBody* body = shown.body();
    QCOMPARE(body->videoTile()->titleView()->text(), QStringLiteral("Choose video (MP4 / MOV)"));
    QCOMPARE(body->videoTile()->subtitleView()->text(), QStringLiteral("Up to 50 MB \u00B7 required"));
    QCOMPARE(body->subtitleTile()->titleView()->text(), QStringLiteral("Choose .vtt subtitle file"));
    QCOMPARE(body->subtitleTile()->subtitleView()->text(),
             QStringLiteral("Required for captions & vocabulary"));
    PostThumbnailSection* thumbnail = body->thumbnailSection();
    QCOMPARE(thumbnail->preview()->size(), QSize(132, 132));
    QVERIFY(thumbnail->placeholder()->isVisible());
    // Auto takes a frame from the chosen video, so it is off until there is one. Choosing an image
    // needs no video and is open from the start.
    QVERIFY(!thumbnail->autoButton()->isEnabled());
    QVERIFY(thumbnail->chooseButton()->isEnabled());
    QVERIFY(!thumbnail->removeButton()->isVisible());
    QCOMPARE(thumbnail->removeButton()->tooltipText(), QStringLiteral("Remove thumbnail"));
    QCOMPARE(body->titleBar()->maxLength(), 100);
    QCOMPARE(body->descriptionBar()->maxLength(), 1000);
    QCOMPARE(body->tagsField()->counterText(), QStringLiteral("0/12"));
    QCOMPARE(body->languageField()->text(), QStringLiteral("en"));
    QTRY_VERIFY(body->titleBar()->field()->hasInputFocus());

    // A blank submit: the first check's text in the footer.
    QTest::mouseClick(submit, Qt::LeftButton);
    QTRY_VERIFY(dialog->findChild<QWidget*>(QStringLiteral("app-dialog-error")));
    QCOMPARE(dialog->findChild<QWidget*>(QStringLiteral("app-dialog-error"))->findChild<TextView*>()->text(),
             QStringLiteral("A title is required."));

    QTest::mouseClick(shown.button(CreatePostDialog::kCancelKey), Qt::LeftButton);
    QCOMPARE(shown.answer(), std::optional<bool>(false));
  }

  // The two rows sit on either side of the limit, one pixel apart: 820 still stacks the columns,
  // 821 puts them side by side.
  void theColumnsFollowTheWindow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sideBySide");
    QTest::newRow("820: stacked") << 820 << false;
    QTest::newRow("821: side by side") << 821 << true;
  }
  void theColumnsFollowTheWindow() {
    QFETCH(int, width);
    QFETCH(bool, sideBySide);
    ShownDialog shown(QSize(width, 760));
    CreatePostDialogBody* body = shown.body();
    QTRY_COMPARE(body->isSideBySide(), sideBySide);
    QWidget* files = body->findChild<QWidget*>(QStringLiteral("post-file-column"));
    QWidget* form = body->findChild<QWidget*>(QStringLiteral("post-form-column"));
    QWidget* divider = body->findChild<QWidget*>(QStringLiteral("post-dialog-divider"));
    // The geometry means nothing before the layout has given both columns a width, so this wait
    // has to come before the comparisons.
    QTRY_VERIFY(files->width() > 0 && form->width() > 0);
    if (sideBySide) {
      // QRect::right() is left + width - 1, so a strict "less than" allows touching and refuses
      // overlap: a column at 0 with width 300 ends at 299, and a divider starting at 300 passes.
      QVERIFY(files->geometry().right() < divider->geometry().left());
      QVERIFY(divider->geometry().right() < form->geometry().left());
      QCOMPARE(divider->width(), 1);
    } else {
      QVERIFY(files->geometry().bottom() < divider->geometry().top());
      QVERIFY(divider->geometry().bottom() < form->geometry().top());
      QCOMPARE(divider->height(), 1);
    }
    // The other side of the line after a resize.
    shown.window->resize(sideBySide ? 820 : 821, 760);
    QTRY_COMPARE(body->isSideBySide(), !sideBySide);
    QTest::mouseClick(shown.button(CreatePostDialog::kCancelKey), Qt::LeftButton);
    QCOMPARE(shown.answer(), std::optional<bool>(false));
  }

  void tilesShowTheFileName_data() {
    QTest::addColumn<QString>("relative");
    QTest::newRow("Windows separators") << "C:\\videos\\a.mp4";
    QTest::newRow("slashes") << "data/lessons/a.mp4";
  }
  void tilesShowTheFileName() {
    QFETCH(QString, relative);
    // Holds the frame search open until answer() is called, which keeps the "Preparing" state
    // still long enough to be checked.
    HeldFrames frames;
    ShownDialog shown(QSize(1280, 800), frames.seams());
    // A file whose own name holds backslashes stands for a Windows path here.
    QTemporaryDir root;
    // Where the backslash is no separator, the first row makes a single file called
    // "C:\videos\a.mp4" directly in root, and the tile still has to cut the name at the last
    // backslash. The second row needs the directories data/lessons, made by the mkpath below.
    const QString path = root.filePath(relative);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    FakeFilePicker::install().file = PlatformFile::fromLocalPath(path);
    QTest::mouseClick(shown.body()->videoTile(), Qt::LeftButton);
    QTRY_COMPARE(shown.body()->videoTile()->titleView()->text(), QStringLiteral("a.mp4"));
    // Preparing: the spinner, and the primary waits.
    QVERIFY(shown.body()->thumbnailSection()->spinner()->isVisible());
    QCOMPARE(shown.button(CreatePostDialog::kSubmitKey)->text(), QStringLiteral("Preparing thumbnail\u2026"));
    QVERIFY(!shown.button(CreatePostDialog::kSubmitKey)->isEnabled());
    // Ends the first search, number 0, without a frame. Submit is released all the same, the
    // placeholder stays, and Auto is now enabled because a video is chosen.
    frames.answer(0, false);
    QTRY_VERIFY(shown.button(CreatePostDialog::kSubmitKey)->isEnabled());
    QVERIFY(shown.body()->thumbnailSection()->placeholder()->isVisible());
    QVERIFY(shown.body()->thumbnailSection()->autoButton()->isEnabled());
    QTest::mouseClick(shown.button(CreatePostDialog::kCancelKey), Qt::LeftButton);
    QCOMPARE(shown.answer(), std::optional<bool>(false));
  }

  // Escape and a click beside never close it; while uploading nothing takes
  // a press.
  void lockedWhileUploading() {
    HeldFrames frames;
    ShownDialog shown(QSize(1280, 800), frames.seams());
    ModalRoute* route = shown.route();
    QTest::keyClick(route, Qt::Key_Escape);
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!route->isClosing());

    FakeFilePicker& picker = FakeFilePicker::install();
    picker.file = PlatformFile::fromLocalPath(MediaFixtures::get().patternClip());
    QTest::mouseClick(shown.body()->videoTile(), Qt::LeftButton);
    // Answers with a frame this time: the remove button shows only beside a thumbnail, and the
    // loop below needs it on screen to find it disabled.
    frames.answer(0);
    QTRY_VERIFY(shown.body()->thumbnailSection()->removeButton()->isVisible());
    picker.file = PlatformFile::fromLocalPath(m_vtt);
    QTest::mouseClick(shown.body()->subtitleTile(), Qt::LeftButton);
    QTRY_COMPARE(shown.body()->subtitleTile()->titleView()->text(), QStringLiteral("lesson.vtt"));
    QTest::keyClicks(shown.body()->titleBar()->editor(), QStringLiteral("Lesson"));

    // The gate holds the upload inside the service until open() is called. No error answer is set
    // with it, so the request then goes through and the dialog ends with true.
    auto held = std::make_shared<dev::FaultGate>();
    shown.env->service().addFault(
        {.method = "POST", .pathRegex = "/api/v1/videos/teacher/upload", .status = 0, .gate = held});
    QTest::mouseClick(shown.button(CreatePostDialog::kSubmitKey), Qt::LeftButton);
    StyledButton* busy = shown.button(CreatePostDialog::kSubmitKey);
    // Compared at once and not polled: the press itself has to turn the button busy, or a second
    // press could slip in.
    QCOMPARE(busy->text(), QStringLiteral("Uploading\u2026"));
    QVERIFY(busy->isLoading() && !busy->isEnabled());
    QVERIFY(!shown.button(CreatePostDialog::kCancelKey)->isEnabled());
    // The rest is tried while the upload is on the wire and unanswered.
    QVERIFY(spinUntil([&] { return held->held() == 1; }));
    PostThumbnailSection* thumbnail = shown.body()->thumbnailSection();
    for (QWidget* control :
         {static_cast<QWidget*>(shown.body()->videoTile()),
          static_cast<QWidget*>(shown.body()->subtitleTile()), static_cast<QWidget*>(thumbnail->autoButton()),
          static_cast<QWidget*>(thumbnail->chooseButton()),
          static_cast<QWidget*>(thumbnail->removeButton())}) {
      QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
      QTest::mouseClick(control, Qt::LeftButton);
    }
    const int calls = int(picker.calls.size());
    QTest::mouseClick(shown.button(CreatePostDialog::kCancelKey), Qt::LeftButton);
    QTest::keyClick(route, Qt::Key_Escape);
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!route->isClosing());
    QCOMPARE(int(picker.calls.size()), calls);
    held->open();
    // Opening the gate lets the upload finish and the lesson be posted. The single request counted
    // afterwards shows that no press in between started another.
    QCOMPARE(shown.answer(), std::optional<bool>(true));
    QCOMPARE(shown.env->service().requestsTo("POST", "/api/v1/videos/teacher/upload").size(), std::size_t(1));
  }

  void pickerFailuresAreNoticed_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("notice");
    QTest::newRow("video") << "post-video-tile"
                           << "Error selecting video: denied";
    QTest::newRow("subtitles") << "post-subtitle-tile"
                               << "Error selecting subtitles: denied";
    QTest::newRow("image") << "post-thumbnail-choose"
                           << "Error selecting image: denied";
  }
  void pickerFailuresAreNoticed() {
    QFETCH(QString, control);
    QFETCH(QString, notice);
    ShownDialog shown;
    // Makes the next pick fail with this text, which the notice puts after its own words: "Error
    // selecting video: " and "denied".
    FakeFilePicker::install().failure = QStringLiteral("denied");
    QVERIFY(clickWhenShown(shown.dialog, control));
    QTRY_VERIFY(shownNotice().contains(notice));
    QCOMPARE(GlassNotification::current()->property("notificationType").toInt(),
             int(GlassNotificationType::info));
    QCOMPARE(shown.body()->videoTile()->titleView()->text(), QStringLiteral("Choose video (MP4 / MOV)"));
    // Closes from the outside without a value, hence nullopt here and not the false that Cancel
    // gives.
    closeAppDialog(shown.dialog);
    QCOMPARE(shown.answer(), std::nullopt);
  }

  // "Create Post" in the Studio with the application's slot: a posted
  // lesson is announced and the open collection reloads with it.
  void postedFromTheStudio() {
    // This test uses the real frame search on a generated clip, so it is skipped where the media
    // tools are not available.
    if (!MediaFixtures::get().available()) QSKIP(qPrintable(MediaFixtures::get().error()));
    auto env = TestEnv::signedIn();
    env->signIn(dev::DevService::teacherEmail());
    Router router(QStringLiteral("/feed"));
    // The routes build empty objects because just the paths have to resolve; the dashboard itself
    // is put into the window by hand below.
    for (const char* pattern : {"/feed", "/teacher/dashboard", "/video/:videoId"})
      router.addRoute(
          {.pattern = QString::fromLatin1(pattern), .build = [](const RouteState&) { return new QObject; }});
    Router::setPrimary(&router);
    router.start();
    router.push(QStringLiteral("/teacher/dashboard"));
    installAppStudioPosting();
    KitWindow window;
    auto* screen = new TeacherDashboardScreen;
    window.setPage(screen);
    QVERIFY(window.showAndWait());
    TeacherDashboardViewModel* vm = screen->viewModel();
    QTRY_VERIFY_WITH_TIMEOUT(!vm->isLoading(), kWait);
    // Opens one collection by its id, so that its videos load and the dialog later starts with
    // this collection chosen.
    for (const TeacherFolder& folder : vm->allFolders()) {
      if (folder.id == QLatin1String("teacher-c01")) vm->_openFolder(folder);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!vm->videos().isEmpty(), kWait);
    // Taken after the list has loaded. Counted earlier, the "before + 1" below could be met by the
    // first load and not by the new lesson.
    const qsizetype before = vm->videos().size();

    QTest::mouseClick(screen->createPostButton(), Qt::LeftButton);
    QVERIFY(waitForOverlaysIdle(window.host()));
    auto* dialog = qobject_cast<CreatePostDialog*>(window.host()->topRoute()->content());
    QVERIFY(dialog);
    QCOMPARE(dialog->model()->collectionId(), std::optional<QString>("teacher-c01"));
    FakeFilePicker& picker = FakeFilePicker::install();
    picker.file = PlatformFile::fromLocalPath(MediaFixtures::get().blackThenPatternClip());
    QTest::mouseClick(dialog->body()->videoTile(), Qt::LeftButton);
    // The real tools search the clip here, hence the minute. The frame has to be there before the
    // submit, since the button is disabled while one is being prepared.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->model()->thumbnailFile(), 60000);
    picker.file = PlatformFile::fromLocalPath(m_vtt);
    QTest::mouseClick(dialog->body()->subtitleTile(), Qt::LeftButton);
    QTest::keyClicks(dialog->body()->titleBar()->editor(), QStringLiteral("Present Perfect"));
    // A comma ends a tag, so the last one needs its comma as well for both to be in the model
    // before the submit.
    QTest::keyClicks(dialog->body()->tagsField()->entry(), QStringLiteral("grammar,speaking,"));
    QCOMPARE(dialog->model()->tags(), QStringList({"grammar", "speaking"}));
    QTest::mouseClick(dialog->actionButton(CreatePostDialog::kSubmitKey), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(shownNotice().contains(QStringLiteral("Upload submitted for admin review.")),
                             kWait);
    QCOMPARE(GlassNotification::current()->property("notificationType").toInt(),
             int(GlassNotificationType::success));
    QTRY_COMPARE_WITH_TIMEOUT(vm->videos().size(), before + 1, kWait);
    QVERIFY(std::any_of(vm->videos().begin(), vm->videos().end(),
                        [](const Video& video) { return video.title == QStringLiteral("Present Perfect"); }));
    QCOMPARE(env->service().requestsTo("POST", "/api/v1/posts").size(), std::size_t(1));
    // The feed shows the post pending, with the lesson's frame as its picture.
    auto lock = env->service().lock();
    const dev::CommunityState::Post& post = env->service().module<dev::CommunityState>().posts.back();
    QCOMPARE(post.title, std::string("Present Perfect"));
    QCOMPARE(post.status, std::string("pending"));
    QVERIFY(post.thumbnailUrl && !post.thumbnailUrl->empty());
  }
};

QTEST_MAIN(TestCreatePostDialog)
#include "tst_create_post_dialog.moc"
