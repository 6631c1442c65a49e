// The collection dialog through its view-model and through its widgets,
// against the development service: what it sends (and when it sends
// nothing), its failures, the parent choice, and the thumbnail from picking
// to the square JPEG that the real ffmpeg prepares.

#include "core/config/app_config.h"
#include "core/library/teacher_folder_service.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/fake_file_picker.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/network_image.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_controller.h"
#include "ui/kit/text_view.h"
#include "ui/library/collection_dialog_view_model.h"
#include "ui/library/collection_dialog_widgets.h"
#include "ui/library/create_collection_dialog.h"
#include "ui/library/media_form_fields.h"
#include "ui/library/tags_input_field.h"
#include "ui/library/thumbnail_picker_box.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

using Vm = CollectionDialogViewModel;

// Starts from the default signed-in environment and then signs in again with the teacher's
// address, so that the requests which follow list and change the teacher's collections. The caller
// must hold the returned pointer for the whole test, because the service it talks to is reached
// through it.
std::unique_ptr<TestEnv> teacherSignedIn() {
  auto env = TestEnv::signedIn();
  env->signIn(dev::DevService::teacherEmail());
  return env;
}

// Asks through the application's own TeacherFolderService rather than reading the service's state
// directly. A failed request becomes an empty list, so it surfaces later as a failed comparison,
// or as a dialog that offers no parent choice, and not as an error here.
QList<TeacherFolder> collections() {
  auto folders = awaitTask(TeacherFolderService().getMyFolders(QStringLiteral("creator")));
  return folders.ok() ? folders.get() : QList<TeacherFolder>();
}

// Fetches the list anew on each call, so calling it after a save shows what the service now holds
// and not what a dialog remembers. An unknown id gives a default TeacherFolder with empty fields,
// which the tests notice by their own checks on the fields.
TeacherFolder collection(const QString& id) {
  for (const TeacherFolder& folder : collections()) {
    if (folder.id == id) return folder;
  }
  return {};
}

// The POSTs come first and the PUTs after them, whatever order they were sent in. Callers that
// read front() therefore rely on having made just one kind of save.
std::vector<dev::RecordedRequest> saves(TestEnv& env) {
  auto sent = env.service().requestsTo("POST", "/api/v1/folders");
  for (auto& r : env.service().requestsTo("PUT", "/api/v1/folders/.*")) sent.push_back(r);
  return sent;
}

// Saves and waits for the outcome: closed, or an error shown.
bool saveAndWait(Vm& vm, QSignalSpy& closed) {
  // The spy has to be attached before this call, or a close request sent early would be missed. A
  // retry on the same view-model also needs save() to have cleared the old error or raised
  // isSaving() by the time it returns, since otherwise the previous failure would satisfy the wait
  // below.
  vm.save();
  return spinUntil([&] { return closed.size() > 0 || (!vm.isSaving() && vm.errorText()); });
}

// The limit is 30 seconds because a real ffmpeg process may be running. The wait ends as soon as
// the flag is down, so it does not prove that processing ever began; a test that needs to act in
// the middle waits for isProcessing() to be true first.
bool waitProcessed(Vm& vm) {
  return spinUntil([&] { return !vm.isProcessing(); }, std::chrono::seconds(30));
}

// An absent key and an empty image both come back as an empty array. Tests that care about the
// difference look for the key in the JSON themselves.
QByteArray sentThumbnail(const dev::RecordedRequest& request) {
  const dev::Json body = request.json();
  if (!body.contains("thumbnail_base64")) return {};
  return QByteArray::fromBase64(QByteArray::fromStdString(body["thumbnail_base64"].get<std::string>()));
}

// "jpeg 512x512": the kind and size of an image sent.
QString imageOf(QByteArray bytes) {
  // The bytes are taken by value because QBuffer needs a modifiable array that outlives it.
  // QImageReader opens the buffer itself, and both format and size are read from the data, not
  // from a file name. Bytes that are no image give an empty format and an invalid size, so the
  // text can't match "jpeg 512x512".
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  return QString::fromLatin1(reader.format()) + QStringLiteral(" %1x%2").arg(QString::number(size.width()), QString::number(size.height()));
}

// The gateway's request is carried out at last, and the same collection is
// made from a new dialog with the same picture: it is found, not sent again.
void sameCollectionFromANewDialog(TestEnv& env, dev::FaultGate& gate, const QList<TeacherFolder>& opened,
                                  const QString& title) {
  // Counts matching titles instead of looking for one, so that a duplicate shows up as 2. Each
  // call asks the service again, which lets QTRY_COMPARE below poll it.
  const auto titled = [&title] {
    int count = 0;
    for (const TeacherFolder& folder : collections()) count += folder.title == title;
    return count;
  };
  // Until the gate opens, the first request is held and the collection does not exist. Waiting for
  // the count to reach 1 makes sure that it is stored before the second dialog tries, which is the
  // case under test.
  gate.open();
  QTRY_COMPARE(titled(), 1);

  // This dialog gets the list fetched before the first attempt, which lacks the late collection.
  // Its success therefore can't come from having seen the title in the list it was given.
  Vm again(opened, std::nullopt, std::nullopt);
  QSignalSpy againClosed(&again, &Vm::closeRequested);
  again.titleController()->setText(title);
  again.pickThumbnail();
  // Both conditions matter: the square must exist and the work must be over. Saving with the
  // unsquared PNG would send a different picture, and the attempt would no longer be the same as
  // the first.
  QVERIFY(spinUntil([&] { return again.squareImage() && !again.isProcessing(); }, std::chrono::seconds(30)));
  QVERIFY(saveAndWait(again, againClosed));
  QCOMPARE(againClosed.size(), 1);
  QCOMPARE(titled(), 1);
  // The dialog closed as saved, yet the count of POSTs still stands at the one from the first
  // dialog. A second POST would mean that the collection had been sent again.
  QCOMPARE(env.service().requestsTo("POST", "/api/v1/folders").size(), std::size_t(1));
}

}  // namespace

