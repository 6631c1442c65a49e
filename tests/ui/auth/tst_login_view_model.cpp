// The sign-in view-model alone, without a widget, against the development
// service's authentication flow: what it sends, in which order, what it
// shows, and that it stops quietly when it is destroyed mid-request.
#include "auth_flow_state.h"
#include "core/auth/auth_provider.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "ui/auth/login_view_model.h"
#include "ui/kit/text_controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

constexpr int kWait = 8000;

// One view-model with its service; the flow is started as the screen does.
struct Fixture {
  explicit Fixture(bool registering, bool asksPassword = true) {
    env.service().module<dev::AuthFlowModule>().registrationAsksPassword = asksPassword;
    env.service().module<dev::AuthFlowModule>().registrationAsksProfile = asksPassword;
    vm = std::make_unique<LoginViewModel>(registering);
    navigations = std::make_unique<QSignalSpy>(vm.get(), &LoginViewModel::navigationRequested);
    notices = std::make_unique<QSignalSpy>(vm.get(), &LoginViewModel::noticeRequested);
    vm->startFlow();
  }
  bool waitFor(const QString& viewKey) const {
    return spinUntil([&] { return vm->viewKey() == viewKey && vm->isIdle(); },
                     std::chrono::milliseconds(kWait));
  }
  QStringList operationsSent() {
    QStringList sent;
    for (const auto& r : env.service().requestsTo("POST", "/api/v1/auth/flows/.*/advance")) {
      sent << QString::fromStdString(r.json().value("operation", std::string()));
    }
    return sent;
  }
  const LoginViewModel::Texts& texts() const { return vm->texts(); }

  TestEnv env;
  std::unique_ptr<LoginViewModel> vm;
  std::unique_ptr<QSignalSpy> navigations;
  std::unique_ptr<QSignalSpy> notices;
};

// Counts the network replies handed back for deletion: the transport does
// that once a reply's answer was read and passed on to its awaiter.
class RepliesDone : public QObject {
 public:
  RepliesDone() { QCoreApplication::instance()->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::DeferredDelete && watched->inherits("QNetworkReply")) ++count;
    return false;
  }
};

}  // namespace

class TestLoginViewModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void signInWithPasswordReachesTheFeed() {
    Fixture f(false);
    QCOMPARE(f.vm->viewKey(), QStringLiteral("loading"));
    QVERIFY(f.waitFor("identifier"));
    QCOMPARE(f.vm->_titleForState(), QStringLiteral("Welcome back"));
    QVERIFY(!f.vm->identifierIsEmail());

    f.texts().identifier->setText(QStringLiteral("  demo@quorvane.test "));
    QSignalSpy changes(f.vm.get(), &LoginViewModel::changed);
    f.vm->submitIdentifier();
    // Busy at once; a second operation meanwhile is not sent.
    QCOMPARE(f.vm->busyOperation(), std::optional(QStringLiteral("submit_identifier")));
    QVERIFY(changes.count() >= 1);
    f.vm->run(QStringLiteral("back"));
    QVERIFY(f.waitFor("password"));
    QCOMPARE(f.operationsSent(), QStringList{QStringLiteral("submit_identifier")});
    const auto first = f.env.service().requestsTo("POST", "/api/v1/auth/flows/.*/advance");
    QCOMPARE(first[0].json()["data"], Json::parse(R"({"identifier": "demo@quorvane.test"})"));
    QCOMPARE(f.vm->_titleForState(), QStringLiteral("Enter your password"));

    f.texts().password->setText(QStringLiteral("demo-password"));
    f.vm->submitPassword();
    QTRY_COMPARE_WITH_TIMEOUT(f.navigations->count(), 1, kWait);
    QCOMPARE(f.navigations->at(0).at(0).toString(), QStringLiteral("/feed"));
    QVERIFY(AuthProvider::instance().isAuthenticated());
    QCOMPARE(f.notices->count(), 0);
  }

  void shortCodeIsRefusedAndAWrongOneEmptied() {
    Fixture f(false);
    QVERIFY(f.waitFor("identifier"));
    f.texts().identifier->setText(QStringLiteral("teacher@quorvane.test"));
    f.vm->submitIdentifier();
    QVERIFY(f.waitFor("password"));
    f.texts().password->setText(QStringLiteral("demo-password"));
    f.vm->submitPassword();
    QVERIFY(f.waitFor("email_code"));

    f.texts().code->setText(QStringLiteral("123"));
    f.vm->submitCode();
    QCOMPARE(f.vm->errorText(), std::optional(QStringLiteral("Enter the complete 6-digit code.")));
    QVERIFY(!f.operationsSent().contains(QStringLiteral("submit_code")));

    f.texts().code->setText(QStringLiteral("123456"));
    f.vm->submitCode();
    QTRY_COMPARE_WITH_TIMEOUT(
        f.vm->errorText(), std::optional(QStringLiteral("That code is not valid. Check it and try again.")),
        kWait);
    QCOMPARE(f.texts().code->text(), QString());
    QCOMPARE(f.vm->viewKey(), QStringLiteral("email_code"));
  }

  // Registration answers the password steps itself with the typed password;
  // where the service never asks for it, the user is told once.
  void registrationAnswersThePasswordStep_data() {
    QTest::addColumn<bool>("asksPassword");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("profileView");
    QTest::newRow("asked") << true
                           << QStringList{"submit_identifier", "choose_password", "submit_password",
                                          "submit_code", "set_username"}
                           << "registration-profile-form";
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
    if (asksPassword) {
      f.vm->submitProfile();
    } else {
      f.vm->completeAuthentication();
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.navigations->count(), 1, kWait);
    QCOMPARE(f.operationsSent(), sent);
    if (asksPassword) {
      const auto advances = f.env.service().requestsTo("POST", "/api/v1/auth/flows/.*/advance");
      QCOMPARE(advances[2].json()["data"], Json::parse(R"({"password": "correct-horse"})"));
      QCOMPARE(f.notices->count(), 0);
    } else {
      QCOMPARE(f.notices->count(), 1);
      QCOMPARE(f.notices->at(0).at(0).toString(), QLatin1String(LoginViewModel::kUnusedPasswordNotice));
    }
    const auto patch = f.env.service().requestsTo("PATCH", "/api/v1/auth/me/profile");
    QCOMPARE(patch.size(), std::size_t(1));
    QCOMPARE(patch[0].json()["study_language"], Json("de"));
    QCOMPARE(patch[0].json()["first_name"], Json("Mina"));
  }

  // The step's answer arrives after the view-model is gone: nothing is
  // touched, nothing is reported as a failure.
  void destroyedWhileAStepRunsStopsQuietly() {
    Fixture f(false);
    QVERIFY(f.waitFor("identifier"));
    QStringList errors;
    AppLogger::setSinkForTesting([&errors](LogLevel level, const QString& line) {
      if (level == LogLevel::error) errors << line;
    });
    f.env.service().addFault({"POST", "/api/v1/auth/flows/.*/advance", 0, "", "application/json", 300, 1});
    RepliesDone replies;
    f.texts().identifier->setText(QStringLiteral("demo@quorvane.test"));
    f.vm->submitIdentifier();
    QTRY_COMPARE_WITH_TIMEOUT(f.operationsSent().size(), 1, kWait);
    f.vm.reset();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count, 1, kWait);
    AppLogger::setSinkForTesting(nullptr);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(f.navigations->count(), 0);
  }
};

QTEST_MAIN(TestLoginViewModel)
#include "tst_login_view_model.moc"
