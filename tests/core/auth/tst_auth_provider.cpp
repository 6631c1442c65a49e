// The session as the whole application sees it: restoring it at start,
// completing a sign-in or registration, expiry, signing out, the account
// calls, the account record and the language table.
#include "auth_flow_state.h"
#include "core/auth/auth_provider.h"
#include "core/auth/pending_profile.h"
#include "core/auth/user.h"
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/config/app_config.h"
#include "core/config/languages.h"
#include "core/labels/label_service.h"
#include "core/library/move_clipboard.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "core/routing/app_routes.h"
#include "core/routing/navigation_helper.h"
#include "core/routing/router.h"
#include "core/workspace/workspace_service.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"

#include <QSignalSpy>
#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QTest>

#include <memory>

namespace {

// Reads through a fresh SessionStore, so the tests see what is stored and not what the provider
// remembers. A failed read and an empty store both come back as nullopt.
std::optional<QString> storedToken() {
  auto outcome = awaitTask(SessionStore().getAccessToken());
  return outcome.ok() ? outcome.get() : std::nullopt;
}

// Compared word for word with sessionMessage() after a refused restore and after a 401 in a
// running session, so both paths have to give the same text.
const QString kExpired = QStringLiteral("Your session has expired. Please sign in again.");

// A preference store that refuses to remove anything, as a broken disk would.
class RefusingRemoveStore : public KeyValueStore {
 public:
  // The wrapped store keeps its data in the file at path. Reads and writes pass through to it, so
  // removal is the one operation that fails for the provider.
  explicit RefusingRemoveStore(const QString& path) : m_inner(path) {}
  std::optional<QString> getString(const QString& key) const override { return m_inner.getString(key); }
  void setString(const QString& key, const QString& value) override { m_inner.setString(key, value); }
  // Throws instead of ignoring the call, so a sign-out that clears preferences meets an exception
  // in the middle of its steps and still has to finish.
  void remove(const QString&) override { throw FormatError(QStringLiteral("preference store is read-only")); }
  bool contains(const QString& key) const override { return m_inner.contains(key); }

 private:
  SettingsKeyValueStore m_inner;
};

// Holds the next POST /auth/logout at the service until the test opens the gate.
std::shared_ptr<dev::FaultGate> holdNextSignOut(dev::DevService& service) {
  // The gate is shared: the service waits on it, while the test reads held() to learn that the
  // request has arrived and calls open() to release it.
  auto gate = std::make_shared<dev::FaultGate>();
  dev::Fault hold;
  hold.method = "POST";
  hold.pathRegex = "/api/v1/auth/logout";
  // Status 0 sets no canned answer. Once the gate opens, the service handles the request itself,
  // so the sign-out really takes place there.
  hold.status = 0;
  // Holds one request and no more. A second sign-out sent meanwhile passes straight through, which
  // aLateSignOutLeavesTheNextAccount relies on.
  hold.times = 1;
  hold.gate = gate;
  service.addFault(hold);
  return gate;
}

// Runs a registration through the provider up to the step "success".
void registerThroughFlow(AuthProvider& auth, const char* email, const char* username) {
  // Each step consumes the state returned by the one before and yields the next, so the calls
  // below can't be reordered.
  auto step = [&](AuthFlowState state, const char* op, Json data) {
    auto outcome =
        awaitTask(auth.advanceAuthFlow(std::move(state), QString::fromLatin1(op), std::move(data)));
    // QVERIFY expands to a plain return, which a lambda with a result can't use, so a failed step
    // ends the program and prints the operation and its error.
    if (!outcome.ok()) qFatal("%s: %s", op, qPrintable(outcome.errorText()));
    return outcome.get();
  };
  auto started = awaitTask(auth.startAuthFlow(true));
  // A failed check here returns from this helper alone. The calling test is marked as failed but
  // goes on with its next line.
  QVERIFY(started.ok());
  // The username goes in twice, here with the address and again in set_username, the step that
  // leads to "success".
  auto state = step(started.get(), "submit_identifier", {{"identifier", email}, {"username", username}});
  state = step(state, "choose_password", Json::object());
  state = step(state, "submit_password", {{"password", "a-long-password"}});
  state = step(state, "submit_code", {{"code", "246810"}});
  state = step(state, "set_username", {{"username", username}});
  // Stops before the account is entered. The caller then goes on either with
  // completeAuthentication, as after a sign-up, or with loadUser, as at a later start.
  QCOMPARE(state.step, QStringLiteral("success"));
}

// A registration whose profile (Nora Kaveh, German from Persian, applying
// with Telegram "@nora" when `applying`) the service has not stored yet:
// kept for the next start.
void registerKeepingTheProfile(AuthProvider& auth, bool applying = false) {
  // The address has to match the one used for keepForEmail below, because the provider later looks
  // the profile up for the account that signed in.
  registerThroughFlow(auth, "nora@quorvane.test", "nora_k");
  RegistrationProfile profile{
      QStringLiteral("Nora"), QStringLiteral("Kaveh"), QStringLiteral("de"), QStringLiteral("fa"), applying,
      TeacherContacts{}};
  // Without an application the contacts stay empty, so the rows that don't apply expect an empty
  // Telegram field at the end.
  if (applying) profile.contacts.telegram = QStringLiteral("@nora");
  pending_profile::keepForEmail(QStringLiteral("nora@quorvane.test"), profile);
}

// Holds the next request of `method` to `path` at the service, before it is
// carried out, until the gate opens.
std::shared_ptr<dev::FaultGate> holdNext(dev::DevService& service, const char* method, const char* path) {
  // Same mechanism as holdNextSignOut for any method and path. The fault has to be added before
  // the request is sent, or the request passes unheld.
  auto gate = std::make_shared<dev::FaultGate>();
  service.addFault({.method = method, .pathRegex = path, .status = 0, .times = 1, .gate = gate});
  return gate;
}

// Null and other non-string values become an empty string, so a data row can write "" for a
// contact the account doesn't have.
QString textOr(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The kept profile's request held at the service until a choice made
// meanwhile was taken: languages saved ("whileSending"), a newer save on its
// way when the profile answers ("newerSave"), or an application submitted
// ("application"). Returns when the restore at start has ended.
bool whileTheProfileIsOnItsWay(TestEnv& env, AuthProvider& auth, const QString& later) {
  // In place before the restore starts, because loadUser itself sends the kept profile.
  const auto profile = holdNext(env.service(), "PATCH", "/api/v1/auth/me/profile");
  auto start = std::make_shared<Outcome<void>>();
  // capture starts the task and records its result without waiting for it. The outcome is shared
  // with the running task, so it stays valid if this function returns early.
  test_detail::capture<void>(start, auth.loadUser());
  // Both conditions matter: the profile request has reached the service and is waiting, and the
  // account is already signed in, so the choice below is made by a signed-in user.
  if (!spinUntil([&] { return profile->held() == 1 && auth.isAuthenticated(); })) return false;
  if (later == "application") {
    TeacherContacts contacts;
    contacts.instagram = QStringLiteral("@nora.k");
    if (!awaitTask(auth.submitTeacherApplication(contacts)).ok()) return false;
  } else if (!awaitTask(auth.updateLanguagePreferences(QStringLiteral("ja"), QStringLiteral("ar"))).ok()) {
    return false;
  }
  // In the two simpler cases the later choice has already been accepted, so the profile is the
  // last to answer. It is enough to release it and wait for the restore to end.
  if (later != "newerSave") {
    profile->open();
    return spinUntil([&] { return start->finished; });
  }
  // The newer save is held on its way, and so is anything sent after it;
  // the profile answers meanwhile.
  const auto newer = holdNext(env.service(), "PATCH", "/api/v1/auth/me/languages");
  // The second save asks for "ko" where the first, already accepted, asked for "ja". The row
  // expects "ko", so a result of "ja" would mean that the profile's answer had brought the older
  // choice back.
  auto save = std::make_shared<Outcome<void>>();
  test_detail::capture<void>(save,
                             auth.updateLanguagePreferences(QStringLiteral("ko"), QStringLiteral("ar")));
  // Waits until the save is at its own gate before another hold is added for the same path. Added
  // earlier, the two holds could not be told apart.
  if (!spinUntil([&] { return newer->held() == 1; })) return false;
  const auto after = holdNext(env.service(), "PATCH", "/api/v1/auth/me/languages");
  profile->open();
  // The kept profile is forgotten as soon as it has been answered, even though the newer language
  // save is still on its way.
  if (!spinUntil([&] { return !pending_profile::findFor(*auth.user()).has_value(); })) return false;
  // Released in this order so that the save finishes after the profile's answer and before any
  // languages request that may have followed it.
  newer->open();
  if (!spinUntil([&] { return save->finished; }) || !save->ok()) return false;
  // It isn't checked whether a request waits here. The gate is opened in any case, so that a
  // waiting one can't keep the restore from ending.
  after->open();
  return spinUntil([&] { return start->finished; });
}

}  // namespace

// The tests share the AuthProvider singleton, and each builds its own TestEnv with a service and
// preferences. A slot ending in _data fills the rows for the slot of the same name, which runs
// once per row.
class TestAuthProvider : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this before each test function and each data row. Tests that loop over variants
  // call it themselves at the top of the loop, because a second pass would otherwise start with
  // the user of the first.
  void init() {
    AuthProvider::resetForTesting();
    SessionStatus::instance().resetForTesting();
  }

