// The sign-in view-model alone, without a widget, against the development
// service's authentication flow: what it sends, in which order, what it
// shows, and that it stops quietly when it is destroyed mid-request.
#include "auth_flow_state.h"
#include "core/auth/auth_provider.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/platform/key_value_store.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "ui/auth/login_view_model.h"
#include "ui/kit/text_controller.h"

#include <QCoreApplication>
#include <QFile>
#include <QEvent>
#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Drives LoginViewModel through whole sign-in and registration flows, then compares the state it
// exposes with the requests the development service recorded. A Fixture owns the service
// environment, the view-model and two signal spies; tests fill the text controllers, call a submit
// method and wait for the next view key. Signals, replies and timers need a running event loop, so
// results that come from the service are awaited by polling, while local ones are checked directly
// after the call. The profile test also replaces the AuthProvider and reads the preference file,
// because what it follows has to outlive a view-model. The limit below is in milliseconds and
// applies to each single wait.
constexpr int kWait = 8000;

// One view-model with its service; the flow is started as the screen does.
struct Fixture {
  // The module flags are set before the view-model exists, and the spies are attached before
  // startFlow(), so that neither the first request nor an early signal is missed. One argument
  // switches both the password and the profile step, so a registration has the two of them or
  // neither.
  explicit Fixture(bool registering, bool asksPassword = true) {
    env.service().module<dev::AuthFlowModule>().registrationAsksPassword = asksPassword;
    env.service().module<dev::AuthFlowModule>().registrationAsksProfile = asksPassword;
    vm = std::make_unique<LoginViewModel>(registering);
    navigations = std::make_unique<QSignalSpy>(vm.get(), &LoginViewModel::navigationRequested);
    notices = std::make_unique<QSignalSpy>(vm.get(), &LoginViewModel::noticeRequested);
    vm->startFlow();
  }
  // Waits for the view and for idleness together, because an operation started while another is
  // still running is dropped. A test may therefore submit straight after this returns true; false
  // means the limit ran out.
  bool waitFor(const QString& viewKey) const {
    return spinUntil([&] { return vm->viewKey() == viewKey && vm->isIdle(); },
                     std::chrono::milliseconds(kWait));
  }
  // Lists the operations in the order the service received them, whichever flow they belong to. A
  // request without an operation shows up as an empty string, so it would still upset an exact
  // comparison.
  QStringList operationsSent() {
    QStringList sent;
    for (const auto& r : env.service().requestsTo("POST", "/api/v1/auth/flows/.*/advance")) {
      sent << QString::fromStdString(r.json().value("operation", std::string()));
    }
    return sent;
  }
  const LoginViewModel::Texts& texts() const { return vm->texts(); }

  // Declared first and so destroyed last: the service environment outlives the view-model and the
  // spies that depend on it.
  TestEnv env;
  std::unique_ptr<LoginViewModel> vm;
  std::unique_ptr<QSignalSpy> navigations;
  std::unique_ptr<QSignalSpy> notices;
};

// Counts the network replies handed back for deletion: the transport does
// that once a reply's answer was read and passed on to its awaiter.
class RepliesDone : public QObject {
 public:
  // The filter sits on the application object and so sees events for objects it has no pointer to,
  // such as the transport's replies.
  RepliesDone() { QCoreApplication::instance()->installEventFilter(this); }
  int count = 0;

 protected:
  // Runs before the event is delivered, so the reply is still whole when its class is asked for.
  // Returning false lets the deletion go ahead; true would swallow it and leak the reply.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::DeferredDelete && watched->inherits("QNetworkReply")) ++count;
    return false;
  }
};

// Signs `identifier` in through a sign-in screen's view-model, as a user
// does, up to the feed.
bool signInOnScreen(const QString& identifier, const QString& password) {
  LoginViewModel vm(false);
  QSignalSpy navigations(&vm, &LoginViewModel::navigationRequested);
  const auto shows = [&vm](const char* key) {
    return spinUntil([&] { return vm.viewKey() == QLatin1String(key) && vm.isIdle(); },
                     std::chrono::milliseconds(kWait));
  };
  vm.startFlow();
  if (!shows("identifier")) return false;
  vm.texts().identifier->setText(identifier);
  vm.submitIdentifier();
  if (!shows("password")) return false;
  vm.texts().password->setText(password);
  vm.submitPassword();
  return spinUntil([&] { return navigations.count() == 1; }, std::chrono::milliseconds(kWait));
}

