// The authentication flow: the client starts a flow with an intent and then
// answers each step with one of the operations that step offers. The service
// alone decides which step follows which; AuthAccountOptions and the script
// in AuthFlowModule choose the steps that an account goes through.

#include <httplib.h>
#include "auth_flow_state.h"
#include "request_fields.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace dev {
namespace {

// Also the answer for an identifier that matches no account and for an account whose password
// sign-in is off, so these cases read the same to the client as a wrong password.
const char* const kWrongPassword = "Incorrect email or password.";
const char* const kWrongCode = "That code is not valid. Check it and try again.";
const char* const kTooManyAttempts = "Too many attempts. Please start again.";

// The outcome of one operation before it becomes JSON. render() writes status into the body and
// answer() sends that body with HTTP 200, so a refused password reaches the client as an ordinary
// flow state. A default-made Answer means that the operation was accepted.
struct Answer {
  int status = 200;
  std::string error;
  // operation -> input -> message
  std::map<std::string, std::map<std::string, std::string>> inputErrors;
};

// The unsigned char parameter matters: std::tolower is undefined for the negative values that a
// plain char can hold for bytes above 127.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Text of nothing but blanks gives an empty string. For "  a b \n" the first kept index is 2 and
// the last is 4, so 4 - 2 + 1 = 3 characters remain: "a b".
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A missing key and a value of another type both give an empty string, so callers need only one
// test. A code sent as a JSON number therefore counts as no code at all.
std::string textOf(const Json& data, const char* key) {
  auto it = data.find(key);
  return (it != data.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// Letters, digits and "_", 3 to 50 of them; checked by hand: a regular
// expression over what a client sends may recurse once per character.
bool validUsername(const std::string& name) {
  // The length test has to come first because all_of is true for an empty name. Names that pass
  // are plain ASCII, so counting bytes is the same as counting characters.
  if (name.size() < 3 || name.size() > 50) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string newSecret() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  // The generator keeps its state between calls, so two calls must not overlap. They come from
  // moveTo(), which runs while the route handlers hold the service lock.
  static std::mt19937 rng{std::random_device{}()};
  std::string secret;
  for (int i = 0; i < 16; ++i) secret += alphabet[rng() % 32];
  return secret;
}

// Describes one input for the client and checks nothing itself; the submit and set methods test
// what arrives. A limit of 0 is left out of the description, while input("string", 6, 6) gives
// both min_length 6 and max_length 6.
Json input(const char* type, int minLength = 0, int maxLength = 0) {
  Json value{{"type", type}, {"required", true}};
  if (minLength > 0) value["min_length"] = minLength;
  if (maxLength > 0) value["max_length"] = maxLength;
  return value;
}

Json operation(Json inputs = Json::object()) { return Json{{"inputs", std::move(inputs)}}; }

// Works on one flow for the length of one request. It holds only references, so everything that
// must last until the next request is kept in AuthFlow or in the module's accounts. The caller
// must hold the service lock while using it.
class FlowEngine {
 public:
  FlowEngine(DevService& service, AuthFlowModule& module, AuthFlow& flow)
      : m_service(service), m_module(module), m_flow(flow) {}

  // The operations that `step` offers now, with their inputs.
  Json operationsFor(const std::string& step) const {
    // This list is both what the client is shown and what the advance route accepts. apply() does
    // not test again whether an operation fits the step, so an operation added here needs a branch
    // there, and the reverse.
    Json ops = Json::object();
    const AuthAccountOptions opts = m_module.options(m_flow.userId);
    const bool canGoBack = !m_flow.history.empty();
    if (step == "identifier") {
      ops["submit_identifier"] = operation({{"identifier", input("string", 1)}});
    } else if (step == "registration") {
      ops["submit_identifier"] =
          operation({{"identifier", input("email", 3)}, {"username", input("string", 3, 50)}});
    } else if (step == "method") {
      if (opts.password) ops["choose_password"] = operation();
      if (opts.emailCode) ops["choose_email_code"] = operation();
    } else if (step == "password") {
      ops["submit_password"] = operation({{"password", input("password", 8)}});
      ops["recover_password"] = operation();
    } else if (step == "new_password") {
      ops["submit_password"] = operation({{"password", input("password", 8, 128)}});
    } else if (step == "email_code" || step == "authenticator_code" || step == "authenticator_setup") {
      ops["submit_code"] = operation({{"code", input("string", 6, 6)}});
      if (step == "email_code") ops["resend_code"] = operation();
      if (opts.securityKey && step != "authenticator_setup") ops["choose_security_key"] = operation();
    } else if (step == "mfa_method") {
      ops["choose_authenticator"] = operation();
      ops["skip"] = operation();
    } else if (step == "credential_method") {
      ops["choose_password"] = operation();
      ops["skip"] = operation();
    } else if (step == "email") {
      ops["set_email"] = operation({{"email", input("email", 3)}});
      ops["skip"] = operation();
    } else if (step == "profile") {
      ops["set_username"] = operation({{"username", input("string", 3, 50)}});
      // While registering, the profile step can be left only by giving a username or by going
      // back.
      if (!m_flow.registering) ops["skip"] = operation();
    } else if (step == "device_trust") {
      ops["trust_device"] = operation();
      ops["skip"] = operation();
    } else if (step == "security_key") {
      if (opts.secondFactor == "authenticator") ops["use_authenticator"] = operation();
    }
    static const std::vector<std::string> noBack = {"identifier",   "registration", "email",
                                                    "device_trust", "success",      "error"};
    // Offering "back" only with a filled history is what lets apply() call history.back() without
    // a test; on an empty vector that call is undefined.
    if (canGoBack && std::find(noBack.begin(), noBack.end(), step) == noBack.end()) ops["back"] = operation();
    return ops;
  }

  Json render(const Answer& answer) const {
    Json ops =
        m_flow.scripted ? m_flow.scripted->value("operations", Json::object()) : operationsFor(m_flow.step);
    for (const auto& [op, inputs] : answer.inputErrors) {
      for (const auto& [name, message] : inputs) {
        // An error is attached only to an input that the step on show really has. Testing with
        // contains() first also keeps operator[] from adding an operation that the step does not
        // offer.
        if (ops.contains(op) && ops[op]["inputs"].contains(name)) ops[op]["inputs"][name]["error"] = message;
      }
    }
    Json state{{"flow_id", m_flow.id},
               {"version", m_flow.version},
               {"step", m_flow.step},
               {"status", answer.status},
               {"operations", ops}};
    if (!answer.error.empty()) state["error"] = answer.error;
    if (m_flow.step == "authenticator_setup" && !m_flow.setupSecret.empty())
      state["setup_secret"] = m_flow.setupSecret;
    // The token is made when the final step is rendered, not when the flow reaches it. If a
    // scripted answer stands in front of "success", the client gets its token only after it has
    // answered that scripted step.
    if (m_flow.step == "success") state["access_token"] = m_service.issueToken(m_flow.userId);
    return state;
  }

  // Moves to `step`, remembering where it came from for "back".
  void moveTo(const std::string& step) {
    // Going identifier, method, password leaves the history as identifier, method; "back" then
    // returns to method and leaves only identifier. Moving to the step the flow is already on adds
    // nothing, so "back" never seems to do nothing.
    if (!m_flow.step.empty() && m_flow.step != step && m_flow.step != "error")
      m_flow.history.push_back(m_flow.step);
    m_flow.step = step;
    // Made once per flow: a client that goes back and enters the set-up again sees the same
    // secret.
    if (step == "authenticator_setup" && m_flow.setupSecret.empty()) m_flow.setupSecret = newSecret();
  }

  // The next step once the current one is done.
  void advanceNaturally() {
    // Registration asks for the credential, the e-mailed code and the profile in that order, and
    // the account is made only after the last of them. This branch always returns, so the
    // questions for existing accounts further down are not put to a new one in the same flow.
    if (m_flow.registering) {
      if (m_module.registrationAsksPassword && !m_flow.credentialOffered) return moveTo("credential_method");
      if (!m_flow.emailVerified) {
        // One step serves all e-mailed codes, and submitCode() tells them apart by codePurpose
        // alone, so it must be set whenever the flow moves to "email_code".
        m_flow.codePurpose = "verify";
        return moveTo("email_code");
      }
      if (m_module.registrationAsksProfile && !m_flow.profileAsked) return moveTo("profile");
      createAccount();
      return moveTo("success");
    }
    // Read again on every call, since submitPassword() and submitCode() can change the account's
    // entry in the middle of a flow.
    const AuthAccountOptions opts = m_module.options(m_flow.userId);
    if (!m_flow.secondFactorDone) {
      // An e-mailed code used as the first factor is not asked for a second time: with firstFactor
      // "email_code" this test fails and the flow goes on to the optional questions.
      if (opts.secondFactor == "email_code" && m_flow.firstFactor != "email_code") {
        m_flow.codePurpose = "second_factor";
        return moveTo("email_code");
      }
      if (opts.secondFactor == "authenticator") return moveTo("authenticator_code");
    }
    // Set-up is offered only to an account that has no authenticator yet.
    if (opts.offerAuthenticatorSetup && opts.secondFactor.empty() && !m_flow.mfaOffered)
      return moveTo("mfa_method");
    // Each question is guarded by a flag that the answering operation sets before it calls this
    // method again. Without the flag the flow would come back to the same question for ever.
    if (opts.offerPassword && !m_flow.credentialOffered) return moveTo("credential_method");
    if (opts.askEmail && !m_flow.emailAsked) return moveTo("email");
    if (opts.askProfile && !m_flow.profileAsked) return moveTo("profile");
    if (opts.askDeviceTrust && !m_flow.trustAsked) return moveTo("device_trust");
    moveTo("success");
  }

  // One failed password or code; too many end the flow.
  Answer failedAttempt(const char* message) {
    // The count belongs to the flow and is shared by passwords and codes. With maxAttempts at 3,
    // two failures give 400 and the third moves to "error" with 429, whichever mix of steps they
    // came from.
    if (++m_flow.failedAttempts >= m_module.maxAttempts) {
      moveTo("error");
      return Answer{429, kTooManyAttempts, {}};
    }
    return Answer{400, message, {}};
  }

  Answer firstStepFor(User* user) {
    // Chooses the first step from what the account can use: both ways lead to the chooser, only
    // the e-mailed code leads straight to the code. The last branch takes the rest, including a
    // null user, for whom userId is empty.
    const AuthAccountOptions opts = m_module.options(m_flow.userId);
    if (user && opts.password && opts.emailCode) {
      moveTo("method");
    } else if (user && !opts.password && opts.emailCode) {
      m_flow.firstFactor = "email_code";
      m_flow.codePurpose = "sign_in";
      moveTo("email_code");
    } else {
      moveTo("password");
    }
    return {};
  }

  // Carries out an operation that the advance route has already found among those on offer. It
  // changes the flow but not its version; the route raises that afterwards.
  Answer apply(const std::string& op, const Json& data) {
    const std::string step = m_flow.step;
    if (op == "back") {
      // Sets the step directly instead of through moveTo(), which would push the step being left
      // and make "back" swing between two steps.
      m_flow.step = m_flow.history.back();
      m_flow.history.pop_back();
      return {};
    }
    if (op == "submit_identifier") return submitIdentifier(data);
    if (op == "choose_password") {
      // Marked here as well as in "skip", so that advanceNaturally() does not offer a password
      // again once the new one has been saved.
      if (step == "credential_method") m_flow.credentialOffered = true;
      moveTo(step == "method" ? "password" : "new_password");
      return {};
    }
    if (op == "choose_email_code") {
      m_flow.firstFactor = "email_code";
      m_flow.codePurpose = "sign_in";
      moveTo("email_code");
      return {};
    }
    if (op == "recover_password") {
      m_flow.codePurpose = "recover";
      moveTo("email_code");
      return {};
    }
    if (op == "submit_password") return submitPassword(step, data);
    if (op == "submit_code") return submitCode(step, data);
    // No code is sent from here and every code step compares with the module's one code, so the
    // same step is simply shown again under a new version.
    if (op == "resend_code") return {};
    if (op == "choose_security_key") {
      moveTo("security_key");
      return {};
    }
    if (op == "use_authenticator") {
      moveTo("authenticator_code");
      return {};
    }
    if (op == "choose_authenticator") {
      m_flow.mfaOffered = true;
      moveTo("authenticator_setup");
      return {};
    }
    if (op == "set_email") return setEmail(data);
    if (op == "set_username") return setUsername(data);
    if (op == "trust_device") {
      m_flow.trustAsked = true;
      advanceNaturally();
      return {};
    }
    if (op == "skip") {
      // Only the flag of the step being skipped is set; the other questions are still to come.
      if (step == "mfa_method") m_flow.mfaOffered = true;
      if (step == "credential_method") m_flow.credentialOffered = true;
      if (step == "email") m_flow.emailAsked = true;
      if (step == "profile") m_flow.profileAsked = true;
      if (step == "device_trust") m_flow.trustAsked = true;
      advanceNaturally();
      return {};
    }
    return {};
  }

 private:
  Answer submitIdentifier(const Json& data) {
    const std::string identifier = trim(textOf(data, "identifier"));
    if (!m_flow.registering) {
      if (identifier.empty())
        return Answer{400, "", {{"submit_identifier", {{"identifier", "Enter your email or username"}}}}};
      User* user = m_service.findUserByEmail(lower(identifier));
      if (!user) user = m_service.findUserByUsername(identifier);
      // An unknown identifier goes on to the password step like a known one,
      // so that the flow does not tell which accounts exist.
      m_flow.userId = user ? user->id : std::string();
      return firstStepFor(user);
    }
    const std::string username = trim(textOf(data, "username"));
    // Both inputs are checked before anything is refused, so a form with a bad address and a taken
    // username gets both messages in one answer.
    Answer refused{400, "", {}};
    if (identifier.find('@') == std::string::npos) {
      refused.inputErrors["submit_identifier"]["identifier"] = "Enter a valid email address";
    } else if (m_service.findUserByEmail(lower(identifier))) {
      refused.inputErrors["submit_identifier"]["identifier"] = "An account with this email already exists";
    }
    if (!validUsername(username)) {
      refused.inputErrors["submit_identifier"]["username"] = "Use 3 to 50 letters, numbers, or underscores";
    } else if (m_service.findUserByUsername(username)) {
      refused.inputErrors["submit_identifier"]["username"] = "This username is already taken";
    }
    if (!refused.inputErrors.empty()) {
      refused.error = "Please correct the highlighted fields.";
      return refused;
    }
    // The address is stored in lower case, the form in which it was just looked up. Both values
    // wait in the flow until createAccount() uses them.
    m_flow.email = lower(identifier);
    m_flow.username = username;
    advanceNaturally();
    return {};
  }

  Answer submitPassword(const std::string& step, const Json& data) {
    const std::string password = textOf(data, "password");
    if (step == "new_password") {
      if (password.size() < 8) {
        return Answer{
            400, "", {{"submit_password", {{"password", "Password must be at least 8 characters"}}}}};
      }
      if (m_flow.registering) {
        // There is no account to write to yet, so the password waits in the flow; createAccount()
        // also reads from it whether one was chosen.
        m_flow.password = password;
      } else if (User* user = m_service.findUserById(m_flow.userId)) {
        user->password = password;
        // Without this the new password would be stored but refused, because the sign-in check
        // below also requires the account's password option.
        m_module.accounts[user->id].password = true;
      }
      // After a recovery the new password counts as the first factor, so an account with
      // "email_code" as its second factor is still asked for a code. A password added after
      // signing in by code leaves firstFactor alone, which avoids asking for another code.
      if (m_flow.codePurpose == "recover") m_flow.firstFactor = "password";
      advanceNaturally();
      return {};
    }
    User* user = m_service.findUserById(m_flow.userId);
    // An unknown account, one without password sign-in and a wrong password all count as a failed
    // attempt with the same message.
    if (!user || !m_module.options(user->id).password || user->password != password) {
      return failedAttempt(kWrongPassword);
    }
    m_flow.firstFactor = "password";
    advanceNaturally();
    return {};
  }

  Answer submitCode(const std::string& step, const Json& data) {
    if (textOf(data, "code") != m_module.code) return failedAttempt(kWrongCode);
    if (step == "authenticator_code" || step == "authenticator_setup") {
      // The set-up takes effect only here, once a code was accepted; leaving the step earlier
      // changes nothing in the account. secondFactorDone below then keeps this same sign-in from
      // asking for an authenticator code at once.
      if (step == "authenticator_setup") m_module.accounts[m_flow.userId].secondFactor = "authenticator";
      m_flow.secondFactorDone = true;
      advanceNaturally();
      return {};
    }
    // A recovery code leads to the new password and not to advanceNaturally(), so the sign-in goes
    // on only after submitPassword() has stored it.
    if (m_flow.codePurpose == "recover") {
      moveTo("new_password");
      return {};
    }
    if (m_flow.codePurpose == "verify") m_flow.emailVerified = true;
    if (m_flow.codePurpose == "second_factor") m_flow.secondFactorDone = true;
    advanceNaturally();
    return {};
  }

  Answer setEmail(const Json& data) {
    const std::string email = lower(trim(textOf(data, "email")));
    if (email.find('@') == std::string::npos) {
      return Answer{400, "", {{"set_email", {{"email", "Enter a valid email address"}}}}};
    }
    User* other = m_service.findUserByEmail(email);
    // Finding the account itself is no conflict, so a user may confirm the address they already
    // have.
    if (other && other->id != m_flow.userId) {
      return Answer{400, "", {{"set_email", {{"email", "An account with this email already exists"}}}}};
    }
    if (User* user = m_service.findUserById(m_flow.userId)) {
      user->email = email;
      // The address is kept both on the user and in the profile JSON, and the two must change
      // together.
      user->profile["email"] = email;
    }
    m_flow.emailAsked = true;
    advanceNaturally();
    return {};
  }

  Answer setUsername(const Json& data) {
    const std::string username = trim(textOf(data, "username"));
    if (!validUsername(username)) {
      return Answer{
          400, "", {{"set_username", {{"username", "Use 3 to 50 letters, numbers, or underscores"}}}}};
    }
    User* other = m_service.findUserByUsername(username);
    // While registering there is no account id to compare yet, so the name taken on the first form
    // is compared instead. An existing account may keep its own username.
    const bool ownName =
        m_flow.registering ? username == m_flow.username : (other && other->id == m_flow.userId);
    if (other && !ownName) {
      return Answer{400, "", {{"set_username", {{"username", "This username is already taken"}}}}};
    }
    if (m_flow.registering) {
      m_flow.username = username;
    } else if (User* user = m_service.findUserById(m_flow.userId)) {
      user->profile["username"] = username;
    }
    m_flow.profileAsked = true;
    advanceNaturally();
    return {};
  }

  void createAccount() {
    User& user = m_service.addUser(m_flow.email, m_flow.password,
                                   Json{{"username", m_flow.username},
                                        {"first_name", nullptr},
                                        {"last_name", nullptr},
                                        {"role", "learner"},
                                        {"study_language", "en"},
                                        {"translation_language", "fa"},
                                        {"created_at", DevService::nowIso()}});
    // Rendering "success" issues the token for this id, so it must be set before the flow gets
    // there.
    m_flow.userId = user.id;
    AuthAccountOptions& opts = m_module.accounts[user.id];
    // Exactly one way to sign in is switched on. With a password chosen, the next sign-in starts
    // at "password"; with that offer skipped, firstStepFor() goes straight to "email_code".
    opts.password = !m_flow.password.empty();
    opts.emailCode = m_flow.password.empty();
  }

  DevService& m_service;
  AuthFlowModule& m_module;
  AuthFlow& m_flow;
};

// The scripted answer for this moment, if one is due; consumes it.
std::optional<ScriptedStep> takeScripted(AuthFlowModule& module, const std::string& trigger) {
  for (auto it = module.script.begin(); it != module.script.end(); ++it) {
    // An entry without afterOperation fits any operation but not the start of a flow, which has to
    // be named. The first match in script order wins, so a general entry hides the later ones
    // while it lasts.
    const bool matches = trigger == "start" ? it->afterOperation == "start"
                                            : (it->afterOperation.empty() || it->afterOperation == trigger);
    if (!matches) continue;
    // Copied before the erase below, which makes the iterator invalid. With times at 2 the entry
    // answers twice and is then removed; with times at 0 it is never used up.
    ScriptedStep step = *it;
    if (it->times > 0 && --it->times == 0) module.script.erase(it);
    return step;
  }
  return std::nullopt;
}

// Answers with the flow's current state, or with a scripted answer put in
// front of it.
void answer(DevService& service, AuthFlowModule& module, AuthFlow& flow, const Answer& natural,
            const std::string& trigger, httplib::Response& res) {
  FlowEngine engine(service, module, flow);
  if (auto scripted = takeScripted(module, trigger)) {
    // A scripted failure replaces only the reply. In the advance route the operation has already
    // been applied and the version raised, so repeating the same request is answered with 409.
    if (scripted->httpStatus < 200 || scripted->httpStatus > 299) {
      res.status = scripted->httpStatus;
      res.set_content(scripted->answer.is_null() ? std::string() : scripted->answer.dump(),
                      "application/json");
      return;
    }
    Json body = scripted->answer;
    // Only an object becomes a step of the flow. Any other body, such as null or an array, is sent
    // as it is, and the flow keeps its own step and version.
    if (body.is_object()) {
      // The real step is set aside and returns once the client answers the scripted one. The
      // version rises here in addition to the rise in the advance route: a client that sent
      // version 3 is shown 5, unless the script gives its own number.
      flow.deferredStep = flow.step;
      flow.scripted = body;
      flow.step = body.value("step", std::string("error"));
      flow.version += 1;
      if (!body.contains("flow_id")) body["flow_id"] = flow.id;
      if (!body.contains("version")) body["version"] = flow.version;
    }
    res.status = 200;
    res.set_content(body.is_null() ? std::string() : body.dump(), "application/json");
    return;
  }
  DevService::sendJson(res, 200, engine.render(natural));
}

}  // namespace
}  // namespace dev

// HTTP errors are kept for requests that do not fit the flow: 404 for an unknown flow, 422 for a
// malformed body, 409 for an old version and 400 for an operation not on offer. Wrong passwords,
// codes and inputs come back as a flow state instead.
DEVSERVICE_ROUTES(auth_flow) {
  using namespace dev;
  service.route("POST", "/auth/flows", [&service](const httplib::Request& req, httplib::Response& res) {
    auto guard = service.lock();
    auto body = DevService::jsonBody(req, res);
    if (!body) return;
    const std::string intent = textOf(*body, "intent");
    if (intent != "sign_in" && intent != "register") {
      DevService::sendDetail(res, 422, "Intent must be \"sign_in\" or \"register\"");
      return;
    }
    auto& module = service.module<AuthFlowModule>();
    AuthFlow flow;
    flow.id = service.newId("flow");
    flow.registering = intent == "register";
    flow.step = flow.registering ? "registration" : "identifier";
    // The reference is to the copy in the map, not to the local flow: a scripted first answer
    // changes the flow, and the change must still be there at the next request.
    AuthFlow& stored = module.flows[flow.id] = flow;
    answer(service, module, stored, {}, "start", res);
  });

  service.route(
      "POST", R"(/auth/flows/([^/]+)/advance)",
      [&service](const httplib::Request& req, httplib::Response& res) {
        auto guard = service.lock();
        auto& module = service.module<AuthFlowModule>();
        auto found = module.flows.find(req.matches[1]);
        if (found == module.flows.end()) {
          DevService::sendDetail(res, 404, "This sign-in has expired. Please start again.");
          return;
        }
        AuthFlow& flow = found->second;
        auto body = DevService::jsonBody(req, res);
        if (!body) return;
        // The object test has to come first, because operator[] with a key throws on an array or a
        // string. For a missing key it adds null, which then fails the type tests.
        if (!body->is_object() || !(*body)["version"].is_number_integer() ||
            !(*body)["operation"].is_string()) {
          DevService::sendDetail(res, 422, "\"version\" and \"operation\" are required");
          return;
        }
        // Compared whole: a version beyond an int must not wrap onto the current one.
        if ((*body)["version"].get<long long>() != flow.version) {
          DevService::sendDetail(res, 409, "This sign-in step is out of date. Please start again.");
          return;
        }
        const std::string op = (*body)["operation"].get<std::string>();
        static const Json kNoData = Json::object();
        const Json& given = field(*body, "data");
        const Json& data = given.is_object() ? given : kNoData;

        FlowEngine engine(service, module, flow);
        if (flow.scripted) {
          // A scripted step accepts just the operations written in its own answer. The operation
          // is not applied to the real flow and its data is not used; it only dismisses the
          // scripted step.
          const Json offered = flow.scripted->value("operations", Json::object());
          if (!offered.is_object() || !offered.contains(op)) {
            DevService::sendDetail(res, 400, "This option is not available at this step.");
            return;
          }
          // The scripted step is done: go on where the flow would have gone.
          flow.scripted.reset();
          flow.step = flow.deferredStep;
          flow.version += 1;
          answer(service, module, flow, {}, op, res);
          return;
        }
        if (flow.step == "success" || flow.step == "error" || !engine.operationsFor(flow.step).contains(op)) {
          DevService::sendDetail(res, 400, "This option is not available at this step.");
          return;
        }
        const Answer result = engine.apply(op, data);
        // The version rises after a refused answer too, so the client must take it from every
        // answer. A request sent twice gets 409 the second time and does not count as another
        // failed attempt.
        flow.version += 1;
        answer(service, module, flow, result, op, res);
      });
}

DEVSERVICE_SEED(auth_flow) {
  auto& module = service.module<dev::AuthFlowModule>();
  auto guard = service.lock();
  // The teacher confirms every sign-in with an e-mailed passcode; the admin
  // chooses between password and passcode and is asked to trust the device.
  if (auto* teacher = service.findUserByEmail(dev::DevService::teacherEmail())) {
    module.accounts[teacher->id].secondFactor = "email_code";
  }
  if (auto* admin = service.findUserByEmail(dev::DevService::adminEmail())) {
    auto& opts = module.accounts[admin->id];
    opts.emailCode = true;
    opts.askDeviceTrust = true;
  }
  // A learner whose sign-in passes through every onboarding step, so that each
  // can be seen on screen: the method chooser, the authenticator set-up offer
  // (after which sign-ins ask for an authenticator code, with a security key
  // offered beside it), a password offer, the e-mail, the profile and the
  // device trust question.
  if (!service.findUserByEmail(dev::DevService::stepsEmail())) {
    service.addUser(dev::DevService::stepsEmail(), service.demoPassword(),
                    dev::Json{{"id", "user_steps"},
                              {"username", "steps"},
                              {"first_name", "Sami"},
                              {"last_name", "Steps"},
                              {"role", "learner"},
                              {"study_language", "en"},
                              {"translation_language", "fa"},
                              {"created_at", "2026-01-06T09:00:00Z"}});
  }
  // The key has to be the id given in the profile above. The options are set on every run of the
  // seed, even when the account was already there.
  auto& steps = module.accounts["user_steps"];
  steps.emailCode = true;
  steps.securityKey = true;
  steps.offerAuthenticatorSetup = true;
  steps.offerPassword = true;
  steps.askEmail = true;
  steps.askProfile = true;
  steps.askDeviceTrust = true;
}
