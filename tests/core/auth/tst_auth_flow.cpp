// The authentication-flow client and records against the development
// service: sign-in and registration step by step, and every way a flow call
// can fail.
#include "auth_flow_state.h"
#include "core/auth/auth_api_service.h"
#include "core/auth/auth_flow.h"
#include "core/auth/auth_service.h"
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/config/app_config.h"
#include "core/net/session_store.h"
#include "support/core/await.h"
#include "support/core/test_env.h"

#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QTest>

namespace {

// Starts a flow that has to succeed. A failure ends the whole run through qFatal, since the
// QVERIFY family leaves by a bare return and does not fit a function with a result. Tests that
// expect a failure call the client directly.
AuthFlowState start(AuthApiService& api, bool registering) {
  auto outcome = awaitTask(api.startFlow(registering));
  if (!outcome.ok()) qFatal("start failed: %s", qPrintable(outcome.errorText()));
  return outcome.get();
}

// Performs one step that has to be answered. A refused step, such as a wrong password, is still an
// answer: it comes back as a state with status 400 and an error text and does not trip qFatal.
// Pass the state from the latest answer, because its version is sent along.
AuthFlowState advance(AuthApiService& api, const AuthFlowState& state, const char* op,
                      Json data = Json::object()) {
  auto outcome = awaitTask(api.advance(state, QString::fromLatin1(op), std::move(data)));
  if (!outcome.ok()) qFatal("%s failed: %s", op, qPrintable(outcome.errorText()));
  return outcome.get();
}

// Reads the token through a new SessionStore, so it reports what the client really stored and not
// what a state object holds. A read that fails counts as no token.
std::optional<QString> storedToken() {
  auto outcome = awaitTask(SessionStore().getAccessToken());
  return outcome.ok() ? outcome.get() : std::nullopt;
}

// Collects the names of the operations a state allows next, for checks on the whole set.
QStringList offered(const AuthFlowState& state) {
  QStringList names;
  for (const auto& [name, op] : state.operations) names << name;
  return names;
}

}  // namespace

