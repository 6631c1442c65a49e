/*
 * Runs the HTTP server and wraps every route in the same steps: record the request, apply a
 * matching fault, refuse too deep nesting, then call the handler. Routes and seeders register
 * themselves in static lists; the constructor installs the routes, and seedDemo runs the seeders.
 * Accounts, tokens, the request log and faults share one recursive mutex, so a handler holding
 * lock() can still call the other methods. Waiting for a fault happens outside that mutex, so one
 * delayed request does not block the rest.
 */
#include "dev_service.h"

#include "core/base/json.h"
#include "core/base/json_nesting.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace dev {

namespace {

// A function-local static, built on first use. Registrars run during static initialization, whose
// order across source files is not defined, so a plain global might not exist yet when the first
// one adds itself.
std::vector<std::pair<std::string, RouteInstaller>>& installers() {
  static std::vector<std::pair<std::string, RouteInstaller>> list;
  return list;
}

std::vector<std::pair<std::string, Seeder>>& seeders() {
  static std::vector<std::pair<std::string, Seeder>> list;
  return list;
}

// The body's bytes, not copied.
QByteArray bytesOf(const std::string& body) {
  // The array only points at the body, so the string must outlive it and stay unchanged.
  return QByteArray::fromRawData(body.data(), static_cast<qsizetype>(body.size()));
}

// A body nested deeper than the client itself reads. Copying, comparing and
// writing a value recurse once per level, so a few hundred kilobytes of "["
// would end the process in whichever handler touched it. Multipart bodies
// are parsed into their parts and never read as JSON.
bool nestsTooDeeply(const httplib::Request& req) {
  return !req.is_multipart_form_data() && json::nestsDeeperThan(bytesOf(req.body), json::kMaxDepth);
}

// "Bearer tok_1" gives "tok_1". A missing header, another scheme or a differently cased "bearer"
// gives an empty string, which userForRequest treats as not signed in.
std::string bearerToken(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  if (header.rfind(prefix, 0) != 0) return {};
  return header.substr(prefix.size());
}

}  // namespace

RouteRegistrar::RouteRegistrar(const char* name, RouteInstaller installer) {
  installers().emplace_back(name, installer);
}

SeedRegistrar::SeedRegistrar(const char* name, Seeder seeder) { seeders().emplace_back(name, seeder); }

Json RecordedRequest::json() const { return json::parse(bytesOf(body)).value_or(Json()); }

DevService::DevService(std::optional<TlsFiles> tls) {
  if (tls) {
    auto server =
        std::make_unique<httplib::SSLServer>(tls->certificatePath.c_str(), tls->privateKeyPath.c_str());
    if (!server->is_valid()) throw std::runtime_error("development service: unusable TLS certificate or key");
    m_server = std::move(server);
    m_tls = true;
  } else {
    m_server = std::make_unique<httplib::Server>();
  }
  // Short keep-alive so that stopping never waits long on an idle client.
  m_server->set_keep_alive_timeout(1);
  // Answers leave at once: Nagle's wait on small answers costs every
  // request tens of milliseconds on the loopback interface.
  m_server->set_tcp_nodelay(true);
  m_server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Only requests that reached no route get a body here; a handler's own
    // empty error answer stays empty.
    if (res.body.empty() && !res.has_header("X-Dev-Routed")) {
      const char* text = res.status == 404 ? "Not Found" : "Error";
      sendDetail(res, res.status, text);
    }
  });
  // Runs last because the installers call route(), which needs m_server. Sorting by name gives the
  // same order in every build; this matters because httplib uses the first registered pattern that
  // matches.
  auto sorted = installers();
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [name, installer] : sorted) installer(*this);
}

// The server thread and the late threads use this object, and destroying a joinable std::thread
// ends the process.
DevService::~DevService() { stop(); }

// Binds before starting the thread, so the port is known and a failed bind can be reported as -1.
// Returns only once the server is running, so a caller can connect at once.
int DevService::start(int port, const std::string& host) {
  // Already listening: a second start changes nothing.
  if (m_thread.joinable()) return m_port;
  m_host = host;
  if (port == 0) {
    m_port = m_server->bind_to_any_port(host);
  } else {
    m_port = m_server->bind_to_port(host, port) ? port : -1;
  }
  if (m_port <= 0) return -1;
  m_stopping = false;
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
  while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return m_port;
}

void DevService::stop() {
  if (m_thread.joinable()) {
    // Set before anything is joined: held requests poll this flag, and without it the joins would
    // wait for their whole delay or gate.
    m_stopping = true;
    m_server->stop();
    m_thread.join();
    std::vector<std::thread> late;
    {
      // Taken out under the mutex but joined without it, since a late handler may itself need the
      // mutex to finish. The server thread has ended by now, so no request can add to the list.
      std::lock_guard guard(m_mutex);
      late.swap(m_late);
    }
    for (std::thread& request : late) request.join();
  }
}

