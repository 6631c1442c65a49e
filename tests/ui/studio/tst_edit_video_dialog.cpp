// Creator Studio's "Edit Lesson" dialog through its model and its widgets,
// against the development service: what a save sends (and when it sends
// nothing), a failed save, a save that the dialog's closing does not stop,
// and the thumbnail pick.

#include "core/library/video_service.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/ui/fake_file_picker.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_controller.h"
#include "ui/kit/text_view.h"
#include "ui/library/tags_input_field.h"
#include "ui/studio/edit_video_dialog.h"
#include "ui/studio/edit_video_dialog_model.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Milliseconds, and an upper limit rather than a delay: the waits that use it end as soon as their
// condition holds.
constexpr int kWait = 8000;

// Signs in a second time, over the account that signedIn() set up, so the teacher is the current
// user when a test begins. The caller owns the environment. Each test holds it in its first local,
// so it is destroyed after the models and windows that depend on it.
std::unique_ptr<TestEnv> teacherSignedIn() {
  auto env = TestEnv::signedIn();
  env->signIn(dev::DevService::teacherEmail());
  return env;
}

// A failed fetch gives an empty Video instead of failing here, so it shows up as a mismatch in the
// caller's next comparison.
Video lesson(const QString& id) {
  auto video = awaitTask(VideoService().getVideo(id));
  return video.ok() ? video.get() : Video();
}

// Returns copies, in the order recorded, so the result does not change when the service records
// more requests or is cleared. Other methods are left out, which keeps the fetches made by
// lesson() from being counted as saves.
std::vector<dev::RecordedRequest> puts(TestEnv& env) {
  std::vector<dev::RecordedRequest> out;
  for (const auto& request : env.service().requests()) {
    if (request.method == "PUT") out.push_back(request);
  }
  return out;
}

// Saves and waits for the dialog's answer or the footer's error.
bool saveAndWait(EditVideoDialogModel& model) {
  // The spy must exist before save() is called, or a signal emitted during that call would be
  // missed.
  QSignalSpy closed(&model, &EditVideoDialogModel::closeRequested);
  model.save();
  // An error text counts only once saving has ended, since a text left from an earlier attempt
  // could still be set while a new save runs. True means that the save ended, not that it
  // succeeded, so callers must check the outcome themselves.
  return QTest::qWaitFor([&] { return closed.count() > 0 || (!model.isSaving() && model.errorText()); },
                         kWait);
}

}  // namespace

