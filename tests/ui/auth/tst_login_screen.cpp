// The sign-in and registration screen driven by the development service's
// authentication flow, as a user clicks and types through it.
#include "auth_flow_state.h"
#include "core/auth/auth_provider.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/config/app_config.h"
#include "core/net/session_store.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/auth/auth_buttons.h"
#include "ui/auth/auth_fields.h"
#include "ui/auth/auth_page.h"
#include "ui/auth/auth_profile_widgets.h"
#include "ui/kit/language_dropdown.h"
#include "ui/auth/login_screen.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/text_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QTest>

#include <memory>

namespace {

// Milliseconds, as a plain int because the QTRY macros take one; waitFor() wraps it in a chrono
// duration.
constexpr int kWait = 8000;

// Lets request bodies be compared as JSON values, so that spacing in the expected text does not
// matter.
Json parsed(const char* text) { return Json::parse(text); }

// One screen in a window like the application's, with its service.
struct Harness {
  // env is declared before window, so the service is ready before the screen is built. The spy is
  // attached before the window is shown, so no navigation can be missed.
  explicit Harness(bool registering) : window(QSize(1280, 800)) {
    screen = new LoginScreen(registering);
    navigations = std::make_unique<QSignalSpy>(screen, &LoginScreen::navigationRequested);
    window.setPage(screen);
    window.showAndWait();
  }

  // Gives null when no child has that name and type. Tests use this to check that a control is
  // absent; the others dereference the result directly and so rely on the view being drawn.
  template <typename T = QWidget>
  T* find(const QString& name) const {
    return screen->findChild<T*>(name);
  }
  // Waits for the key and for the end of the running operation, since a step may stay the same
  // across a request. After "resend_code", for instance, the view is "email_code" before and
  // after, and only the operation tells that the answer has come.
  bool waitFor(const QString& viewKey) const {
    return spinUntil([&] { return screen->viewKey() == viewKey && !screen->busyOperation(); },
                     std::chrono::milliseconds(kWait));
  }
  // Typing adds to what the field already holds, while the setText() branch, for a field without a
  // line edit, replaces it. Clear a filled field first. A failed check here returns from this
  // helper only: the test is marked failed but its body runs on.
  void type(const QString& field, const QString& text) const {
    auto* f = find<AppTextField>(field);
    QVERIFY2(f, qPrintable(field));
    f->lineEdit() ? QTest::keyClicks(f->lineEdit(), text) : f->setText(text);
  }
  // The visibility check keeps a test from pressing a button the user could not see. As in type(),
  // a failed check does not stop the calling test.
  void click(const QString& button) const {
    auto* b = find<QAbstractButton>(button);
    QVERIFY2(b, qPrintable(button));
    QVERIFY2(b->isVisible(), qPrintable(button));
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // From a fresh sign-in flow to its password step.
  bool reachPassword(const QString& identifier) const {
    // Returns false instead of asserting, so the caller must wrap the call in QVERIFY to stop at
    // the right place.
    if (!waitFor(QStringLiteral("identifier"))) return false;
    type(QStringLiteral("identifier-field"), identifier);
    click(QStringLiteral("continue-button"));
    return waitFor(QStringLiteral("password"));
  }
  // Fills the registration form and presses "Create account".
  void submitRegistration(const QString& email, const QString& username, const QString& password) const {
    // Returns right after the press, without waiting for the service; the caller waits for
    // whichever view it expects.
    QVERIFY(waitFor(QStringLiteral("registration-form")));
    type(QStringLiteral("registration-email"), email);
    type(QStringLiteral("registration-username"), username);
    type(QStringLiteral("registration-password"), password);
    type(QStringLiteral("registration-confirm-password"), password);
    click(QStringLiteral("create-account-button"));
  }
  // A missing error and an empty one both come out as an empty string, so comparing with QString()
  // means that no error is shown.
  QString error() const { return screen->card()->errorText().value_or(QString()); }
  QString title() const { return screen->card()->title(); }

  // The order of these members matters. They are built downwards and destroyed upwards, so the spy
  // goes first, then the window, and the service last.
  TestEnv env;
  KitWindow window;
  // A plain pointer with no delete in this struct. A test that deletes the screen itself must set
  // this to null and must not call the helpers that use it afterwards.
  LoginScreen* screen;
  std::unique_ptr<QSignalSpy> navigations;
};

// The path is a pattern that matches any flow id, and the operation is read from the request body.
// A body without an operation gives an empty name and is not counted.
std::size_t count(TestEnv& env, const char* operation) {
  std::size_t n = 0;
  for (const auto& r : env.service().requestsTo("POST", "/api/v1/auth/flows/.*/advance")) {
    if (r.json().value("operation", std::string()) == operation) ++n;
  }
  return n;
}

// The operations the service received, in order.
QStringList operationsSent(TestEnv& env) {
  // The positions in this list are also the indexes into the "advance" requests, which is how
  // tests find the body that belongs to an operation.
  QStringList sent;
  for (const auto& r : env.service().requestsTo("POST", "/api/v1/auth/flows/.*/advance")) {
    sent << QString::fromStdString(r.json().value("operation", std::string()));
  }
  return sent;
}

// Queues an answer to be given after the named operation, or after "start" for the opening
// request. The text is parsed during the call, so a temporary buffer will do. An answer is given
// once by default; profileSkipIsBounded() passes -1 to have it repeated.
void script(TestEnv& env, const char* after, const char* answer, int times = 1) {
  env.service().module<dev::AuthFlowModule>().script.push_back({after, Json::parse(answer), 200, times});
}

}  // namespace

// Tests that drive the screen build their own Harness, or its parts by hand in startFailures(), so
// that service state and recorded requests do not pass from one test to the next.
class TestLoginScreen : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs this before every test function and every data row, so the theme is in place
  // before a window is built.
  void init() { applyKitTheme(); }