std::string DevService::baseUrl() const {
  return (m_tls ? "https://" : "http://") + m_host + ":" + std::to_string(m_port);
}

// The pattern "/decks" becomes "/api/v1/decks", while "!/files" becomes "/files". Methods other
// than the five below register nothing.
void DevService::route(const std::string& method, const std::string& pattern, Handler handler) {
  const std::string full = (!pattern.empty() && pattern[0] == '!') ? pattern.substr(1) : "/api/v1" + pattern;
  auto wrapped = [this, method, full, handler = std::move(handler)](const httplib::Request& req,
                                                              httplib::Response& res) {
    // Recorded before anything else, so the log also holds requests that a fault answers or that
    // are refused.
    record(req);
    res.set_header("X-Dev-Routed", "1");
    // Taken once per request, because takeFault counts down the fault's skip and times.
    const std::optional<Fault> fault = takeFault(method, req.path);
    const auto answerWithFault = [&res, &fault] {
      res.status = fault->status;
      res.set_content(fault->body, fault->contentType.c_str());
    };
    // Tested first, so a late fault ignores afterHandling.
    if (fault && fault->late) {
      carryOutLater(req, full, handler, *fault);
      return answerWithFault();
    }
    // With status 0 this only delays, and the request goes on to the handler.
    if (fault && !fault->afterHandling) hold(*fault);
    if (fault && fault->status != 0 && !fault->afterHandling) return answerWithFault();
    // Refused before any handler sees it, signed in or not.
    if (nestsTooDeeply(req)) return sendDetail(res, 422, "Request body is nested too deeply");
    handler(req, res);
    // The handler has returned and released any lock it took, so its change is visible to other
    // requests during this wait. Status 0 then keeps the handler's own answer.
    if (fault && fault->afterHandling) hold(*fault);
    if (fault && fault->status != 0 && fault->afterHandling) answerWithFault();
  };
  if (method == "GET")
    m_server->Get(full, wrapped);
  else if (method == "POST")
    m_server->Post(full, wrapped);
  else if (method == "PUT")
    m_server->Put(full, wrapped);
  else if (method == "PATCH")
    m_server->Patch(full, wrapped);
  else if (method == "DELETE")
    m_server->Delete(full, wrapped);
}

// The lock is held from the token lookup until the handler returns, so the account and the state
// cannot change in between. A slow handler therefore holds up every other user route.
void DevService::userRoute(const std::string& method, const std::string& pattern, UserHandler handler) {
  route(method, pattern,
        [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
          auto guard = lock();
          User* user = requireUser(req, res);
          if (!user) return;
          handler(req, res, *user);
        });
}

void DevService::userRoute(const std::string& method, const std::string& pattern, Body body,
                           UserBodyHandler handler) {
  route(method, pattern,
        [this, body, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
          auto guard = lock();
          // Sign-in is checked before the body, so an unsigned request with a broken body gets
          // 401, not 422.
          User* user = requireUser(req, res);
          if (!user) return;
          auto json = body == Body::object ? objectBody(req, res) : jsonBody(req, res);
          if (!json) return;
          handler(req, res, *user, *json);
        });
}

void DevService::record(const httplib::Request& req) {
  RecordedRequest r;
  r.method = req.method;
  r.path = req.path;
  // A multimap, so a parameter given twice keeps both values.
  for (auto& [k, v] : req.params) r.query.emplace(k, v);
  r.body = req.body;
  r.contentType = req.get_header_value("Content-Type");
  r.authorization = req.get_header_value("Authorization");
  r.userAgent = req.get_header_value("User-Agent");
  for (auto& [name, file] : req.files) {
    // A part without a file name counts as a text field. Of several parts with the same name, the
    // last one stays.
    if (file.filename.empty()) {
      r.fields[name] = file.content;
    } else {
      r.files[name] = FilePart{file.filename, file.content_type, file.content};
    }
  }
  std::lock_guard guard(m_mutex);
  m_requests.push_back(std::move(r));
}

void FaultGate::open() {
  {
    std::lock_guard guard(m_mutex);
    // Nothing shuts a gate again, so requests that arrive later pass straight through.
    m_open = true;
  }
  m_changed.notify_all();
}

int FaultGate::held() const {
  std::lock_guard guard(m_mutex);
  return m_held;
}

