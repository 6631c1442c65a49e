#pragma once

// An in-memory fake of the backend service, served over real HTTP on
// loopback. Tests start it in-process; scripts/run starts the executable with
// demo data. Route modules register themselves with DEVSERVICE_ROUTES and
// keep their state in a module object (DevService::module<T>()).

namespace httplib {
struct Request;
struct Response;
class Server;
}  // namespace httplib
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace dev {

using Json = nlohmann::ordered_json;

struct FilePart {
  std::string filename;
  std::string contentType;
  std::string content;
};

struct RecordedRequest {
  std::string method;
  std::string path;                               // without query
  std::multimap<std::string, std::string> query;  // decoded
  std::string body;
  std::string contentType;
  std::string authorization;
  std::string userAgent;                      // tells the media player's requests from Qt's
  std::map<std::string, std::string> fields;  // multipart text fields
  std::map<std::string, FilePart> files;      // multipart file parts
  Json json() const;                          // body parsed, or null
};

// Holds the requests of a fault until a test opens it: an answer that must
// arrive after something else has happened, without guessing a delay. A gate
// left shut lets its requests go after a minute, or when the service stops.
class FaultGate {
 public:
  void open();
  // Requests held now.
  int held() const;

 private:
  friend class DevService;
  void wait(const std::atomic<bool>& stopping);

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_open = false;
  int m_held = 0;
};

struct Fault {
  std::string method;     // empty matches any
  std::string pathRegex;  // whole-path match
  int status = 500;
  std::string body;  // sent as is
  std::string contentType = "application/json";
  // Before answering (or before handling when status is 0); with
  // `afterHandling`, after handling and before the answer; with `late`,
  // before the request is carried out.
  int delayMs = 0;
  int times = -1;   // how many requests it applies to; -1 for all
  // status 0: only delay, then handle normally.
  std::shared_ptr<FaultGate> gate;  // waited for after the delay
  // The request is handled as usual and only then answered with `status`
  // and `body`: a change that landed while its answer was lost on the way
  // back (a gateway's time-out, a dropped connection).
  bool afterHandling = false;
  // The request is answered at once with `status` and `body` and carried
  // out only after `delayMs` and the gate: a gateway that gave up while the
  // service was still working. Nothing is carried out once the service stops.
  bool late = false;
  int skip = 0;  // how many matching requests pass untouched before it applies
};

// A fault written as text, for the service started as a program (its
// --fault and --fault-file options): "METHOD PATH STATUS [OPTION...]", with
// METHOD a method or "*" for any, PATH a regular expression over the whole
// path (with "/api/v1"), STATUS the answer's status (0: only a delay), and
// the options "once", "times=N", "after-handling" (the request is carried
// out and only its answer is replaced: a lost answer; with a delay, the
// answer comes that much later), "delay=MS" and "later=MS" (answered at once,
// carried out MS later: a gateway that gave up before the service finished). The
// body is {"detail": the status's reason phrase}. Gives none, with `error`
// set, for text that is not one.
std::optional<Fault> parseFault(const std::string& text, std::string& error);

struct User {
  std::string id;
  std::string email;
  std::string password;
  Json profile;  // the account object as GET /auth/me answers it
};

class DevService;
using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
using UserHandler = std::function<void(const httplib::Request&, httplib::Response&, User&)>;
using UserBodyHandler = std::function<void(const httplib::Request&, httplib::Response&, User&, Json&)>;
// What a route of a signed-in user reads from the request's body first.
enum class Body {
  json,    // any JSON (an empty body counts as {}); 422 otherwise
  object,  // a JSON object; 422 otherwise
};
using RouteInstaller = void (*)(DevService&);
using Seeder = void (*)(DevService&);

struct RouteRegistrar {
  RouteRegistrar(const char* name, RouteInstaller installer);
};
struct SeedRegistrar {
  SeedRegistrar(const char* name, Seeder seeder);
};

// Certificate and key (PEM files) of a development service that speaks TLS.
struct TlsFiles {
  std::string certificatePath;
  std::string privateKeyPath;
};

class DevService {
 public:
  // With `tls` the service answers over https only (tests that need https
  // addresses generate a certificate that only they trust).
  explicit DevService(std::optional<TlsFiles> tls = std::nullopt);
  ~DevService();
  DevService(const DevService&) = delete;
  DevService& operator=(const DevService&) = delete;

  // Starts serving on loopback; port 0 picks a free one. Returns the port.
  // After stop() it serves again (on the same port when given it), with
  // every module's state kept: that is how tests take the service offline.
  int start(int port = 0, const std::string& host = "127.0.0.1");
  // Stops listening; connections are refused until the next start().
  void stop();
  int port() const { return m_port; }
  std::string baseUrl() const;  // http(s)://127.0.0.1:PORT (no path)
  bool isTls() const { return m_tls; }

  // Registers a route whose calls are recorded and subject to faults. The
  // pattern is a cpp-httplib regex on the path below "/api/v1" unless it
  // starts with "!" (then taken as a path from the server root).
  void route(const std::string& method, const std::string& pattern, Handler handler);
  // A route of a signed-in user: the handler runs under lock() with the user
  // of the request's bearer token (401 otherwise) and, in the second form,
  // the request's body as `body` asks for.
  void userRoute(const std::string& method, const std::string& pattern, UserHandler handler);
  void userRoute(const std::string& method, const std::string& pattern, Body body, UserBodyHandler handler);

  // One lock for all state; handlers take it with lock().
  std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(m_mutex); }

  template <typename T>
  T& module() {
    std::lock_guard guard(m_mutex);
    auto& slot = m_modules[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *std::static_pointer_cast<T>(slot);
  }

  // Accounts and tokens.
  User& addUser(const std::string& email, const std::string& password, Json profile);
  User* findUserByEmail(const std::string& email);
  User* findUserById(const std::string& id);
  User* findUserByUsername(const std::string& username);
  // Every account, in the order they were added.
  std::vector<User*> users();
  std::string issueToken(const std::string& userId);
  void revokeToken(const std::string& token);
  // The user of the request's bearer token; otherwise answers 401 and gives nullptr.
  User* requireUser(const httplib::Request& req, httplib::Response& res);
  User* userForRequest(const httplib::Request& req);
  std::string newId(const std::string& prefix);

  // Request log and fault injection, for tests.
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requestsTo(const std::string& method, const std::string& pathRegex) const;
  void clearRequests();
  void addFault(Fault fault);
  void clearFaults();

  void seedDemo();
  static std::string demoEmail() { return "demo@quorvane.test"; }
  static std::string adminEmail() { return "admin@quorvane.test"; }
  static std::string teacherEmail() { return "teacher@quorvane.test"; }
  // Signs in through every onboarding step of the authentication flow.
  static std::string stepsEmail() { return "steps@quorvane.test"; }
  std::string demoPassword() const { return m_demoPassword; }
  void setDemoPassword(std::string password) { m_demoPassword = std::move(password); }

  // Answers.
  static void sendJson(httplib::Response& res, int status, const Json& body);
  static void sendDetail(httplib::Response& res, int status, const std::string& detail);
  // The body as JSON; answers 422 and gives nullopt when it is not.
  static std::optional<Json> jsonBody(const httplib::Request& req, httplib::Response& res);
  // The body as a JSON object; answers 422 and gives nullopt when it is not.
  static std::optional<Json> objectBody(const httplib::Request& req, httplib::Response& res);
  static std::string nowIso();

 private:
  // The first fault that matches, taken (and counted); none when no fault
  // matches.
  std::optional<Fault> takeFault(const std::string& method, const std::string& path);
  // Waits for the fault's delay and gate; false when the service stops.
  bool hold(const Fault& fault);
  // Carries the request out on a thread of its own once the fault's delay
  // and gate have passed.
  void carryOutLater(const httplib::Request& req, const std::string& pattern, const Handler& handler,
                     const Fault& fault);
  void record(const httplib::Request& req);

  std::unique_ptr<httplib::Server> m_server;
  bool m_tls = false;
  std::thread m_thread;
  std::vector<std::thread> m_late;  // requests carried out later
  std::atomic<bool> m_stopping{false};  // lets held requests go
  int m_port = 0;
  std::string m_host = "127.0.0.1";
  mutable std::recursive_mutex m_mutex;
  std::unordered_map<std::type_index, std::shared_ptr<void>> m_modules;
  std::deque<User> m_users;                     // stable addresses
  std::map<std::string, std::string> m_tokens;  // token -> user id
  std::vector<RecordedRequest> m_requests;
  std::vector<Fault> m_faults;
  std::atomic<long> m_nextId{1};
  std::string m_demoPassword = "demo-password";
};

}  // namespace dev

#define DEVSERVICE_CONCAT_(a, b) a##b
#define DEVSERVICE_CONCAT(a, b) DEVSERVICE_CONCAT_(a, b)
// Defines a function that installs a group of routes on every DevService.
#define DEVSERVICE_ROUTES(name)                                                                         \
  static void DEVSERVICE_CONCAT(install_, name)(::dev::DevService & service);                           \
  static ::dev::RouteRegistrar DEVSERVICE_CONCAT(registrar_, name)(#name,                               \
                                                                   &DEVSERVICE_CONCAT(install_, name)); \
  static void DEVSERVICE_CONCAT(install_, name)(::dev::DevService & service)
// Defines a function that adds demo data after the demo accounts exist.
#define DEVSERVICE_SEED(name)                                                                            \
  static void DEVSERVICE_CONCAT(seed_, name)(::dev::DevService & service);                               \
  static ::dev::SeedRegistrar DEVSERVICE_CONCAT(seedreg_, name)(#name, &DEVSERVICE_CONCAT(seed_, name)); \
  static void DEVSERVICE_CONCAT(seed_, name)(::dev::DevService & service)
