/*
 * Sends the requests of the sign-in flow and of signing out, all built by flowRequest with the
 * same method, base URL and time-out. Starting and advancing a flow share _request, which turns
 * the answer into an AuthFlowState and, once the flow has succeeded, stores its access token
 * before handing the state back. Signing out later takes that token from the same store. Transport
 * errors become AuthFlowException through flowFailure, while an answer of the wrong form raises
 * FormatError.
 */
#include "core/auth/auth_api_service.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/config/api_endpoints.h"
#include "core/config/app_config.h"
#include "core/net/http_transport.h"
#include "core/net/session_store.h"

namespace {

const QString kEmptyResponse = QStringLiteral("The backend returned an empty authentication response.");
const QString kNoToken = QStringLiteral("The backend did not return a session token.");
const QString kTimedOut = QStringLiteral("The authentication request timed out.");
const QString kUnreachable = QStringLiteral("Could not reach the backend.");
const QString kUnavailable = QStringLiteral("This authentication option is unavailable.");

// The service's own "detail" text wins, but only when the error carries an HTTP status and its
// body is a JSON object. A 502 with an HTML page, for example, falls through and gives
// kUnreachable unless the error is a time-out.
AuthFlowException flowFailure(const TransportError& error) {
  if (error.statusCode()) {
    if (auto body = json::parse(error.body()); body && body->is_object()) {
      if (auto detail = json::optString(*body, "detail")) return AuthFlowException(*detail);
    }
  }
  if (error.kind() == TransportError::Kind::Timeout) return AuthFlowException(kTimedOut);
  return AuthFlowException(kUnreachable);
}

HttpRequestSpec flowRequest(const QString& path) {
  HttpRequestSpec call;
  call.method = "POST";
  call.url = AppConfig::apiBaseUrl() + path;
  call.timeout = AppConfig::authFlowTimeout();
  return call;
}

}  // namespace

AuthApiService::AuthApiService() = default;

AuthApiService::~AuthApiService() = default;

QCoro::Task<AuthFlowState> AuthApiService::startFlow(bool isRegistration) {
  return _request(QStringLiteral("/auth/flows"), Json{{"intent", isRegistration ? "register" : "sign_in"}});
}

QCoro::Task<AuthFlowState> AuthApiService::advance(AuthFlowState state, QString operation, Json data) {
  if (!state.offers(operation)) throw AuthFlowException(kUnavailable);
  // Data of another kind, null included, goes out as {}, so the service gets an object in every
  // case.
  if (!data.is_object()) data = Json::object();
  // Flow id and version both come from the given state; nothing of the flow is kept here, so the
  // caller carries the state from step to step.
  auto request = _request(
      QStringLiteral("/auth/flows/") + ApiEndpoints::segment(state.flowId) + QStringLiteral("/advance"),
      Json{{"version", state.version}, {"operation", operation.toStdString()}, {"data", data}});
  co_return co_await request;
}

QCoro::Task<AuthFlowState> AuthApiService::_request(QString path, Json body) {
  HttpRequestSpec call = flowRequest(path);
  call.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
  call.body = json::dump(body);

  HttpResult result;
  try {
    auto send = sendHttp(m_network.get(), std::move(call));
    result = co_await send;
  } catch (const TransportError& error) {
    throw flowFailure(error);
  }

  // An empty or blank body and a JSON null further down count as the same failure, with a text fit
  // to show.
  if (result.body.trimmed().isEmpty()) throw AuthFlowException(kEmptyResponse);
  auto parsed = json::parse(result.body);
  if (!parsed) throw FormatError(QStringLiteral("Invalid authentication response: the body is not JSON"));
  if (parsed->is_null()) throw AuthFlowException(kEmptyResponse);
  AuthFlowState state = AuthFlowState::fromJson(*parsed);

  // A token is demanded only at success. It is saved before the state is returned, so a caller
  // that sees success can already use the session; if saving throws, the caller gets that
  // exception and no state.
  if (state.isSuccess()) {
    if (!state.accessToken || state.accessToken->isEmpty()) throw AuthFlowException(kNoToken);
    auto save = SessionStore().saveAccessToken(*state.accessToken);
    co_await save;
  }
  co_return state;
}

QCoro::Task<void> AuthApiService::signOut() {
  // The token is read once and handed on, so that the deletion and the Authorization header
  // concern the same one.
  auto read = SessionStore().getAccessToken();
  const std::optional<QString> token = co_await read;
  auto end = signOut(token);
  co_await end;
}

QCoro::Task<void> AuthApiService::signOut(std::optional<QString> token) {
  // The token goes first: a request that never ends (the application closed
  // while it waits) must not leave the session behind. Only the carried
  // token goes, so another account signed in meanwhile keeps its own.
  if (token) {
    auto clear = SessionStore().clearAccessTokenIf(*token);
    co_await clear;
  }
  HttpRequestSpec call = flowRequest(QStringLiteral("/auth/logout"));
  // No body, but a length of zero: servers may refuse a POST without one.
  call.body = QByteArray();
  if (token)
    call.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + token->toUtf8()));

  try {
    auto send = sendHttp(m_network.get(), std::move(call));
    co_await send;
  } catch (const TransportError& error) {
    throw flowFailure(error);
  }
}