// Stopping the service does not notify the condition variable, so the loop wakes every 20 ms to
// look at the flag. The count covers a request for just the time it waits here, which lets a test
// see that it has arrived.
void FaultGate::wait(const std::atomic<bool>& stopping) {
  std::unique_lock lock(m_mutex);
  ++m_held;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // Woken now and then to see whether the service stops.
  while (!m_open && !stopping && std::chrono::steady_clock::now() < limit) {
    m_changed.wait_for(lock, std::chrono::milliseconds(20));
  }
  --m_held;
}

// Faults are tried in the order they were added, and only the first match counts.
std::optional<Fault> DevService::takeFault(const std::string& method, const std::string& path) {
  Fault fault;
  {
    std::lock_guard guard(m_mutex);
    auto it = std::find_if(m_faults.begin(), m_faults.end(), [&](const Fault& f) {
      if (!f.method.empty() && f.method != method) return false;
      return std::regex_match(path, std::regex(f.pathRegex));
    });
    if (it == m_faults.end()) return std::nullopt;
    // With skip 2 and times 1, two matching requests pass, the third gets the fault and the fault
    // is then removed. A skipped request ends the search, so later faults do not apply to it
    // either.
    if (it->skip > 0) {
      --it->skip;
      return std::nullopt;
    }
    // Copied because the entry may be erased just below, and because the caller waits on it after
    // the mutex is released.
    fault = *it;
    if (it->times > 0 && --it->times == 0) m_faults.erase(it);
  }
  return fault;
}

// The delay comes first, then the gate. A delay of 50 ms is slept as 20, 20 and about 10.
bool DevService::hold(const Fault& fault) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(fault.delayMs);
  // In short steps, so that a stopping service does not wait out a long delay.
  while (!m_stopping && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        until - std::chrono::steady_clock::now(), std::chrono::milliseconds(20)));
  if (fault.gate) fault.gate->wait(m_stopping);
  return !m_stopping;
}

void DevService::carryOutLater(const httplib::Request& req, const std::string& pattern, const Handler& handler,
                               const Fault& fault) {
  // The thread outlives the original request, so it works on its own copy. It also uses this
  // service, which is why stop() joins it.
  auto request = std::make_shared<httplib::Request>(req);
  std::lock_guard guard(m_mutex);
  m_late.emplace_back([this, request, pattern, handler, fault] {
    if (!hold(fault) || nestsTooDeeply(*request)) return;
    // The copy's matches still point into the first request's path.
    std::regex_match(request->path, request->matches, std::regex(pattern));
    // The client already has the fault's answer, so this one is dropped.
    httplib::Response ignored;
    handler(*request, ignored);
  });
}

std::vector<RecordedRequest> DevService::requests() const {
  std::lock_guard guard(m_mutex);
  return m_requests;
}

std::vector<RecordedRequest> DevService::requestsTo(const std::string& method,
                                                    const std::string& pathRegex) const {
  std::lock_guard guard(m_mutex);
  std::vector<RecordedRequest> out;
  const std::regex re(pathRegex);
  for (const auto& r : m_requests) {
    // The expression must match the whole path: "/api/v1/decks" does not match "/api/v1/decks/1".
    // An empty method matches any.
    if ((method.empty() || r.method == method) && std::regex_match(r.path, re)) out.push_back(r);
  }
  return out;
}

void DevService::clearRequests() {
  std::lock_guard guard(m_mutex);
  m_requests.clear();
}

void DevService::addFault(Fault fault) {
  std::lock_guard guard(m_mutex);
  m_faults.push_back(std::move(fault));
}

void DevService::clearFaults() {
  std::lock_guard guard(m_mutex);
  // Requests already being held have their own copy of the fault and go on waiting.
  m_faults.clear();
}

User& DevService::addUser(const std::string& email, const std::string& password, Json profile) {
  std::lock_guard guard(m_mutex);
  User user;
  // An id in the profile is kept, otherwise one is generated. Id and email are then written back,
  // so the profile and the account agree.
  user.id = profile.contains("id") ? profile["id"].get<std::string>() : newId("user");
  user.email = email;
  user.password = password;
  profile["id"] = user.id;
  profile["email"] = email;
  user.profile = std::move(profile);
  m_users.push_back(std::move(user));
  // Adding to the end of a deque does not move its elements, so this reference survives later
  // accounts.
  return m_users.back();
}

std::vector<User*> DevService::users() {
  std::lock_guard guard(m_mutex);
  std::vector<User*> out;
  out.reserve(m_users.size());
  for (auto& user : m_users) out.push_back(&user);
  return out;
}

User* DevService::findUserByEmail(const std::string& email) {
  std::lock_guard guard(m_mutex);
  for (auto& u : m_users) {
    if (u.email == email) return &u;
  }
  return nullptr;
}

User* DevService::findUserById(const std::string& id) {
  std::lock_guard guard(m_mutex);
  for (auto& u : m_users) {
    if (u.id == id) return &u;
  }
  return nullptr;
}