// Each test builds its own environment and view-model; what they share is the temporary folder,
// the picture in it and the PATH saved at the start. The first group drives
// CollectionDialogViewModel directly and checks the recorded requests, the second opens the real
// dialog in a KitWindow and uses mouse and keys. Tests may change PATH or the installed file
// picker, so each one that picks a file installs its own picker setup first.
class TestCollectionDialog : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  // Path of the picture that the picking tests hand to the fake picker. The tests read it and
  // expect it to survive, so it must not be written to after initTestCase().
  QString m_png;
  // Kept as raw bytes, just as qgetenv() returned them, so that cleanup() puts back the identical
  // value without a text conversion.
  QByteArray m_originalPath;

 private Q_SLOTS:
  void initTestCase() {
    applyKitTheme();
    m_originalPath = qgetenv("PATH");
    // The picture is deliberately unlike the expected result in kind, size and shape: a 300 by 120
    // PNG against a 512 by 512 JPEG. A file that was passed through untouched can't be mistaken
    // for a squared one.
    QImage image(300, 120, QImage::Format_RGB32);
    image.fill(QColor(0x40, 0xa0, 0x60));
    m_png = m_dir.filePath(QStringLiteral("picked.png"));
    QVERIFY(image.save(m_png));
  }
  // Qt Test runs this after each test function and each data row. Without it the broken ffmpeg
  // that one row puts at the front of PATH would be found by the rows and tests after it.
  void cleanup() { qputenv("PATH", m_originalPath); }

  // Create mode sends exactly what was entered, trimmed, with blanks as null.
  void createSendsWhatWasEntered() {
    auto env = teacherSignedIn();
    // The second argument is the collection to edit and the third the preset parent. Leaving both
    // out means creating at the top level.
    Vm vm(collections(), std::nullopt, std::nullopt);
    QSignalSpy closed(&vm, &Vm::closeRequested);
    vm.titleController()->setText(QStringLiteral(" X "));
    vm.descriptionController()->setText(QStringLiteral("  "));
    vm.setTags({"a", "b"});
    vm.setVisibility(QStringLiteral("subscribers"));
    QVERIFY(saveAndWait(vm, closed));
    QCOMPARE(closed.size(), 1);
    // The signal's first argument is true when the dialog closes because something was saved.
    QCOMPARE(closed.first().first().toBool(), true);
    const auto sent = saves(*env);
    QCOMPARE(sent.size(), std::size_t(1));
    // The body is compared as text, so the order of the keys counts as well as their values. No
    // parent was preset or chosen, and the key for it is missing altogether instead of being null.
    QCOMPARE(QString::fromStdString(sent.front().body),
             QStringLiteral(R"({"title":"X","description":null,"scope":"creator","visibility":"subscribers",)"
                            R"("tags":"a,b"})"));
  }

  // Editing can clear a description and every tag: both go out as "".
  void editClearsDescriptionAndTags() {
    auto env = teacherSignedIn();
    const TeacherFolder folder = collection(QStringLiteral("teacher-c01"));
    // Guards the premise: if the collection had no description or tags to begin with, blanks would
    // be left out of the update, as editLeavesUnsetFieldsOut() shows, and this test would prove
    // nothing.
    QVERIFY(folder.description && !folder.tagList().isEmpty());
    // The preset parent is given on purpose. When a collection is being edited its own parent
    // counts, and this one has none, which the check on parentFolderId() below confirms.
    Vm vm(collections(), folder, QStringLiteral("ignored"));
    QCOMPARE(vm.titleController()->text(), folder.title);
    QCOMPARE(vm.descriptionController()->text(), *folder.description);
    QCOMPARE(vm.tags(), QStringList({"beginner", "speaking"}));
    QCOMPARE(vm.visibility(), QStringLiteral("public"));
    QCOMPARE(vm.parentFolderId(), std::nullopt);
    QSignalSpy closed(&vm, &Vm::closeRequested);
    // Blanks alone count as cleared, because the text is trimmed before it is compared and sent.
    vm.descriptionController()->setText(QStringLiteral("   "));
    vm.setTags({});
    QVERIFY(saveAndWait(vm, closed));
    QCOMPARE(closed.size(), 1);
    const auto sent = saves(*env);
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(sent.front().path, std::string("/api/v1/folders/teacher-c01"));
    // Title and visibility go out even though neither was touched. Scope, parent and thumbnail are
    // absent, and the absent thumbnail is why the stored one survives.
    QCOMPARE(QString::fromStdString(sent.front().body),
             QStringLiteral(R"({"title":"Beginner Conversations","visibility":"public","description":"",)"
                            R"("tags":""})"));
    const TeacherFolder after = collection(QStringLiteral("teacher-c01"));
    // The service turns the empty strings it was sent into no value at all, so a cleared field
    // reads back the same as one that was never set.
    QCOMPARE(after.description, std::nullopt);
    QCOMPARE(after.tags, std::nullopt);
    QVERIFY(after.thumbnailUrl.has_value());  // a stored thumbnail stays
  }

  // Without a description or tags before, blanks stay out of the update.
  void editLeavesUnsetFieldsOut() {
    auto env = teacherSignedIn();
    const TeacherFolder folder = collection(QStringLiteral("teacher-c07"));
    // The opposite premise to the test above: nothing is stored in either field, so there is
    // nothing to clear and no "" needs to be sent.
    QVERIFY(!folder.description && folder.tagList().isEmpty());
    Vm vm(collections(), folder, std::nullopt);
    QSignalSpy closed(&vm, &Vm::closeRequested);
    vm.setVisibility(QStringLiteral("subscribers"));
    QVERIFY(saveAndWait(vm, closed));
    QCOMPARE(QString::fromStdString(saves(*env).front().body),
             QStringLiteral(R"({"title":"Private: Office Hours","visibility":"subscribers"})"));
  }

  // What another device changed since the dialog was filled stays: only
  // the fields the user changed here are taken from the dialog.
  void editKeepsWhatChangedElsewhere_data() {
    QTest::addColumn<QString>("edit");
    // The four parts are title, description, visibility and tags, joined by "|" in the same order
    // in which the test reads them back.
    QTest::addColumn<QString>("after");
    QTest::newRow("description edited: visibility and a tag set elsewhere stay")
        << "description" << "Beginner Conversations|Mine|subscribers|beginner,speaking,grammar";
    QTest::newRow("title edited: a description set elsewhere stays")
        << "title" << "Renamed|From the phone|subscribers|beginner,speaking,grammar";
    // The dialog opened with beginner and speaking and the user leaves beginner and travel, so the
    // change is "minus speaking, plus travel". Applied to the beginner, speaking, grammar held by
    // then, it gives beginner, grammar, travel.
    QTest::newRow("a tag removed and one added: the tag added elsewhere stays")
        << "tags" << "Beginner Conversations|From the phone|subscribers|beginner,grammar,travel";
    QTest::newRow("visibility chosen: the user's choice wins")
        << "visibility" << "Beginner Conversations|From the phone|private|beginner,speaking,grammar";
  }
  void editKeepsWhatChangedElsewhere() {
    QFETCH(QString, edit);
    QFETCH(QString, after);
    auto env = teacherSignedIn();
    const TeacherFolder folder = collection(QStringLiteral("teacher-c01"));
    // The view-model has to be filled before the other device's update goes out. Built afterwards
    // it would already hold the new values, and there would be nothing to reconcile.
    Vm vm(collections(), folder, std::nullopt);
    // The other device.
    FolderUpdate elsewhere{.title = folder.title,
                           .description = QStringLiteral("From the phone"),
                           .visibility = QStringLiteral("subscribers"),
                           .tags = QStringLiteral("beginner,speaking,grammar")};
    QVERIFY(awaitTask(TeacherFolderService().updateFolder(folder.id, elsewhere)).ok());
    // Exactly one of these four lines takes effect in a row, so each row shows one field coming
    // from the dialog and the other three from the service.
    if (edit == "description") vm.descriptionController()->setText(QStringLiteral("Mine"));
    if (edit == "title") vm.titleController()->setText(QStringLiteral("Renamed"));
    if (edit == "tags") vm.setTags({"beginner", "travel"});
    if (edit == "visibility") vm.setVisibility(QStringLiteral("private"));
    QSignalSpy closed(&vm, &Vm::closeRequested);
    QVERIFY(saveAndWait(vm, closed));
    QCOMPARE(closed.size(), 1);
    // Read back from the service instead of from the request, since the point is what is stored
    // after both updates. A missing description would appear as an empty part between two bars.
    const TeacherFolder held = collection(folder.id);
    QCOMPARE(QStringList({held.title, held.description.value_or(QString()), held.visibility,
                          held.tagList().join(QLatin1Char(','))})
                 .join(QLatin1Char('|')),
             after);
  }

  // The title is trimmed before it is checked, so three blanks count as none. The wait ends
  // through the error text, and the check on the recorded saves shows that the refusal came from
  // the dialog without a request.
  void blankTitleSendsNothing() {
    auto env = teacherSignedIn();
    Vm vm(collections(), std::nullopt, std::nullopt);
    QSignalSpy closed(&vm, &Vm::closeRequested);
    vm.titleController()->setText(QStringLiteral("   "));
    QVERIFY(saveAndWait(vm, closed));
    QCOMPARE(vm.errorText(), QStringLiteral("A title is required."));
    QVERIFY(!vm.isSaving());
    QVERIFY(closed.isEmpty());
    QVERIFY(saves(*env).empty());
  }

  // The parent sent: the preset one even when it is not offered, the chosen
  // one, or none; the list offers only top-level collections.
  void parents_data() {
    QTest::addColumn<bool>("withList");
    QTest::addColumn<QString>("preset");  // "" for none
    QTest::addColumn<QString>("chosen");  // "-" for no choice, "<top>" for the top level
    QTest::addColumn<QString>("sent");    // "" for no parent_folder_id key
    QTest::newRow("no list, preset sent") << false << "teacher-c01"
                                          << "-"
                                          << "teacher-c01";
    QTest::newRow("no list, no preset") << false << ""
                                        << "-"
                                        << "";
    // teacher-c05 sits inside another collection, so it is not among the choices offered. The
    // preset must nevertheless reach the service, or the new collection would land at the top
    // level.
    QTest::newRow("nested preset still sent") << true << "teacher-c05"
                                              << "-"
                                              << "teacher-c05";
    QTest::newRow("chosen parent") << true << ""
                                   << "teacher-c04"
                                   << "teacher-c04";
    // Choosing the top level replaces a preset parent, which makes "no parent" a real choice and
    // different from not choosing.
    QTest::newRow("top level chosen") << true << "teacher-c01"
                                      << "<top>"
                                      << "";
  }
  void parents() {
    QFETCH(bool, withList);
    QFETCH(QString, preset);
    QFETCH(QString, chosen);
    QFETCH(QString, sent);
    auto env = teacherSignedIn();
    // An empty list stands for a caller that has no collections to offer, and the choice is then
    // hidden while the preset still counts.
    Vm vm(withList ? collections() : QList<TeacherFolder>(), std::nullopt,
          preset.isEmpty() ? std::nullopt : std::optional<QString>(preset));
    QCOMPARE(vm.showsParentChoice(), withList);
    if (withList) {
      QStringList offered;
      // The entry without an id is the top level; it gets a visible name here so that its place in
      // the order can be compared too.
      for (const auto& choice : vm.parentChoices()) offered << choice.id.value_or(QStringLiteral("<top>"));
      QCOMPARE(offered, QStringList({"<top>", "teacher-c01", "teacher-c02", "teacher-c03", "teacher-c04",
                                     "teacher-c06", "teacher-c07"}));
      QCOMPARE(vm.parentChoices().first().title, QStringLiteral("No parent (top level)"));
    }
    // For "-" neither line runs and the preset stays as it was. The top level is set as no value,
    // not as an empty id.
    if (chosen == "<top>") vm.setParentFolderId(std::nullopt);
    if (chosen != "-" && chosen != "<top>") vm.setParentFolderId(chosen);
    QSignalSpy closed(&vm, &Vm::closeRequested);
    vm.titleController()->setText(QStringLiteral("Unit 2"));
    QVERIFY(saveAndWait(vm, closed));
    QCOMPARE(closed.size(), 1);
    const dev::Json body = saves(*env).front().json();
    // Presence is checked before the value is read, because the key is missing and not null when
    // there is no parent.
    QCOMPARE(body.contains("parent_folder_id"), !sent.isEmpty());
    if (!sent.isEmpty()) QCOMPARE(QString::fromStdString(body["parent_folder_id"].get<std::string>()), sent);
  }

  // A failed save keeps the dialog open with the service's text and
  // everything that was entered.
  void failedSaveKeepsEverything() {
    auto env = teacherSignedIn();
    // The text in "detail" is what the dialog is expected to show word for word. The fault stays
    // in place until clearFaults() below.
    env->service().addFault(
        {.method = "POST", .pathRegex = "/api/v1/folders", .body = R"({"detail":"boom"})"});
    Vm vm(collections(), std::nullopt, QStringLiteral("teacher-c01"));
    QSignalSpy closed(&vm, &Vm::closeRequested);
    vm.titleController()->setText(QStringLiteral("Unit 3"));
    vm.descriptionController()->setText(QStringLiteral("Verbs"));
    vm.setTags({"verbs"});
    vm.setVisibility(QStringLiteral("private"));
    QVERIFY(saveAndWait(vm, closed));
    QVERIFY(closed.isEmpty());
    QCOMPARE(vm.errorText(), QStringLiteral("boom"));
    QVERIFY(!vm.isSaving());
    QCOMPARE(vm.titleController()->text(), QStringLiteral("Unit 3"));
    QCOMPARE(vm.descriptionController()->text(), QStringLiteral("Verbs"));
    QCOMPARE(vm.tags(), QStringList({"verbs"}));
    QCOMPARE(vm.visibility(), QStringLiteral("private"));
    QCOMPARE(vm.parentFolderId(), QStringLiteral("teacher-c01"));

    // The next try clears the error and goes through.
    env->service().clearFaults();
    // The same view-model is saved again without entering anything, so this succeeds only because
    // the failed try kept the title and the rest.
    QVERIFY(saveAndWait(vm, closed));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(vm.errorText(), std::nullopt);
  }

  // The real ffmpeg squares a picked PNG into a 512 by 512 JPEG, which is
  // sent and deleted when the dialog goes; the original stays.
  void pickedImageIsSquaredAndSent() {
    auto env = teacherSignedIn();
    FakeFilePicker& picker = FakeFilePicker::install();
    picker.file = PlatformFile::fromLocalPath(m_png);
    // Held by pointer so that the test can destroy the view-model halfway and look at the files
    // afterwards.
    auto vm = std::make_unique<Vm>(collections(), std::nullopt, std::nullopt);
    vm->pickThumbnail();
    QVERIFY(waitProcessed(*vm));
    QCOMPARE(picker.calls.size(), 1);
    QCOMPARE(picker.calls.first().type, FileType::image);
    // The pick and its square are two separate files. The picked path is still known after the
    // square exists, but the square is the one shown.
    QCOMPARE(vm->pickedImage(), m_png);
    QVERIFY(vm->squareImage().has_value());
    const QString square = *vm->squareImage();
    QCOMPARE(vm->shownImage(), square);
    QSignalSpy closed(vm.get(), &Vm::closeRequested);
    vm->titleController()->setText(QStringLiteral("Squared"));
    QVERIFY(saveAndWait(*vm, closed));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(imageOf(sentThumbnail(saves(*env).front())), QStringLiteral("jpeg 512x512"));
    // Saving alone does not remove the square. It goes with the view-model, which is why the check
    // is made on both sides of reset().
    QVERIFY(QFile::exists(square));
    vm.reset();
    QVERIFY(!QFile::exists(square));
    QVERIFY(QFile::exists(m_png));
  }

  void pickThenRemoveSendsNoImage() {
    auto env = teacherSignedIn();
    FakeFilePicker::install().file = PlatformFile::fromLocalPath(m_png);
    Vm vm(collections(), std::nullopt, std::nullopt);
    vm.pickThumbnail();
    QVERIFY(waitProcessed(vm));
    QVERIFY(vm.shownImage().has_value());
    // Removing drops the square along with the pick, so nothing is left to show. The request must
    // then lack the key entirely, which is checked at the end.
    vm.removeThumbnail();
    QCOMPARE(vm.shownImage(), std::nullopt);
    QSignalSpy closed(&vm, &Vm::closeRequested);
    vm.titleController()->setText(QStringLiteral("Plain"));
    QVERIFY(saveAndWait(vm, closed));
    QVERIFY(!saves(*env).front().json().contains("thumbnail_base64"));
  }

  // A square that arrives after the image was removed is not taken.
  void removedWhileProcessingStaysRemoved() {
    auto env = teacherSignedIn();
    FakeFilePicker::install().file = PlatformFile::fromLocalPath(m_png);
    Vm vm(collections(), std::nullopt, std::nullopt);
    vm.pickThumbnail();
    // Picking is asynchronous, so the test waits until the work has begun. Removing any earlier
    // would not meet a running job.
    QTRY_VERIFY(vm.isProcessing());
    vm.removeThumbnail();
    // Removing does not end the running work: the flag stays up until the job has finished. The
    // check after the wait then shows that its result was dropped.
    QVERIFY(vm.isProcessing());
    QVERIFY(waitProcessed(vm));
    QCOMPARE(vm.shownImage(), std::nullopt);
  }

  // Create pressed while the picked picture is being squared: the save
  // waits for the square, so that what is sent, and what names the attempt
  // while its outcome is in doubt, is the square a new dialog makes of the
  // same picture. The gateway gives up and the service stores the
  // collection later; the same collection made from a new dialog is then
  // found, not sent again. An edit sends the square too.
  void aSaveWhileThePictureIsSquared_data() {
    QTest::addColumn<bool>("edit");
    QTest::newRow("a create while the picture is squared is found from a new dialog") << false;
    QTest::newRow("an edit while the picture is squared sends the square") << true;
  }
  void aSaveWhileThePictureIsSquared() {
    QFETCH(bool, edit);
    auto env = teacherSignedIn();
    FakeFilePicker::install().file = PlatformFile::fromLocalPath(m_png);
    // Taken before the first attempt and used for both dialogs, so that the second one starts from
    // the same knowledge as the first.
    const QList<TeacherFolder> opened = collections();
    const QString title = QStringLiteral("Squared later");
    // Shared between the test and the fault: the service holds the request at the gate, and the
    // test opens it later from sameCollectionFromANewDialog().
    auto gate = std::make_shared<dev::FaultGate>();
    if (!edit) {
      // One POST is answered with 504 and carried out only once the gate opens. With a count of
      // one, the fault is used up by the first dialog and a later POST would be treated normally.
      env->service().addFault({.method = "POST", .pathRegex = "/api/v1/folders", .status = 504,
                               .body = R"({"detail":"Gateway Time-out"})", .times = 1, .gate = gate,
                               .late = true});
    }
    auto vm = std::make_unique<Vm>(opened, edit ? std::optional(collection(QStringLiteral("teacher-c07")))
                                                : std::nullopt,
                                   std::nullopt);
    QSignalSpy closed(vm.get(), &Vm::closeRequested);
    vm->titleController()->setText(title);
    vm->pickThumbnail();
    // save() must be called while the flag is up. Without this wait it could run before the
    // squaring had begun, and the test would not reach the case in its name.
    QTRY_VERIFY(vm->isProcessing());
    vm->save();
    // The same condition as in saveAndWait(), but with 30 seconds, because this save also includes
    // the time ffmpeg needs.
    QVERIFY(spinUntil([&] { return closed.size() > 0 || (!vm->isSaving() && vm->errorText()); },
                      std::chrono::seconds(30)));
    QCOMPARE(saves(*env).size(), std::size_t(1));
    const QByteArray bytes = sentThumbnail(saves(*env).front());
    if (!edit) {
      // Not found right after the failure: the dialog shows it, and is cancelled.
      QCOMPARE(vm->errorText(), QStringLiteral("Gateway Time-out"));
      // Destroying the view-model stands for cancelling the dialog. Its square file goes with it,
      // so the new dialog has to make its own from the same picture.
      vm.reset();
      sameCollectionFromANewDialog(*env, *gate, opened, title);
      // A failed check inside the helper returns from the helper alone, so the test has to ask
      // whether it failed and stop here itself.
      if (QTest::currentTestFailed()) return;
    }
    // An edit meets no fault and closes once, so 1 is expected; a create ended in the gateway's
    // error without closing, so 0. The spy can still be read after its view-model is gone.
    QCOMPARE(closed.size(), int(edit));
    QCOMPARE(imageOf(bytes), QStringLiteral("jpeg 512x512"));
  }
  // Without a working ffmpeg the picked file itself is sent; a picked file
  // that is no image fails the service, which the footer then shows.
  void unpreparedImagesAreSentAsPicked_data() {
    QTest::addColumn<bool>("realImage");
    QTest::newRow("failing ffmpeg") << true;
    QTest::newRow("not an image") << false;
  }
  void unpreparedImagesAreSentAsPicked() {
    QFETCH(bool, realImage);
    auto env = teacherSignedIn();
    QString picked = m_png;
    if (realImage) {
      const QString fakes = m_dir.filePath(QStringLiteral("fakes"));
      QDir().mkpath(fakes);
      // A script with the tool's name, placed in a folder at the front of PATH, is found before
      // the real one and exits with 1. It has to be closed, so that its text is on disk, and made
      // executable before it can be run.
      QFile tool(fakes + QStringLiteral("/ffmpeg"));
      QVERIFY(tool.open(QIODevice::WriteOnly));
      tool.write("#!/bin/sh\necho broken >&2\nexit 1\n");
      tool.close();
      tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      qputenv("PATH", fakes.toLocal8Bit() + ":" + m_originalPath);
    } else {
      // The name ends in .png but the content is text, and here the real ffmpeg is the one that
      // fails. The file object ends with this block, which writes its content out before the
      // view-model reads it.
      picked = m_dir.filePath(QStringLiteral("notes.png"));
      QFile notes(picked);
      QVERIFY(notes.open(QIODevice::WriteOnly));
      notes.write("just some text");
    }
    FakeFilePicker::install().file = PlatformFile::fromLocalPath(picked);
    Vm vm(collections(), std::nullopt, std::nullopt);
    vm.pickThumbnail();
    QVERIFY(waitProcessed(vm));
    // Both failures end in the same state: there is no square, and the picked file itself is what
    // is shown and later sent.
    QCOMPARE(vm.squareImage(), std::nullopt);
    QCOMPARE(vm.shownImage(), picked);
    QSignalSpy closed(&vm, &Vm::closeRequested);
    vm.titleController()->setText(QStringLiteral("As picked"));
    QVERIFY(saveAndWait(vm, closed));
    QFile file(picked);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so the fallback must send the file unchanged and not a re-encoded
    // copy.
    QCOMPARE(sentThumbnail(saves(*env).front()), file.readAll());
    if (realImage) {
      QCOMPARE(closed.size(), 1);
    } else {
      // The service is the one that refuses the text file. The dialog stays open with the title
      // and the pick still in place.
      QVERIFY(closed.isEmpty());
      QCOMPARE(vm.errorText(), QStringLiteral("Thumbnail must be a JPEG or PNG image"));
      QCOMPARE(vm.titleController()->text(), QStringLiteral("As picked"));
      QCOMPARE(vm.shownImage(), picked);
    }
  }

  // A picker failure travels through noticeRequested and not through the error text of a failed
  // save. Nothing is picked and no processing is left running.
  void pickerFailureIsTold() {
    auto env = teacherSignedIn();
    FakeFilePicker::install().failure = QStringLiteral("no dialog today");
    Vm vm(collections(), std::nullopt, std::nullopt);
    QSignalSpy notices(&vm, &Vm::noticeRequested);
    vm.pickThumbnail();
    QTRY_COMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(), QStringLiteral("Error selecting image: no dialog today"));
    QCOMPARE(vm.pickedImage(), std::nullopt);
    QVERIFY(!vm.isProcessing());
  }

  // ---- Through the widgets.

  void createThroughTheDialog() {
    auto env = teacherSignedIn();
    KitWindow window;
    QVERIFY(window.showAndWait());
    // Keyboard focus is given to an active window, and both the focus check and the typed keys
    // below depend on it.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The call returns a task that stays open as long as the dialog does. It is kept here and
    // awaited once the save has closed the dialog.
    auto shown = showCreateCollectionDialog(collections(), window.page(), std::nullopt, std::nullopt);
    // Clicks and size checks wait until the opening animation is over, because the dialog may
    // still be moving before that.
    QVERIFY(waitForOverlaysIdle(window.host()));
    ModalRoute* route = window.host()->topRoute();
    auto* dialog = qobject_cast<CreateCollectionDialog*>(route->content());
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("New Collection"));
    QCOMPARE(dialog->params().subtitle,
             QStringLiteral("Organize lessons into a collection with a thumbnail, description and tags."));
    QCOMPARE(dialog->params().icon, QStringLiteral("round/create_new_folder"));
    QCOMPARE(dialog->params().width, 760.0);
    QCOMPARE(dialog->params().maxHeight, 640.0);
    QVERIFY(dialog->params().scrollable);
    QVERIFY(!dialog->closeButton());
    QVERIFY(dialog->height() <= 640);
    CollectionDialogBody* body = dialog->body();
    QVERIFY(body->formFields()->isWide());
    QCOMPARE(body->formFields()->titleBar()->maxLength(), 100);
    QVERIFY(body->parentDropdown() && body->parentDropdown()->isEnabled());
    QCOMPARE(body->parentDropdown()->shownText(), QStringLiteral("No parent (top level)"));
    StyledButton* save = dialog->actionButton(CreateCollectionDialog::kSaveKey);
    QCOMPARE(save->text(), QStringLiteral("Create collection"));
    QCOMPARE(save->iconName(), QStringLiteral("check"));

    QTRY_VERIFY(body->formFields()->titleBar()->field()->hasInputFocus());
    // A click beside it and Escape leave it open.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    // The dialog can hold unsaved input, so neither a click at the window's corner nor Escape may
    // begin closing the route.
    QTest::keyClick(route, Qt::Key_Escape);
    QVERIFY(!route->isClosing());

    QTest::keyClicks(body->formFields()->titleBar()->editor(), QStringLiteral(" Unit 9 "));
    // The comma ends the entry and turns what was typed into a tag, so the request carries
    // "travel" without it.
    QTest::keyClicks(body->tagsField()->entry(), QStringLiteral("travel,"));
    QList<VisibilityTile*> tiles = body->visibilityTiles();
    QCOMPARE(tiles.size(), 3);
    QVERIFY(tiles.at(0)->isSelected());
    // The first tile is the default; the second is the one that sends "subscribers", as the
    // request at the end shows. Selecting it must release the first.
    QTest::mouseClick(tiles.at(1), Qt::LeftButton);
    QVERIFY(tiles.at(1)->isSelected() && !tiles.at(0)->isSelected());
    body->parentDropdown()->choose(QStringLiteral("teacher-c02"));
    QCOMPARE(body->parentDropdown()->shownText(), QStringLiteral("Members: Pronunciation Lab"));

    // Status 0 with a delay makes the service slow without making it fail: the save goes through
    // after 400 ms, which leaves time to look at the saving state.
    env->service().addFault({.method = "POST", .pathRegex = "/api/v1/folders", .status = 0, .delayMs = 400});
    QTest::mouseClick(save, Qt::LeftButton);
    // Saving: "Creating…", a spinner, and neither button takes a press.
    QTRY_VERIFY(dialog->viewModel()->isSaving());
    // Looked up again by its key, so that the test does not depend on the button object staying
    // the same when the dialog changes its state.
    StyledButton* saving = dialog->actionButton(CreateCollectionDialog::kSaveKey);
    QCOMPARE(saving->text(), QStringLiteral("Creating\u2026"));
    QVERIFY(saving->isLoading());
    QVERIFY(!saving->isEnabled());
    QVERIFY(!dialog->actionButton(CreateCollectionDialog::kCancelKey)->isEnabled());

    const auto result = awaitTask(std::move(shown));
    QVERIFY(result.ok());
    // The answer tells where the collection went: the parent chosen, not the
    // one the dialog opened with.
    QVERIFY(result.get());
    QCOMPARE(result.get()->title, QStringLiteral("Unit 9"));
    QCOMPARE(result.get()->parentFolderId, std::optional(QStringLiteral("teacher-c02")));
    const dev::Json sent = saves(*env).front().json();
    // The typed blanks around "Unit 9" are gone, the untouched description is null, and the parent
    // is the one chosen in the drop-down.
    QCOMPARE(
        QString::fromStdString(sent.dump()),
        QStringLiteral(R"({"title":"Unit 9","description":null,"scope":"creator","visibility":"subscribers",)"
                       R"("tags":"travel","parent_folder_id":"teacher-c02"})"));
  }

  void editThroughTheDialog() {
    auto env = teacherSignedIn();
    env->service().addFault(
        {.method = "PUT", .pathRegex = "/api/v1/folders/.*", .body = R"({"detail":"boom"})"});
    KitWindow window;
    QVERIFY(window.showAndWait());
    const TeacherFolder nested = collection(QStringLiteral("teacher-c05"));
    // teacher-c03 is passed as preset parent although the nested collection has its own. The
    // drop-down must show the collection's real parent, "Beginner Conversations".
    auto shown =
        showCreateCollectionDialog(collections(), window.page(), nested, QStringLiteral("teacher-c03"));
    QVERIFY(waitForOverlaysIdle(window.host()));
    auto* dialog = qobject_cast<CreateCollectionDialog*>(window.host()->topRoute()->content());
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Edit Collection"));
    QCOMPARE(dialog->params().subtitle,
             QStringLiteral("Update this collection\u2019s thumbnail, description and tags."));
    CollectionDialogBody* body = dialog->body();
    QCOMPARE(body->formFields()->titleBar()->text(), QStringLiteral("Unit 1: Greetings"));
    QCOMPARE(body->tagsField()->tags(), QStringList({"beginner"}));
    // The parent shows, but editing does not move.
    QCOMPARE(body->parentDropdown()->shownText(), QStringLiteral("Beginner Conversations"));
    QVERIFY(!body->parentDropdown()->isEnabled());
    StyledButton* save = dialog->actionButton(CreateCollectionDialog::kSaveKey);
    QCOMPARE(save->text(), QStringLiteral("Save changes"));

    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(dialog->findChild<QWidget*>(QStringLiteral("app-dialog-error")));
    auto* error = dialog->findChild<QWidget*>(QStringLiteral("app-dialog-error"));
    QCOMPARE(error->findChild<TextView*>()->text(), QStringLiteral("boom"));
    // The buttons come back once the failed save is over, which may be slightly after the error
    // text appears, hence the waiting check.
    QTRY_VERIFY(dialog->actionButton(CreateCollectionDialog::kSaveKey)->isEnabled());
    QVERIFY(dialog->actionButton(CreateCollectionDialog::kCancelKey)->isEnabled());
    QCOMPARE(body->formFields()->titleBar()->text(), QStringLiteral("Unit 1: Greetings"));
    // The parent is displayed but never part of this update, in line with the disabled drop-down.
    QVERIFY(!saves(*env).front().json().contains("parent_folder_id"));

    QTest::mouseClick(dialog->actionButton(CreateCollectionDialog::kCancelKey), Qt::LeftButton);
    const auto result = awaitTask(std::move(shown));
    QVERIFY(result.ok());
    // Cancelling completes the task without an error but with an empty answer, which is how the
    // caller tells it from a save.
    QVERIFY(!result.get());
  }

  // No collections: no drop-down. A stored thumbnail without a scheme loads
  // from the server base URL; removing a picked image shows it again.
  void storedThumbnailAndNoParentChoice() {
    auto env = teacherSignedIn();
    FakeFilePicker::install().file = PlatformFile::fromLocalPath(m_png);
    KitWindow window;
    QVERIFY(window.showAndWait());
    TeacherFolder folder = collection(QStringLiteral("teacher-c01"));
    const QString stored = *folder.thumbnailUrl;
    // Guards the premise that the stored address is a bare path, since a full address would need
    // no base URL in front.
    QVERIFY(stored.startsWith('/'));
    auto shown = showCreateCollectionDialog({}, window.page(), folder);
    QVERIFY(waitForOverlaysIdle(window.host()));
    auto* dialog = qobject_cast<CreateCollectionDialog*>(window.host()->topRoute()->content());
    QVERIFY(!dialog->body()->parentDropdown());
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("parent-collection")));
    ThumbnailPickerBox* box = dialog->body()->formFields()->thumbnailBox();
    QCOMPARE(box->resolvedUrl(), AppConfig::serverBaseUrl() + stored);
    QTRY_COMPARE(box->imageView()->state(), NetworkImage::State::loaded);

    QTest::mouseClick(box, Qt::LeftButton);
    QTRY_VERIFY(dialog->viewModel()->pickedImage().has_value());
    // Waiting for the pick is not enough, because the shown image changes from the picked file to
    // the square when the processing ends.
    QVERIFY(spinUntil([&] { return !dialog->viewModel()->isProcessing(); }, std::chrono::seconds(30)));
    QCOMPARE(box->imageView()->source(), *dialog->viewModel()->shownImage());
    QTest::mouseClick(box->removeButton(), Qt::LeftButton);
    // The stored image is back at once after the removal; just its loading takes time, which the
    // next check waits for.
    QCOMPARE(box->imageView()->source(), AppConfig::serverBaseUrl() + stored);
    QTRY_COMPARE(box->imageView()->state(), NetworkImage::State::loaded);
    closeAppDialog(dialog);
    QVERIFY(!awaitTask(std::move(shown)).get());

    folder.thumbnailUrl = QStringLiteral("/t/1.jpg");
    // Built directly, without a window or route, since resolving the address needs neither.
    CreateCollectionDialog other({}, folder, std::nullopt);
    QCOMPARE(other.body()->formFields()->thumbnailBox()->resolvedUrl(),
             AppConfig::serverBaseUrl() + "/t/1.jpg");
  }

  void pickFailureShowsAnInfoNotice() {
    auto env = teacherSignedIn();
    FakeFilePicker::install().failure = QStringLiteral("denied");
    KitWindow window;
    QVERIFY(window.showAndWait());
    auto shown = showCreateCollectionDialog({}, window.page());
    QVERIFY(waitForOverlaysIdle(window.host()));
    auto* dialog = qobject_cast<CreateCollectionDialog*>(window.host()->topRoute()->content());
    QTest::mouseClick(dialog->body()->formFields()->thumbnailBox(), Qt::LeftButton);
    QTRY_VERIFY(GlassNotification::current());
    const auto texts = GlassNotification::current()->findChildren<TextView*>();
    // The notification may hold several texts, so it is enough that one of them is the message.
    QVERIFY(std::any_of(texts.begin(), texts.end(), [](TextView* t) {
      return t->text() == QStringLiteral("Error selecting image: denied");
    }));
    // The type is read from a property and must be info: a failed pick loses nothing that was
    // entered and is not presented as an error.
    QCOMPARE(GlassNotification::current()->property("notificationType").toInt(),
             int(GlassNotificationType::info));
    closeAppDialog(dialog);
    QVERIFY(!awaitTask(std::move(shown)).get());
  }
};

// Provides main() with an application object, which the widget tests need. The moc file is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestCollectionDialog)
#include "tst_collection_dialog.moc"