// The preference file as it lies on disk.
QString preferencesOnDisk() {
  auto* store = dynamic_cast<SettingsKeyValueStore*>(&KeyValueStore::instance());
  if (!store) return {};
  QFile file(store->fileName());
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class TestLoginViewModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void signInWithPasswordReachesTheFeed() {
    Fixture f(false);
    // The constructor has only just sent the request that starts the flow; its answer is handled
    // once waitFor() lets events run.
    QCOMPARE(f.vm->viewKey(), QStringLiteral("loading"));
    QVERIFY(f.waitFor("identifier"));
    QCOMPARE(f.vm->_titleForState(), QStringLiteral("Welcome back"));
    QVERIFY(!f.vm->identifierIsEmail());

    // The blanks around the address are deliberate: the request checked below must carry it
    // trimmed.
    f.texts().identifier->setText(QStringLiteral("  demo@quorvane.test "));
    // Attached after the identifier view has settled, so the count covers the submission alone.
    QSignalSpy changes(f.vm.get(), &LoginViewModel::changed);
    f.vm->submitIdentifier();
    // Busy at once; a second operation meanwhile is not sent.
    QCOMPARE(f.vm->busyOperation(), std::optional(QStringLiteral("submit_identifier")));
    QVERIFY(changes.count() >= 1);
    f.vm->run(QStringLiteral("back"));
    QVERIFY(f.waitFor("password"));
    // Exactly one entry proves that the "back" requested while busy was dropped, not queued and
    // sent later.
    QCOMPARE(f.operationsSent(), QStringList{QStringLiteral("submit_identifier")});
    const auto first = f.env.service().requestsTo("POST", "/api/v1/auth/flows/.*/advance");
    QCOMPARE(first[0].json()["data"], Json::parse(R"({"identifier": "demo@quorvane.test"})"));
    QCOMPARE(f.vm->_titleForState(), QStringLiteral("Enter your password"));

    f.texts().password->setText(QStringLiteral("demo-password"));
    f.vm->submitPassword();
    // Navigation is the last visible effect of the flow, so the authentication state can be
    // checked without a further wait. The first argument of the signal is the path.
    QTRY_COMPARE_WITH_TIMEOUT(f.navigations->count(), 1, kWait);
    QCOMPARE(f.navigations->at(0).at(0).toString(), QStringLiteral("/feed"));
    QVERIFY(AuthProvider::instance().isAuthenticated());
    QCOMPARE(f.notices->count(), 0);
  }

  // The teacher account is asked for an emailed code after its password, unlike the demo account,
  // which goes straight to the feed.
  void shortCodeIsRefusedAndAWrongOneEmptied() {
    Fixture f(false);
    QVERIFY(f.waitFor("identifier"));
    f.texts().identifier->setText(QStringLiteral("teacher@quorvane.test"));
    f.vm->submitIdentifier();
    QVERIFY(f.waitFor("password"));
    f.texts().password->setText(QStringLiteral("demo-password"));
    f.vm->submitPassword();
    QVERIFY(f.waitFor("email_code"));

    // Three digits fail the local length check: the error is there as soon as submitCode()
    // returns, with no wait, and the service receives no submit_code.
    f.texts().code->setText(QStringLiteral("123"));
    f.vm->submitCode();
    QCOMPARE(f.vm->errorText(), std::optional(QStringLiteral("Enter the complete 6-digit code.")));
    QVERIFY(!f.operationsSent().contains(QStringLiteral("submit_code")));

    // Six digits pass the length check, so this time the service decides and its message replaces
    // the earlier one after a round trip.
    f.texts().code->setText(QStringLiteral("123456"));
    f.vm->submitCode();
    QTRY_COMPARE_WITH_TIMEOUT(
        f.vm->errorText(), std::optional(QStringLiteral("That code is not valid. Check it and try again.")),
        kWait);
    // The field is cleared but the view stays, so the user can type another code at once.
    QCOMPARE(f.texts().code->text(), QString());
    QCOMPARE(f.vm->viewKey(), QStringLiteral("email_code"));
  }

  // Registration answers the password steps itself with the typed password;
  // where the service never asks for it, the user is told once.
  void registrationAnswersThePasswordStep_data() {
    QTest::addColumn<bool>("asksPassword");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("profileView");
    // The list is the whole conversation in order. The test itself calls only
    // submitRegistration(), submitCode() and submitProfile(); choose_password and submit_password
    // are sent by the view-model between the first two, and set_username comes with the profile.
    QTest::newRow("asked") << true
                           << QStringList{"submit_identifier", "choose_password", "submit_password",
                                          "submit_code", "set_username"}
                           << "registration-profile-form";
    // Here the flow ends with the code, so the profile is entered on the retry view, after
    // authentication, and no step carries the password or the username.
    QTest::newRow("never asked") << false << QStringList{"submit_identifier", "submit_code"}
                                 << "registration-profile-retry";
  }
  void registrationAnswersThePasswordStep() {
    QFETCH(bool, asksPassword);
    QFETCH(QStringList, sent);
    QFETCH(QString, profileView);
    Fixture f(true, asksPassword);
    QVERIFY(f.waitFor("registration-form"));
    f.texts().identifier->setText(QStringLiteral("mina@quorvane.test"));
    f.texts().username->setText(QStringLiteral("mina"));
    f.texts().password->setText(QStringLiteral("correct-horse"));
    f.vm->submitRegistration();
    QVERIFY(f.waitFor("email_code"));
    f.texts().code->setText(QStringLiteral("246810"));
    f.vm->submitCode();
    QVERIFY(f.waitFor(profileView));

    f.texts().firstName->setText(QStringLiteral("Mina"));
    f.texts().lastName->setText(QStringLiteral("Karimi"));
    f.vm->setStudyLanguage(QStringLiteral("de"));
    // The profile form still has a flow step to send before the profile itself. On the retry view
    // the flow is over, so completeAuthentication() has only the profile left to deliver.
    if (asksPassword) {
      f.vm->submitProfile();
    } else {
      f.vm->completeAuthentication();
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.navigations->count(), 1, kWait);
    QCOMPARE(f.operationsSent(), sent);
    if (asksPassword) {
      const auto advances = f.env.service().requestsTo("POST", "/api/v1/auth/flows/.*/advance");
      // Index 2 is submit_password, the third operation of the "asked" row; it must carry the
      // password typed on the first form.
      QCOMPARE(advances[2].json()["data"], Json::parse(R"({"password": "correct-horse"})"));
      QCOMPARE(f.notices->count(), 0);
    } else {
      QCOMPARE(f.notices->count(), 1);
      QCOMPARE(f.notices->at(0).at(0).toString(), QLatin1String(LoginViewModel::kUnusedPasswordNotice));
    }
    const auto patch = f.env.service().requestsTo("PATCH", "/api/v1/auth/me/profile");
    // Both paths end in exactly one profile request, so finishing the flow does not store the
    // profile twice.
    QCOMPARE(patch.size(), std::size_t(1));
    QCOMPARE(patch[0].json()["study_language"], Json("de"));
    QCOMPARE(patch[0].json()["first_name"], Json("Mina"));
  }

  // A new user's profile that the service did not store when it was
  // entered is kept and sent when that account comes back (its session
  // restored, or a sign-in), never to another account, and its teacher
  // application once only.
  void aProfileNotStoredIsSentWhenTheAccountComesBack_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("comesBack");
    QTest::addColumn<int>("profileRequests");
    // The number counts profile requests over the whole test, refused ones included. A refused
    // first attempt plus the later delivery makes 2.
    QTest::newRow("next start") << "profile refused" << "start" << 2;
    QTest::newRow("signed in again") << "profile refused" << "unreachable start, sign-in" << 2;
    // The lost answer belongs to the flow step, before a profile request was made, so the one sent
    // after the sign-in is the only one.
    QTest::newRow("last step's answer lost") << "last step's answer lost" << "sign-in" << 1;
    // The first request was stored although its answer was lost. The next start must notice that
    // and send nothing more, which leaves the count at 1.
    QTest::newRow("profile's answer lost") << "profile's answer lost" << "start" << 1;
  }
  void aProfileNotStoredIsSentWhenTheAccountComesBack() {
    QFETCH(QString, failure);
    QFETCH(QString, comesBack);
    QFETCH(int, profileRequests);
    Fixture f(true);
    dev::DevService& service = f.env.service();
    QVERIFY(f.waitFor("registration-form"));
    // Capitals here and the blanks around the names below are deliberate: the account is later
    // looked up in lower case, and the names must arrive trimmed.
    f.texts().identifier->setText(QStringLiteral("Mina@Quorvane.test"));
    f.texts().username->setText(QStringLiteral("mina"));
    f.texts().password->setText(QStringLiteral("correct-horse"));
    f.vm->submitRegistration();
    QVERIFY(f.waitFor("email_code"));
    f.texts().code->setText(QStringLiteral("246810"));
    f.vm->submitCode();
    QVERIFY(f.waitFor("registration-profile-form"));
    f.texts().firstName->setText(QStringLiteral(" Mina"));
    f.texts().lastName->setText(QStringLiteral("Karimi "));
    f.vm->setStudyLanguage(QStringLiteral("de"));
    f.vm->setTranslationLanguage(QStringLiteral("tr"));
    f.vm->setApplyAsTeacher(true);
    f.texts().telegram->setText(QStringLiteral("@mina"));

    dev::Fault fault{"PATCH", "/api/v1/auth/me/profile", 500, R"({"detail": "Try later"})"};
    // Only the next matching request fails; the later delivery has to get through. The fault is
    // added just before submitProfile() so that the earlier steps are not hit.
    fault.times = 1;
    if (failure != "profile refused") {
      // A gateway gives up on the answer of a request that landed.
      fault.status = 504;
      fault.body = "";
      fault.afterHandling = true;
    }
    // Moves the fault from the profile request to the flow step that submitProfile() sends first.
    if (failure == "last step's answer lost") {
      fault.method = "POST";
      fault.pathRegex = "/api/v1/auth/flows/.*/advance";
    }
    service.addFault(fault);
    f.vm->submitProfile();
    if (failure == "last step's answer lost") {
      QTRY_COMPARE_WITH_TIMEOUT(f.vm->errorText(), std::optional(QStringLiteral("Could not reach the backend.")),
                                kWait);
      QVERIFY(service.findUserByEmail("mina@quorvane.test"));  // the step landed
      // The service has already taken this step, so repeating it is answered as out of date. The
      // account exists but the application holds no session for it, which is why this row comes
      // back through a sign-in.
      f.vm->submitProfile();
      QTRY_COMPARE_WITH_TIMEOUT(
          f.vm->errorText(),
          std::optional(QStringLiteral("This sign-in step is out of date. Please start again.")), kWait);
    } else {
      // The flow succeeded and only the profile failed, so the retry view appears. The error must
      // be set and the completion finished before the application is "closed" below.
      QVERIFY(f.waitFor("registration-profile-retry"));
      QTRY_VERIFY_WITH_TIMEOUT(f.vm->errorText().has_value() && !f.vm->isCompleting(), kWait);
    }
    QCOMPARE(f.navigations->count(), 0);
    // The unsent profile must already be on disk here, since nothing in memory survives the
    // restart. This also shows that the file can be read, which gives the opposite check at the
    // end its meaning.
    QVERIFY(preferencesOnDisk().contains(QLatin1String("Karimi")));
    const std::string minaId = service.findUserByEmail("mina@quorvane.test")->id;

    // The application is closed and started again.
    f.vm.reset();
    AuthProvider::resetForTesting();
    auto& auth = AuthProvider::instance();
    // A start without a reachable service leaves the user signed out but must not discard the kept
    // profile. The service returns on the same port, so the address in use stays valid.
    if (comesBack.startsWith(QLatin1String("unreachable"))) {
      const int port = service.port();
      service.stop();
      QVERIFY(awaitTask(auth.loadUser()).ok());
      QVERIFY(!auth.isAuthenticated());
      QCOMPARE(service.start(port), port);
    }
    // Matches both "sign-in" and "unreachable start, sign-in"; the plain "start" rows restore the
    // session instead.
    if (comesBack.endsWith(QLatin1String("sign-in"))) {
      // Another account on the same computer first: it receives nothing.
      f.env.signIn();
      QVERIFY(awaitTask(auth.loadUser()).ok());
      QCOMPARE(auth.user()->firstName, std::optional(QStringLiteral("Dana")));
      QVERIFY(awaitTask(auth.logout()).ok());
      QVERIFY(signInOnScreen(QStringLiteral("mina@quorvane.test"), QStringLiteral("correct-horse")));
    } else {
      QVERIFY(awaitTask(auth.loadUser()).ok());
    }

    QVERIFY(auth.isAuthenticated());
    QCOMPARE(auth.user()->id, QString::fromStdString(minaId));
    QCOMPARE(auth.user()->firstName, std::optional(QStringLiteral("Mina")));
    const Json& held = service.findUserById(minaId)->profile;
    QCOMPARE(held["first_name"], Json("Mina"));
    QCOMPARE(held["last_name"], Json("Karimi"));
    QCOMPARE(held["study_language"], Json("de"));
    QCOMPARE(held["translation_language"], Json("tr"));
    QCOMPARE(held["teacher_application_status"], Json("pending"));
    QCOMPARE(held["teacher_telegram"], Json("@mina"));
    // Covers the requests from before and after the restart. Each one must carry the full profile,
    // so a refused attempt and its repetition ask for the same thing.
    const auto patches = service.requestsTo("PATCH", "/api/v1/auth/me/profile");
    QCOMPARE(int(patches.size()), profileRequests);
    for (const auto& patch : patches) {
      QCOMPARE(patch.json()["first_name"], Json("Mina"));
      QCOMPARE(patch.json()["apply_as_teacher"], Json(true));
    }
    QCOMPARE(service.findUserByEmail(dev::DevService::demoEmail())->profile["first_name"], Json("Dana"));
    // Once delivered, the kept copy has to leave the disk, or a later start could send it again.
    QVERIFY(!preferencesOnDisk().contains(QLatin1String("Karimi")));
  }

  // The step's answer arrives after the view-model is gone: nothing is
  // touched, nothing is reported as a failure.
  void destroyedWhileAStepRunsStopsQuietly() {
    Fixture f(false);
    QVERIFY(f.waitFor("identifier"));
    QStringList errors;
    // Installed once the identifier view is up, so errors logged while the flow was starting do
    // not count; lower levels are ignored.
    AppLogger::setSinkForTesting([&errors](LogLevel level, const QString& line) {
      if (level == LogLevel::error) errors << line;
    });
    f.env.service().addFault({"POST", "/api/v1/auth/flows/.*/advance", 0, "", "application/json", 300, 1});
    RepliesDone replies;
    f.texts().identifier->setText(QStringLiteral("demo@quorvane.test"));
    f.vm->submitIdentifier();
    // Waits until the service has the request, so that the view-model is destroyed while the step
    // is truly under way and not before it was sent.
    QTRY_COMPARE_WITH_TIMEOUT(f.operationsSent().size(), 1, kWait);
    f.vm.reset();
    // The late answer has to be read and passed on before the checks, otherwise they would run
    // before it had a chance to do harm.
    QTRY_COMPARE_WITH_TIMEOUT(replies.count, 1, kWait);
    AppLogger::setSinkForTesting(nullptr);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    // The spy outlives the object it watched and keeps its record, so it can still be asked.
    QCOMPARE(f.navigations->count(), 0);
  }
};

QTEST_MAIN(TestLoginViewModel)
#include "tst_login_view_model.moc"