  // authenticated and tokenKept are separate columns because they come apart: an unreachable
  // service or a 403 leaves nobody signed in but keeps the token, so a later start can try again.
  // A token the service refuses is removed.
  void loadUser_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("authenticated");
    QTest::addColumn<bool>("tokenKept");
    QTest::addColumn<QString>("sessionMessage");
    QTest::newRow("no token") << "none" << false << false << QString();
    QTest::newRow("valid token") << "valid" << true << true << QString();
    QTest::newRow("token the service refuses") << "refused" << false << false << kExpired;
    QTest::newRow("service unreachable") << "unreachable" << false << true << QString();
    QTest::newRow("forbidden") << "forbidden" << false << true << QString();
  }
  void loadUser() {
    QFETCH(QString, setup);
    QFETCH(bool, authenticated);
    QFETCH(bool, tokenKept);
    QFETCH(QString, sessionMessage);
    TestEnv env;
    if (setup != "none") env.signIn();
    // Replaces the valid token that signIn stored with one the service doesn't know, so the
    // account request is refused as unauthorized.
    if (setup == "refused") awaitTask(SessionStore().saveAccessToken(QStringLiteral("tok_deleted_long_ago")));
    // Stopped rather than moved: the stored token belongs to this service.
    if (setup == "unreachable") env.service().stop();
    if (setup == "forbidden")
      env.service().addFault({"GET", "/api/v1/auth/me", 403, R"({"detail": "Account locked"})"});

    auto& auth = AuthProvider::instance();
    // The provider counts as loading from the moment it is created, before loadUser is called, so
    // the application can't take "not loaded yet" for "signed out".
    QVERIFY(auth.isLoading());
    QSignalSpy changes(&auth, &AuthProvider::changed);
    QVERIFY(awaitTask(auth.loadUser()).ok());

    QCOMPARE(auth.isAuthenticated(), authenticated);
    QCOMPARE(auth.user().has_value(), authenticated);
    QVERIFY(!auth.isLoading());
    QCOMPARE(storedToken().has_value(), tokenKept);
    // value_or turns a missing message into an empty string, which is how the rows write "no
    // message".
    QCOMPARE(auth.sessionMessage().value_or(QString()), sessionMessage);
    // A lower bound: the restore has to notify more than once, but the exact number is left open.
    QVERIFY(changes.count() >= 2);
    if (authenticated) {
      QCOMPARE(auth.user()->id, QStringLiteral("user_demo"));
      // Restoring a session also fetches the labels and records whose they are, so cached labels
      // can be tied to one account.
      QCOMPARE(env.prefs().getString(QStringLiteral("labels_cache_owner")),
               std::optional(QStringLiteral("user_demo")));
      QVERIFY(env.prefs().contains(QStringLiteral("system_labels")));
    }
  }

  // A later load or refresh that fails keeps a signed-in user signed in;
  // only a 401 ends the session.
  void laterLoadFailureKeepsTheSession_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("server error") << 500 << true;
    QTest::newRow("forbidden") << 403 << true;
    // The body for this row is "[1]", valid JSON but not an object. The request succeeds and
    // reading a user from it fails, which has to count as a failed load and not as a sign-out.
    QTest::newRow("unreadable answer") << 200 << true;
    QTest::newRow("unauthorized") << 401 << false;
  }
  void laterLoadFailureKeepsTheSession() {
    QFETCH(int, status);
    QFETCH(bool, signedIn);
    // loadUser and refreshUser are separate entry points to the same account request, and the rule
    // has to hold for both.
    for (const bool refresh : {false, true}) {
      init();
      TestEnv env;
      env.signIn();
      auto& auth = AuthProvider::instance();
      QVERIFY(awaitTask(auth.loadUser()).ok());
      // A copy, taken before the failing call, so the comparison below also notices a user that
      // was only partly overwritten.
      const User before = *auth.user();
      env.service().addFault({"GET", "/api/v1/auth/me", status, status == 200 ? "[1]" : "{}"});
      if (refresh) {
        auto refreshed = awaitTask(auth.refreshUser());
        // The failure is reported as a result of false and not as a failed task. This holds for
        // the 401 row too, where the session ends.
        QVERIFY(refreshed.ok());
        QVERIFY(!refreshed.get());
      } else {
        QVERIFY(awaitTask(auth.loadUser()).ok());
      }
      QCOMPARE(auth.isAuthenticated(), signedIn);
      QCOMPARE(auth.user().has_value(), signedIn);
      if (signedIn) QCOMPARE(*auth.user(), before);
      // The token shares the fate of the user: for 500, 403 and the unreadable 200 both stay, for
      // 401 both go.
      QCOMPARE(storedToken().has_value(), signedIn);
    }
  }

  void refreshReplacesTheUser() {
    TestEnv env;
    env.signIn();
    auto& auth = AuthProvider::instance();
    // A valid token is stored at this point, yet refreshUser returns false. It renews a user who
    // is already signed in and doesn't restore a session, which is the task of loadUser.
    QVERIFY(!awaitTask(auth.refreshUser()).get());  // nobody signed in yet
    QVERIFY(awaitTask(auth.loadUser()).ok());
    {
      // The lock guards the service's data while the test edits it. The block ends before
      // refreshUser is called, so the service can take the lock to answer.
      auto g = env.service().lock();
      env.service().findUserByEmail(dev::DevService::demoEmail())->profile["study_language"] = "de";
    }
    QSignalSpy changes(&auth, &AuthProvider::changed);
    QVERIFY(awaitTask(auth.refreshUser()).get());
    QCOMPARE(auth.user()->studyLanguage, QStringLiteral("de"));
    // One notification and no loading state: a refresh replaces the user in place, without sending
    // the application back to its loading screen.
    QCOMPARE(changes.count(), 1);
    QVERIFY(!auth.isLoading());
  }

  // A stalled label answer holds neither the loading screen nor the sign-in;
  // the labels arrive later.
  void stalledLabelsDoNotHoldTheAccount() {
    for (const bool completion : {false, true}) {
      init();
      TestEnv env;
      // Derived from the unscaled limits: 5 s times 0.02 gives the 100 ms, and 120 s times 0.02
      // gives the 2.4 s.
      AppConfig::setTimeoutScaleForTesting(0.02);  // labels waited for 100 ms, requests 2.4 s
      // The scale is a global setting. The guard resets it even when a failed check leaves the
      // function early, so later tests don't run with shortened limits.
      const auto restore = qScopeGuard([] { AppConfig::setTimeoutScaleForTesting(1); });
      env.signIn();
      dev::Fault stalled{"GET", "/api/v1/labels", 0, "", "application/json", 0, 1};
      // Set before addFault, so the service's entry has the gate as well. The local variable keeps
      // a pointer to the same gate, which is how the lines below read and open it.
      stalled.gate = std::make_shared<dev::FaultGate>();
      env.service().addFault(stalled);
      auto& auth = AuthProvider::instance();
      if (completion) {
        QVERIFY(awaitTask(auth.completeAuthentication()).get());
      } else {
        QVERIFY(awaitTask(auth.loadUser()).ok());
      }
      // Done while the labels' answer is still held.
      QCOMPARE(stalled.gate->held(), 1);
      QVERIFY(auth.isAuthenticated());
      // Loading has to be over after loadUser. After completeAuthentication it isn't checked,
      // because in this test nothing has called loadUser on the new provider.
      QVERIFY(!auth.isLoading() || completion);
      QVERIFY(!env.prefs().contains(QStringLiteral("system_labels")));
      stalled.gate->open();
      // The label request wasn't given up when the account stopped waiting for it. Its real answer
      // is still stored once it comes, provided the gate opens within the request's own 2.4 s.
      QTRY_VERIFY_WITH_TIMEOUT(env.prefs().contains(QStringLiteral("system_labels")), 10000);
    }
  }

  // The next account must neither go Back into the previous account's
  // screens nor see its cut folder in the move banner.
  void signOutAndExpiryForgetTheAccountsNavigation() {
    TestEnv env;
    auto& clipboard = MoveClipboardController::instance();
    // Counts over both halves of the test: a cut and its clearing make 2 after the sign-out, and
    // the same again makes 4 after the expiry.
    QSignalSpy clipboardChanges(&clipboard, &MoveClipboardController::changed);
    const auto cutAFolder = [&clipboard] {
      clipboard.cut(QStringLiteral("f1"), QStringLiteral("library"), std::nullopt, QStringLiteral("Unit 1"),
                    MoveClipboardItemType::folder);
    };
    env.signIn();
    auto& auth = AuthProvider::instance();
    QVERIFY(awaitTask(auth.loadUser()).ok());
    // Fills the history directly instead of navigating, so there is something to forget.
    NavigationHelper::resetForTesting({"/feed", "/library", "/folder/f1", "/video/v1"});
    cutAFolder();
    QVERIFY(awaitTask(auth.logout()).ok());
    QVERIFY(NavigationHelper::history().isEmpty());
    QVERIFY(!clipboard.item());
    QCOMPARE(clipboardChanges.size(), 2);  // the cut and the clearing

    env.signIn();
    QVERIFY(awaitTask(auth.loadUser()).ok());
    NavigationHelper::resetForTesting({"/library", "/folder/f1"});
    cutAFolder();
    // Marks the session as expired without any request. The checks follow without waiting, so the
    // provider has to react within this call.
    SessionStatus::instance().markExpired();
    QVERIFY(!auth.isAuthenticated());
    QVERIFY(NavigationHelper::history().isEmpty());
    QVERIFY(!clipboard.item());
    QCOMPARE(clipboardChanges.size(), 4);
    // init doesn't reset the clipboard, which is a singleton too, so the test puts it back itself.
    MoveClipboardController::resetForTesting();
  }

  void expiryAfterUnauthorizedAnswer() {
    TestEnv env;
    const QString token = env.signIn();
    auto& auth = AuthProvider::instance();
    awaitTask(auth.loadUser());
    QVERIFY(auth.isAuthenticated());

    // Ends the token at the service alone. The client still holds it and takes itself for signed
    // in until its next request.
    env.service().revokeToken(token.toStdString());
    QSignalSpy changes(&auth, &AuthProvider::changed);
    // A label request and not an account call: a 401 on an ordinary request made through ApiClient
    // ends the session as well.
    auto request = awaitTask(ApiClient::instance().get(QStringLiteral("/labels")));
    QVERIFY(request.errorAs<AuthenticationException>());

    // By the time the failed request reaches its caller, the session has already ended, so the
    // caller never sees the error with the old user still in place.
    QVERIFY(!auth.isAuthenticated());
    QVERIFY(!auth.user());
    QCOMPARE(auth.sessionMessage(), std::optional(kExpired));
    QCOMPARE(changes.count(), 1);
    QVERIFY(!storedToken());

    // A new session clears the message.
    env.signIn();
    awaitTask(auth.loadUser());
    QVERIFY(auth.isAuthenticated());
    QVERIFY(!auth.sessionMessage());
  }

  // A 401 for a request that left before the user signed in again must not
  // end the newer session.
  void lateUnauthorizedKeepsNewSession() {
    // The order is the point here: the slow request leaves with the first token, the newer token
    // is stored, and the 401 for the first comes back last.
    TestEnv env;
    env.signIn();
    auto& auth = AuthProvider::instance();
    awaitTask(auth.loadUser());
    env.service().addFault(
        {"GET", "/api/v1/labels", 401, R"({"detail": "Token expired"})", "application/json", 400, 1});

    // Started but not awaited, so it carries the first token while the test goes on.
    auto slow = ApiClient::instance().get(QStringLiteral("/labels"));
    const QString newer = env.signIn(dev::DevService::teacherEmail());
    awaitTask(SessionStore().saveAccessToken(newer));
    auto outcome = awaitTask(std::move(slow));
    QVERIFY(outcome.errorAs<AuthenticationException>());

    // Comparing with the newer token, and not just checking that one exists, shows that the late
    // 401 neither removed it nor put the old one back.
    QCOMPARE(storedToken(), std::optional(newer));
    QVERIFY(!SessionStatus::instance().isExpired());
    // The provider still holds the account loaded at first, since nothing has loaded it again.
    // What counts is that the late 401 didn't sign it out.
    QVERIFY(auth.isAuthenticated());
    QVERIFY(!auth.sessionMessage());
  }

  void completeRegistrationSendsProfile() {
    TestEnv env;
    auto& auth = AuthProvider::instance();
    registerThroughFlow(auth, "nora@quorvane.test", "nora_k");

    CompletionProfile profile;
    // The surrounding spaces are deliberate: "  Nora " and " Kaveh" have to reach the service as
    // "Nora" and "Kaveh".
    profile.firstName = QStringLiteral("  Nora ");
    profile.lastName = QStringLiteral(" Kaveh");
    profile.studyLanguage = QStringLiteral("de");
    profile.translationLanguage = QStringLiteral("fa");
    profile.applyAsTeacher = true;
    profile.contacts.telegram = QStringLiteral("@nora");
    QSignalSpy changes(&auth, &AuthProvider::changed);
    auto done = awaitTask(auth.completeAuthentication(profile));
    QVERIFY(done.ok());
    QVERIFY(done.get());
    // Sending the profile and entering the account show up as one change, so listeners don't see a
    // signed-in user without a name in between.
    QCOMPARE(changes.count(), 1);

    const auto patch = env.service().requestsTo("PATCH", "/api/v1/auth/me/profile");
    QCOMPARE(patch.size(), std::size_t(1));
    // Contacts that weren't given are sent as null and not left out, so the body always has the
    // same nine keys here.
    QCOMPARE(
        patch[0].json(),
        Json::parse(
            R"({"first_name": "Nora", "last_name": "Kaveh", "study_language": "de", "translation_language": "fa", "apply_as_teacher": true, "teacher_instagram": null, "teacher_telegram": "@nora", "teacher_whatsapp": null, "teacher_other_contacts": null})"));
    QVERIFY(auth.isAuthenticated());
    QCOMPARE(auth.user()->firstName, std::optional(QStringLiteral("Nora")));
    QCOMPARE(auth.user()->studyLanguage, QStringLiteral("de"));
    // The user already shows the application as pending, without a separate refresh after the
    // profile was sent.
    QCOMPARE(auth.user()->teacherApplicationStatus, std::optional(QStringLiteral("pending")));
    QVERIFY(!auth.authError());
    QCOMPARE(env.prefs().getString(QStringLiteral("labels_cache_owner")), std::optional(auth.user()->id));
  }

  void completeWithoutProfileOnlyLoadsAccount() {
    TestEnv env;
    env.signIn();
    auto& auth = AuthProvider::instance();
    CompletionProfile partial;
    partial.firstName = QStringLiteral("Only");  // without the other three, nothing is stored
    auto done = awaitTask(auth.completeAuthentication(partial));
    QVERIFY(done.get());
    QCOMPARE(auth.user()->id, QStringLiteral("user_demo"));
    // The profile is sent as a whole or not at all. With a first name but no last name or
    // languages, signing in still succeeds and no request is made.
    QVERIFY(env.service().requestsTo("PATCH", "/api/v1/auth/me/profile").empty());
  }

  void completionFailures_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("error");
    // The profile used in this row is also unacceptable, since both of its languages are "en". The
    // message is still the one about the account, so that failure is reported first.
    QTest::newRow("no account behind the token") << "noToken"
                                                 << "We could not load your account. Please try again.";
    QTest::newRow("profile refused") << "profileRefused"
                                     << "Study and translation languages must differ";
  }
  void completionFailures() {
    QFETCH(QString, setup);
    QFETCH(QString, error);
    TestEnv env;
    if (setup == "noToken") awaitTask(SessionStore().saveAccessToken(QStringLiteral("tok_unknown")));
    if (setup == "profileRefused") env.signIn();
    auto& auth = AuthProvider::instance();
    CompletionProfile profile;
    profile.firstName = QStringLiteral("A");
    profile.lastName = QStringLiteral("B");
    profile.studyLanguage = QStringLiteral("en");
    profile.translationLanguage = QStringLiteral("en");
    QSignalSpy changes(&auth, &AuthProvider::changed);
    auto done = awaitTask(auth.completeAuthentication(profile));
    // The task itself succeeds and its result is false. The reason is read from authError(), so a
    // caller that only looks for a failed task would miss it.
    QVERIFY(done.ok());
    QVERIFY(!done.get());
    QCOMPARE(auth.authError(), std::optional(error));
    // In the refused row the token is valid and the account exists, yet nobody is signed in:
    // completion fails as a whole when the given profile isn't accepted.
    QVERIFY(!auth.isAuthenticated());
    QVERIFY(!auth.user());
    QVERIFY(changes.count() >= 1);
  }

  // A registration profile kept since registration, at the account's next
  // session restore: an application the account already has is not sent
  // again, a profile the service refuses for what it holds is dropped, and
  // one that could not be sent stays kept without stopping the restore.
  void aKeptProfileAtTheNextRestore_data() {
    // sentApplication is what the request asks for, stored is whether the names reached the
    // account, and keptAfter is whether the profile waits for another start. "service fails" is
    // the one row where it does.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("sentApplication");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("keptAfter");
    QTest::newRow("application already made") << "applied" << false << true << false;
    QTest::newRow("refused for what it holds") << "sameLanguages" << true << false << false;
    QTest::newRow("service fails") << "serviceFails" << true << false << true;
  }
  void aKeptProfileAtTheNextRestore() {
    QFETCH(QString, setup);
    QFETCH(bool, sentApplication);
    QFETCH(bool, stored);
    QFETCH(bool, keptAfter);
    TestEnv env;
    auto& auth = AuthProvider::instance();
    registerThroughFlow(auth, "nora@quorvane.test", "nora_k");
    // A reference to the service's own record and not a copy, so the checks further down see what
    // the request changed.
    dev::User& account = *env.service().findUserByEmail("nora@quorvane.test");
    if (setup == "applied") {
      account.profile["teacher_application_status"] = "pending";
      // A fixed time in the past. If the application were made again, the service's record would
      // no longer hold this value, which is checked below.
      account.profile["teacher_application_submitted_at"] = "2026-01-07T09:00:00.000Z";
    }
    if (setup == "serviceFails") env.service().addFault({"PATCH", "/api/v1/auth/me/profile", 500, "{}"});
    // In the sameLanguages row both languages are "de". Sending that profile again could never
    // succeed, which is why it is dropped and not kept.
    RegistrationProfile profile{QStringLiteral("Nora"), QStringLiteral("Kaveh"), QStringLiteral("de"),
                                setup == "sameLanguages" ? QStringLiteral("de") : QStringLiteral("fa"),
                                true, TeacherContacts{}};
    profile.contacts.telegram = QStringLiteral("@nora");
    pending_profile::keepForEmail(QStringLiteral("Nora@Quorvane.test"), profile);

    QVERIFY(awaitTask(auth.loadUser()).ok());
    QVERIFY(auth.isAuthenticated());
    const auto patches = env.service().requestsTo("PATCH", "/api/v1/auth/me/profile");
    // One request per start, also when the service fails: the next attempt is left to the next
    // start.
    QCOMPARE(patches.size(), std::size_t(1));
    QCOMPARE(patches[0].json()["apply_as_teacher"], Json(sentApplication));
    // When the application is left out, the contact goes with it: apply_as_teacher is false and
    // the Telegram field null, although the kept profile holds "@nora".
    QCOMPARE(patches[0].json()["teacher_telegram"], sentApplication ? Json("@nora") : Json());
    QCOMPARE(auth.user()->firstName.has_value(), stored);
    QCOMPARE(account.profile["first_name"].is_string(), stored);
    if (setup == "applied") {
      QCOMPARE(account.profile["teacher_application_submitted_at"], Json("2026-01-07T09:00:00.000Z"));
    }
    QCOMPARE(pending_profile::findFor(*auth.user()).has_value(), keptAfter);
  }

  // A kept profile that could not be sent at registration nor at the next
  // start, and a choice made after registration: in Settings between two
  // starts, while the profile is on its way, on another device. The later
  // choice stays; of two saves, the newest; the names arrive.
  void aKeptProfileYieldsToLaterChoices_data() {
    QTest::addColumn<QString>("later");
    // The kept profile says "de" and "fa". Rows that end with other languages show the later
    // choice winning, while the application row expects "de" and "fa" because only the contacts
    // were chosen later.
    QTest::addColumn<QString>("study");  // what the account ends with
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("instagram");
    QTest::addColumn<QString>("telegram");
    QTest::newRow("languages changed in Settings meanwhile") << "settings"
                                                             << "ja"
                                                             << "ar"
                                                             << ""
                                                             << "";
    QTest::newRow("languages changed while the profile is on its way") << "whileSending"
                                                                       << "ja"
                                                                       << "ar"
                                                                       << ""
                                                                       << "";
    QTest::newRow("a late profile answer keeps the last language choice") << "newerSave"
                                                                          << "ko"
                                                                          << "ar"
                                                                          << ""
                                                                          << "";
    QTest::newRow("languages changed on another device meanwhile") << "otherDevice"
                                                                   << "ja"
                                                                   << "ar"
                                                                   << ""
                                                                   << "";
    // The kept application has Telegram "@nora", the later one Instagram "@nora.k". The later one
    // replaces it as a whole, so Telegram ends empty and the two are not merged.
    QTest::newRow("an application submitted while the profile is on its way") << "application"
                                                                              << "de"
                                                                              << "fa"
                                                                              << "@nora.k"
                                                                              << "";
  }
  void aKeptProfileYieldsToLaterChoices() {
    QFETCH(QString, later);
    QFETCH(QString, study);
    QFETCH(QString, translation);
    QFETCH(QString, instagram);
    QFETCH(QString, telegram);
    TestEnv env;
    auto& auth = AuthProvider::instance();
    registerKeepingTheProfile(auth, later == "application");
    // Returns a copy of the value made while the lock is held, so the comparison afterwards
    // doesn't touch the service's data.
    const auto held = [&env](const char* key) {
      auto guard = env.service().lock();
      return env.service().findUserByEmail("nora@quorvane.test")->profile[key];
    };
    if (later == "settings") {
      // Fails once. The first loadUser therefore leaves the profile kept, and the second one,
      // after the languages were changed, gets it through.
      env.service().addFault({"PATCH", "/api/v1/auth/me/profile", 500, "{}", "application/json", 0, 1});
      QVERIFY(awaitTask(auth.loadUser()).ok());
      QVERIFY(awaitTask(auth.updateLanguagePreferences(QStringLiteral("ja"), QStringLiteral("ar"))).ok());
      // Saving languages doesn't discard the kept profile, because its names have not reached the
      // account yet.
      QVERIFY(pending_profile::findFor(*auth.user()).has_value());
      QVERIFY(awaitTask(auth.loadUser()).ok());  // the next start
    } else if (later == "otherDevice") {
      {
        auto guard = env.service().lock();
        auto& account = *env.service().findUserByEmail("nora@quorvane.test");
        // Written straight into the service's record, so the client has no trace of the choice and
        // can learn of it only from the account it loads.
        account.profile["study_language"] = "ja";
        account.profile["translation_language"] = "ar";
      }
      QVERIFY(awaitTask(auth.loadUser()).ok());
    } else {
      QVERIFY(whileTheProfileIsOnItsWay(env, auth, later));
    }
    // Polled and not checked at once, because a restore may end before the kept profile has
    // arrived.
    QVERIFY(spinUntil([&] { return held("first_name") == Json("Nora"); }));
    QVERIFY(spinUntil([&] { return !pending_profile::findFor(*auth.user()).has_value(); }));
    // The languages are compared only after this point, so that a request which still follows the
    // profile counts towards the result.
    QVERIFY(clientSettled());
    QCOMPARE(held("study_language"), Json(study.toStdString()));
    QCOMPARE(held("translation_language"), Json(translation.toStdString()));
    QCOMPARE(textOr(held("teacher_instagram")), instagram);
    QCOMPARE(textOr(held("teacher_telegram")), telegram);
    // The client is compared as well as the service, since a late answer could leave the two with
    // different languages.
    QCOMPARE(auth.user()->studyLanguage, study);
    QCOMPARE(auth.user()->translationLanguage, translation);
    QCOMPARE(auth.user()->teacherInstagram.value_or(QString()), instagram);
    QCOMPARE(auth.user()->firstName, std::optional(QStringLiteral("Nora")));
  }

  // Two account writes on their way at once, the earlier one reaching the
  // service last so that its answer is dropped: once both answered, the
  // client holds what the service holds.
  void overlappingWritesEndWithTheAccountTheServiceHolds_data() {
    QTest::addColumn<bool>("languagesFirst");
    QTest::newRow("languages on their way while the application is submitted") << true;
    QTest::newRow("the application on its way while languages are saved") << false;
  }
  void overlappingWritesEndWithTheAccountTheServiceHolds() {
    QFETCH(bool, languagesFirst);
    TestEnv env;
    env.signIn();
    auto& auth = AuthProvider::instance();
    QVERIFY(awaitTask(auth.loadUser()).ok());
    // Holds whichever write goes first. The second one uses another path and passes, so the
    // service carries out the two in the reverse of the order in which they were sent.
    const auto gate = languagesFirst ? holdNext(env.service(), "PATCH", "/api/v1/auth/me/languages")
                                     : holdNext(env.service(), "PUT", "/api/v1/auth/me/teacher-application");
    TeacherContacts contacts;
    contacts.instagram = QStringLiteral("@dana");
    auto first = std::make_shared<Outcome<void>>();
    if (languagesFirst) {
      test_detail::capture<void>(first,
                                 auth.updateLanguagePreferences(QStringLiteral("ja"), QStringLiteral("ar")));
    } else {
      test_detail::capture<void>(first, auth.submitTeacherApplication(contacts));
    }
    // The second write may start only when the first is at the gate. Otherwise the order in which
    // they reach the service would be left to chance.
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));
    if (languagesFirst) {
      QVERIFY(awaitTask(auth.submitTeacherApplication(contacts)).ok());
    } else {
      QVERIFY(awaitTask(auth.updateLanguagePreferences(QStringLiteral("ja"), QStringLiteral("ar"))).ok());
    }
    gate->open();
    QVERIFY(spinUntil([&] { return first->finished; }));
    // The earlier write still reports success to its caller, even though its answer isn't used as
    // the new account.
    QVERIFY(first->ok());
    // Both changes have to be present: the languages from one write and the application from the
    // other. Keeping just one of the two answers could lose the other change.
    QCOMPARE(auth.user()->studyLanguage, QStringLiteral("ja"));
    QCOMPARE(auth.user()->translationLanguage, QStringLiteral("ar"));
    QCOMPARE(auth.user()->teacherApplicationStatus, std::optional(QStringLiteral("pending")));
    QCOMPARE(auth.user()->teacherInstagram, std::optional(QStringLiteral("@dana")));
    QVERIFY(clientSettled());
    Json heldByTheService;
    {
      auto guard = env.service().lock();
      // Copied under the lock, then compared after the lock has been released.
      heldByTheService = env.service().findUserByEmail(dev::DevService::demoEmail())->profile;
    }
    // Compares the whole user and not just the changed fields. The record goes through the same
    // fromJson and base address as the client's, so that relative addresses such as the avatar's
    // come out alike.
    QCOMPARE(*auth.user(), User::fromJson(heldByTheService, AppConfig::serverBaseUrl()));
  }

  // The kept profile's request stalls: the restore at start and the
  // sign-in end within the labels' wait, the profile arrives later and is
  // forgotten only then.
  void aStalledKeptProfileHoldsNeitherStartNorSignIn_data() {
    QTest::addColumn<bool>("signIn");
    QTest::newRow("a stalled request at start") << false;
    QTest::newRow("a stalled request at sign-in") << true;
  }
  void aStalledKeptProfileHoldsNeitherStartNorSignIn() {
    QFETCH(bool, signIn);
    TestEnv env;
    auto& auth = AuthProvider::instance();
    // Done before the limits are shortened, so the registration itself runs with the normal ones.
    registerKeepingTheProfile(auth);
    AppConfig::setTimeoutScaleForTesting(0.02);  // labels waited for 100 ms, requests 2.4 s
    const auto restore = qScopeGuard([] { AppConfig::setTimeoutScaleForTesting(1); });
    auto gate = std::make_shared<dev::FaultGate>();
    // The hold is added after the registration, so it is the kept profile's request that meets it.
    env.service().addFault(
        {.method = "PATCH", .pathRegex = "/api/v1/auth/me/profile", .status = 0, .times = 1, .gate = gate});
    if (signIn) {
      QVERIFY(awaitTask(auth.completeAuthentication()).get());
    } else {
      QVERIFY(awaitTask(auth.loadUser()).ok());
      QVERIFY(!auth.isLoading());
    }
    // Done while the profile's request is still held, and still kept.
    QCOMPARE(gate->held(), 1);
    QVERIFY(auth.isAuthenticated());
    // The user is shown as the service has it so far, without a name, and the profile stays kept
    // while its request is unanswered. If the application closed now, the next start could send it
    // again.
    QVERIFY(!auth.user()->firstName);
    QVERIFY(pending_profile::findFor(*auth.user()).has_value());
    // Created after the sign-in, so it counts only what the late profile brings: one change.
    QSignalSpy changes(&auth, &AuthProvider::changed);
    gate->open();
    QVERIFY(spinUntil([&] { return auth.user()->firstName == std::optional(QStringLiteral("Nora")); }));
    QCOMPARE(changes.count(), 1);
    QVERIFY(!pending_profile::findFor(*auth.user()).has_value());
    QCOMPARE(auth.user()->studyLanguage, QStringLiteral("de"));
  }

  // A read of the account, or a save, begun before a later accepted change
  // of the account answers last: the later change stays.
  void anOlderAccountAnswerDoesNotPutTheAccountBack_data() {
    QTest::addColumn<QString>("older");  // the call held
    QTest::addColumn<QString>("later");  // the change accepted meanwhile
    QTest::newRow("languages saved") << "read" << "languages";
    QTest::newRow("application submitted") << "read" << "application";
    QTest::newRow("an earlier language save answering last") << "languages" << "languages";
  }
  void anOlderAccountAnswerDoesNotPutTheAccountBack() {
    QFETCH(QString, older);
    QFETCH(QString, later);
    TestEnv env;
    env.signIn();
    auto& auth = AuthProvider::instance();
    QVERIFY(awaitTask(auth.loadUser()).ok());
    // The account as it was before the later change, with "es" added as a marker. If this answer
    // were taken over, the study language would read "es".
    Json stale = env.service().findUserByEmail(dev::DevService::demoEmail())->profile;
    stale["study_language"] = "es";
    auto gate = std::make_shared<dev::FaultGate>();
    // Unlike a hold with status 0, this one gives a fixed answer of its own, so what the client
    // receives last is the old account whatever the service holds by then.
    env.service().addFault({.method = older == "read" ? "GET" : "PATCH",
                            .pathRegex = older == "read" ? "/api/v1/auth/me" : "/api/v1/auth/me/languages",
                            .status = 200,
                            .body = stale.dump(),
                            .times = 1,
                            .gate = gate});
    // Each row uses one of the two outcomes. The other never finishes, so the wait below accepts
    // either.
    auto read = std::make_shared<Outcome<bool>>();
    auto save = std::make_shared<Outcome<void>>();
    if (older == "read") {
      test_detail::capture<bool>(read, auth.refreshUser());
    } else {
      test_detail::capture<void>(save, auth.updateLanguagePreferences(QStringLiteral("es"), QStringLiteral("fa")));
    }
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));
    if (later == "languages") {
      QVERIFY(awaitTask(auth.updateLanguagePreferences(QStringLiteral("ja"), QStringLiteral("ar"))).ok());
      QCOMPARE(auth.user()->studyLanguage, QStringLiteral("ja"));
    } else {
      TeacherContacts contacts;
      contacts.instagram = QStringLiteral("@dana");
      QVERIFY(awaitTask(auth.submitTeacherApplication(contacts)).ok());
    }
    // The state after the later change. Neither its content nor the number of notifications may
    // move once the older answer arrives.
    const User newer = *auth.user();
    QSignalSpy changes(&auth, &AuthProvider::changed);
    gate->open();
    QVERIFY(spinUntil([&] { return read->finished || save->finished; }));
    // A read that came too late gives false, since it renewed nothing. A save that came too late
    // still succeeds for its caller, although its answer isn't shown.
    QVERIFY(older == "read" ? read->ok() && !read->get() : save->ok());
    QCOMPARE(*auth.user(), newer);
    QCOMPARE(changes.count(), 0);
    if (later == "application")
      QCOMPARE(auth.user()->teacherApplicationStatus, std::optional(QStringLiteral("pending")));
  }

  void logoutSignsOutEvenWhenEverythingFails_data() {
    QTest::addColumn<QString>("setup");
    QTest::newRow("service answers") << "ok";
    QTest::newRow("service unreachable") << "unreachable";
    QTest::newRow("preference store refuses removals") << "storeRefuses";
  }
  void logoutSignsOutEvenWhenEverythingFails() {
    QFETCH(QString, setup);
    TestEnv env;
    const QString token = env.signIn();
    auto& auth = AuthProvider::instance();
    awaitTask(auth.loadUser());
    QVERIFY(auth.isAuthenticated());
    // Stopped rather than moved: the stored token belongs to this service.
    if (setup == "unreachable") env.service().stop();
    if (setup == "storeRefuses") {
      // Put in place after the account was loaded, so signing in works normally and the refusal
      // first shows when the sign-out clears up.
      KeyValueStore::setInstance(
          std::make_unique<RefusingRemoveStore>(env.tempPath() + QStringLiteral("/ro.ini")));
    }

    QSignalSpy changes(&auth, &AuthProvider::changed);
    auto outcome = awaitTask(auth.logout());
    // The sign-out reports success in all three rows. A caller never has to handle an error or
    // offer to try again.
    QVERIFY(outcome.ok());
    QVERIFY(!auth.isAuthenticated());
    QVERIFY(!auth.user());
    QVERIFY(!auth.sessionMessage());
    // The token is gone even when the preferences refuse removals, so that failure can't leave a
    // session behind for the next start.
    QVERIFY(!storedToken());
    QCOMPARE(changes.count(), 1);
    if (setup == "ok") {
      const auto calls = env.service().requestsTo("POST", "/api/v1/auth/logout");
      QCOMPARE(calls.size(), std::size_t(1));
      // The service is told which session to end: the request still carries the token although the
      // client gives it up in the same sign-out.
      QCOMPARE(calls[0].authorization, "Bearer " + token.toStdString());
      QVERIFY(!env.prefs().contains(QStringLiteral("system_labels")));
      QVERIFY(!env.prefs().contains(QStringLiteral("labels_cache_owner")));
    }
  }

  // Signing out and in as someone else never shows the first user's labels.
  void labelCacheFollowsTheSignedInUser() {
    TestEnv env;
    env.signIn();
    auto& auth = AuthProvider::instance();
    awaitTask(auth.loadUser());
    auto demoLabels = awaitTask(LabelService().getLabels());
    // The first account has four labels and the second, checked below, has none. Any label that
    // shows after the switch must therefore come from the first account's cache.
    QCOMPARE(demoLabels.get().size(), std::size_t(4));

    awaitTask(auth.logout());
    env.signIn(dev::DevService::teacherEmail());
    awaitTask(auth.loadUser());
    QCOMPARE(auth.user()->id, QStringLiteral("user_teacher"));
    QCOMPARE(env.prefs().getString(QStringLiteral("labels_cache_owner")),
             std::optional(QStringLiteral("user_teacher")));
    auto teacherLabels = awaitTask(LabelService().getLabels());
    QVERIFY(teacherLabels.get().empty());
  }

  // A workspace folder chosen before its owner was recorded becomes the
  // folder of the first account that signs in, by a restored session or a
  // completed sign-in; the next account has none.
  void anUnownedWorkspaceFolderGoesToTheFirstAccount_data() {
    QTest::addColumn<bool>("restored");
    QTest::newRow("session restored at start") << true;
    QTest::newRow("sign-in completed") << false;
  }
  void anUnownedWorkspaceFolderGoesToTheFirstAccount() {
    QFETCH(bool, restored);
    TestEnv env;
    const QString folder = env.tempPath();
    // Stores the path alone, with no account recorded for it, as a folder chosen before owners
    // were kept.
    env.prefs().setString(QStringLiteral("workspace_folder_path"), folder);
    auto folderOf = [](const QString& account) {
      return awaitTask(WorkspaceService(account).getWorkspaceFolderPath()).get();
    };
    env.signIn();
    auto& auth = AuthProvider::instance();
    if (restored) {
      awaitTask(auth.loadUser());
    } else {
      QVERIFY(awaitTask(auth.completeAuthentication()).get());
    }
    // Entering the account is enough to claim the folder; the test doesn't choose it again.
    QCOMPARE(folderOf(QStringLiteral("user_demo")), std::optional(folder));

    awaitTask(auth.logout());
    env.signIn(dev::DevService::teacherEmail());
    awaitTask(auth.loadUser());
    QCOMPARE(auth.user()->id, QStringLiteral("user_teacher"));
    // The path is still in the preferences at this point, yet the second account gets nothing:
    // once claimed, a folder isn't offered to others.
    QCOMPARE(folderOf(QStringLiteral("user_teacher")), std::nullopt);
    QCOMPARE(folderOf(QStringLiteral("user_demo")), std::optional(folder));
    // Neither the sign-out nor the second sign-in removed the stored path, so the first account
    // finds its folder when it returns.
    QCOMPARE(env.prefs().getString(QStringLiteral("workspace_folder_path")), std::optional(folder));
  }

  // An application answer that arrives after a sign-out (or after another
  // account signed in) must not bring the old user back.
  void aLateApplicationAnswerBringsNoUserBack() {
    for (const bool switchAccount : {false, true}) {
      init();
      TestEnv env;
      env.signIn();
      auto& auth = AuthProvider::instance();
      awaitTask(auth.loadUser());
      Json answer = env.service().findUserByEmail(dev::DevService::demoEmail())->profile;
      // The held answer is the first user's full account with the application pending. Taking it
      // over would bring that user back, which the checks at the end would notice.
      answer["teacher_application_status"] = "pending";
      auto late = std::make_shared<dev::FaultGate>();
      env.service().addFault({.method = "PUT",
                              .pathRegex = "/api/v1/auth/me/teacher-application",
                              .status = 200,
                              .body = answer.dump(),
                              .times = 1,
                              .gate = late});
      TeacherContacts contacts;
      contacts.instagram = QStringLiteral("@dana");
      auto sent = std::make_shared<Outcome<void>>();
      test_detail::capture<void>(sent, auth.submitTeacherApplication(contacts));
      QVERIFY(spinUntil([&] { return late->held() == 1; }));
      QVERIFY(awaitTask(auth.logout()).ok());
      if (switchAccount) {
        env.signIn(dev::DevService::teacherEmail());
        QVERIFY(awaitTask(auth.loadUser()).ok());
      }
      // Makes sure that the answer is still outstanding after the account has changed. Without
      // this the test could pass with an answer that came early.
      QVERIFY(!sent->finished);
      late->open();
      QVERIFY(spinUntil([&] { return sent->finished; }));
      // The application was accepted, so its sender gets a success. Only the account in the answer
      // is ignored.
      QVERIFY(sent->ok());
      if (switchAccount) {
        QCOMPARE(auth.user()->id, QStringLiteral("user_teacher"));
      } else {
        QVERIFY(!auth.user());
        QVERIFY(!auth.isAuthenticated());
      }
    }
  }

  // An administrator's language save answered after the sign-out (and after
  // a learner signed in) must give the learner neither the administrator's
  // profile nor the console.
  void aLateLanguageAnswerBringsNoAccountBack() {
    for (const bool signInAgain : {false, true}) {
      init();
      TestEnv env;
      env.signIn(dev::DevService::adminEmail());
      auto& auth = AuthProvider::instance();
      awaitTask(auth.loadUser());
      // Confirms the starting point: with a user who isn't an administrator the checks on the
      // console below would prove nothing.
      QCOMPARE(auth.user()->role, QStringLiteral("admin"));
      Json answer = env.service().findUserByEmail(dev::DevService::adminEmail())->profile;
      answer["study_language"] = "de";
      auto late = std::make_shared<dev::FaultGate>();
      env.service().addFault({.method = "PATCH",
                              .pathRegex = "/api/v1/auth/me/languages",
                              .status = 200,
                              .body = answer.dump(),
                              .times = 1,
                              .gate = late});
      auto sent = std::make_shared<Outcome<void>>();
      test_detail::capture<void>(sent, auth.updateLanguagePreferences(QStringLiteral("de"), QStringLiteral("fa")));
      QVERIFY(spinUntil([&] { return late->held() == 1; }));
      QVERIFY(awaitTask(auth.logout()).ok());
      if (signInAgain) {
        env.signIn(dev::DevService::demoEmail());
        // Signs in through completeAuthentication, where the test above uses loadUser, so both
        // ways of entering an account are tried against a late answer.
        QVERIFY(awaitTask(auth.completeAuthentication()).get());
      }
      QVERIFY(!sent->finished);
      late->open();
      QVERIFY(spinUntil([&] { return sent->finished; }));
      QVERIFY(sent->ok());
      QCOMPARE(auth.isAuthenticated(), signInAgain);
      QCOMPARE(auth.user().has_value(), signInAgain);
      // Built from the provider's state after the late answer, so the route check below decides by
      // what the provider now reports.
      AuthSnapshot snapshot{auth.isLoading(), auth.isAuthenticated(),
                            auth.user() ? std::optional(auth.user()->role) : std::nullopt};
      RouteState admin;
      admin.path = QStringLiteral("/admin");
      // A redirect means that /admin doesn't open. It is expected in both passes: with nobody
      // signed in, and with the learner.
      QVERIFY(AppRoutes::redirect(admin, snapshot).has_value());
      if (signInAgain) {
        QCOMPARE(auth.user()->email, QString::fromStdString(dev::DevService::demoEmail()));
        QCOMPARE(auth.user()->role, QStringLiteral("learner"));
      }
    }
  }

  // "Logout" pressed twice while the service is slow, and another account
  // signed in before the first sign-out answered: that answer ends nothing
  // of the next account (its token, its labels, its cut, its user).
  void aLateSignOutLeavesTheNextAccount() {
    TestEnv env;
    const QString learnerToken = env.signIn();
    auto& auth = AuthProvider::instance();
    QVERIFY(awaitTask(auth.loadUser()).ok());
    auto gate = holdNextSignOut(env.service());
    auto first = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(first, auth.logout());
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));
    // Ends while the first sign-out is still waiting, because the hold takes only one request.
    QVERIFY(awaitTask(auth.logout()).ok());
    QVERIFY(!auth.isAuthenticated());

    const QString teacherToken = env.signIn(dev::DevService::teacherEmail());
    QVERIFY(awaitTask(auth.completeAuthentication()).get());
    auto& clipboard = MoveClipboardController::instance();
    // Made by the new account, after the first sign-out was started. A sign-out that cleared the
    // clipboard when its answer came would remove this cut.
    clipboard.cut(QStringLiteral("f1"), QStringLiteral("creator"), std::nullopt, QStringLiteral("Unit 1"),
                  MoveClipboardItemType::folder);
    QSignalSpy changes(&auth, &AuthProvider::changed);
    gate->open();
    QVERIFY(spinUntil([&] { return first->finished; }));

    QVERIFY(first->ok());
    QVERIFY(auth.isAuthenticated());
    QCOMPARE(auth.user()->id, QStringLiteral("user_teacher"));
    // Compared with the teacher's token, so a late removal and a return of the learner's token
    // would both be noticed.
    QCOMPARE(storedToken(), std::optional(teacherToken));
    QCOMPARE(env.prefs().getString(QStringLiteral("labels_cache_owner")),
             std::optional(QStringLiteral("user_teacher")));
    QVERIFY(clipboard.item());
    QCOMPARE(changes.count(), 0);
    // Both requests signed out the token they carried, the learner's.
    // The first signed out the learner's token; the second found it gone.
    const auto calls = env.service().requestsTo("POST", "/api/v1/auth/logout");
    QCOMPARE(calls.size(), std::size_t(2));
    QCOMPARE(calls[0].authorization, "Bearer " + learnerToken.toStdString());
    QCOMPARE(calls[1].authorization, std::string());
    MoveClipboardController::resetForTesting();
  }

  // The window closed while "Logout" waits for the service: what that run
  // leaves behind (the secret store, the preferences) signs nobody in at
  // the next start, and shows nobody's labels.
  void aSignOutWaitingForTheServiceHasAlreadyLeft() {
    TestEnv env;
    env.signIn();
    auto& auth = AuthProvider::instance();
    QVERIFY(awaitTask(auth.loadUser()).ok());
    QVERIFY(env.prefs().contains(QStringLiteral("labels_cache_owner")));
    auto gate = holdNextSignOut(env.service());
    QSignalSpy changes(&auth, &AuthProvider::changed);
    auto leaving = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(leaving, auth.logout());
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));

    // From here to the opening of the gate the service hasn't answered. The token, the labels'
    // owner and the user are already gone, so the sign-out clears the client first and doesn't
    // wait.
    QVERIFY(!storedToken());
    QVERIFY(!env.prefs().contains(QStringLiteral("labels_cache_owner")));
    QVERIFY(!auth.isAuthenticated());
    QCOMPARE(changes.count(), 1);
    // Counted before the second provider starts. The same number afterwards shows that without a
    // token no account request is made at all.
    const std::size_t accountReads = env.service().requestsTo("GET", "/api/v1/auth/me").size();
    // A second provider on the same stores stands for the next start of the application, with
    // nothing remembered from this one.
    AuthProvider nextStart;
    QVERIFY(awaitTask(nextStart.loadUser()).ok());
    QVERIFY(!nextStart.isAuthenticated());
    QVERIFY(!nextStart.user());
    QCOMPARE(env.service().requestsTo("GET", "/api/v1/auth/me").size(), accountReads);

    gate->open();
    QVERIFY(spinUntil([&] { return leaving->finished; }));
    QVERIFY(leaving->ok());
    // Still one: the sign-out was announced when the client was cleared, and the service's answer
    // adds nothing.
    QCOMPARE(changes.count(), 1);
  }

  void accountChanges() {
    TestEnv env;
    env.signIn();
    auto& auth = AuthProvider::instance();
    awaitTask(auth.loadUser());

    QSignalSpy changes(&auth, &AuthProvider::changed);
    QVERIFY(awaitTask(auth.updateLanguagePreferences(QStringLiteral("ja"), QStringLiteral("ar"))).ok());
    QCOMPARE(auth.user()->studyLanguage, QStringLiteral("ja"));
    QCOMPARE(env.service().requestsTo("PATCH", "/api/v1/auth/me/languages")[0].json(),
             Json::parse(R"({"study_language": "ja", "translation_language": "ar"})"));

    TeacherContacts contacts;
    contacts.instagram = QStringLiteral("@dana");
    QVERIFY(awaitTask(auth.submitTeacherApplication(contacts)).ok());
    QCOMPARE(auth.user()->teacherApplicationStatus, std::optional(QStringLiteral("pending")));
    QCOMPARE(
        env.service().requestsTo("PUT", "/api/v1/auth/me/teacher-application")[0].json(),
        Json::parse(
            R"({"teacher_instagram": "@dana", "teacher_telegram": null, "teacher_whatsapp": null, "teacher_other_contacts": null})"));
    // One notification per accepted change, the languages and the application. The refused change
    // below leaves the number at 2.
    QCOMPARE(changes.count(), 2);

    // A refused change reaches the caller and leaves the user as it was.
    const User before = *auth.user();
    // "xx" isn't a known language code. Unlike in completeAuthentication, the refusal comes to the
    // caller as an exception, and the user is replaced only after the service has accepted.
    auto refused = awaitTask(auth.updateLanguagePreferences(QStringLiteral("xx"), QStringLiteral("fa")));
    QVERIFY(refused.errorAs<ValidationException>());
    QCOMPARE(*auth.user(), before);
    QCOMPARE(changes.count(), 2);
  }

  void userFromJson() {
    const QString base = QStringLiteral("https://example.test");
    // One input for several rules: the number 42 becomes the text "42", the relative avatar path
    // is joined to the base address, a null study language becomes "en" and the missing
    // translation language "fa".
    const User user = User::fromJson(
        Json::parse(
            R"({"id": 42, "email": "a@b.c", "username": "ab", "role": "learner", "created_at": "2026-01-01T00:00:00Z", "avatar_url": "/media/a.png", "study_language": null})"),
        base);
    QCOMPARE(user.id, QStringLiteral("42"));
    QCOMPARE(user.avatarUrl, std::optional(QStringLiteral("https://example.test/media/a.png")));
    QCOMPARE(user.studyLanguage, QStringLiteral("en"));
    QCOMPARE(user.translationLanguage, QStringLiteral("fa"));
    QVERIFY(user.toJson()["first_name"].is_null());
    // A user written out and read again is unchanged. The avatar address is absolute by then, so
    // the base isn't put in front a second time.
    QCOMPARE(User::fromJson(user.toJson(), base), user);
    // This input has no id and "x" as its creation time, and it is still accepted: neither is
    // among the things fromJson insists on.
    const User absolute = User::fromJson(Json{{"email", "a@b.c"},
                                              {"username", "ab"},
                                              {"role", "admin"},
                                              {"created_at", "x"},
                                              {"avatar_url", "https://cdn.test/a.png"}},
                                         base);
    QCOMPARE(absolute.avatarUrl, std::optional(QStringLiteral("https://cdn.test/a.png")));
    QVERIFY(absolute.isAdmin());
  }

  void userRefusesMissingRequiredKeys_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("nullInstead");
    // Two rows per key, such as "email" and "email null", eight in all: a key that is present but
    // null is refused just like a missing one.
    for (const char* key : {"email", "username", "role", "created_at"}) {
      QTest::newRow(key) << key << false;
      QTest::newRow((std::string(key) + " null").c_str()) << key << true;
    }
  }
  void userRefusesMissingRequiredKeys() {
    QFETCH(QString, key);
    QFETCH(bool, nullInstead);
    // Complete as it stands, so the one key that is removed or set to null is the only cause of
    // the error.
    Json json = Json::parse(
        R"({"id": "u", "email": "a@b.c", "username": "ab", "role": "learner", "created_at": "x"})");
    if (nullInstead)
      json[key.toStdString()] = nullptr;
    else
      json.erase(key.toStdString());
    QVERIFY_THROWS_EXCEPTION(FormatError, User::fromJson(json, QString()));
  }

  void languageTable_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rtl");
    QTest::newRow("english") << "en"
                             << "English" << false;
    QTest::newRow("persian") << "fa"
                             << "Persian" << true;
    QTest::newRow("arabic") << "ar"
                            << "Arabic" << true;
    QTest::newRow("urdu") << "ur"
                          << "Urdu" << true;
    // The last entry of the table, so a search that stops one row too early would show here as
    // "English".
    QTest::newRow("chinese, last row") << "zh"
                                       << "Chinese" << false;
    // An unknown code falls back to English, read from left to right, so callers always get a
    // usable entry. The "FA" and empty rows end the same way.
    QTest::newRow("unknown code") << "xx"
                                  << "English" << false;
    QTest::newRow("case matters") << "FA"
                                  << "English" << false;
    QTest::newRow("empty") << ""
                           << "English" << false;
  }
  void languageTable() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, rtl);
    // Name and direction come from separate functions, so both are checked for each code, the
    // unknown ones included.
    QCOMPARE(languageOption(code).name, name);
    QCOMPARE(languageDirection(code), rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Adding or removing a language changes this number, and the row for the last entry may then
    // need another code.
    QCOMPARE(languageOptions().size(), 15);
  }
};

// Runs the tests with an event loop but without a graphical interface, which the signals and
// awaited requests need and no window does.
QTEST_GUILESS_MAIN(TestAuthProvider)
#include "tst_auth_provider.moc"