  void signInWithPassword() {
    Harness h(false);
    QVERIFY(h.waitFor("identifier"));
    QCOMPARE(h.title(), QStringLiteral("Welcome back"));
    // Sign-in uses the wide page; the registration test checks the opposite.
    QVERIFY(h.screen->page()->isWide());
    QCOMPARE(h.find<AppTextField>("identifier-field")->label(), QStringLiteral("Email or username"));

    h.type("identifier-field", "demo@quorvane.test");
    h.click("continue-button");
    QVERIFY(h.waitFor("password"));
    QCOMPARE(h.title(), QStringLiteral("Enter your password"));
    QVERIFY(h.find("back-button")->isVisible());  // this service offers "back" here

    h.type("password-field", "demo-password");
    h.click("submit_password-button");
    // The navigation is the last thing to happen in a sign-in, so the account checks below need no
    // waiting of their own.
    QTRY_COMPARE_WITH_TIMEOUT(h.navigations->count(), 1, kWait);
    // The first argument of the first recorded emission.
    QCOMPARE(h.navigations->at(0).at(0).toString(), QStringLiteral("/feed"));
    QVERIFY(AuthProvider::instance().isAuthenticated());
    QCOMPARE(AuthProvider::instance().user()->id, QStringLiteral("user_demo"));
  }

  // Fields never submit on Enter; the focused button takes Enter like a click,
  // with the same checks.
  void enterActsOnlyOnTheFocusedButton() {
    Harness h(false);
    QVERIFY(h.waitFor("identifier"));
    auto* identifier = h.find<AppTextField>("identifier-field");
    QTest::keyClicks(identifier->lineEdit(), "teacher@quorvane.test");
    QTest::keyClick(identifier->lineEdit(), Qt::Key_Return);
    // A count of zero proves nothing while a wrongly sent request may still be on its way, so the
    // client is left to become idle first.
    QVERIFY(clientSettled());
    QCOMPARE(count(h.env, "submit_identifier"), std::size_t(0));

    auto* button = h.find<QAbstractButton>("continue-button");
    button->setFocus();
    // Key_Enter is the keypad key and Key_Return the main one; this test uses both on buttons.
    QTest::keyClick(button, Qt::Key_Enter);
    QVERIFY(h.waitFor("password"));
    QCOMPARE(count(h.env, "submit_identifier"), std::size_t(1));

    auto* password = h.find<AppTextField>("password-field");
    auto* submit = h.find<QAbstractButton>("submit_password-button");
    submit->setFocus();
    QTest::keyClick(submit, Qt::Key_Return);
    // The empty password is refused by the screen itself, which the count of zero below confirms.
    QTRY_COMPARE_WITH_TIMEOUT(password->shownError(), QStringLiteral("Please enter a password"), kWait);
    QCOMPARE(count(h.env, "submit_password"), std::size_t(0));
  }

  void refusedCodeShowsServiceTextAndEmptiesBoxes() {
    Harness h(false);
    QVERIFY(h.reachPassword("teacher@quorvane.test"));
    h.type("password-field", "demo-password");
    h.click("submit_password-button");
    QVERIFY(h.waitFor("email_code"));
    QCOMPARE(h.title(), QStringLiteral("Check your email"));

    auto* code = h.find<PasscodeField>("passcode-field");
    // The letter is dropped, leaving "123": boxes 0 to 2 hold digits and box 3, the first empty
    // one, shows a space rather than an empty text.
    QTest::keyClicks(code->input(), "12a3");
    QCOMPARE(code->input()->text(), QStringLiteral("123"));
    QCOMPARE(code->boxText(2), QStringLiteral("3"));
    QCOMPARE(code->boxText(3), QStringLiteral(" "));
    h.click("submit_code-button");
    // No waiting is needed: an incomplete code is refused on the spot and nothing is sent.
    QCOMPARE(h.error(), QStringLiteral("Enter the complete 6-digit code."));
    QCOMPARE(count(h.env, "submit_code"), std::size_t(0));

    // Added to the "123" already there: 4, 5 and 6 fill the boxes and 7 finds no room.
    QTest::keyClicks(code->input(), "4567");  // the seventh digit is refused
    QCOMPARE(code->input()->text(), QStringLiteral("123456"));
    h.click("submit_code-button");
    QTRY_COMPARE_WITH_TIMEOUT(h.error(), QStringLiteral("That code is not valid. Check it and try again."),
                              kWait);
    // A wrong code answered as part of the step empties the boxes, so the user can type again at
    // once.
    QCOMPARE(code->input()->text(), QString());
    QCOMPARE(code->boxText(0), QStringLiteral(" "));

    // A refusal of the request itself shows the service's "detail"; the step stays.
    h.env.service().addFault({"POST", "/api/v1/auth/flows/.*/advance", 400, R"({"detail": "Code expired"})"});
    // These digits are the code the other tests sign in with; here the queued fault answers in
    // place of the flow.
    QTest::keyClicks(code->input(), "246810");
    h.click("submit_code-button");
    QTRY_COMPARE_WITH_TIMEOUT(h.error(), QStringLiteral("Code expired"), kWait);
    QCOMPARE(h.screen->viewKey(), QStringLiteral("email_code"));
    // Unlike after the wrong code above, the digits stay, because the request failed and the code
    // itself was not judged by the step.
    QCOMPARE(code->input()->text(), QStringLiteral("246810"));
  }