// Tests that talk to the service build their own TestEnv as the first local, so it outlives the
// client declared after it and nothing carries over by way of a member. The two state tests work
// on JSON alone and need no environment. A flow is a chain of states: each answer names the step
// and the operations allowed next, and the following call is made from that answer.
class TestAuthFlow : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // An answer without fields must not look like progress, so a missing step reads as "error" and a
  // missing status as 500. Callers can rely on that when a field is absent.
  void stateDefaultsAndTypes() {
    const auto empty = AuthFlowState::fromJson(Json::object());
    QCOMPARE(empty.flowId, QString());
    QCOMPARE(empty.version, 0);
    QCOMPARE(empty.step, QStringLiteral("error"));
    QCOMPARE(empty.status, 500);
    QVERIFY(empty.operations.empty());

    // Whole numbers may arrive with a fraction, which is cut: 3.7 gives version 3 and 400.0 gives
    // status 400. The "back" operation is an empty object, which is valid and means that it takes
    // no inputs.
    const auto full = AuthFlowState::fromJson(Json::parse(R"({
      "flow_id": "f1", "version": 3.7, "step": "password", "status": 400.0, "error": "Nope",
      "setup_secret": "ABC", "operations": {"submit_password": {"inputs": {"password":
      {"type": "password", "min_length": 10, "required": true, "error": "Too short"}}}, "back": {}}})"));
    QCOMPARE(full.version, 3);
    QCOMPARE(full.status, 400);
    QCOMPARE(full.error, std::optional<QString>(QStringLiteral("Nope")));
    QCOMPARE(full.setupSecret, std::optional<QString>(QStringLiteral("ABC")));
    const AuthFlowInput* password =
        full.operation(QStringLiteral("submit_password"))->input(QStringLiteral("password"));
    QVERIFY(password);
    QCOMPARE(password->minLength, std::optional<int>(10));
    QCOMPARE(password->error, std::optional<QString>(QStringLiteral("Too short")));
    QCOMPARE(full.operation(QStringLiteral("back"))->inputs.size(), std::size_t(0));
    // An input that names no type is treated as a plain string.
    QCOMPARE(AuthFlowInput::fromJson(Json::object()).type, QStringLiteral("string"));
  }

  // The rows put a wrong type at each level: the state itself, its operation map, one operation,
  // its inputs, and the fields of one input. A missing field has a default, but a field of the
  // wrong type is never replaced by it.
  void stateRefusesWrongTypes_data() {
    QTest::addColumn<QString>("body");
    QTest::newRow("numeric step") << R"({"step": 3})";
    QTest::newRow("text version") << R"({"version": "2"})";
    QTest::newRow("operations as list") << R"({"operations": []})";
    QTest::newRow("operation as text") << R"({"operations": {"skip": "yes"}})";
    QTest::newRow("inputs as list") << R"({"operations": {"skip": {"inputs": []}}})";
    QTest::newRow("required as text") << R"({"operations": {"a": {"inputs": {"x": {"required": "yes"}}}}})";
    QTest::newRow("min_length as text") << R"({"operations": {"a": {"inputs": {"x": {"min_length": "8"}}}}})";
    QTest::newRow("numeric token") << R"({"access_token": 5})";
    QTest::newRow("not an object") << R"([1, 2])";
  }
  void stateRefusesWrongTypes() {
    QFETCH(QString, body);
    // Each body is well-formed JSON, so parsing succeeds and the refusal has to come from
    // fromJson.
    QVERIFY_THROWS_EXCEPTION(FormatError, AuthFlowState::fromJson(Json::parse(body.toStdString())));
  }

  // Walks identifier, wrong password, right password and success, then looks back at what was
  // sent. A token must be stored on success and not before.
  void signInWithPassword() {
    TestEnv env;
    AuthApiService api;
    auto state = start(api, false);
    QCOMPARE(state.step, QStringLiteral("identifier"));
    QVERIFY(!state.flowId.isEmpty());
    const auto startCall = env.service().requestsTo("POST", "/api/v1/auth/flows");
    QCOMPARE(startCall.size(), std::size_t(1));
    QCOMPARE(startCall[0].json(), Json::parse(R"({"intent": "sign_in"})"));
    // No session exists yet, so the start call must go out without an authorization header.
    QVERIFY(startCall[0].authorization.empty());

    state = advance(api, state, "submit_identifier", {{"identifier", "demo@quorvane.test"}});
    QCOMPARE(state.step, QStringLiteral("password"));

    // Kept because state is overwritten below, while the body of the second advance is checked
    // against the version it was sent with.
    const int before = state.version;
    // A wrong password keeps the flow on the same step and hands back a state that can be used for
    // another try.
    auto refused = advance(api, state, "submit_password", {{"password", "wrong-password"}});
    QCOMPARE(refused.step, QStringLiteral("password"));
    QCOMPARE(refused.status, 400);
    QCOMPARE(refused.error, std::optional<QString>(QStringLiteral("Incorrect email or password.")));
    QVERIFY(!storedToken());

    state = advance(api, refused, "submit_password", {{"password", "demo-password"}});
    QCOMPARE(state.step, QStringLiteral("success"));
    QVERIFY(state.accessToken && !state.accessToken->isEmpty());
    // The test never stores the token itself: the client does so when it reads a success step,
    // before handing the state back.
    QCOMPARE(storedToken(), state.accessToken);

    const auto advances = env.service().requestsTo("POST", "/api/v1/auth/flows/.*/advance");
    QCOMPARE(advances.size(), std::size_t(3));
    QCOMPARE(advances[1].path, "/api/v1/auth/flows/" + state.flowId.toStdString() + "/advance");
    // The three advances are identifier, wrong password and right password, so index 1 is the
    // wrong one. Comparing the whole object also rules out extra keys beside version, operation
    // and data.
    QCOMPARE(advances[1].json(), (Json{{"version", before},
                                       {"operation", "submit_password"},
                                       {"data", {{"password", "wrong-password"}}}}));
  }

  // The teacher's account confirms a sign-in with an e-mailed passcode.
  void signInWithPasscode() {
    TestEnv env;
    AuthApiService api;
    auto state = start(api, false);
    state = advance(api, state, "submit_identifier", {{"identifier", "teacher@quorvane.test"}});
    state = advance(api, state, "submit_password", {{"password", "demo-password"}});
    QCOMPARE(state.step, QStringLiteral("email_code"));
    QVERIFY(offered(state).contains(QStringLiteral("resend_code")));

    // A wrong code behaves like a wrong password: status 400 with a message, and the next try
    // continues from that answer.
    auto wrong = advance(api, state, "submit_code", {{"code", "000000"}});
    QCOMPARE(wrong.status, 400);
    QCOMPARE(wrong.error,
             std::optional<QString>(QStringLiteral("That code is not valid. Check it and try again.")));

    state = advance(api, wrong, "submit_code", {{"code", "246810"}});
    QCOMPARE(state.step, QStringLiteral("success"));
    QVERIFY(storedToken());
  }

  // Follows registration through its steps: registration, credential_method, new_password,
  // email_code, profile and success. Each check of the step name guards the operation sent next,
  // which is offered only there.
  void registrationCreatesAccount() {
    TestEnv env;
    AuthApiService api;
    auto state = start(api, true);
    QCOMPARE(state.step, QStringLiteral("registration"));
    QCOMPARE(env.service().requestsTo("POST", "/api/v1/auth/flows")[0].json(),
             Json::parse(R"({"intent": "register"})"));

    // Both fields are refused in one answer, the address because the demo account has it and the
    // username "x!" as well. The errors sit on the inputs of the operation, so a form can show
    // each beside its own field.
    auto taken =
        advance(api, state, "submit_identifier", {{"identifier", "demo@quorvane.test"}, {"username", "x!"}});
    QCOMPARE(taken.status, 400);
    const auto* op = taken.operation(QStringLiteral("submit_identifier"));
    QVERIFY(op->input(QStringLiteral("identifier"))->error);
    QVERIFY(op->input(QStringLiteral("username"))->error);

    state = advance(api, taken, "submit_identifier",
                    {{"identifier", "new@quorvane.test"}, {"username", "newbie"}});
    QCOMPARE(state.step, QStringLiteral("credential_method"));
    // Choosing a method needs no data, so the helper's default of an empty object is sent.
    state = advance(api, state, "choose_password");
    QCOMPARE(state.step, QStringLiteral("new_password"));
    state = advance(api, state, "submit_password", {{"password", "a-long-password"}});
    QCOMPARE(state.step, QStringLiteral("email_code"));
    state = advance(api, state, "submit_code", {{"code", "246810"}});
    QCOMPARE(state.step, QStringLiteral("profile"));
    // The profile step cannot be skipped here; the flow ends only after a username is set.
    QVERIFY(!state.offers(QStringLiteral("skip")));
    state = advance(api, state, "set_username", {{"username", "newbie"}});
    QCOMPARE(state.step, QStringLiteral("success"));

    AuthService account;
    // Reading the account back through another client shows that the token stored at the end of
    // the flow works for ordinary calls and belongs to the new user. The outcome is checked first
    // and then the user inside it, which may be absent.
    auto me = awaitTask(account.getCurrentUser());
    QVERIFY(me.ok());
    QVERIFY(me.get());
    QCOMPARE(me.get()->email, QStringLiteral("new@quorvane.test"));
    QCOMPARE(me.get()->username, QStringLiteral("newbie"));
  }

  // The first step has nothing to go back to and must not offer "back". After the email_code step,
  // "back" leads to the choice of method and not to the start of the flow.
  void backReturnsToTheEarlierStep() {
    TestEnv env;
    AuthApiService api;
    auto state = start(api, false);
    QVERIFY(!state.offers(QStringLiteral("back")));
    state = advance(api, state, "submit_identifier", {{"identifier", "admin@quorvane.test"}});
    QCOMPARE(state.step, QStringLiteral("method"));
    state = advance(api, state, "choose_email_code");
    QCOMPARE(state.step, QStringLiteral("email_code"));
    state = advance(api, state, "back");
    QCOMPARE(state.step, QStringLiteral("method"));
  }

  void unofferedOperationSendsNothing() {
    TestEnv env;
    AuthApiService api;
    auto state = start(api, false);
    // Clearing after the start call lets the final check prove that nothing was sent: the client
    // compares the operation with those the state offers and refuses by itself.
    env.service().clearRequests();
    auto outcome = awaitTask(api.advance(state, QStringLiteral("skip"), Json::object()));
    QVERIFY(outcome.failed());
    QVERIFY(outcome.errorAs<AuthFlowException>());
    QCOMPARE(outcome.errorText(), QStringLiteral("This authentication option is unavailable."));
    QVERIFY(env.service().requests().empty());
  }

  // Each way a flow call fails, and the text the user is shown for it.
  void failureTexts_data() {
    // The "setup" value selects a branch in failureTexts, so a new row needs a matching branch
    // there. Without one the call would meet no fault and succeed.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("text");
    // A refusal shows its own text only when the body is JSON with a textual "detail". An empty
    // body, plain text or a numeric detail such as 42 falls back to the general message.
    QTest::newRow("refusal with detail") << "detail"
                                         << "Flows are paused for maintenance";
    QTest::newRow("refusal without body") << "bare500"
                                          << "Could not reach the backend.";
    QTest::newRow("refusal with a text body") << "text500"
                                              << "Could not reach the backend.";
    QTest::newRow("refusal with numeric detail") << "numericDetail"
                                                 << "Could not reach the backend.";
    QTest::newRow("time-out") << "timeout"
                              << "The authentication request timed out.";
    QTest::newRow("unreachable") << "unreachable"
                                 << "Could not reach the backend.";
    // An empty body is judged by the status: with 200 it has a message of its own, with 500 it
    // counts as an ordinary refusal.
    QTest::newRow("empty answer") << "empty"
                                  << "The backend returned an empty authentication response.";
    QTest::newRow("success without token") << "noToken"
                                           << "The backend did not return a session token.";
    QTest::newRow("success with empty token") << "emptyToken"
                                              << "The backend did not return a session token.";
  }
  // Puts the one condition the row names in place, then starts a flow and expects it to fail. The
  // conditions have to be set before the call, as it is the start request that meets them.
  void failureTexts() {
    QFETCH(QString, setup);
    QFETCH(QString, text);
    TestEnv env;
    auto& service = env.service();
    const std::string flows = "/api/v1/auth/flows";
    if (setup == "detail")
      service.addFault({"POST", flows, 503, R"({"detail": "Flows are paused for maintenance"})"});
    if (setup == "bare500") service.addFault({"POST", flows, 500, ""});
    if (setup == "text500") service.addFault({"POST", flows, 500, "Internal failure", "text/plain"});
    if (setup == "numericDetail") service.addFault({"POST", flows, 400, R"({"detail": 42})"});
    // Status 0 leaves the answer to the service and the fault only delays it. The client's
    // time-out is scaled down to a hundredth so that it runs out before the delayed answer
    // arrives, without a long wait in the test.
    if (setup == "timeout") {
      AppConfig::setTimeoutScaleForTesting(0.01);
      service.addFault({"POST", flows, 0, "", "application/json", quorvane_tests::scaledWait(1500)});
    }
    // Points the client at a local port where nothing is expected to listen, so the connection
    // itself fails and no HTTP status is involved.
    if (setup == "unreachable") AppConfig::setServerBaseUrlForTesting(QStringLiteral("http://127.0.0.1:1"));
    if (setup == "empty") service.addFault({"POST", flows, 200, ""});
    if (setup == "noToken") service.addFault({"POST", flows, 200, R"({"step": "success", "status": 200})"});
    if (setup == "emptyToken")
      service.addFault({"POST", flows, 200, R"({"step": "success", "access_token": ""})"});

    AuthApiService api;
    auto outcome = awaitTask(api.startFlow(false));
    QVERIFY(outcome.failed());
    QVERIFY2(outcome.errorAs<AuthFlowException>(), qPrintable(outcome.errorText()));
    QCOMPARE(outcome.errorText(), text);
    // Applies to each row, including the two where the answer claims success: without a usable
    // token nothing may be stored.
    QVERIFY(!storedToken());
  }

  // A wrong type in an answer with status 200 surfaces as FormatError and not as the
  // AuthFlowException of the failures above, so callers have to handle both kinds.
  void malformedAnswerIsAFormatFailure() {
    TestEnv env;
    env.service().addFault({"POST", "/api/v1/auth/flows", 200, R"({"step": ["identifier"]})"});
    AuthApiService api;
    auto outcome = awaitTask(api.startFlow(false));
    QVERIFY(outcome.errorAs<FormatError>());
  }

  // A stale version is refused by the service with a "detail" that the user sees.
  void staleStepShowsServiceDetail() {
    TestEnv env;
    AuthApiService api;
    auto first = start(api, false);
    // The new state is dropped on purpose: the flow moves on in the service while first keeps the
    // old version. That state still offers submit_identifier, so the second try passes the
    // client's own check and reaches the service.
    advance(api, first, "submit_identifier", {{"identifier", "demo@quorvane.test"}});
    auto outcome = awaitTask(
        api.advance(first, QStringLiteral("submit_identifier"), Json{{"identifier", "demo@quorvane.test"}}));
    QVERIFY(outcome.errorAs<AuthFlowException>());
    QCOMPARE(outcome.errorText(), QStringLiteral("This sign-in step is out of date. Please start again."));
  }

  // The local session must end even if the service answers with 500. The caller still learns of
  // the refusal through the failed outcome.
  void signOutDeletesTokenEvenWhenRefused() {
    TestEnv env;
    const QString token = env.signIn();
    env.service().addFault({"POST", "/api/v1/auth/logout", 500, ""});
    AuthApiService api;
    auto outcome = awaitTask(api.signOut());
    QVERIFY(outcome.failed());
    QVERIFY(!storedToken());
    const auto calls = env.service().requestsTo("POST", "/api/v1/auth/logout");
    QCOMPARE(calls.size(), std::size_t(1));
    // The request has to carry the old token although the store is empty afterwards, so the client
    // must read the token before deleting it.
    QCOMPARE(calls[0].authorization, "Bearer " + token.toStdString());
    QVERIFY(calls[0].body.empty());
  }

  // A sign-out answered after another account stored its token removes only
  // the token it carried, whether the service accepted it or not.
  void signOutRemovesOnlyTheTokenItCarried_data() {
    // A status of 0 lets the service answer the held request itself, which makes that row the
    // accepted one; 500 replaces the answer with a refusal.
    QTest::addColumn<int>("status");
    QTest::newRow("accepted") << 0;
    QTest::newRow("refused") << 500;
  }
  void signOutRemovesOnlyTheTokenItCarried() {
    QFETCH(int, status);
    TestEnv env;
    env.signIn();
    // The gate keeps the answer back until the test opens it. That fixes the order of events:
    // sign-out sent, other account signed in, sign-out answered.
    auto gate = std::make_shared<dev::FaultGate>();
    dev::Fault hold;
    hold.method = "POST";
    hold.pathRegex = "/api/v1/auth/logout";
    hold.status = status;
    hold.times = 1;
    hold.gate = gate;
    env.service().addFault(hold);
    AuthApiService api;
    auto signedOut = std::make_shared<Outcome<void>>();
    // Starts the sign-out without waiting for it. Using awaitTask here would block, because the
    // answer cannot come before the gate is opened further down. The outcome is shared so that the
    // running task and the test can both reach it.
    test_detail::capture<void>(signedOut, api.signOut());
    // Goes on only when the service holds the request, so the next check falls between sending and
    // answering.
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));
    // Gone before the service was told: a run that ends now leaves no session.
    QVERIFY(!storedToken());
    // Stores a second token while the first sign-out is still open. A client that cleared the
    // store once more after the answer would delete this one, and the last check would fail.
    const QString next = env.signIn(dev::DevService::teacherEmail());
    gate->open();
    QVERIFY(spinUntil([&] { return signedOut->finished; }));
    // Status 0 expects success and 500 expects failure; the stored token must be the new one in
    // both cases.
    QCOMPARE(signedOut->failed(), status != 0);
    QCOMPARE(storedToken(), std::optional(next));
  }

  // Scripted answers let a test reach any step, and the flow resumes afterwards.
  void scriptedStepThenNaturalFlow() {
    TestEnv env;
    auto& module = env.service().module<dev::AuthFlowModule>();
    // The scripted answer takes the place of the one for submit_identifier and shows a step the
    // demo account does not otherwise meet here. It has to offer "skip" itself, or the client
    // would refuse that operation without sending it.
    module.script.push_back(
        {"submit_identifier",
         Json::parse(R"({"step": "captcha", "status": 200, "operations": {"skip": {}}})")});
    AuthApiService api;
    auto state = start(api, false);
    state = advance(api, state, "submit_identifier", {{"identifier", "demo@quorvane.test"}});
    QCOMPARE(state.step, QStringLiteral("captcha"));
    state = advance(api, state, "skip");
    // "password" is also where the demo account goes after its identifier in signInWithPassword,
    // so the flow has picked up its usual course.
    QCOMPARE(state.step, QStringLiteral("password"));
  }
};

// Supplies main() without a GUI application, so this file builds into a test program of its own.
QTEST_GUILESS_MAIN(TestAuthFlow)
#include "tst_auth_flow.moc"
