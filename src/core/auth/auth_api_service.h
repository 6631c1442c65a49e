#pragma once

// The client of the service's authentication flow. It is deliberately apart
// from ApiClient: no bearer token on flow calls, no 401 handling and no error
// mapping, and its own 15-second time-outs. Failures reach the caller as
// AuthFlowException whose detail is the text to show.

#include "core/auth/auth_flow.h"
#include "core/base/json_fwd.h"
#include "core/base/network_managers.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class AuthApiService {
 public:
  AuthApiService();
  ~AuthApiService();
  AuthApiService(const AuthApiService&) = delete;
  AuthApiService& operator=(const AuthApiService&) = delete;

  QCoro::Task<AuthFlowState> startFlow(bool isRegistration);
  // Fails without a request when `state` does not offer `operation`.
  QCoro::Task<AuthFlowState> advance(AuthFlowState state, QString operation, Json data);
  // Signs the stored token out: deletes it, then tells the service (a
  // failed request is raised; the token is gone by then).
  QCoro::Task<void> signOut();
  // Deletes the stored token while it is still `token`, then signs `token`
  // out with the service (no header without one).
  QCoro::Task<void> signOut(std::optional<QString> token);

  QCoro::Task<AuthFlowState> _request(QString path, Json body);

 private:
  NetworkManager m_network;
};
