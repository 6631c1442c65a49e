// Adding local videos: the picker, the progress dialog, the registrations in
// pick order against the development service, and the one notification of
// the outcome, also when the calling view goes away meanwhile.

#include "core/media_tools/tool_runner.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/fake_file_picker.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/library/add_video_dialog.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Drives AddVideoDialog::showAndRegister() with a fake file picker and a development service. The
// call returns a task, so a test can add a fault with a closed gate, start the task, look at the
// progress dialog while a request is held, then open the gate and await the end. Faults must be
// added before the task starts, or the requests could pass them by. Results are read from three
// places: the window's top modal route and the current notification, the requests the service
// recorded, and the console lines collected in this list.
QStringList g_console;
// The sink is handed over as a plain function and has no state of its own, so the lines go into
// the global list, which init() empties before each test.
void captureConsole(const QString& line) { g_console << line; }

const std::string kRegister = "/api/v1/videos/local/register";

// A copy of what the notification showed, so the values can be compared after the widget is gone.
// The action stays empty and the interval 0 when there is no such button or timer.
struct Toast {
  QString text;
  int type = -1;
  QString action;
  int interval = 0;
};

// Reads the notification through its child widgets. If several text views hold text, the last one
// found supplies it. Without a notification the result is nullopt, so tests that are not sure of
// one check it before using the fields.
std::optional<Toast> shownToast() {
  QWidget* toast = GlassNotification::current();
  if (!toast) return std::nullopt;
  Toast out;
  for (auto* view : toast->findChildren<TextView*>()) {
    if (!view->text().isEmpty()) out.text = view->text();
  }
  out.type = toast->property("notificationType").toInt();
  if (auto* action = toast->findChild<StyledButton*>(QStringLiteral("glass-notification-action")))
    out.action = action->text();
  if (auto* timer = toast->findChild<QTimer*>()) out.interval = timer->interval();
  return out;
}

// Returns nullptr both when no route is open and when the top one holds something else, so tests
// can poll it until the dialog appears.
RegistrationProgressDialog* progressDialog(KitWindow& window) {
  ModalRoute* route = window.host()->topRoute();
  return route ? qobject_cast<RegistrationProgressDialog*>(route->content()) : nullptr;
}

}  // namespace

