// Renders the lesson posting dialog's states into PNG files (see
// galleryDir()) so that the look can be checked by eye: empty, files chosen
// with a real first frame of a lavfi clip, a narrow window, preparing,
// uploading, an error in the footer, and a picked image.

#include "core/net/api_client.h"
#include "support/core/await.h"
#include "support/core/media_fixtures.h"
#include "support/core/test_env.h"
#include "support/ui/fake_file_picker.h"
#include "support/ui/held_frames.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/network_image.h"
#include "ui/kit/text_controller.h"
#include "ui/kit/window_capture.h"
#include "ui/library/tags_input_field.h"
#include "ui/studio/create_post_dialog.h"
#include "ui/studio/create_post_dialog_widgets.h"

#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using Step = std::function<bool(CreatePostDialog*, dev::DevService&)>;

// The fake picker must hold the file before the operation runs, since the model's pick takes its
// file from there. `op` chooses which of the model's picks is called, so one helper serves video,
// subtitles and thumbnail. The constant true lets a step return the call directly; it does not
// tell whether the model accepted the file.
bool pickInto(CreatePostDialog* dialog, void (CreatePostDialogModel::*op)(), const QString& path) {
  FakeFilePicker::install().file = PlatformFile::fromLocalPath(path);
  (dialog->model()->*op)();
  return true;
}

}  // namespace