// Qt Test runs initTestCase first, then each slot. A slot with a "_data" partner runs once for
// each row of that table. Tests share only the thumbnail file; each builds its own environment.
class TestEditVideoDialog : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A failed check here stops the whole run, so the tests can rely on the image being on disk.
  void initTestCase() {
    applyKitTheme();
    QVERIFY(m_dir.isValid());
    m_png = m_dir.filePath(QStringLiteral("thumb.png"));
    QImage image(16, 9, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(m_png));
  }

  // The starting fields, and a blank title refused with nothing sent.
  void startsFromTheLessonAndRefusesABlankTitle() {
    auto env = teacherSignedIn();
    EditVideoDialogModel model(lesson(QStringLiteral("teach006-lesson")));
    QCOMPARE(model.titleController()->text(), QStringLiteral("Five steps to a clear essay"));
    QCOMPARE(model.descriptionController()->text(), QString());
    QCOMPARE(model.tags(), (QStringList{"writing", "structure", "essays", "grammar", "feedback"}));
    EditVideoDialogModel untitled(lesson(QStringLiteral("teach008-lesson")));
    QCOMPARE(untitled.titleController()->text(), QString());
    QVERIFY(untitled.tags().isEmpty());

    // Clearing after the model is filled leaves only what the save itself sends.
    env->service().clearRequests();
    // Three spaces rather than an empty string, so the check must look at the trimmed title.
    model.titleController()->setText(QStringLiteral("   "));
    QSignalSpy closed(&model, &EditVideoDialogModel::closeRequested);
    model.save();
    QTRY_COMPARE(model.errorText(), std::optional<QString>(QStringLiteral("A title is required.")));
    // Settling comes before the count, because finding no PUT proves little while a request could
    // still be on its way.
    QVERIFY(clientSettled());
    QVERIFY(puts(*env).empty());
    QCOMPARE(closed.count(), 0);
    QVERIFY(!model.isSaving());
  }

  // The body of the PUT for each way of editing.
  void theBodyFollowsTheEdits_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");        // "" keeps the lesson's
    QTest::addColumn<QString>("description");  // "-" keeps the lesson's
    QTest::addColumn<QString>("tags");         // "-" keeps the lesson's, else comma-joined
    QTest::addColumn<QString>("image");        // "", "chosen" or "removed"
    QTest::addColumn<QString>("body");         // the JSON sent, without a thumbnail
    QTest::addColumn<bool>("thumbnail");
    // Ends in a comma so that a row only adds its tags and the closing brace. Bodies are compared
    // as text, so the keys must stand in the order title, description, tags.
    const QString linking = R"({"title":"Linking words","description":"However, therefore and the rest",)";
    QTest::newRow("unchanged") << "teach007-lesson"
                               << ""
                               << "-"
                               << "-"
                               << "" << linking + R"("tags":"writing"})" << false;
    // Two spaces are trimmed to "", and the key is still sent because the lesson had a description
    // to clear. Compare "had none, left so", where the key is left out.
    QTest::newRow("description cleared")
        << "teach007-lesson"
        << ""
        << "  "
        << "-"
        << ""
        << R"({"title":"Linking words","description":"","tags":"writing"})" << false;
    // Removing the last tag is likewise sent as an explicit empty string.
    QTest::newRow("every tag removed") << "teach007-lesson"
                                       << ""
                                       << "-"
                                       << ""
                                       << "" << linking + R"("tags":""})" << false;
    QTest::newRow("two tags") << "teach007-lesson"
                              << ""
                              << "-"
                              << "a,b"
                              << "" << linking + R"("tags":"a,b"})" << false;
    // This lesson has no description, so that key is absent, while its five starting tags go out
    // joined by commas without spaces.
    QTest::newRow("five tags tidied") << "teach006-lesson"
                                      << ""
                                      << "-"
                                      << "-"
                                      << ""
                                      << R"({"title":"Five steps to a clear essay",)"
                                         R"("tags":"writing,structure,essays,grammar,feedback"})"
                                      << false;
    // The lesson starts without a title, so its rows must supply one or the save would be refused.
    // Description and tags, never set, stay out of the body.
    QTest::newRow("had none, left so") << "teach008-lesson"
                                       << "Named"
                                       << "-"
                                       << "-"
                                       << ""
                                       << R"({"title":"Named"})" << false;
    QTest::newRow("title trimmed") << "teach008-lesson"
                                   << "  Named  "
                                   << "-"
                                   << "-"
                                   << ""
                                   << R"({"title":"Named"})" << false;
    QTest::newRow("image chosen") << "teach008-lesson"
                                  << "Named"
                                  << "-"
                                  << "-"
                                  << "chosen"
                                  << R"({"title":"Named"})" << true;
    QTest::newRow("image chosen, then removed") << "teach008-lesson"
                                                << "Named"
                                                << "-"
                                                << "-"
                                                << "removed"
                                                << R"({"title":"Named"})" << false;
  }
  void theBodyFollowsTheEdits() {
    QFETCH(QString, id);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QString, tags);
    QFETCH(QString, image);
    QFETCH(QString, body);
    QFETCH(bool, thumbnail);
    auto env = teacherSignedIn();
    // Installed for each row, though only rows with an image value open the picker.
    FakeFilePicker::install().file = PlatformFile::fromLocalPath(m_png);
    EditVideoDialogModel model(lesson(id));
    if (!title.isEmpty()) model.titleController()->setText(title);
    if (description != "-") model.descriptionController()->setText(description);
    // Splitting an empty string gives a list holding one empty string, so the empty list is built
    // separately.
    if (tags != "-") model.setTags(tags.isEmpty() ? QStringList() : tags.split(','));
    if (!image.isEmpty()) {
      model.pickThumbnail();
      // The pick ends asynchronously. Removing before the file has arrived would test nothing, and
      // the late result could set it again.
      QTRY_COMPARE(model.thumbnailFile(), std::optional<QString>(m_png));
      if (image == "removed") model.removeThumbnail();
    }
    env->service().clearRequests();
    // saveAndWait() keeps its own spy to itself, so a second one is needed to read the signal's
    // argument and to show that it came exactly once.
    QSignalSpy closed(&model, &EditVideoDialogModel::closeRequested);
    QVERIFY(saveAndWait(model));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().toBool(), true);
    const auto sent = puts(*env);
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(sent.front().path), QStringLiteral("/api/v1/videos/") + id);
    dev::Json json = sent.front().json();
    // Without a chosen image the key must be absent altogether, not present with an empty value.
    QCOMPARE(json.contains("thumbnail_base64"), thumbnail);
    if (thumbnail) {
      QFile file(m_png);
      QVERIFY(file.open(QIODevice::ReadOnly));
      // The sent text must be the plain Base64 of the file's bytes, so the image is neither
      // re-encoded nor given a prefix.
      QCOMPARE(QByteArray::fromStdString(json["thumbnail_base64"].get<std::string>()),
               file.readAll().toBase64());
      // Taken out so that the remaining fields can be compared with the row's short body.
      json.erase("thumbnail_base64");
    }
    QCOMPARE(QString::fromStdString(json.dump()), body);
  }

  // What another device changed since the dialog was filled stays: only
  // the fields the user changed here are taken from the dialog.
  void anEditKeepsWhatChangedElsewhere_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("after");  // title|description|tags on the service
    // The lesson starts with the tag "writing". The other device sets the description and
    // "writing,B2"; only the title is edited here, so both of those survive.
    QTest::newRow("retitled: a tag and a description set elsewhere stay")
        << "title" << "Joining words|From the phone|writing,B2";
    // Tags merge one by one: the dialog went from "writing" to none, which removes "writing" from
    // the held "writing,B2" and leaves "B2".
    QTest::newRow("a tag removed: the tag added elsewhere stays") << "tags" << "Linking words|From the phone|B2";
  }
  void anEditKeepsWhatChangedElsewhere() {
    QFETCH(QString, edit);
    QFETCH(QString, after);
    auto env = teacherSignedIn();
    const Video shown = lesson(QStringLiteral("teach007-lesson"));
    EditVideoDialogModel model(shown);
    // The order matters: the model is already filled, so this direct update makes its starting
    // values stale. The title is passed back as it was, leaving only description and tags
    // different.
    QVERIFY(awaitTask(VideoService().updateVideo({.videoId = shown.id,
                                                  .title = shown.title.value_or(QString()),
                                                  .description = QStringLiteral("From the phone"),
                                                  .tags = QStringLiteral("writing,B2")}))
                .ok());
    if (edit == "title") model.titleController()->setText(QStringLiteral("Joining words"));
    if (edit == "tags") model.setTags({});
    QVERIFY(saveAndWait(model));
    // Read afresh from the service, since the model's own fields would not show what was stored.
    const Video held = lesson(shown.id);
    QCOMPARE(QStringList({held.title.value_or(QString()), held.description.value_or(QString()),
                          held.tags.value_or(QString())})
                 .join(QLatin1Char('|')),
             after);
  }

  // A failed save: its text in the footer, the fields as they were, and
  // "Save" usable again; "Cancel" then answers false.
  void aFailedSaveKeepsTheDialogOpen() {
    auto env = teacherSignedIn();
    // Registered before the dialog opens, for the exact path that the save uses. The "detail" text
    // is what the footer must show.
    env->service().addFault(
        {"PUT", "/api/v1/videos/teach007-lesson", 500, R"({"detail":"Database is busy"})"});
    KitWindow window;
    QVERIFY(window.showAndWait());
    auto shown = showEditVideoDialog(window.page(), lesson(QStringLiteral("teach007-lesson")));
    QVERIFY(waitForOverlaysIdle(window.host()));
    auto* dialog = qobject_cast<EditVideoDialog*>(window.host()->topRoute()->content());
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Edit Lesson"));
    QCOMPARE(dialog->params().width, 520.0);
    QVERIFY(dialog->isDismissible());
    QVERIFY(dialog->closeButton());
    QCOMPARE(dialog->titleBar()->text(), QStringLiteral("Linking words"));
    QCOMPARE(dialog->tagsField()->tags(), QStringList{"writing"});
    // isHidden() reads the button's own flag, whereas isVisible() would also depend on its
    // parents.
    QVERIFY(dialog->removeButton()->isHidden());
    dialog->titleBar()->setText(QStringLiteral("Linking words, part 1"));
    StyledButton* save = dialog->actionButton(EditVideoDialog::kSaveKey);
    QCOMPARE(save->text(), QStringLiteral("Save"));
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(dialog->findChild<QWidget*>(QStringLiteral("app-dialog-error")));
    auto* error = dialog->findChild<QWidget*>(QStringLiteral("app-dialog-error"));
    QCOMPARE(error->findChild<TextView*>()->text(), QStringLiteral("Database is busy"));
    // Looked up again by key, so the check holds even if the footer has replaced its buttons since
    // the click.
    QVERIFY(dialog->actionButton(EditVideoDialog::kSaveKey)->isEnabled());
    QCOMPARE(dialog->actionButton(EditVideoDialog::kSaveKey)->text(), QStringLiteral("Save"));
    QCOMPARE(dialog->titleBar()->text(), QStringLiteral("Linking words, part 1"));
    QCOMPARE(dialog->tagsField()->tags(), QStringList{"writing"});
    QTest::mouseClick(dialog->actionButton(EditVideoDialog::kCancelKey), Qt::LeftButton);
    const auto result = awaitTask(std::move(shown));
    // Cancelling is a normal answer: the task succeeds and carries false.
    QVERIFY(result.ok());
    QCOMPARE(result.get(), false);
  }

  // While saving: "Saving…", busy, Cancel and the thumbnail buttons wait.
  // Closing the dialog then answers false and the PUT still lands.
  void closingWhileSavingLetsTheSaveFinish() {
    auto env = teacherSignedIn();
    FakeFilePicker::install().file = PlatformFile::fromLocalPath(m_png);
    env->service().addFault({"PUT", "/api/v1/videos/teach007-lesson", 0, "", "", 600, 1});
    KitWindow window;
    QVERIFY(window.showAndWait());
    auto shown = showEditVideoDialog(window.page(), lesson(QStringLiteral("teach007-lesson")));
    QVERIFY(waitForOverlaysIdle(window.host()));
    auto* dialog = qobject_cast<EditVideoDialog*>(window.host()->topRoute()->content());
    QVERIFY(dialog);
    // The remove button is hidden until a file is chosen, so one is picked first to let its
    // disabled state be checked during the save.
    QTest::mouseClick(dialog->chooseButton(), Qt::LeftButton);
    QTRY_VERIFY(dialog->model()->thumbnailFile().has_value());
    QVERIFY(!dialog->removeButton()->isHidden());
    dialog->titleBar()->setText(QStringLiteral("Renamed while closing"));
    QTest::mouseClick(dialog->actionButton(EditVideoDialog::kSaveKey), Qt::LeftButton);
    // The checks from here to the close click hold only while the PUT is still pending.
    QTRY_VERIFY(dialog->model()->isSaving());
    StyledButton* save = dialog->actionButton(EditVideoDialog::kSaveKey);
    QCOMPARE(save->text(), QStringLiteral("Saving\u2026"));
    QVERIFY(save->isLoading());
    QVERIFY(!save->isEnabled());
    QVERIFY(!dialog->actionButton(EditVideoDialog::kCancelKey)->isEnabled());
    QVERIFY(!dialog->chooseButton()->isEnabled());
    QVERIFY(!dialog->removeButton()->isEnabled());
    // The title bar's close button still works while Cancel is disabled. The dialog pointer is not
    // used after this click.
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    const auto result = awaitTask(std::move(shown));
    QVERIFY(result.ok());
    QCOMPARE(result.get(), false);
    // The macro evaluates its expression on each try, so every poll fetches the lesson again until
    // the new title appears.
    QTRY_COMPARE_WITH_TIMEOUT(lesson(QStringLiteral("teach007-lesson")).title,
                              std::optional<QString>(QStringLiteral("Renamed while closing")), kWait);
  }

  // A picked file that is gone is ignored; a picker failure is an info notice.
  void thePickIgnoresMissingFilesAndTellsFailures() {
    auto env = teacherSignedIn();
    FakeFilePicker& picker = FakeFilePicker::install();
    // A path inside the temporary folder where nothing was ever written.
    picker.file = PlatformFile::fromLocalPath(m_dir.filePath(QStringLiteral("gone.png")));
    EditVideoDialogModel model(lesson(QStringLiteral("teach007-lesson")));
    QSignalSpy notices(&model, &EditVideoDialogModel::noticeRequested);
    model.pickThumbnail();
    // Waiting for the call keeps the first pick on the missing file; setting the failure sooner
    // could change that pick's outcome.
    QTRY_COMPARE(picker.calls.size(), 1);
    // A second pick that fails tells so after the first pick has ended.
    picker.failure = QStringLiteral("no dialog today");
    model.pickThumbnail();
    // One notice after two picks shows that the missing file raised none.
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(model.thumbnailFile(), std::nullopt);
    QVERIFY(notices.front().front().toString().startsWith(QStringLiteral("Error selecting image: ")));

    KitWindow window;
    QVERIFY(window.showAndWait());
    FakeFilePicker::install().failure = QStringLiteral("no dialog today");
    auto shown = showEditVideoDialog(window.page(), lesson(QStringLiteral("teach007-lesson")));
    QVERIFY(waitForOverlaysIdle(window.host()));
    auto* dialog = qobject_cast<EditVideoDialog*>(window.host()->topRoute()->content());
    QTest::mouseClick(dialog->chooseButton(), Qt::LeftButton);
    QTRY_VERIFY(GlassNotification::current());
    const auto texts = GlassNotification::current()->findChildren<TextView*>();
    // The notification may hold several text views, so any one with the full message will do.
    QVERIFY(std::any_of(texts.begin(), texts.end(), [](TextView* t) {
      return t->text() == QStringLiteral("Error selecting image: no dialog today");
    }));
    QCOMPARE(GlassNotification::current()->property("notificationType").toInt(),
             int(GlassNotificationType::info));
    QCOMPARE(dialog->model()->thumbnailFile(), std::nullopt);
    // Closing from code, without pressing a button, also answers false.
    closeAppDialog(dialog);
    QCOMPARE(awaitTask(std::move(shown)).get(), false);
  }

 private:
  // Deletes the folder and the image when the test object is destroyed, so the path in m_png is
  // good for the whole run.
  QTemporaryDir m_dir;
  QString m_png;
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEditVideoDialog)
#include "tst_edit_video_dialog.moc"