// Each test gets its own signed-in environment from init() and gives it up in cleanup(), so faults
// and recorded requests do not carry over. The temporary folder lasts for the whole class, and
// m_picker is a plain pointer that init() sets again each time.
class TestAddVideoDialog : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  QByteArray m_originalPath;
  std::unique_ptr<TestEnv> m_env;
  FakeFilePicker* m_picker = nullptr;

  // Writes a small real file, since registering has to read something to hash. Opening for writing
  // truncates, so tests can reuse names such as a.mp4 in the shared folder.
  PlatformFile file(const QString& name) {
    const QString path = m_dir.filePath(name);
    QFile out(path);
    if (out.open(QIODevice::WriteOnly)) out.write("not really a video");
    return PlatformFile::fromLocalPath(path);
  }
  // Lists the names that were sent, in the order the service received them, including requests it
  // refused. A request without the field gives an empty name instead of an exception.
  QStringList registeredNames() const {
    QStringList names;
    for (const auto& r : m_env->service().requestsTo("POST", kRegister))
      names << QString::fromStdString(r.json().value("original_filename", std::string()));
    return names;
  }

 private Q_SLOTS:
  // PATH is saved here, once, because init() overwrites it before every test and cleanup() needs
  // the original value to put back.
  void initTestCase() {
    applyKitTheme();
    media_console::setSinkForTesting(&captureConsole);
    m_originalPath = qgetenv("PATH");
  }
  void init() {
    // Without the media tools a registration needs only the identity hash.
    qputenv("PATH", QByteArray("/nonexistent"));
    // Created after PATH has changed, so whatever the environment starts finds no media tools
    // either.
    m_env = TestEnv::signedIn();
    m_picker = &FakeFilePicker::install();
    g_console.clear();
  }
  void cleanup() {
    m_env.reset();
    qputenv("PATH", m_originalPath);
  }
  void cleanupTestCase() { media_console::setSinkForTesting(nullptr); }

  // The picker is given no files, which stands for a cancelled choice. The task still ends with
  // ok(), and the test checks that there is no dialog, no notification and no request.
  void cancelShowsAndSendsNothing() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    QVERIFY(awaitTask(AddVideoDialog::showAndRegister(window.page(), QStringLiteral("demo-f01"))).ok());
    QCOMPARE(m_picker->calls.size(), 1);
    QCOMPARE(m_picker->calls.first().op, QStringLiteral("pickFiles"));
    QCOMPARE(m_picker->calls.first().extensions, QStringList({"mp4", "mkv", "avi", "mov", "webm", "flv"}));
    QVERIFY(!window.host()->topRoute());
    QVERIFY(!GlassNotification::current());
    QVERIFY(m_env->service().requestsTo("POST", kRegister).empty());
  }

  void oneFile() {
    m_picker->files = {file(QStringLiteral("clip.mp4"))};
    auto held = std::make_shared<dev::FaultGate>();
    // The gate holds the request until open(). With status 0 the fault supplies no answer of its
    // own, so the service then replies as usual and the registration succeeds.
    m_env->service().addFault({.method = "POST", .pathRegex = kRegister, .status = 0, .gate = held});
    KitWindow window;
    QVERIFY(window.showAndWait());
    auto task = AddVideoDialog::showAndRegister(window.page(), QStringLiteral("demo-f01"));
    // The task runs on the event loop, so the dialog has to be waited for. The held request keeps
    // it open while its texts and settings are checked.
    QTRY_VERIFY(progressDialog(window));
    RegistrationProgressDialog* dialog = progressDialog(window);
    QCOMPARE(dialog->params().title, QStringLiteral("Registering videos"));
    QCOMPARE(dialog->params().icon, QStringLiteral("round/video_file"));
    QCOMPARE(dialog->params().width, 520.0);
    QVERIFY(dialog->params().scrollable);
    // With neither a close button nor a footer, the dialog offers no way out while the
    // registration runs; the click and the key below test the remaining routes.
    QVERIFY(!dialog->closeButton());
    QVERIFY(!dialog->footer());
    QCOMPARE(dialog->progressView()->text(), QStringLiteral("Registering 1 video..."));
    auto* hint = dialog->findChild<TextView*>(QStringLiteral("registration-progress-hint"));
    QCOMPARE(hint->text(), QStringLiteral("This may take a moment"));
    // Neither a click beside it nor Escape closes it.
    ModalRoute* route = window.host()->topRoute();
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(route, Qt::Key_Escape);
    // Asks isClosing() because a route can still be on top while it is on its way out, so finding
    // it there would prove nothing.
    QVERIFY(!route->isClosing());

    held->open();
    QVERIFY(awaitTask(std::move(task)).ok());
    // The task can end before the route has gone, so this check retries.
    QTRY_VERIFY(!window.host()->topRoute());
    const auto toast = shownToast();
    QVERIFY(toast);
    QCOMPARE(toast->text, QStringLiteral("Successfully registered 1 video(s)."));
    QCOMPARE(toast->type, int(GlassNotificationType::success));
    QCOMPARE(toast->action, QStringLiteral("OK"));
    QCOMPARE(toast->interval, 3000);
    const auto sent = m_env->service().requestsTo("POST", kRegister);
    // Exactly one request: the file must not be sent twice after having been held.
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(sent.front().json()["folder_id"].get<std::string>()),
             QStringLiteral("demo-f01"));
    QVERIFY(g_console.filter(QStringLiteral("Failed to register")).isEmpty());
  }

  // The singular is used for 1, and larger counts take the plural.
  void progressTexts() {
    QCOMPARE(RegistrationProgressDialog::progressText(1), QStringLiteral("Registering 1 video..."));
    QCOMPARE(RegistrationProgressDialog::progressText(2), QStringLiteral("Registering 2 videos..."));
    QCOMPARE(RegistrationProgressDialog::progressText(12), QStringLiteral("Registering 12 videos..."));
  }

  // The second of three is refused: the others still register, in pick
  // order, and the outcome is a warning, not a success.
  void oneOfThreeFails() {
    m_picker->files = {file(QStringLiteral("one.mp4")), file(QStringLiteral("two.mkv")),
                       file(QStringLiteral("three.mov"))};
    auto held = std::make_shared<dev::FaultGate>();
    // Two faults match the same path and each applies once, in the order added: the first request
    // is held and then succeeds, the second gets the 422, and the third meets no fault.
    m_env->service().addFault(
        {.method = "POST", .pathRegex = kRegister, .status = 0, .times = 1, .gate = held});
    m_env->service().addFault({.method = "POST",
                               .pathRegex = kRegister,
                               .status = 422,
                               .body = R"({"detail":"Unsupported video"})",
                               .times = 1});
    KitWindow window;
    QVERIFY(window.showAndWait());
    auto task = AddVideoDialog::showAndRegister(window.page(), QString());
    QTRY_VERIFY(progressDialog(window));
    // The count is the size of the whole batch and is already 3 while the first request is still
    // held.
    QCOMPARE(progressDialog(window)->progressView()->text(), QStringLiteral("Registering 3 videos..."));
    held->open();
    QVERIFY(awaitTask(std::move(task)).ok());
    // All three names appear, as the refused one was sent too. This shows that a failure does not
    // stop the files after it.
    QCOMPARE(registeredNames(), QStringList({"one.mp4", "two.mkv", "three.mov"}));
    const auto toast = shownToast();
    QVERIFY(toast);
    QCOMPARE(toast->text, QStringLiteral("Registered 2 video(s). 1 failed."));
    QCOMPARE(toast->type, int(GlassNotificationType::warning));
    QCOMPARE(toast->action, QStringLiteral("OK"));
    QCOMPARE(toast->interval, 3000);
    // The console line carries the full local path and the detail text from the service's answer,
    // while the notification gives just the counts.
    QCOMPARE(g_console.filter(QStringLiteral("Failed to register video ")),
             QStringList({QStringLiteral("Failed to register video %1: Unsupported video")
                              .arg(m_dir.filePath(QStringLiteral("two.mkv")))}));
  }

  // Every registration fails: the progress dialog is already going when
  // the error shows.
  void allFail() {
    m_picker->files = {file(QStringLiteral("a.mp4")), file(QStringLiteral("b.mp4"))};
    // Without a times limit the fault applies to both requests.
    m_env->service().addFault({.method = "POST", .pathRegex = kRegister, .body = R"({"detail":"boom"})"});
    KitWindow window;
    QVERIFY(window.showAndWait());
    bool dialogGoneAtToast = false;
    QTimer watch;
    // Polls every millisecond and records the dialog's state at the first sight of the
    // notification, then stops. A route that is closing counts as gone. Checking after the task
    // has ended would be too late to tell which came first.
    connect(&watch, &QTimer::timeout, &watch, [&] {
      if (GlassNotification::current() && !dialogGoneAtToast) {
        ModalRoute* route = window.host()->topRoute();
        dialogGoneAtToast = !route || route->isClosing();
        watch.stop();
      }
    });
    watch.start(1);
    QVERIFY(awaitTask(AddVideoDialog::showAndRegister(window.page(), QString())).ok());
    // The timer stops itself once it has seen a notification, so waiting for it to be idle ensures
    // that the flag was really set from an observation.
    QTRY_VERIFY(!watch.isActive());
    QVERIFY(dialogGoneAtToast);
    QCOMPARE(shownToast()->text, QStringLiteral("Failed to register videos. Please try again."));
    QCOMPARE(shownToast()->type, int(GlassNotificationType::error));
    QCOMPARE(g_console.filter(QStringLiteral("Failed to register video ")).size(), 2);
    QTRY_VERIFY(!window.host()->topRoute());
  }

  // Files without a path are left out of the count and never sent.
  void filesWithoutPathAreDropped() {
    // The content: address has no local path, so two of the three files remain, and both the
    // dialog and the final count must say 2.
    m_picker->files = {
        file(QStringLiteral("a.mp4")),
        PlatformFile(QStringLiteral("remote.mp4"), QUrl(QStringLiteral("content://media/remote.mp4"))),
        file(QStringLiteral("b.webm"))};
    auto held = std::make_shared<dev::FaultGate>();
    m_env->service().addFault({.method = "POST", .pathRegex = kRegister, .status = 0, .gate = held});
    KitWindow window;
    QVERIFY(window.showAndWait());
    auto task = AddVideoDialog::showAndRegister(window.page(), QString());
    QTRY_VERIFY(progressDialog(window));
    QCOMPARE(progressDialog(window)->progressView()->text(), QStringLiteral("Registering 2 videos..."));
    held->open();
    QVERIFY(awaitTask(std::move(task)).ok());
    QCOMPARE(registeredNames(), QStringList({"a.mp4", "b.webm"}));
    QCOMPARE(shownToast()->text, QStringLiteral("Successfully registered 2 video(s)."));
    QTRY_VERIFY(!window.host()->topRoute());

    // Nothing with a path: nothing shown at all.
    GlassNotification::show(window.page(), QString(), {.duration = std::chrono::milliseconds(1)});
    QTRY_VERIFY(!GlassNotification::current());
    m_picker->files = {
        PlatformFile(QStringLiteral("remote.mp4"), QUrl(QStringLiteral("content://media/r.mp4")))};
    QVERIFY(awaitTask(AddVideoDialog::showAndRegister(window.page(), QString())).ok());
    QVERIFY(!window.host()->topRoute());
    QVERIFY(!GlassNotification::current());
  }

  // The calling view goes away during a registration: the batch finishes,
  // the progress dialog closes, and nothing else is shown.
  void callerDestroyedMeanwhile() {
    m_picker->files = {file(QStringLiteral("a.mp4")), file(QStringLiteral("b.mp4"))};
    auto held = std::make_shared<dev::FaultGate>();
    m_env->service().addFault({.method = "POST", .pathRegex = kRegister, .status = 0, .gate = held});
    KitWindow window;
    QVERIFY(window.showAndWait());
    // The view is a child of the page, while the dialog lives in the window's host, so deleting
    // the view leaves the dialog in place.
    QPointer<QWidget> view = new QWidget(window.page());
    view->show();
    auto task = AddVideoDialog::showAndRegister(view, QString());
    // Waiting for the dialog makes sure that the view is deleted in the middle of a registration,
    // with the first request still held, and not before the work has begun.
    QTRY_VERIFY(progressDialog(window));
    delete view;
    held->open();
    QVERIFY(awaitTask(std::move(task)).ok());
    QTRY_VERIFY(!window.host()->topRoute());
    QVERIFY(!GlassNotification::current());
    // Both files were sent, so the batch does not depend on the view that started it.
    QCOMPARE(registeredNames().size(), 2);
  }

  // A failing picker ends the task with ok() all the same; the message reaches the user as a
  // notification with "Error: " in front, and no progress dialog is left open.
  void pickerFailure() {
    m_picker->failure = QStringLiteral("dialog broke");
    KitWindow window;
    QVERIFY(window.showAndWait());
    QVERIFY(awaitTask(AddVideoDialog::showAndRegister(window.page(), QString())).ok());
    QVERIFY(!window.host()->topRoute());
    QCOMPARE(shownToast()->text, QStringLiteral("Error: dialog broke"));
    QCOMPARE(shownToast()->type, int(GlassNotificationType::error));
  }
};

QTEST_MAIN(TestAddVideoDialog)
#include "tst_add_video_dialog.moc"
