/*
 * Sends REST calls with the stored session token and returns the status with the decoded body. The
 * public verbs all hand over to the private coroutine send, which reads the token, builds the
 * request, awaits the transport and decodes the answer. Failures are caught there; a 401 goes
 * through onUnauthorized first, and ExceptionHandler then throws the mapped error. The session
 * store is read before sending and again after a 401, so that the two tokens can be compared.
 */
#include "core/net/api_client.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/base/process_wide.h"
#include "core/config/app_config.h"
#include "core/net/exception_handler.h"
#include "core/net/session_store.h"

#include <memory>

// A dropped client's network manager may still be finishing a reply:
// NetworkManager hands it to deleteLater.
ProcessWide<ApiClient> ApiClient::s_instance{[] { return std::unique_ptr<ApiClient>(new ApiClient()); }};

ApiClient& ApiClient::instance() { return s_instance.get(); }

void ApiClient::resetForTesting() { s_instance.reset(); }

ApiClient::ApiClient() = default;

// Arguments are taken by value and moved on into the coroutine frame of send, so nothing there
// refers to the caller's strings after a suspension.
QCoro::Task<ApiResponse> ApiClient::get(QString path, QueryParams query) {
  return send("GET", std::move(path), std::move(query), std::nullopt, std::nullopt);
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, std::optional<Json> body) {
  return send("POST", std::move(path), {}, std::move(body), std::nullopt);
}

QCoro::Task<ApiResponse> ApiClient::put(QString path, std::optional<Json> body) {
  return send("PUT", std::move(path), {}, std::move(body), std::nullopt);
}

QCoro::Task<ApiResponse> ApiClient::patch(QString path, Json body) {
  return send("PATCH", std::move(path), {}, std::move(body), std::nullopt);
}

QCoro::Task<ApiResponse> ApiClient::del(QString path) {
  return send("DELETE", std::move(path), {}, std::nullopt, std::nullopt);
}

QCoro::Task<ApiResponse> ApiClient::postMultipart(QString path, FormData form, QueryParams query) {
  return send("POST", std::move(path), std::move(query), std::nullopt, std::move(form));
}

QCoro::Task<ApiResponse> ApiClient::getWithToken(QString token, QString path, QueryParams query) {
  return send("GET", std::move(path), std::move(query), std::nullopt, std::nullopt, std::move(token));
}

QCoro::Task<ApiResponse> ApiClient::postWithToken(QString token, QString path, std::optional<Json> body) {
  return send("POST", std::move(path), {}, std::move(body), std::nullopt, std::move(token));
}

QCoro::Task<ApiResponse> ApiClient::send(QByteArray method, QString path, QueryParams query,
                                         std::optional<Json> body, std::optional<FormData> multipart,
                                         std::optional<QString> requiredToken) {
  std::optional<QString> token;
  std::exception_ptr failure;
  bool unauthorized = false;
  try {
    auto tokenTask = SessionStore().getAccessToken();
    token = co_await tokenTask;
    // A missing stored token also differs from the required one, so a signed-out user's call stops
    // here too. The throw lands in the catch-all below, which leaves `unauthorized` false: the
    // session is not touched.
    if (requiredToken && token != requiredToken) {
      throw NetworkException(QStringLiteral("The session changed before the request was sent"));
    }

    HttpRequestSpec call;
    call.method = method;
    call.url = AppConfig::apiBaseUrl() + path;
    call.query = std::move(query);
    call.timeout = AppConfig::apiTimeout();
    // For multipart the type must name the boundary between the parts, which Qt adds itself when
    // no type is set.
    if (!multipart)
      call.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    if (token)
      call.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + token->toUtf8()));
    // An optional that holds a JSON null still counts as a body; only an empty optional sends
    // none.
    if (body) call.body = json::dump(*body);
    call.multipart = std::move(multipart);

    auto exchange = sendHttp(network(), std::move(call));
    HttpResult result = co_await exchange;
    co_return ApiResponse{result.statusCode, decodeBody(result.body)};
  } catch (const TransportError& error) {
    unauthorized = error.statusCode() == 401;
    // The exception_ptr keeps the exception alive after the handler ends, so that it can be mapped
    // once the 401 step is done.
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  // co_await is not allowed inside a handler, so the 401 step runs here.
  if (unauthorized) {
    // Takes the token this request carried, not a fresh reading, because the comparison with the
    // stored one depends on it.
    auto handling = onUnauthorized(token);
    co_await handling;
  }
  ExceptionHandler::rethrowMapped(failure);
}

QCoro::Task<void> ApiClient::onUnauthorized(std::optional<QString> requestToken) {
  // A 401 for a token that is no longer the stored one (the user signed in
  // again while the request was under way) must not end the newer session.
  auto currentTask = SessionStore().getAccessToken();
  const std::optional<QString> current = co_await currentTask;
  // Sent with A while B is stored now: the 401 is ignored. Two empty optionals are equal, so a 401
  // to a request without a token still marks the session expired when none is stored.
  if (current != requestToken) {
    AppLogger::debug(QStringLiteral("API: Ignoring 401 for a session token that is no longer stored"));
    co_return;
  }
  try {
    auto clearTask = SessionStore().clearAccessToken();
    co_await clearTask;
  } catch (const std::exception& e) {
    // A token that could not be removed is only logged, so the session is marked expired all the
    // same.
    AppLogger::warning(QStringLiteral("API: Could not remove unauthorized token"),
                       Json{{"error", exceptionText(e).toStdString()}});
  }
  SessionStatus::instance().markExpired();
  AppLogger::warning(QStringLiteral("API: Session expired due to 401 unauthorized"));
}
