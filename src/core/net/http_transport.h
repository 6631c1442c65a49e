#pragma once

// One HTTP exchange over QNetworkAccessManager with an inactivity time-out.
// Clients (ApiClient, the authentication-flow client, the update service)
// build on it; it raises TransportError for every failure, including answers
// outside 200..299, and never maps errors itself.

#include "core/base/json_fwd.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QNetworkAccessManager;

using QueryParams = QList<std::pair<QString, QString>>;

struct FormFile {
  QString field;
  QString fileName;
  QString filePath;  // read from disk when set
  QByteArray bytes;  // otherwise these bytes
  QString contentType = QStringLiteral("application/octet-stream");
};

struct FormData {
  QList<std::pair<QString, QString>> fields;
  QList<FormFile> files;
};

struct HttpRequestSpec {
  QByteArray method = "GET";
  QString url;  // absolute, path already encoded
  QueryParams query;
  QList<std::pair<QByteArray, QByteArray>> headers;
  std::optional<QByteArray> body;
  std::optional<FormData> multipart;
  // Longest wait for the connection or for the next bytes; zero for none.
  std::chrono::milliseconds timeout{0};
  // Progress of a download (received, total or -1).
  std::function<void(qint64, qint64)> onProgress;
  // When set, the body of a successful answer is handed over piece by piece
  // as it arrives instead of being kept in HttpResult::body (downloads to
  // disk); answering false stops the transfer, which then fails.
  std::function<bool(const QByteArray&)> onBodyChunk;
  // Redirects stay within the request's own origin (scheme, host and port)
  // unless this is set; a request that carries "Authorization" never leaves
  // it, so that a session token reaches no other host.
  bool redirectsAcrossOrigins = false;
};

struct HttpResult {
  int statusCode = 0;
  QByteArray body;
  QString contentType;
};

QString buildUrl(const QString& base, const QString& path, const QueryParams& query);
// Without a network (the application is quitting) fails as cancelled.
QCoro::Task<HttpResult> sendHttp(QNetworkAccessManager* network, HttpRequestSpec call);

// Body of a successful answer: JSON value, text when it is not JSON, null when empty.
Json decodeBody(const QByteArray& body);