// A slot passes when its state was reached and its PNG was saved. No picture is compared with a
// stored one, so a change of look never fails here.
class PostDialogGallery : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  // Paths inside m_dir, filled in by initTestCase(); the files last as long as the test object.
  QString m_vtt;
  QString m_png;

  // The dialog over a window of `size`, after `step` acted on it.
  bool render(const QString& name, QSize size, const Step& step, CreatePostDialogModel::Seams seams = {}) {
    // The window is declared after the environment and so is destroyed before it, which keeps the
    // service alive while widgets still exist.
    auto env = TestEnv::signedIn();
    env->signIn(dev::DevService::teacherEmail());
    KitWindow window(size);
    if (!window.showAndWait()) return false;
    auto* dialog = new CreatePostDialog({}, QStringLiteral("teacher-c01"), std::move(seams));
    auto shown = showAppDialog<bool>(window.page(), dialog, false);
    // The step acts only once the opening animation is over.
    if (!waitForOverlaysIdle(window.host())) return false;
    // An empty step, as in empty(), leaves the dialog as it opened.
    if (step && !step(dialog, env->service())) return false;
    const auto image = dialog->body()->thumbnailSection()->imageView();
    // A thumbnail still loading would be caught half done. Any other state ends the wait,
    // including that of a dialog without a picture.
    if (!QTest::qWaitFor([image] { return image->state() != NetworkImage::State::loading; })) return false;
    // The step may have set off overlay changes of its own, so the overlays are waited for a
    // second time.
    if (!waitForOverlaysIdle(window.host())) return false;
    QTest::qWait(300);
    // The result is kept rather than returned at once, because the dialog and the client still
    // have to be wound up.
    const bool saved = captureAsShown(&window).save(galleryDir() + QLatin1Char('/') + name);
    // A dialog that is uploading is not closed from here. The wait below gives it up to 30 seconds
    // to finish by itself, far more than the 2.5 seconds by which uploading() delays the answer.
    if (!dialog->model()->isUploading()) closeAppDialog(dialog);
    awaitTask(std::move(shown), std::chrono::seconds(30));
    // The client is shared by the whole process, so it is reset before the next slot signs in to
    // an environment of its own.
    ApiClient::resetForTesting();
    return saved;
  }

  // Video and subtitles chosen with the real first frame, and the form filled.
  bool filled(CreatePostDialog* dialog) {
    pickInto(dialog, &CreatePostDialogModel::pickVideo, MediaFixtures::get().blackThenPatternClip());
    // The frame is extracted in the background after the pick returns. The minute allows for slow
    // decoding, where the default of qWaitFor would be five seconds.
    if (!QTest::qWaitFor([dialog] { return dialog->model()->thumbnailFile().has_value(); }, 60000))
      return false;
    pickInto(dialog, &CreatePostDialogModel::pickSubtitle, m_vtt);
    dialog->model()->titleController()->setText(QStringLiteral("Present Perfect \u2013 Practice"));
    dialog->model()->descriptionController()->setText(
        QStringLiteral("Talk about experiences with the present perfect: ever, never, already and yet."));
    // The tags are typed key by key, so they pass through the field's own handling of commas,
    // while the title and description are set directly on their controllers.
    QTest::keyClicks(dialog->body()->tagsField()->entry(), QStringLiteral("grammar,speaking,"));
    return true;
  }

 private Q_SLOTS:
  void initTestCase() {
    applyKitTheme();
    // A failure in initTestCase() makes Qt Test skip the slots, so none of them runs without its
    // clips.
    QVERIFY(MediaFixtures::get().available());
    QFile vtt(m_dir.filePath(QStringLiteral("present-perfect.vtt")));
    QVERIFY(vtt.open(QIODevice::WriteOnly));
    vtt.write("WEBVTT\n\n00:00.000 --> 00:01.500\nHave you ever been to Rome?\n");
    // The local QFile flushes and closes when this function ends, before any slot has the dialog
    // read the path.
    m_vtt = vtt.fileName();
    // 480 by 270 is 16:9, the usual shape of a video frame.
    QImage image(480, 270, QImage::Format_RGB32);
    QLinearGradient gradient(0, 0, 480, 270);
    gradient.setColorAt(0, QColor(0xf5, 0x9e, 0x0b));
    gradient.setColorAt(1, QColor(0xdb, 0x27, 0x77));
    QPainter painter(&image);
    painter.fillRect(image.rect(), gradient);
    // Painting has to end before the image is saved, so that the file holds the finished gradient.
    painter.end();
    m_png = m_dir.filePath(QStringLiteral("cover.png"));
    QVERIFY(image.save(m_png));
  }

  void empty() { QVERIFY(render(QStringLiteral("post-dialog-empty.png"), QSize(1280, 800), {})); }

  void wide() {
    QVERIFY(render(QStringLiteral("post-dialog-wide.png"), QSize(1280, 800),
                   [this](CreatePostDialog* dialog, dev::DevService&) { return filled(dialog); }));
  }

  void narrow() {
    QVERIFY(render(QStringLiteral("post-dialog-narrow.png"), QSize(800, 760),
                   [this](CreatePostDialog* dialog, dev::DevService&) { return filled(dialog); }));
  }

  void preparing() {
    // Declared outside render() so that it outlives the dialog that uses its seams.
    HeldFrames frames;
    QVERIFY(render(
        QStringLiteral("post-dialog-preparing.png"), QSize(1280, 800),
        [](CreatePostDialog* dialog, dev::DevService&) {
          // Unlike filled(), this does not wait for a thumbnail: the frames are held back, and the
          // picture is wanted in just that state.
          return pickInto(dialog, &CreatePostDialogModel::pickVideo, MediaFixtures::get().patternClip());
        },
        frames.seams()));
  }

  void uploading() {
    QVERIFY(render(
        QStringLiteral("post-dialog-uploading.png"), QSize(1280, 800),
        [this](CreatePostDialog* dialog, dev::DevService& service) {
          if (!filled(dialog)) return false;
          // Status 0 with a delay holds the request back without turning it into an error. The
          // 2500 ms have to outlast the waits in render() that come before the capture, among them
          // its fixed 300 ms. The fault is added before submit() so that it meets this upload.
          service.addFault(
              {.method = "POST", .pathRegex = "/api/v1/videos/teacher/upload", .status = 0, .delayMs = 2500});
          dialog->model()->submit();
          // Read straight after submit(), with no event loop in between, so the model has to enter
          // the uploading state within the call.
          return dialog->model()->isUploading();
        }));
  }

  void error() {
    QVERIFY(render(QStringLiteral("post-dialog-error.png"), QSize(1280, 800),
                   [this](CreatePostDialog* dialog, dev::DevService& service) {
                     if (!filled(dialog)) return false;
                     service.addFault({.method = "POST",
                                       .pathRegex = "/api/v1/videos/teacher/upload",
                                       .status = 413,
                                       .body = R"({"detail":"Video size must not exceed 50 MB"})"});
                     dialog->model()->submit();
                     // The refusal arrives asynchronously, and the picture is taken only once the
                     // model has an error text to show.
                     return QTest::qWaitFor([dialog] { return dialog->model()->errorText().has_value(); });
                   }));
  }

  void pickedImage() {
    QVERIFY(render(QStringLiteral("post-dialog-picked-image.png"), QSize(1280, 800),
                   [this](CreatePostDialog* dialog, dev::DevService&) {
                     if (!filled(dialog)) return false;
                     // The extracted frame is already in place at this point, so the picked PNG
                     // replaces a thumbnail rather than filling an empty one.
                     return pickInto(dialog, &CreatePostDialogModel::pickThumbnail, m_png);
                   }));
  }
};

QTEST_MAIN(PostDialogGallery)
#include "tst_post_dialog_gallery_gl.moc"
