#pragma once

// The service side of the step-by-step authentication flow: how each account
// signs in, the flows under way, and a script of answers that tests put in
// front of the natural ones to reach any step.

#include "dev_service.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dev {

// How one account signs in. An account without an entry signs in with its
// password alone.
struct AuthAccountOptions {
  bool password = true;                  // signs in with a password
  bool emailCode = false;                // may sign in with an e-mailed passcode
  std::string secondFactor;              // "", "email_code" or "authenticator"
  bool securityKey = false;              // code steps also offer a security key
  bool offerAuthenticatorSetup = false;  // "mfa_method" once the account is known
  bool offerPassword = false;            // "credential_method" for an account without a password
  bool askEmail = false;                 // "email"
  bool askProfile = false;               // "profile", skippable
  bool askDeviceTrust = false;           // "device_trust"
};

// An answer given in place of the next natural one. Once the client answers
// it with any operation it offers, the flow goes on where it would have gone.
struct ScriptedStep {
  std::string afterOperation;  // "start", an operation name, or empty for any operation
  Json answer;                 // "step", "status", "operations"...; flow id and version are filled in
  int httpStatus = 200;        // not 2xx: a refusal with `answer` as its body (the flow does not move)
  int times = 1;               // -1: every time
};

struct AuthFlow {
  std::string id;
  bool registering = false;
  int version = 1;
  std::string step;
  std::vector<std::string> history;  // earlier steps, for "back"
  std::string userId;                // the account being signed in
  std::string codePurpose;           // "sign_in", "second_factor", "verify", "recover"
  std::string firstFactor;
  int failedAttempts = 0;
  bool secondFactorDone = false;
  bool mfaOffered = false;
  bool credentialOffered = false;
  bool emailAsked = false;
  bool profileAsked = false;
  bool trustAsked = false;
  bool emailVerified = false;
  std::string setupSecret;
  // Registration.
  std::string email;
  std::string username;
  std::string password;
  // A scripted step on show, and the natural step it stands in front of.
  std::optional<Json> scripted;
  std::string deferredStep;
};

struct AuthFlowModule {
  // Every e-mailed passcode and authenticator code of the development service.
  std::string code = "246810";
  int maxAttempts = 5;
  // Registration asks for a credential (and so a password) before the e-mail code.
  bool registrationAsksPassword = true;
  // Registration asks for the profile step before success.
  bool registrationAsksProfile = true;
  std::map<std::string, AuthAccountOptions> accounts;  // user id -> options
  std::deque<ScriptedStep> script;
  std::map<std::string, AuthFlow> flows;

  AuthAccountOptions options(const std::string& userId) const {
    auto it = accounts.find(userId);
    return it == accounts.end() ? AuthAccountOptions{} : it->second;
  }
};

}  // namespace dev
