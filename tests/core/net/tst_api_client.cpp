/*
 * Runs the API client against a development HTTP service and checks both ends of the exchange: the
 * outcome the caller gets and the request the service recorded. A test first shapes the answer
 * through the shared Scripted object, a fault or an extra route, then starts a call, waits for it
 * with awaitTask and reads the outcome and the recorded requests. init and cleanup rebuild the
 * environment around each test function and data row, because the client, the session status and
 * the configuration are shared by the whole process. Order matters in the session tests: a token
 * is tied to the server address configured when it is stored, so the address is set before signing
 * in.
 */
#include "core/auth/auth_api_service.h"
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/config/api_endpoints.h"
#include "core/config/app_config.h"
#include "core/decks/deck_service.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "core/platform/secret_store.h"
#include "support/core/await.h"
#include "support/core/test_env.h"

#include <httplib.h>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>

#include <functional>
#include <thread>

namespace {

// A route that answers whatever the test asks for, plus an echo of what it got.
struct Scripted {
  int status = 200;
  std::string body;
  // Sent only along with a non-empty body.
  std::string contentType = "application/json";
};

// The handlers read the fields when a request arrives, not when the route is installed. A test
// therefore changes them after init and before it starts the call; there is no lock around them.
void installScriptedRoutes(dev::DevService& service, std::shared_ptr<Scripted> scripted) {
  for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
    // Capturing the shared pointer by value keeps the object alive for as long as the route
    // exists, whatever happens to the test's own pointer.
    service.route(method, "/test/scripted", [scripted](const httplib::Request&, httplib::Response& res) {
      res.status = scripted->status;
      // With an empty body neither content nor content type is set. The "no body" rows and the 204
      // row depend on that to reach the client's handling of a missing body.
      if (!scripted->body.empty()) res.set_content(scripted->body, scripted->contentType.c_str());
    });
  }
  // Promises a body of 16 bytes, sends 5 and closes the connection.
  service.route("POST", "/test/cut", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(16, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
      sink.write("[1, 2", 5);
      // Returning false makes httplib give up on the response. With true it would ask the provider
      // again for the 11 bytes still owed.
      return false;
    });
  });
  // The upload tests use only the 201 from this answer, which shows that a success code other than
  // 200 comes through unchanged. What was uploaded they read from the recorded request.
  service.route("POST", "/test/upload", [](const httplib::Request& req, httplib::Response& res) {
    dev::DevService::sendJson(res, 201, dev::Json{{"fields", req.files.size()}});
  });
}

// A missing status becomes "none", which can never equal a number, so a comparison fails with
// readable text instead of dereferencing an empty optional.
QString statusText(const std::optional<int>& status) {
  return status ? QString::number(*status) : QStringLiteral("none");
}

// A loopback server that answers every request with a 307 to the same path
// on `target`: a gateway that hands the client on to another origin.
class RedirectingServer {
 public:
  // The handler and the connection limit are set before the thread starts, so the first request
  // already meets them.
  explicit RedirectingServer(std::string target) {
    // A pre-routing handler runs before route lookup, so every path is answered without any route
    // being registered. Returning Handled ends the processing there.
    m_server.set_pre_routing_handler(
        [target = std::move(target)](const httplib::Request& req, httplib::Response& res) {
          // A 307 obliges the client to repeat the same method and body, so a redirected POST
          // would arrive as a POST and not turn into a GET.
          res.status = 307;
          // The path is appended to the target as it came, for example "/api/v1/auth/me". req.path
          // does not include the query string, so a query is not carried over.
          res.set_header("Location", target + req.path);
          return httplib::Server::HandlerResponse::Handled;
        });
    // One answer per connection: stopping never waits for an idle client.
    m_server.set_keep_alive_max_count(1);
    // The system picks a free port. Binding in the constructor and not in the thread means that
    // baseUrl() is valid as soon as the object exists.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    // Bound and listening already: a request that comes early waits in the queue.
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
  }
  // stop() has to come first, since it makes listen_after_bind return; join() alone would wait
  // forever. Without the join, destroying a running std::thread would terminate the process.
  ~RedirectingServer() {
    m_server.stop();
    m_thread.join();
  }
  // The thread holds a pointer to this object, so it must stay at one address. Deleting the copy
  // operations also keeps the compiler from providing moves.
  RedirectingServer(const RedirectingServer&) = delete;
  RedirectingServer& operator=(const RedirectingServer&) = delete;
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

