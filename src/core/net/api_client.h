#pragma once

// The one client of the service's REST interface. Every request carries the
// stored bearer token (read afresh each time); an answer 401 for the token
// that is still stored ends the session. Every failure reaches the caller as
// an ApiException made by ExceptionHandler.

#include "core/base/json.h"
#include "core/base/network_managers.h"
#include "core/net/http_transport.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

class QNetworkAccessManager;
template <typename T>
class ProcessWide;

struct ApiResponse {
  int statusCode = 0;
  Json data;  // object, list, text, or null when the body was empty
};

class ApiClient {
 public:
  static ApiClient& instance();
  // Drops the instance so the next use builds a fresh one (tests).
  static void resetForTesting();

  QCoro::Task<ApiResponse> get(QString path, QueryParams query = {});
  QCoro::Task<ApiResponse> post(QString path, std::optional<Json> body = std::nullopt);
  QCoro::Task<ApiResponse> put(QString path, std::optional<Json> body = std::nullopt);
  QCoro::Task<ApiResponse> patch(QString path, Json body);
  // DELETE (a reserved word in C++).
  QCoro::Task<ApiResponse> del(QString path);
  // Multipart form data, sent without the JSON content type.
  QCoro::Task<ApiResponse> postMultipart(QString path, FormData form, QueryParams query = {});

  // As get and post, but sent only while `token` is still the stored
  // session token; otherwise nothing is sent and the call fails with a
  // NetworkException without status. For work done on behalf of one user
  // that must never travel with another user's token.
  QCoro::Task<ApiResponse> getWithToken(QString token, QString path, QueryParams query = {});
  QCoro::Task<ApiResponse> postWithToken(QString token, QString path,
                                         std::optional<Json> body = std::nullopt);

  // nullptr once the application is quitting.
  QNetworkAccessManager* network() { return m_network.get(); }

 private:
  static ProcessWide<ApiClient> s_instance;
  ApiClient();
  QCoro::Task<ApiResponse> send(QByteArray method, QString path, QueryParams query, std::optional<Json> body,
                                std::optional<FormData> multipart,
                                std::optional<QString> requiredToken = std::nullopt);
  QCoro::Task<void> onUnauthorized(std::optional<QString> requestToken);

  NetworkManager m_network;
};