  void startFailures_data() {
    // Only "timeout" is tested for by name; any other value takes the unreachable branch.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("text");
    QTest::newRow("time-out") << "timeout"
                              << "The authentication request timed out.";
    QTest::newRow("unreachable") << "unreachable"
                                 << "Could not reach the backend.";
  }
  // Builds the window by hand because Harness creates its service and its screen together, leaving
  // no moment to prepare the failure before the flow starts.
  void startFailures() {
    QFETCH(QString, setup);
    QFETCH(QString, text);
    TestEnv env;
    if (setup == "timeout") {
      // Shortens the client's timeouts to a hundredth, so that the held answer below comes too
      // late without a long test. The fault applies once, which leaves the later retry unhindered.
      AppConfig::setTimeoutScaleForTesting(0.01);
      env.service().addFault(
          {"POST", "/api/v1/auth/flows", 0, "", "application/json", quorvane_tests::scaledWait(1500), 1});
    } else {
      AppConfig::setServerBaseUrlForTesting(QStringLiteral("http://127.0.0.1:1"));
    }
    KitWindow window;
    auto* screen = new LoginScreen(false);
    window.setPage(screen);
    window.showAndWait();
    QTRY_COMPARE_WITH_TIMEOUT(screen->viewKey(), QStringLiteral("retry"), kWait);
    QCOMPARE(screen->card()->errorText(), std::optional(text));

    // "Try again" starts a flow that now succeeds.
    AppConfig::setTimeoutScaleForTesting(1.0);
    // Both settings are put back for both rows, and before the press, since the retry uses them at
    // once.
    AppConfig::setServerBaseUrlForTesting(QString::fromStdString(env.service().baseUrl()));
    QTest::mouseClick(screen->findChild<QAbstractButton*>("retry-button"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(screen->viewKey(), QStringLiteral("identifier"), kWait);
    QVERIFY(!screen->card()->errorText());
  }

  void registrationSendsTypedPasswordAndProfile() {
    // Follows a registration from the typed form to the stored profile: checks made by the screen,
    // the steps it answers itself, and the exact bodies the service receives.
    Harness h(true);
    QVERIFY(h.waitFor("registration-form"));
    QCOMPARE(h.title(), QStringLiteral("Create your account"));
    QVERIFY(!h.screen->page()->isWide());  // no brand panel when registering
    h.type("registration-email", "mina@quorvane.test");
    h.type("registration-username", "mina k!");
    // The field leaves out the space and the exclamation mark while typing, so "mina k!" becomes
    // "minak", which is also what is sent later.
    QCOMPARE(h.find<AppTextField>("registration-username")->text(), QStringLiteral("minak"));
    h.type("registration-password", "correct-horse");
    // Differs from the password only in its first letter, which shows that the comparison respects
    // case.
    h.type("registration-confirm-password", "Correct-horse");
    h.click("create-account-button");
    QCOMPARE(h.find<AppTextField>("registration-confirm-password")->shownError(),
             QStringLiteral("Passwords do not match"));
    QCOMPARE(count(h.env, "submit_identifier"), std::size_t(0));

    // Replaces the text; h.type() would add to the wrong confirmation.
    h.find<AppTextField>("registration-confirm-password")->setText("correct-horse");
    h.click("create-account-button");
    // The credential and new-password steps are answered by the screen itself.
    QVERIFY(h.waitFor("email_code"));
    // Three requests have gone out by now: submit_identifier, choose_password and submit_password.
    // That is why the typed password is found at index 2 below.
    QCOMPARE(count(h.env, "choose_password"), std::size_t(1));
    const auto advances = h.env.service().requestsTo("POST", "/api/v1/auth/flows/.*/advance");
    QCOMPARE(advances[0].json()["data"],
             parsed(R"({"identifier": "mina@quorvane.test", "username": "minak"})"));
    QCOMPARE(advances[2].json()["data"], parsed(R"({"password": "correct-horse"})"));

    QTest::keyClicks(h.find<PasscodeField>("passcode-field")->input(), "246810");
    h.click("submit_code-button");
    QVERIFY(h.waitFor("registration-profile-form"));
    QCOMPARE(h.title(), QStringLiteral("Complete your profile"));

    // Equal languages and an empty teacher contact hold the form back.
    auto* study = h.find<LanguageDropdown>("registration-study-language");
    auto* translation = h.find<LanguageDropdown>("registration-translation-language");
    QCOMPARE(study->field()->text(), QStringLiteral("English"));
    QCOMPARE(translation->field()->text(), QStringLiteral("Persian"));
    // The translation language becomes English like the study language, so both fields must
    // complain.
    translation->choose(QStringLiteral("en"));
    h.click("registration-apply-as-teacher");
    QVERIFY(h.find("registration-teacher-instagram")->isVisible());
    h.type("registration-profile-first-name", "  Mina ");
    h.type("registration-profile-last-name", "Karimi");
    // One press reports every problem at once, on the fields concerned, and sends nothing.
    h.click("set_username-button");
    QCOMPARE(study->field()->shownError(), QStringLiteral("Choose a different translation language"));
    QCOMPARE(translation->field()->shownError(), QStringLiteral("Choose a different study language"));
    QCOMPARE(h.find<AppTextField>("registration-teacher-instagram")->shownError(),
             QStringLiteral("Add at least one contact method"));
    QCOMPARE(count(h.env, "set_username"), std::size_t(0));

    study->choose(QStringLiteral("de"));
    translation->choose(QStringLiteral("fa"));
    // A single contact is enough to pass. The blanks around it, like those around the first name,
    // are gone in the request below.
    h.type("registration-teacher-telegram", " @mina ");
    h.click("set_username-button");
    QTRY_COMPARE_WITH_TIMEOUT(h.navigations->count(), 1, kWait);
    const auto patch = h.env.service().requestsTo("PATCH", "/api/v1/auth/me/profile");
    QCOMPARE(patch.size(), std::size_t(1));
    // Compares the whole body, so the contacts left empty must be sent as empty strings and an
    // additional key would fail the test.
    QCOMPARE(
        patch[0].json(),
        parsed(
            R"({"first_name": "Mina", "last_name": "Karimi", "study_language": "de", "translation_language": "fa", "apply_as_teacher": true, "teacher_instagram": "", "teacher_telegram": "@mina", "teacher_whatsapp": "", "teacher_other_contacts": ""})"));
    // The typed password was used, so the notice checked in the next test must not appear.
    QVERIFY(!GlassNotification::current());
  }

  // A service that never asks for a password: the user is told it was not kept.
  void unusedRegistrationPasswordIsReported() {
    Harness h(true);
    // With both switches off the service goes from the identifier to the e-mail code and then to
    // success, so neither the password nor the profile is ever asked for.
    h.env.service().module<dev::AuthFlowModule>().registrationAsksPassword = false;
    h.env.service().module<dev::AuthFlowModule>().registrationAsksProfile = false;
    h.submitRegistration("omid@quorvane.test", "omid", "typed-password");
    QVERIFY(h.waitFor("email_code"));
    QTest::keyClicks(h.find<PasscodeField>("passcode-field")->input(), "246810");
    h.click("submit_code-button");
    // The flow has succeeded without a profile step, so the screen itself asks for the names
    // before it completes.
    QVERIFY(h.waitFor("registration-profile-retry"));
    QCOMPARE(h.title(), QStringLiteral("Complete your profile"));
    // Must come before the loop, which dereferences the current notification.
    QVERIFY(GlassNotification::current());
    bool told = false;
    // The notice is one of several possible texts inside the notification, so each text view is
    // compared.
    for (auto* text : GlassNotification::current()->findChildren<TextView*>()) {
      told = told || text->text() == QLatin1String(LoginScreen::kUnusedPasswordNotice);
    }
    QVERIFY(told);
    // Nothing is completed until both names are given.
    h.click("finish-registration-button");
    // A completion would read the account through the API client: that read
    // would have been answered once the client is idle after a later request.
    QVERIFY(clientSettled());
    // No read of the account means that the press without names did not start the completion.
    QVERIFY(h.env.service().requestsTo("GET", "/api/v1/auth/me").empty());
    h.type("retry-first-name", "Omid");
    h.type("retry-last-name", "Rahimi");
    h.click("finish-registration-button");
    QTRY_COMPARE_WITH_TIMEOUT(h.navigations->count(), 1, kWait);
  }

  // Every step the service can return is drawn with its view and texts.
  void stepViews_data() {
    QTest::addColumn<bool>("registering");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("viewKey");
    QTest::addColumn<QString>("title");
    // Names a control that must be visible in the view; an empty name skips that check.
    QTest::addColumn<QString>("control");
    QTest::newRow("method")
        << false
        << R"({"step": "method", "status": 200, "operations": {"choose_password": {}, "choose_email_code": {}, "back": {}}})"
        << "method-chooser"
        << "Choose how to sign in"
        << "choose_email_code-button";
    // This step carries a minimum length of its own; registrationPasswordBelowServiceMinimum()
    // shows that it takes effect.
    QTest::newRow("new password")
        << false
        << R"({"step": "new_password", "status": 200, "operations": {"submit_password": {"inputs": {"password": {"min_length": 12}}}, "skip": {}}})"
        << "new_password"
        << "Create a secure password"
        << "confirm-password-field";
    QTest::newRow("authenticator code")
        << false
        << R"({"step": "authenticator_code", "status": 200, "operations": {"submit_code": {}, "choose_security_key": {}}})"
        << "authenticator_code"
        << "Enter your security code"
        << "choose_security_key-button";
    QTest::newRow("authenticator setup")
        << false
        << R"({"step": "authenticator_setup", "status": 200, "setup_secret": "JBSWY3DPEHPK3PXP", "operations": {"submit_code": {}}})"
        << "authenticator_setup"
        << "Enter your security code"
        << "setup-secret";
    QTest::newRow("second factor")
        << false
        << R"({"step": "mfa_method", "status": 200, "operations": {"choose_authenticator": {}, "skip": {}}})"
        << "mfa-chooser"
        << "Welcome back"
        << "choose_authenticator-button";
    QTest::newRow("credential")
        << false
        << R"({"step": "credential_method", "status": 200, "operations": {"choose_password": {}, "skip": {}}})"
        << "credential-chooser"
        << "Welcome back"
        << "skip-button";
    QTest::newRow("email")
        << false << R"({"step": "email", "status": 200, "operations": {"set_email": {}, "skip": {}}})"
        << "email-onboarding"
        << "Welcome back"
        << "set_email-button";
    QTest::newRow("device trust")
        << false
        << R"({"step": "device_trust", "status": 200, "operations": {"trust_device": {}, "skip": {}}})"
        << "device-trust"
        << "Trust this device?"
        << "trust_device-button";
    QTest::newRow("security key")
        << false
        << R"({"step": "security_key", "status": 200, "operations": {"use_authenticator": {}, "back": {}}})"
        << "security_key"
        << "Welcome back"
        << "use_authenticator-button";
    QTest::newRow("error")
        << false << R"({"step": "error", "status": 429, "error": "Too many attempts.", "operations": {}})"
        << "flow-error"
        << "Welcome back"
        << "flow-error-button";
    // A step the screen does not know still gets a view, named after the step, with buttons for
    // the operations offered.
    QTest::newRow("unknown step") << false
                                  << R"({"step": "captcha", "status": 200, "operations": {"skip": {}}})"
                                  << "fallback-captcha"
                                  << "Welcome back"
                                  << "skip-button";
    // A sign-in has no form for the profile step, and without "skip" it cannot pass it either, so
    // the fallback view appears.
    QTest::newRow("profile without skip")
        << false << R"({"step": "profile", "status": 200, "operations": {"set_username": {}}})"
        << "fallback-profile"
        << "Complete your profile"
        << "";
    // The same step during a registration gives the real form. The error nested under the username
    // input must reach that field.
    QTest::newRow("registration profile")
        << true
        << R"({"step": "profile", "status": 200, "operations": {"set_username": {"inputs": {"username": {"error": "Taken"}}}}})"
        << "registration-profile-form"
        << "Complete your profile"
        << "registration-study-language";
  }
  // Puts one step in the place of the flow's opening answer and checks the view drawn for it, so
  // no row depends on the steps that would normally come before.
  void stepViews() {
    QFETCH(bool, registering);
    QFETCH(QString, answer);
    QFETCH(QString, viewKey);
    QFETCH(QString, title);
    QFETCH(QString, control);
    Harness h(registering);
    script(h.env, "start", answer.toUtf8().constData());
    QVERIFY2(h.waitFor(viewKey), qPrintable(h.screen->viewKey()));
    QCOMPARE(h.title(), title);
    // The widget of a view carries the view key as its object name.
    QVERIFY(h.find(viewKey));
    if (!control.isEmpty()) {
      QVERIFY2(h.find(control), qPrintable(control));
      QVERIFY(h.find(control)->isVisible());
    }
    if (viewKey == "authenticator_setup")
      QCOMPARE(h.find<QLabel>("setup-secret")->text(), QStringLiteral("JBFHX9CSUMMI2IFV"));
    if (viewKey == "flow-error") QCOMPARE(h.error(), QStringLiteral("Too many attempts."));
    if (viewKey == "registration-profile-form") {
      QCOMPARE(h.find<SupportedField>("registration-profile-username")->field()->shownError(),
               QStringLiteral("Taken"));
    }
    // Only steps that offer "back" show it.
    auto* back = h.find("back-button");
    // Searches the raw answer for the quoted word, so the expectation follows from the row itself.
    // Of the rows above, "method" and "security key" offer it.
    const bool offersBack = answer.contains(QLatin1String("\"back\""));
    // A button that was never created and one that is hidden both count as not shown.
    QCOMPARE(back && back->isVisible(), offersBack);
  }

  // The screen answers a sign-in profile step with "skip" by itself, but stops
  // when the service keeps asking, and lets the user continue by hand.
  void profileSkipIsBounded() {
    Harness h(false);
    // The same profile step comes back after every operation, so a screen that skipped without a
    // limit would never stop.
    script(h.env, "", R"({"step": "profile", "status": 200, "operations": {"skip": {}, "set_username": {}}})",
           -1);
    QVERIFY(h.waitFor("identifier"));
    h.type("identifier-field", "demo");
    h.click("continue-button");
    QVERIFY(h.waitFor("fallback-profile"));
    const std::size_t skips = count(h.env, "skip");
    // Four skips come first and each deferred one allowed by the constant adds five. With a limit
    // of 2, for example, this would be 4 + 2 * 5 = 14.
    QCOMPARE(skips, std::size_t(4 + LoginScreen::kMaxDeferredSkips * 5));
    QVERIFY(clientSettled());
    // The count must be unchanged once the client is idle; otherwise the screen would still be
    // skipping in the background.
    QCOMPARE(count(h.env, "skip"), skips);
    h.click("skip-button");
    QVERIFY(h.waitFor("fallback-profile"));
    // The user's press sends one skip and the screen follows with four more before it stops again.
    QCOMPARE(count(h.env, "skip"), skips + 5);
  }

  // Sign-in never shows a profile form: a profile step the service lets go is skipped.
  void profileStepOfSignInIsSkipped() {
    Harness h(false);
    // Set before the identifier is sent, so that the flow of this account includes the profile
    // step.
    h.env.service().module<dev::AuthFlowModule>().accounts["user_demo"].askProfile = true;
    QVERIFY(h.reachPassword("demo@quorvane.test"));
    h.type("password-field", "demo-password");
    h.click("submit_password-button");
    QTRY_COMPARE_WITH_TIMEOUT(h.navigations->count(), 1, kWait);
    // One skip, sent by the screen, since the test itself never presses such a button.
    QCOMPARE(count(h.env, "skip"), std::size_t(1));
  }

  // The seeded account that meets every onboarding step, answered by hand
  // where the user must choose and by the screen where it may.
  void signInThroughEveryOnboardingStep() {
    QStringList logLines;
    // Installed before the Harness so that start-up lines are caught too. The lambda refers to a
    // local list, so the sink has to be removed before this function ends.
    AppLogger::setSinkForTesting([&](LogLevel, const QString& line) { logLines << line; });
    Harness h(false);
    QVERIFY(h.waitFor("identifier"));
    h.type("identifier-field", "steps@quorvane.test");
    h.click("continue-button");
    QVERIFY(h.waitFor("method-chooser"));
    QCOMPARE(h.title(), QStringLiteral("Choose how to sign in"));
    QVERIFY(h.find("choose_email_code-button")->isVisible());
    h.click("choose_password-button");
    QVERIFY(h.waitFor("password"));
    h.type("password-field", "demo-password");
    h.click("submit_password-button");

    QVERIFY(h.waitFor("mfa-chooser"));
    QVERIFY(h.find("skip-button")->isVisible());
    h.click("choose_authenticator-button");
    QVERIFY(h.waitFor("authenticator_setup"));
    QCOMPARE(h.screen->card()->description(),
             QStringLiteral("Add the secret to your authenticator app, then enter its code."));
    // Kept in order to search the log for it at the end; the service provides it, so the test
    // cannot know it beforehand.
    const QString secret = h.find<QLabel>("setup-secret")->text();
    QCOMPARE(secret.size(), 16);
    // The user has to copy the secret into another application, so the label must allow selecting
    // it.
    QVERIFY(h.find<QLabel>("setup-secret")->textInteractionFlags() & Qt::TextSelectableByMouse);
    QTest::keyClicks(h.find<PasscodeField>("passcode-field")->input(), "246810");
    h.click("submit_code-button");

    QVERIFY(h.waitFor("credential-chooser"));
    QCOMPARE(h.find<QAbstractButton>("skip-button")->text(), QStringLiteral("Continue without a password"));
    h.click("choose_password-button");
    QVERIFY(h.waitFor("new_password"));
    QCOMPARE(h.title(), QStringLiteral("Create a secure password"));
    // Typing adds to a field's text, so anything carried over from the earlier password step is
    // removed first.
    h.find<AppTextField>("password-field")->setText(QString());
    h.type("password-field", "a-new-password");
    h.type("confirm-password-field", "a-new-password");
    h.click("submit_password-button");

    QVERIFY(h.waitFor("email-onboarding"));
    QVERIFY(!h.find("back-button"));
    h.find<AppTextField>("onboarding-email")->setText(QString());
    // The blanks are typed on purpose; the request checked below must carry the address without
    // them.
    h.type("onboarding-email", " sami@quorvane.test ");
    h.click("set_email-button");
    // The profile step is skipped without being drawn as a form.
    QVERIFY(h.waitFor("device-trust"));
    QCOMPARE(h.title(), QStringLiteral("Trust this device?"));
    QCOMPARE(h.find<QAbstractButton>("skip-button")->text(), QStringLiteral("Not now"));
    h.click("trust_device-button");
    QTRY_COMPARE_WITH_TIMEOUT(h.navigations->count(), 1, kWait);
    QCOMPARE(AuthProvider::instance().user()->email, QStringLiteral("sami@quorvane.test"));
    // Nine of these were pressed by the test. The "skip" before "trust_device" is the screen's own
    // answer to the profile step.
    QCOMPARE(operationsSent(h.env), QStringList({"submit_identifier", "choose_password", "submit_password",
                                                 "choose_authenticator", "submit_code", "choose_password",
                                                 "submit_password", "set_email", "skip", "trust_device"}));
    const auto advances = h.env.service().requestsTo("POST", "/api/v1/auth/flows/.*/advance");
    // Index 6 is the second submit_password, the one for the new password, and index 7 is
    // set_email.
    QCOMPARE(advances[6].json()["data"], parsed(R"({"password": "a-new-password"})"));
    QCOMPARE(advances[7].json()["data"], parsed(R"({"email": "sami@quorvane.test"})"));
    AppLogger::setSinkForTesting({});
    for (const QString& line : logLines) {
      // The three secrets of this run: the authenticator secret, the new password and the code.
      for (const QString& secretText : {secret, QStringLiteral("a-new-password"), QStringLiteral("246810")}) {
        QVERIFY2(!line.contains(secretText), qPrintable(line));
      }
    }
  }

  // An authenticator account may turn to a security key, which this build
  // cannot use, and back to its code.
  void authenticatorCodeWithSecurityKeyDetour() {
    Harness h(false);
    // A reference into the service's own account table, so the two assignments below change what
    // the flow will ask.
    auto& options = h.env.service().module<dev::AuthFlowModule>().accounts["user_demo"];
    options.secondFactor = "authenticator";
    options.securityKey = true;
    QVERIFY(h.reachPassword("demo"));
    h.type("password-field", "demo-password");
    h.click("submit_password-button");
    QVERIFY(h.waitFor("authenticator_code"));
    QCOMPARE(h.screen->card()->description(), QStringLiteral("Enter the code from your authenticator app."));
    // The code view is shared with the set-up step, so the secret's label exists here but must
    // stay hidden; the same goes for the resend button.
    QVERIFY(!h.find("setup-secret")->isVisible());
    QVERIFY(!h.find("resend_code-button")->isVisible());
    h.click("choose_security_key-button");
    QVERIFY(h.waitFor("security_key"));
    QVERIFY(h.find("security-key-notice")->isVisible());
    h.click("use_authenticator-button");
    // Choosing the security key must not use up the flow: the code step can be reached again and
    // still accepts a code.
    QVERIFY(h.waitFor("authenticator_code"));
    QTest::keyClicks(h.find<PasscodeField>("passcode-field")->input(), "246810");
    h.click("submit_code-button");
    QTRY_COMPARE_WITH_TIMEOUT(h.navigations->count(), 1, kWait);
  }

  // A forgotten password: a code to the e-mail, then a new password.
  void forgottenPasswordIsReplaced() {
    Harness h(false);
    QVERIFY(h.reachPassword("demo@quorvane.test"));
    h.click("recover_password-button");
    QVERIFY(h.waitFor("email_code"));
    // The view stays the same, so the wait after this press depends on the operation being marked
    // as running before the click returns.
    h.click("resend_code-button");
    QVERIFY(h.waitFor("email_code"));
    QTest::keyClicks(h.find<PasscodeField>("passcode-field")->input(), "246810");
    h.click("submit_code-button");
    QVERIFY(h.waitFor("new_password"));
    // Five characters, below the minimum of eight, typed equally in both fields so that only the
    // length can be at fault.
    h.type("password-field", "short");
    h.type("confirm-password-field", "short");
    h.click("submit_password-button");
    QCOMPARE(h.find<AppTextField>("password-field")->shownError(),
             QStringLiteral("Password must be at least 8 characters"));
    h.find<AppTextField>("password-field")->setText("replaced-password");
    h.find<AppTextField>("confirm-password-field")->setText("replaced-password");
    h.click("submit_password-button");
    QTRY_COMPARE_WITH_TIMEOUT(h.navigations->count(), 1, kWait);
    // The short password left no trace here: submit_password appears once, for the accepted one.
    QCOMPARE(operationsSent(h.env), QStringList({"submit_identifier", "recover_password", "resend_code",
                                                 "submit_code", "submit_password"}));
  }

  // Too many wrong passwords end the flow; "Restart authentication" starts
  // another with the typed identifier kept.
  void tooManyAttemptsEndInTheErrorStep() {
    Harness h(false);
    // The first wrong password leaves the step in place and the second one ends the flow.
    h.env.service().module<dev::AuthFlowModule>().maxAttempts = 2;
    QVERIFY(h.reachPassword("demo@quorvane.test"));
    h.type("password-field", "wrong-password");
    h.click("submit_password-button");
    QTRY_COMPARE_WITH_TIMEOUT(h.error(), QStringLiteral("Incorrect email or password."), kWait);
    QCOMPARE(h.screen->viewKey(), QStringLiteral("password"));
    // Nothing is typed again: the password field keeps its text after a refusal, so the same wrong
    // password is sent a second time.
    h.click("submit_password-button");
    QVERIFY(h.waitFor("flow-error"));
    QCOMPARE(h.error(), QStringLiteral("Too many attempts. Please start again."));
    h.click("flow-error-button");
    QVERIFY(h.waitFor("identifier"));
    QCOMPARE(h.error(), QString());
    QCOMPARE(h.find<AppTextField>("identifier-field")->text(), QStringLiteral("demo@quorvane.test"));
    // One start from opening the screen and one from the restart.
    QCOMPARE(h.env.service().requestsTo("POST", "/api/v1/auth/flows").size(), std::size_t(2));
  }

  // A service minimum above the typed password's length stops the
  // registration automation on the new-password step, which then asks.
  void registrationPasswordBelowServiceMinimum() {
    Harness h(true);
    script(
        h.env, "choose_password",
        R"({"step": "new_password", "status": 200, "operations": {"submit_password": {"inputs": {"password": {"min_length": 12}}}}})");
    // "nine-char" has nine characters: enough for the form's minimum of eight, too few for the
    // twelve the scripted step asks for.
    h.submitRegistration("lena@quorvane.test", "lena", "nine-char");
    QVERIFY(h.waitFor("new_password"));
    // The screen chose the password step by itself but did not send the password it knew would be
    // too short.
    QCOMPARE(operationsSent(h.env), QStringList({"submit_identifier", "choose_password"}));
    h.find<AppTextField>("password-field")->setText("twelve-chars");
    h.click("submit_password-button");
    // The confirmation still holds the registration's nine characters.
    QCOMPARE(h.find<AppTextField>("confirm-password-field")->shownError(),
             QStringLiteral("Password must be at least 12 characters"));
    // Exactly twelve characters, the shortest password this step takes.
    h.find<AppTextField>("confirm-password-field")->setText("twelve-chars");
    h.click("submit_password-button");
    QVERIFY(h.waitFor("email_code"));
    const auto advances = h.env.service().requestsTo("POST", "/api/v1/auth/flows/.*/advance");
    // Index 2 is the first password sent, so the press with the old confirmation did not reach the
    // service.
    QCOMPARE(advances[2].json()["data"], parsed(R"({"password": "twelve-chars"})"));
  }

  // A sign-in whose account cannot be loaded offers "Try again", which
  // completes without a new flow.
  void failedCompletionOffersTryAgain() {
    Harness h(false);
    QVERIFY(h.reachPassword("demo"));
    // Added only after the password step is reached, and for one request, so the first read of the
    // account fails and the retry succeeds.
    h.env.service().addFault(
        {"GET", "/api/v1/auth/me", 503, R"({"detail": "Down for maintenance"})", "application/json", 0, 1});
    h.type("password-field", "demo-password");
    h.click("submit_password-button");
    // Waits for the button and not just for the view, because the completion view is also there
    // while the account is still being read.
    QTRY_VERIFY_WITH_TIMEOUT(h.find("complete-retry-button") && h.find("complete-retry-button")->isVisible(),
                             kWait);
    QCOMPARE(h.screen->viewKey(), QStringLiteral("login-complete"));
    QCOMPARE(h.title(), QStringLiteral("Welcome back"));
    // The fallback text makes the comparison fail if the provider has no error; with an empty
    // fallback, two missing errors would count as equal.
    QCOMPARE(h.error(), AuthProvider::instance().authError().value_or(QStringLiteral("(none)")));
    QCOMPARE(h.navigations->count(), 0);
    h.click("complete-retry-button");
    QTRY_COMPARE_WITH_TIMEOUT(h.navigations->count(), 1, kWait);
    // Still the single start made when the screen opened: the retry used the session already
    // obtained.
    QCOMPARE(h.env.service().requestsTo("POST", "/api/v1/auth/flows").size(), std::size_t(1));
  }

  void doublePressSendsOneRequest() {
    Harness h(false);
    QVERIFY(h.waitFor("identifier"));
    // Delays the answer by 300 ms, so that the presses below fall within the running request.
    h.env.service().addFault({"POST", "/api/v1/auth/flows/.*/advance", 0, "", "application/json", 300, 1});
    h.type("identifier-field", "demo@quorvane.test");
    auto* button = h.find<PrimaryAuthButton>("continue-button");
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isLoading());
    QVERIFY(!h.find<AppTextField>("identifier-field")->isEnabled());
    // Calls the button's own action directly, so the refusal has to hold for this path as well as
    // for the mouse click that follows.
    button->press();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(h.waitFor("password"));
    // Three presses, one request.
    QCOMPARE(count(h.env, "submit_identifier"), std::size_t(1));
  }

  void leavingDuringARequestChangesNothing() {
    Harness h(false);
    QVERIFY(h.reachPassword("demo@quorvane.test"));
    dev::Fault held{"POST", "/api/v1/auth/flows/.*/advance", 0, "", "application/json", 0, 1};
    // The gate is shared: the copy of the fault given to the service and the one kept here point
    // to the same object, so the test can open it later.
    held.gate = std::make_shared<dev::FaultGate>();
    h.env.service().addFault(held);
    h.type("password-field", "demo-password");
    h.click("submit_password-button");
    // Attached while the screen is alive; the spy keeps its count after the screen has been
    // deleted.
    QSignalSpy navigations(h.screen, &LoginScreen::navigationRequested);
    // The screen may only be deleted once the service really holds the request; earlier, there
    // would be no answer to come in late.
    QVERIFY(spinUntil([&] { return held.gate->held() == 1; }));
    delete h.screen;
    // The Harness must not be left with a dangling pointer.
    h.screen = nullptr;
    // Releases the answer only now, when the screen that asked for it no longer exists.
    held.gate->open();
    // The flow has a connection of its own: its answer has been handled once
    // the session token it carries is stored. What the screen would do next
    // goes through the API client (the account, then the labels), and the
    // move on follows the labels' answer a turn of the event loop later.
    const QString tokenKey = QString::fromLatin1(SessionStore::kTokenKey);
    QVERIFY(spinUntil([&] { return h.env.secrets().contains(tokenKey); }));
    QVERIFY(clientSettled());
    QVERIFY(queuedTurn());
    QCOMPARE(navigations.count(), 0);
    // The token was stored, but no one went on to load the account, so the user does not count as
    // signed in.
    QVERIFY(!AuthProvider::instance().isAuthenticated());
  }

  void expiredSessionMessageStaysUntilAnError() {
    Harness h(false);
    h.env.signIn();
    awaitTask(AuthProvider::instance().loadUser());
    // Comes after the screen is already on display, so the message has to be picked up from the
    // changed session state.
    SessionStatus::instance().markExpired();
    QVERIFY(h.waitFor("identifier"));
    QCOMPARE(h.error(), QStringLiteral("Your session has expired. Please sign in again."));
    h.type("identifier-field", "demo@quorvane.test");
    h.click("continue-button");
    QVERIFY(h.waitFor("password"));
    // Moving on to another step without an error must not remove the message.
    QCOMPARE(h.error(), QStringLiteral("Your session has expired. Please sign in again."));
    h.type("password-field", "not-the-password");
    h.click("submit_password-button");
    // The first real error takes the place of the message.
    QTRY_COMPARE_WITH_TIMEOUT(h.error(), QStringLiteral("Incorrect email or password."), kWait);
  }

  // Runs a sign-in with a wrong and a right password and a code, then searches every log line for
  // what was typed and for the start of a token.
  void passwordsAndCodesNeverReachTheLog() {
    QStringList lines;
    AppLogger::setSinkForTesting([&](LogLevel, const QString& line) { lines << line; });
    {
      // The inner block destroys the Harness before the sink is removed, so that lines written
      // while the screen closes are searched too.
      Harness h(false);
      QVERIFY(h.reachPassword("teacher@quorvane.test"));
      h.type("password-field", "wrong-password-1");
      h.click("submit_password-button");
      QTRY_VERIFY_WITH_TIMEOUT(!h.error().isEmpty(), kWait);
      // Replaces the wrong password, which the field still holds after the refusal.
      h.find<AppTextField>("password-field")->setText("demo-password");
      h.click("submit_password-button");
      QVERIFY(h.waitFor("email_code"));
      QTest::keyClicks(h.find<PasscodeField>("passcode-field")->input(), "246810");
      h.click("submit_code-button");
      QTRY_COMPARE_WITH_TIMEOUT(h.navigations->count(), 1, kWait);
    }
    AppLogger::setSinkForTesting({});
    // Without any lines the loop below would pass without having checked anything.
    QVERIFY(!lines.isEmpty());
    for (const QString& line : lines) {
      for (const char* secret : {"wrong-password-1", "demo-password", "246810", "tok_"}) {
        QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));
      }
    }
  }

  void passwordFieldChecks_data() {
    QTest::addColumn<QString>("text");
    // A null text means that there is no confirmation to compare with, which is different from a
    // confirmation left empty.
    QTest::addColumn<QString>("match");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << QString() << "Please enter a password";
    QTest::newRow("seven characters") << "1234567" << QString() << "Password must be at least 8 characters";
    // Blanks count as characters and are not trimmed, so eight of them meet the minimum; the empty
    // message means accepted.
    QTest::newRow("eight spaces") << "        " << QString() << "";
    QTest::newRow("differs by case") << "Password1"
                                     << "password1"
                                     << "Passwords do not match";
    QTest::newRow("matches") << "password1"
                             << "password1"
                             << "";
  }
  void passwordFieldChecks() {
    QFETCH(QString, text);
    QFETCH(QString, match);
    QFETCH(QString, message);
    // Eight is the minimum length the rows are written for; the null text is turned into a missing
    // confirmation here.
    const auto result =
        PasswordField::check(text, 8, match.isNull() ? std::nullopt : std::optional<QString>(match));
    // An accepted password gives no value, which is read as the empty message of the rows.
    QCOMPARE(result.value_or(QString()), message);
  }

  void emailFieldChecks() {
    // The flag asks for an e-mail address. Without it "dana" passes, as a user name would in the
    // sign-in field.
    QCOMPARE(EmailField::check(QStringLiteral("dana"), false), std::nullopt);
    QCOMPARE(EmailField::check(QStringLiteral("dana"), true),
             std::optional(QStringLiteral("Please enter a valid email")));
    // Blanks alone count as nothing entered and get the message for an empty field, not the one
    // for a bad address.
    QCOMPARE(EmailField::check(QStringLiteral("   "), true),
             std::optional(QStringLiteral("Please enter your email")));
    // Surrounding blanks are ignored, and the check is loose: a domain without a dot is accepted.
    QCOMPARE(EmailField::check(QStringLiteral(" a@b "), true), std::nullopt);
  }

  // The window is frameless: at every width, the narrowest included, the
  // page keeps the bar that moves, minimises and closes it.
  void pageFrameKeepsTheWindowButtonsAtEveryWidth() {
    applyKitTheme();
    for (int width : {801, 800, 640}) {
      KitWindow window(QSize(width, 700));
      auto* page = new AuthPage(new AuthCard("T", "D", std::nullopt, new QWidget()), true);
      window.setPage(page);
      window.showAndWait();
      // The bar may be put in place only after the window is shown, so this is tried repeatedly
      // before the buttons are looked up.
      QTRY_VERIFY(page->hasTitleBar());
      for (const char* name : {"window-minimize", "window-maximize", "window-close"}) {
        auto* button = page->findChild<QWidget*>(QLatin1String(name));
        // A missing button stops the check before isVisible() is called on null, and the message
        // names the button.
        QVERIFY2(button && button->isVisible(), name);
      }
      // The brand row shows the application's own logo image.
      auto* logo = page->findChild<QWidget*>(QStringLiteral("auth-logo"));
      // The property tells an image really drawn from a widget that merely has the right name.
      QVERIFY(logo && logo->property("showsImage").toBool());
      QVERIFY(!page->findChild<QWidget*>(QStringLiteral("auth-logo-placeholder")));
      // Nobody has pressed Tab yet: no focus ring on the window buttons.
      for (auto* item : page->findChildren<HoverClickWidget*>()) QVERIFY(!item->showsFocusRing());
      // One picture is enough for checking by eye; the other widths are covered by the checks
      // alone.
      if (width == 800) QVERIFY(saveScreenshot(&window, QStringLiteral("auth_page_800.png")));
    }
  }
};

QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
