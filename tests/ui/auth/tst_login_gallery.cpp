// Renders the sign-in page in each of its states into PNG files (see
// galleryDir()) so that the look can be checked by eye.
#include "auth_flow_state.h"
#include "core/base/json.h"
#include "core/config/app_config.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/auth/auth_fields.h"
#include "ui/auth/auth_profile_widgets.h"
#include "ui/auth/login_screen.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Waits up to eight seconds for the wanted view with no operation in flight. It returns the
// outcome instead of asserting, so that the caller can report the view the screen really stopped
// at.
bool settle(LoginScreen* screen, const QString& viewKey) {
  const bool reached = spinUntil([&] { return screen->viewKey() == viewKey && !screen->busyOperation(); },
                                 std::chrono::seconds(8));
  // The view key can already name the new view while the old one is still fading out; a picture
  // taken at once could show both.
  QTest::qWait(400);  // the cross-fade
  return reached;
}

}  // namespace

// Each data row gives one picture. states_data() says what the service answers and which view must
// follow, and states() brings the screen there and saves the window.
class LoginGallery : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void states_data() {
    QTest::addColumn<bool>("registering");
    QTest::addColumn<QSize>("size");
    // Takes three forms: empty leaves the service to its normal opening step, "unreachable"
    // replaces the server address, and anything else is JSON given as the answer to the start of
    // the flow.
    QTest::addColumn<QString>("answer");
    // Besides being the view to wait for, this key selects the extra steps in states(), so a
    // renamed view must be changed in both places.
    QTest::addColumn<QString>("viewKey");
    QTest::addColumn<QString>("file");
    QTest::newRow("sign-in") << false << QSize(1280, 800) << ""
                             << "identifier"
                             << "login_signin.png";
    QTest::newRow("sign-in narrow") << false << QSize(800, 760) << ""
                                    << "identifier"
                                    << "login_signin_narrow.png";
    QTest::newRow("registration") << true << QSize(1280, 800) << ""
                                  << "registration-form"
                                  << "login_registration.png";
    // The answer carries an error of its own, so the picture shows the step together with its
    // error text.
    QTest::newRow("password")
        << false << QSize(1280, 800)
        << R"({"step": "password", "status": 400, "error": "Incorrect email or password.", "operations": {"submit_password": {}, "recover_password": {}, "back": {}}})"
        << "password"
        << "login_password_error.png";
    QTest::newRow("new password")
        << false << QSize(1280, 800)
        << R"({"step": "new_password", "status": 200, "operations": {"submit_password": {}, "skip": {}, "back": {}}})"
        << "new_password"
        << "login_new_password.png";
    QTest::newRow("method")
        << false << QSize(1280, 800)
        << R"({"step": "method", "status": 200, "operations": {"choose_password": {}, "choose_email_code": {}, "back": {}}})"
        << "method-chooser"
        << "login_method.png";
    QTest::newRow("email code")
        << false << QSize(1280, 800)
        << R"({"step": "email_code", "status": 200, "operations": {"submit_code": {}, "resend_code": {}, "choose_security_key": {}, "back": {}}})"
        << "email_code"
        << "login_email_code.png";
    // Two errors at once: one for the whole step and one for the code input.
    QTest::newRow("authenticator code")
        << false << QSize(1280, 800)
        << R"({"step": "authenticator_code", "status": 400, "error": "That code is not valid.", "operations": {"submit_code": {"inputs": {"code": {"error": "Check the code"}}}, "back": {}}})"
        << "authenticator_code"
        << "login_authenticator_code.png";
    QTest::newRow("authenticator setup")
        << false << QSize(1280, 800)
        << R"({"step": "authenticator_setup", "status": 200, "setup_secret": "JBSWY3DPEHPK3PXP", "operations": {"submit_code": {}, "back": {}}})"
        << "authenticator_setup"
        << "login_authenticator_setup.png";
    QTest::newRow("mfa")
        << false << QSize(1280, 800)
        << R"({"step": "mfa_method", "status": 200, "operations": {"choose_authenticator": {}, "skip": {}, "back": {}}})"
        << "mfa-chooser"
        << "login_mfa.png";
    QTest::newRow("credential")
        << false << QSize(1280, 800)
        << R"({"step": "credential_method", "status": 200, "operations": {"choose_password": {}, "skip": {}, "back": {}}})"
        << "credential-chooser"
        << "login_credential.png";
    QTest::newRow("email")
        << false << QSize(1280, 800)
        << R"({"step": "email", "status": 200, "operations": {"set_email": {}, "skip": {}}})"
        << "email-onboarding"
        << "login_email.png";
    // The window is taller here because states() also opens the teacher part of this form before
    // taking the picture.
    QTest::newRow("profile")
        << true << QSize(1280, 1400)
        << R"({"step": "profile", "status": 200, "operations": {"set_username": {}, "back": {}}})"
        << "registration-profile-form"
        << "login_profile.png";
    QTest::newRow("device trust")
        << false << QSize(1280, 800)
        << R"({"step": "device_trust", "status": 200, "operations": {"trust_device": {}, "skip": {}}})"
        << "device-trust"
        << "login_device_trust.png";
    QTest::newRow("security key")
        << false << QSize(1280, 800)
        << R"({"step": "security_key", "status": 200, "operations": {"use_authenticator": {}, "back": {}}})"
        << "security_key"
        << "login_security_key.png";
    QTest::newRow("error step")
        << false << QSize(1280, 800)
        << R"({"step": "error", "status": 429, "error": "Too many attempts. Please start again.", "operations": {}})"
        << "flow-error"
        << "login_error_step.png";
    // The screen has no view of its own for the step "captcha", so the key is "fallback-" followed
    // by the step's name.
    QTest::newRow("fallback")
        << false << QSize(1280, 800)
        << R"({"step": "captcha", "status": 200, "operations": {"skip": {}, "back": {}}})"
        << "fallback-captcha"
        << "login_fallback.png";
    // Same answer as the next row. With registering set, a success that came without a profile
    // step leads to the form asking for the names again.
    QTest::newRow("retry profile") << true << QSize(1280, 800)
                                   << R"({"step": "success", "status": 200, "access_token": "tok_gallery"})"
                                   << "registration-profile-retry"
                                   << "login_profile_retry.png";
    // With registering unset the same success goes straight to loading the account, which states()
    // makes fail.
    QTest::newRow("completion failed")
        << false << QSize(1280, 800) << R"({"step": "success", "status": 200, "access_token": "tok_gallery"})"
        << "login-complete"
        << "login_completion_failed.png";
    // This word is not JSON; states() must pick it out before the branch that parses the answer.
    QTest::newRow("unreachable") << false << QSize(1280, 800) << "unreachable"
                                 << "retry"
                                 << "login_unreachable.png";
  }
  void states() {
    QFETCH(bool, registering);
    QFETCH(QSize, size);
    QFETCH(QString, answer);
    QFETCH(QString, viewKey);
    QFETCH(QString, file);
    TestEnv env;
    if (answer == "unreachable") {
      // Nothing is expected to listen on this loopback port, so the connection fails. The address
      // must be changed before the screen exists, because the screen starts its flow by itself.
      AppConfig::setServerBaseUrlForTesting(QStringLiteral("http://127.0.0.1:1"));
    } else if (!answer.isEmpty()) {
      // The scripted success makes the screen read the account next; the 503 on that read holds it
      // on the completion view with an error.
      if (viewKey == "login-complete") {
        env.service().addFault({"GET", "/api/v1/auth/me", 503, R"({"detail": "Down for maintenance"})"});
      }
      // Queued under "start", so the screen's first request already receives the wanted step and
      // no earlier steps have to be clicked through.
      env.service().module<dev::AuthFlowModule>().script.push_back(
          {"start", Json::parse(answer.toStdString())});
    }
    // Declared after env and therefore destroyed before it: the screen goes away while its service
    // still exists.
    KitWindow window(size);
    auto* screen = new LoginScreen(registering);
    window.setPage(screen);
    QVERIFY(window.showAndWait());
    QVERIFY2(settle(screen, viewKey), qPrintable(screen->viewKey()));
    // settle() looks only at the view key and the running operation. Completion is tracked
    // separately, so without this wait the picture could show it still under way.
    if (viewKey == "login-complete") QTRY_VERIFY(!screen->isCompleting() && screen->errorText());
    if (viewKey == "profile") {
      screen->findChild<QAbstractButton*>("registration-apply-as-teacher")->click();
    }
    // Opens the teacher contact fields so that they are in the picture; the short wait lets the
    // form lay itself out again.
    if (viewKey == "registration-profile-form") {
      screen->findChild<QAbstractButton*>("registration-apply-as-teacher")->click();
      QTest::qWait(100);
    }
    // Three of the six digits, so that the picture shows filled and empty boxes side by side.
    if (viewKey == "email_code" || viewKey == "authenticator_code") {
      QTest::keyClicks(screen->findChild<PasscodeField*>("passcode-field")->input(), "314");
    }
    QVERIFY(saveScreenshot(&window, file));
  }
};

// The test class is defined in this source file, so the moc output has to be included after it or
// its meta-object would be missing at link time.
QTEST_MAIN(LoginGallery)
#include "tst_login_gallery.moc"