 private:
  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
};

}  // namespace

// Qt Test runs each private slot as a test, except init, cleanup and the slots ending in _data,
// which fill the table for the test of the same name.
class TestApiClient : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;
  std::shared_ptr<Scripted> scripted;

 private Q_SLOTS:
  // Runs before every test function and every data row. State left in the singletons by an earlier
  // row is dropped here, and the routes go in last because they need the new environment's
  // service.
  void init() {
    ApiClient::resetForTesting();
    SessionStatus::instance().resetForTesting();
    env = std::make_unique<TestEnv>();
    scripted = std::make_shared<Scripted>();
    installScriptedRoutes(env->service(), scripted);
  }

  // Runs after every row, also after one whose check failed and returned early, so the tests need
  // not tear down the environment themselves.
  void cleanup() {
    env.reset();
    ApiClient::resetForTesting();
  }

  // The rows pin down where the message comes from: a usable "detail" first, then "message" or
  // "error", then a plain text body, and last a fixed text for the status code.
  void answerCodesAndBodiesMapToExceptions_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    // One of "validation", "auth" or "http". The test compares these labels literally, so a
    // misspelt one would skip the type checks without failing.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");

    QTest::newRow("404 detail text") << 404 << R"({"detail":"Video not found"})"
                                     << "http"
                                     << "Video not found";
    QTest::newRow("404 no body") << 404 << ""
                                 << "http"
                                 << "Not Found - Resource does not exist";
    // When "detail" is a list, its entry becomes the message as compact JSON, with the keys in the
    // order they were sent.
    QTest::newRow("422 detail list") << 422
                                     << R"({"detail":[{"loc":["body","name"],"msg":"field required"}]})"
                                     << "validation"
                                     << R"({"loc":["body","name"],"msg":"field required"})";
    QTest::newRow("422 no body") << 422 << ""
                                 << "validation"
                                 << "Validation Error - Invalid input data";
    QTest::newRow("418 no body") << 418 << ""
                                 << "http"
                                 << "HTTP Error 418";
    // A 403 gives the same exception type as a 401, but it does not end the session; see
    // forbiddenKeepsToken.
    QTest::newRow("403 message") << 403 << R"({"message":"Teachers only"})"
                                 << "auth"
                                 << "Teachers only";
    QTest::newRow("400 error key") << 400 << R"({"error":"Bad things"})"
                                   << "http"
                                   << "Bad things";
    // An empty list holds nothing to show, so it counts as absent and the search goes on to
    // "message".
    QTest::newRow("409 empty detail list falls to message") << 409 << R"({"detail":[],"message":"Taken"})"
                                                            << "http"
                                                            << "Taken";
    QTest::newRow("500 unknown keys") << 500 << R"({"oops":1})"
                                      << "http"
                                      << "Internal Server Error - Please try again later";
    QTest::newRow("502 text body") << 502 << "upstream down"
                                   << "http"
                                   << "upstream down";
    // Valid JSON that is not an object has no keys to search and is not shown raw either, unlike
    // the plain text of the 502 row. The fixed text is used.
    QTest::newRow("503 list body") << 503 << "[1,2]"
                                   << "http"
                                   << "Service Unavailable - Server is under maintenance";
    // A "detail" that is neither text nor a list is ignored: the 5 does not become the message.
    QTest::newRow("429 number detail") << 429 << R"({"detail":5})"
                                       << "http"
                                       << "Too Many Requests - Please try again later";
  }

  void answerCodesAndBodiesMapToExceptions() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, type);
    QFETCH(QString, message);
    scripted->status = status;
    scripted->body = body.toStdString();
    // The first character decides: "{" or "[" is sent as JSON, anything else as text. An empty
    // body also lands on text, but then no content type is sent at all.
    scripted->contentType = body.startsWith(QLatin1Char('{')) || body.startsWith(QLatin1Char('['))
                                ? "application/json"
                                : "text/plain";
    auto outcome = awaitTask(ApiClient::instance().get(QStringLiteral("/test/scripted")));
    QVERIFY(outcome.failed());
    // Every row must yield an ApiException, whatever its narrower type, and that is where the
    // message and status are read.
    auto api = outcome.errorAs<ApiException>();
    QVERIFY(api);
    QCOMPARE(api->message(), message);
    QCOMPARE(statusText(api->statusCode()), QString::number(status));
    if (type == QLatin1String("validation")) QVERIFY(outcome.errorAs<ValidationException>());
    if (type == QLatin1String("auth")) QVERIFY(outcome.errorAs<AuthenticationException>());
    if (type == QLatin1String("http")) {
      QVERIFY(outcome.errorAs<HttpException>());
      // The narrower types are ruled out too, so a row fails if the client picks a more specific
      // exception than the status calls for.
      QVERIFY(!outcome.errorAs<AuthenticationException>());
      QVERIFY(!outcome.errorAs<ValidationException>());
    }
  }

  void successBodiesDecode_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");  // dumped Json
    // "b" stands before "a" on purpose: the decoded object must keep the order in which the keys
    // arrived, not sort them.
    QTest::newRow("object") << 200 << R"({"b":1,"a":2})"
                            << R"({"b":1,"a":2})";
    // 2.0 must not come back as 2, so whole-numbered floats keep their type through decoding and
    // dumping.
    QTest::newRow("list") << 200 << "[1,2.0]"
                          << "[1,2.0]";
    // Text that is not JSON is a success as well. It becomes a JSON string, hence the added quotes
    // in the dump.
    QTest::newRow("text") << 200 << "plain words"
                          << R"("plain words")";
    QTest::newRow("empty") << 204 << ""
                           << "null";
  }

  void successBodiesDecode() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    scripted->status = status;
    scripted->body = body.toStdString();
    auto outcome = awaitTask(ApiClient::instance().post(QStringLiteral("/test/scripted"), Json{{"x", 1}}));
    QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
    QCOMPARE(outcome.get().statusCode, status);
    QCOMPARE(QString::fromUtf8(json::dump(outcome.get().data)), expected);
  }

  // The same client instance is used before and after signing in, so the second request only
  // carries a token if the client looks it up for each call.
  void requestsCarryJsonAndFreshBearerToken() {
    scripted->body = "{}";
    auto anonymous =
        awaitTask(ApiClient::instance().patch(QStringLiteral("/test/scripted"), Json{{"z", 1}, {"a", 2}}));
    QVERIFY(anonymous.ok());
    const QString token = env->signIn();
    // The value holds a space and an ampersand. Left unencoded, the ampersand would end q at "a b"
    // and start another parameter named c.
    auto signedIn = awaitTask(ApiClient::instance().get(QStringLiteral("/test/scripted"),
                                                        {{QStringLiteral("q"), QStringLiteral("a b&c")}}));
    QVERIFY(signedIn.ok());
    // An empty method matches any method, which is why the PATCH and the GET are both counted.
    // Calls name the path without "/api/v1", while the record holds the full path.
    auto requests = env->service().requestsTo("", "/api/v1/test/scripted");
    QCOMPARE(requests.size(), std::size_t(2));
    QCOMPARE(requests[0].method, std::string("PATCH"));
    QCOMPARE(requests[0].authorization, std::string());
    QCOMPARE(requests[0].contentType, std::string("application/json"));
    QCOMPARE(requests[0].body, std::string(R"({"z":1,"a":2})"));
    QCOMPARE(requests[1].authorization, "Bearer " + token.toStdString());
    QCOMPARE(requests[1].query.find("q")->second, std::string("a b&c"));
  }

  // A call bound to a token goes out only while that token is stored.
  void callBoundToATokenNeedsItStored() {
    scripted->body = "{}";
    const QString first = env->signIn();
    // Signing in again replaces the stored token, so the first one is now stale.
    const QString second = env->signIn(dev::DevService::teacherEmail());
    auto stale = awaitTask(
        ApiClient::instance().postWithToken(first, QStringLiteral("/test/scripted"), Json::object()));
    QVERIFY(stale.failed());
    auto refusal = stale.errorAs<NetworkException>();
    QVERIFY(refusal);
    // No status code means that no server answer was involved: the client refused the call itself.
    QVERIFY(!refusal->statusCode());
    auto current = awaitTask(ApiClient::instance().getWithToken(second, QStringLiteral("/test/scripted")));
    QVERIFY2(current.ok(), qPrintable(current.errorText()));
    auto requests = env->service().requestsTo("", "/api/v1/test/scripted");
    // Only the GET was recorded, so the stale POST never left the client.
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(requests[0].method, std::string("GET"));
    QCOMPARE(requests[0].authorization, "Bearer " + second.toStdString());
  }

  void unauthorizedClearsTokenAndTellsOnce() {
    const QString token = env->signIn();
    // Revoked on the service only. The client still has the token stored and learns of its end
    // from the 401.
    env->service().revokeToken(token.toStdString());
    QSignalSpy changed(&SessionStatus::instance(), &SessionStatus::changed);

    auto first = awaitTask(ApiClient::instance().get(QStringLiteral("/auth/me")));
    QVERIFY(first.failed());
    auto auth = first.errorAs<AuthenticationException>();
    QVERIFY2(auth, qPrintable(first.errorText()));
    QCOMPARE(auth->statusCode(), std::optional<int>(401));
    QCOMPARE(auth->message(), QStringLiteral("Could not validate credentials"));
    // The 401 has three effects: the token is deleted, the session is marked expired and changed
    // is emitted once.
    QVERIFY(!env->secrets().contains(QStringLiteral("session_token")));
    QVERIFY(SessionStatus::instance().isExpired());
    QCOMPARE(changed.count(), 1);

    // This call also fails with an authentication error, but the session is already marked
    // expired, so the count stays at 1.
    auto second = awaitTask(ApiClient::instance().get(QStringLiteral("/auth/me")));
    QVERIFY(second.errorAs<AuthenticationException>());
    QCOMPARE(changed.count(), 1);

    // Saving a new token clears the flag without telling anyone.
    auto saved = awaitTask(SessionStore().saveAccessToken(QStringLiteral("fresh")));
    QVERIFY(saved.ok());
    QVERIFY(!SessionStatus::instance().isExpired());
    QCOMPARE(changed.count(), 1);
  }

  // A 401 may only end the session whose token it answers. Here the answer to the old token
  // arrives after a new one was stored, and clearing the store then would sign the user out again.
  void lateUnauthorizedKeepsNewerSession() {
    const QString oldToken = env->signIn();
    env->service().revokeToken(oldToken.toStdString());
    dev::Fault held{"GET", "/api/v1/auth/me", 0, "", "application/json", 0, 1};
    // The gate is shared, so the test can open it after the fault has been handed to the service.
    held.gate = std::make_shared<dev::FaultGate>();
    env->service().addFault(held);
    // Not awaited yet. The wait below makes sure that the request has reached the gate with the
    // old token; signing in sooner could let it pick up the new one.
    auto pending = ApiClient::instance().get(QStringLiteral("/auth/me"));
    // The user signs in again while the old request is still under way.
    QTRY_COMPARE(held.gate->held(), 1);
    const QString newToken = env->signIn();
    // Opened only after the new token is stored, which fixes the order of events without relying
    // on timing.
    held.gate->open();
    auto outcome = awaitTask(std::move(pending));
    QVERIFY(outcome.errorAs<AuthenticationException>());
    auto stored = awaitTask(SessionStore().getAccessToken());
    QCOMPARE(stored.get(), std::optional<QString>(newToken));
    QVERIFY(!SessionStatus::instance().isExpired());
  }

  void forbiddenKeepsToken() {
    const QString token = env->signIn();
    scripted->status = 403;
    auto outcome = awaitTask(ApiClient::instance().del(QStringLiteral("/test/scripted")));
    QCOMPARE(outcome.errorAs<AuthenticationException>()->message(),
             QStringLiteral("Forbidden - You do not have permission"));
    QVERIFY(env->secrets().contains(QStringLiteral("session_token")));
    QVERIFY(!SessionStatus::instance().isExpired());
  }

  // An answer that sends the client on to another origin gets no token
  // there, whether the call came from the API client or the sign-in client;
  // a redirect within the service still carries it.
  void theTokenStaysWithItsOrigin_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("acrossOrigins");
    QTest::newRow("API request sent to another origin") << "api" << true;
    QTest::newRow("sign-out sent to another origin") << "signOut" << true;
    QTest::newRow("API request within the origin") << "api" << false;
  }
  // Each row runs one call through a redirect and then looks at the Authorization header the
  // development service received.
  void theTokenStaysWithItsOrigin() {
    QFETCH(QString, call);
    QFETCH(bool, acrossOrigins);
    // The client talks to the gateway; the development service is the other origin.
    RedirectingServer gateway(env->service().baseUrl());
    if (acrossOrigins) {
      // Set before signIn, so that the token belongs to the gateway. Otherwise the client would
      // withhold it from the start and the redirect would not be tested.
      AppConfig::setServerBaseUrlForTesting(gateway.baseUrl());
    } else {
      env->service().route("GET", "/test/hop", [](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        // A Location without a host stays on the same origin. It needs the full path, whereas
        // route() takes it without "/api/v1".
        res.set_header("Location", "/api/v1/auth/me");
      });
    }
    const QString token = env->signIn();
    const std::string bearer = "Bearer " + token.toStdString();
    if (call == QLatin1String("api")) {
      auto outcome = awaitTask(ApiClient::instance().get(acrossOrigins ? QStringLiteral("/auth/me")
                                                                       : QStringLiteral("/test/hop")));
      // Across origins the call arrives without a token or not at all, so it fails. Within the
      // origin it ends at /auth/me with the token and succeeds.
      QCOMPARE(outcome.ok(), !acrossOrigins);
    } else {
      auto outcome = awaitTask(AuthApiService().signOut(token));
      QVERIFY(outcome.failed());
    }
    const auto me = env->service().requestsTo("GET", "/api/v1/auth/me");
    const auto logout = env->service().requestsTo("POST", "/api/v1/auth/logout");
    if (acrossOrigins) {
      // Two results are accepted: no request reached the other origin, or one did but without the
      // bearer token.
      for (const auto& request : me) QVERIFY(request.authorization != bearer);
      for (const auto& request : logout) QVERIFY(request.authorization != bearer);
    } else {
      QCOMPARE(me.size(), std::size_t(1));
      QCOMPARE(me[0].authorization, bearer);
    }
  }

  // The stored token belongs to the service that issued it; one written
  // before tokens were tied to a service belongs to the built-in service.
  void aStoredTokenGoesOnlyToItsService_data() {
    QTest::addColumn<QString>("storedFor");
    QTest::addColumn<bool>("sent");
    QTest::newRow("this service") << "this" << true;
    QTest::newRow("another service") << "another" << false;
    QTest::newRow("an earlier version, before services were told apart") << "earlier" << false;
  }
  // The token is stored in one of three ways, then checked twice: whether the session store hands
  // it out, and whether a real request carries it.
  void aStoredTokenGoesOnlyToItsService() {
    QFETCH(QString, storedFor);
    QFETCH(bool, sent);
    const QString service = QString::fromStdString(env->service().baseUrl());
    QString token;
    if (storedFor == QLatin1String("another")) {
      AppConfig::setServerBaseUrlForTesting(QStringLiteral("https://elsewhere.example"));
      token = env->signIn();
      // Back to the running service, so the stored token now belongs to a different address than
      // the one in use.
      AppConfig::setServerBaseUrlForTesting(service);
    } else if (storedFor == QLatin1String("earlier")) {
      // Written straight to the secret store, past SessionStore, so that nothing records which
      // service it belongs to.
      token = QString::fromStdString(
          env->service().issueToken(env->service().findUserByEmail(dev::DevService::demoEmail())->id));
      QVERIFY(
          awaitTask(SecretStore::instance().write(QString::fromLatin1(SessionStore::kTokenKey), token)).ok());
    } else {
      token = env->signIn();
    }
    const std::optional<QString> stored = awaitTask(SessionStore().getAccessToken()).get();
    QCOMPARE(stored.has_value(), sent);
    auto outcome = awaitTask(ApiClient::instance().get(QStringLiteral("/auth/me")));
    const auto me = env->service().requestsTo("GET", "/api/v1/auth/me");
    // A withheld token does not stop the call. The request still goes out, without an
    // Authorization header, and fails at the service.
    QCOMPARE(me.size(), std::size_t(1));
    QCOMPARE(me[0].authorization, sent ? "Bearer " + token.toStdString() : std::string());
    QCOMPARE(outcome.ok(), sent);

    if (storedFor == QLatin1String("earlier")) {
      // With the test address removed, the built-in service applies and the same token is handed
      // out. It was held back before, not deleted.
      AppConfig::setServerBaseUrlForTesting(QString());
      QCOMPARE(awaitTask(SessionStore().getAccessToken()).get(), std::optional(token));
      AppConfig::setServerBaseUrlForTesting(service);
    }
  }

  void transportFailuresMap() {
    // Time-out: the service answers later than the (shortened) time-out.
    AppConfig::setTimeoutScaleForTesting(0.001);  // 120 s -> 120 ms
    // The delay must stay longer than the 120 ms time-out; otherwise the call would succeed with
    // "{}".
    env->service().addFault(dev::Fault{"GET", "/api/v1/test/scripted", 200, "{}", "application/json",
                                       quorvane_tests::scaledWait(1500), 1});
    auto slow = awaitTask(ApiClient::instance().get(QStringLiteral("/test/scripted")));
    auto timeout = slow.errorAs<NetworkException>();
    QVERIFY(timeout);
    QCOMPARE(timeout->message(), QStringLiteral("Request timeout - Please check your connection"));
    QVERIFY(!timeout->statusCode());
    // Restored at once, so the calls below fail for their own reasons and not through a time-out.
    AppConfig::setTimeoutScaleForTesting(1.0);

    // A success whose connection breaks before its body has come whole is
    // no answer, not a shorter success.
    auto cut = awaitTask(ApiClient::instance().post(QStringLiteral("/test/cut")));
    QVERIFY2(cut.errorAs<NetworkException>(), qPrintable(cut.ok() ? QStringLiteral("succeeded") : cut.errorText()));
    // Exactly one request: the client does not repeat a POST whose answer broke off, since the
    // service may already have acted on it.
    QCOMPARE(env->service().requestsTo("POST", "/api/v1/test/cut").size(), std::size_t(1));

    // Nothing listens on the port: a refused connection.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    // Read before close(), because a server that is not listening reports port 0. Once closed,
    // nothing accepts connections on that port.
    const quint16 closedPort = probe.serverPort();
    probe.close();
    AppConfig::setServerBaseUrlForTesting(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    auto refused = awaitTask(ApiClient::instance().get(QStringLiteral("/anything")));
    auto network = refused.errorAs<NetworkException>();
    QVERIFY(network);
    QCOMPARE(network->message(), QStringLiteral("No internet connection - Please check your network"));
  }

  void multipartUploadArrivesWhole() {
    env->signIn();
    QTemporaryFile file;
    QVERIFY(file.open());
    QByteArray content(300000, 'v');
    // A leading zero byte exposes any step that treats the content as a C string, which would see
    // it as empty.
    content[0] = '\0';
    file.write(content);
    // The form gets only the file's name, so the bytes must have left this object's buffer before
    // the client reads the file.
    file.flush();
    FormData form;
    form.fields.append({QStringLiteral("title"), QStringLiteral("Lesson één")});
    // This part is read from a path, while the subtitle part below carries its bytes directly and
    // has no path. Both sources must work in one form.
    form.files.append(FormFile{QStringLiteral("video_file"),
                               QStringLiteral("clip.mp4"),
                               file.fileName(),
                               {},
                               QStringLiteral("video/mp4")});
    form.files.append(FormFile{QStringLiteral("subtitle_file"),
                               QStringLiteral("clip.vtt"),
                               {},
                               QByteArray("WEBVTT\n"),
                               QStringLiteral("text/vtt")});
    auto outcome = awaitTask(ApiClient::instance().postMultipart(
        QStringLiteral("/test/upload"), form, {{QStringLiteral("folder_id"), QStringLiteral("f1")}}));
    QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
    QCOMPARE(outcome.get().statusCode, 201);
    auto requests = env->service().requestsTo("POST", "/api/v1/test/upload");
    QCOMPARE(requests.size(), std::size_t(1));
    const auto& r = requests[0];
    // The boundary is generated, so only the start of the header can be compared. rfind with
    // position 0 serves as a "starts with" test.
    QVERIFY(r.contentType.rfind("multipart/form-data; boundary=", 0) == 0);
    QVERIFY(r.authorization.rfind("Bearer ", 0) == 0);
    QCOMPARE(QString::fromStdString(r.fields.at("title")), QStringLiteral("Lesson één"));
    QCOMPARE(r.files.at("video_file").filename, std::string("clip.mp4"));
    QCOMPARE(r.files.at("video_file").contentType, std::string("video/mp4"));
    QCOMPARE(r.files.at("video_file").content.size(), std::size_t(300000));
    QCOMPARE(QByteArray::fromStdString(r.files.at("video_file").content), content);
    QCOMPARE(r.files.at("subtitle_file").content, std::string("WEBVTT\n"));
    // Query parameters travel in the URL and do not become form fields.
    QCOMPARE(r.query.find("folder_id")->second, std::string("f1"));
  }

  // A picked file's name goes into the part's header as browsers send it:
  // a quote, CR or LF is escaped and cannot end the name or add a header.
  void fileNamesStayInsideTheirHeader_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("received");
    QTest::newRow("plain") << "clip één.srt"
                           << "clip één.srt";
    // Only the quotes change, each to %22. The space and the parentheses stay as they are.
    QTest::newRow("quote") << R"(say "hi".srt)"
                           << "say %22hi%22.srt";
    // Unescaped, the quote would close the name and the line break would begin a second
    // Content-Type header. Escaped, the quote becomes %22, CR %0D and LF %0A, and all of it
    // remains part of the name.
    QTest::newRow("CR and LF")
        << "a.srt\"\r\nContent-Type: text/x-injected\r\n\r\nb.srt"
        << "a.srt%22%0D%0AContent-Type: text/x-injected%0D%0A%0D%0Ab.srt";
    QTest::newRow("lone LF and CR") << "a\nb\rc.srt"
                                    << "a%0Ab%0Dc.srt";
  }
  void fileNamesStayInsideTheirHeader() {
    QFETCH(QString, name);
    QFETCH(QString, received);
    env->signIn();
    FormData form;
    form.files.append(FormFile{QStringLiteral("file"), name, {}, QByteArray("1\n"), QStringLiteral("text/plain")});
    auto outcome = awaitTask(ApiClient::instance().postMultipart(QStringLiteral("/test/upload"), form));
    QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
    const auto requests = env->service().requestsTo("POST", "/api/v1/test/upload");
    QCOMPARE(requests.size(), std::size_t(1));
    const auto& files = requests[0].files;
    // One part with its own type and content shows that nothing in the name was read as a header
    // or as the start of the body.
    QCOMPARE(files.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(files.at("file").filename), received);
    QCOMPARE(files.at("file").contentType, std::string("text/plain"));
    QCOMPARE(files.at("file").content, std::string("1\n"));
  }

  void endpointIdsStayInOneSegment_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ordinary") << ApiEndpoints::deckReview(QStringLiteral("deck_1"), QStringLiteral("a-b.c~9"))
                              << "/decks/deck_1/reviews/a-b.c~9";
    // The slashes become %2F while the dots stay, so the server sees a single segment after
    // /videos/ and nothing climbs a level.
    QTest::newRow("traversal") << ApiEndpoints::video(QStringLiteral("../admin/users"))
                               << "/videos/..%2Fadmin%2Fusers";
    // Raw, the "?" would start a query and the "#" would cut off the rest, including /grade.
    QTest::newRow("query") << ApiEndpoints::gradeReview(QStringLiteral("x?y=1#z"))
                           << "/reviews/x%3Fy%3D1%23z/grade";
    QTest::newRow("queue") << ApiEndpoints::deckQueue(QStringLiteral("7")) << "/decks/7/queue";
    QTest::newRow("teacher") << ApiEndpoints::foldersForTeacher(QStringLiteral("t 1"))
                             << "/folders/teachers/t%201/folders";
  }

  // The paths were already built while the table was filled; only the comparison is left to do
  // here.
  void endpointIdsStayInOneSegment() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(path, expected);
  }

  // An id of dots only would stay a dot segment and move the request: every
  // path builder refuses it before anything is sent.
  void dotOnlyIdsAreRefused() {
    // The list is kept by hand, so a new path builder that takes an id has to be added. deckReview
    // takes two ids and appears twice, each time with the tested id in a different place.
    const QList<std::function<QString(const QString&)>> builders = {
        ApiEndpoints::folder,
        ApiEndpoints::foldersForTeacher,
        ApiEndpoints::publishFolder,
        ApiEndpoints::unpublishFolder,
        ApiEndpoints::video,
        ApiEndpoints::videoStorageRef,
        ApiEndpoints::videoSubtitles,
        ApiEndpoints::highlight,
        ApiEndpoints::review,
        ApiEndpoints::gradeReview,
        ApiEndpoints::deck,
        ApiEndpoints::deckQueue,
        [](const QString& id) { return ApiEndpoints::deckReview(QStringLiteral("d"), id); },
        [](const QString& id) { return ApiEndpoints::deckReview(id, QStringLiteral("r")); },
        ApiEndpoints::aiCardAccept,
        ApiEndpoints::aiCardReject,
        ApiEndpoints::mcpToken,
        ApiEndpoints::aiResultFeedback,
        ApiEndpoints::likePost,
        ApiEndpoints::savePost,
        ApiEndpoints::teacher,
        ApiEndpoints::subscription,
        ApiEndpoints::approveSubscription,
        ApiEndpoints::rejectSubscription,
        ApiEndpoints::adminUserRole,
        ApiEndpoints::adminUserVideoQuota,
        ApiEndpoints::approveTeacherApplication,
        ApiEndpoints::rejectTeacherApplication,
        ApiEndpoints::approveModerationVideo,
        ApiEndpoints::rejectModerationVideo,
        ApiEndpoints::approveModerationPost,
        ApiEndpoints::rejectModerationPost};
    // "..." has no special meaning in a path, but the rule covers any id made of dots alone.
    for (const QString id : {".", "..", "..."}) {
      for (qsizetype i = 0; i < builders.size(); ++i) {
        try {
          const QString path = builders[i](id);
          // Reached only if the builder did not throw. The index gives the position in the list
          // above, counted from 0.
          QFAIL(qPrintable(QStringLiteral("builder %1 gave %2").arg(i).arg(path)));
        } catch (const ApiException& e) {
          QVERIFY(e.message().contains(QStringLiteral("Invalid id")));
        }
      }
    }
    // Ids that only hold dots among other characters stay as they are.
    QCOMPARE(ApiEndpoints::review(QStringLiteral("..a")), QStringLiteral("/reviews/..a"));
    QCOMPARE(ApiEndpoints::review(QStringLiteral(".a.")), QStringLiteral("/reviews/.a."));

    // Through a service: a clear error and no request.
    env->service().clearRequests();
    // The refusal must arrive as a failed task and not as an exception out of the call. The
    // temporary service lives until the full statement ends, so it outlasts the wait.
    auto removed = awaitTask(DeckService().removeReview(QStringLiteral("d"), QStringLiteral("..")));
    QVERIFY(removed.errorAs<ApiException>());
    QVERIFY(env->service().requests().empty());
  }

  void encodedIdCannotReachAnotherResource() {
    // The scripted route would answer with success, so a failed call already suggests that it was
    // not reached. The recorded requests confirm it.
    scripted->body = "{}";
    auto outcome =
        awaitTask(ApiClient::instance().get(ApiEndpoints::video(QStringLiteral("../test/scripted"))));
    QVERIFY(outcome.failed());
    // The path argument is matched as a pattern, so this finds the route under any prefix.
    QVERIFY(env->service().requestsTo("", ".*/test/scripted").empty());
  }
};

// Supplies a main() with a core application and no GUI. The class is declared in a .cpp file, so
// the moc output has to be included below it.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