User* DevService::findUserByUsername(const std::string& username) {
  std::lock_guard guard(m_mutex);
  for (auto& u : m_users) {
    // value() throws on anything but an object, hence the check before it.
    if (u.profile.is_object() && u.profile.value("username", std::string()) == username) return &u;
  }
  return nullptr;
}

std::string DevService::issueToken(const std::string& userId) {
  static std::mt19937_64 rng{std::random_device{}()};
  std::lock_guard guard(m_mutex);
  std::ostringstream out;
  out << "tok_" << std::hex << rng() << rng();
  // Earlier tokens stay valid, so a user can be signed in several times at once.
  m_tokens[out.str()] = userId;
  return out.str();
}

void DevService::revokeToken(const std::string& token) {
  std::lock_guard guard(m_mutex);
  m_tokens.erase(token);
}

User* DevService::userForRequest(const httplib::Request& req) {
  const std::string token = bearerToken(req);
  std::lock_guard guard(m_mutex);
  auto it = m_tokens.find(token);
  if (token.empty() || it == m_tokens.end()) return nullptr;
  // findUserById locks the mutex again, which works only because it is recursive. A token whose
  // user does not exist gives nullptr too.
  return findUserById(it->second);
}

User* DevService::requireUser(const httplib::Request& req, httplib::Response& res) {
  User* user = userForRequest(req);
  if (!user) sendDetail(res, 401, "Could not validate credentials");
  return user;
}

// One counter serves all prefixes: "deck_1" may be followed by "user_2". It is atomic, so no lock
// is needed.
std::string DevService::newId(const std::string& prefix) {
  return prefix + "_" + std::to_string(m_nextId.fetch_add(1));
}

void DevService::seedDemo() {
  auto lockGuard = lock();
  // The demo account stands for all three, so a second call adds none of them again. The seeders
  // below do run on every call.
  if (!findUserByEmail(demoEmail())) {
    addUser(demoEmail(), m_demoPassword,
            Json{{"id", "user_demo"},
                 {"username", "demo"},
                 {"first_name", "Dana"},
                 {"last_name", "Learner"},
                 {"role", "learner"},
                 {"study_language", "en"},
                 {"translation_language", "fa"},
                 {"created_at", "2026-01-05T09:00:00Z"}});
    addUser(teacherEmail(), m_demoPassword,
            Json{{"id", "user_teacher"},
                 {"username", "teacher"},
                 {"first_name", "Tomas"},
                 {"last_name", "Teacher"},
                 {"role", "teacher"},
                 {"study_language", "en"},
                 {"translation_language", "fa"},
                 {"created_at", "2026-01-02T09:00:00Z"}});
    addUser(adminEmail(), m_demoPassword,
            Json{{"id", "user_admin"},
                 {"username", "admin"},
                 {"first_name", "Ada"},
                 {"last_name", "Admin"},
                 {"role", "admin"},
                 {"study_language", "en"},
                 {"translation_language", "fa"},
                 {"created_at", "2026-01-01T09:00:00Z"}});
  }
  auto sorted = seeders();
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first < b.first; });
  // Runs under the lock and after the accounts exist, in order of name.
  for (auto& [name, seeder] : sorted) seeder(*this);
}

void DevService::sendJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  // dump() throws on strings that are not valid UTF-8.
  res.set_content(body.dump(), "application/json");
}

void DevService::sendDetail(httplib::Response& res, int status, const std::string& detail) {
  sendJson(res, status, Json{{"detail", detail}});
}

std::optional<Json> DevService::jsonBody(const httplib::Request& req, httplib::Response& res) {
  // The client's own reader, with its depth limit.
  auto value = req.body.empty() ? std::optional<Json>(Json::object()) : json::parse(bytesOf(req.body));
  if (!value) sendDetail(res, 422, "Request body is not valid JSON");
  return value;
}

std::optional<Json> DevService::objectBody(const httplib::Request& req, httplib::Response& res) {
  // An empty body arrives here as {} and passes; "[]" is valid JSON but gets 422.
  auto body = jsonBody(req, res);
  if (!body) return std::nullopt;
  if (!body->is_object()) {
    sendDetail(res, 422, "Request body must be a JSON object");
    return std::nullopt;
  }
  return body;
}

// Seconds and milliseconds come from a single clock reading, so they belong together. Zero padding
// turns 7 ms into ".007Z", and the fixed width makes these times sort correctly as text.
std::string DevService::nowIso() {
  const auto now = std::chrono::system_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::ostringstream out;
  out << std::put_time(&tm, "%Y-%m-%dT%H:%M:%S") << '.' << std::setw(3) << std::setfill('0') << ms << 'Z';
  return out.str();
}

}  // namespace dev
