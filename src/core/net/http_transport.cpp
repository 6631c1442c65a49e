/*
 * Carries out one HTTP exchange on a Qt network manager. sendHttp builds the request, wires timer
 * and progress signals to the reply, suspends until it finishes and then sorts the outcome: a
 * complete 2xx answer is returned, and the rest is thrown as a TransportError. A body can be
 * collected whole or passed in chunks to a receiver that may stop the transfer. The signal
 * handlers share flags in the coroutine frame, and these flags, not Qt's error code, tell a
 * time-out or a stop by the receiver from other cancellations.
 */
#include "core/net/http_transport.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

QString buildUrl(const QString& base, const QString& path, const QueryParams& query) {
  QString url = base + path;
  if (!query.isEmpty()) {
    QStringList parts;
    for (const auto& [key, value] : query) {
      // Key and value are encoded, while base and path go in as given. Path "/cards?deck=1" with q
      // = "a b" gives "/cards?deck=1&q=a%20b".
      parts << QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                   QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    url +=
        (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + parts.join(QLatin1Char('&'));
  }
  return url;
}

Json decodeBody(const QByteArray& body) {
  // An empty body becomes JSON null, which callers can tell from an empty text.
  if (body.isEmpty()) return Json();
  // Too deep a body counts as text, like any other body that is not JSON.
  if (auto parsed = json::parse(body)) return std::move(*parsed);
  return Json(body.toStdString());
}

namespace {

// A name inside the quotes of a part's Content-Disposition, escaped as
// browsers send form data: a quote would end the name and a CR or LF would
// start a header of the sender's choosing.
QString quotedHeaderName(QString name) {
  name.replace(QLatin1Char('"'), QStringLiteral("%22"));
  name.replace(QLatin1Char('\r'), QStringLiteral("%0D"));
  name.replace(QLatin1Char('\n'), QStringLiteral("%0A"));
  return QLatin1Char('"') + name + QLatin1Char('"');
}

// The result has no parent yet, so the caller must give it an owner. It has to outlive the upload,
// because Qt reads file parts from their devices while sending.
QHttpMultiPart* buildMultipart(const FormData& form) {
  auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (const auto& [name, value] : form.fields) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QString(QStringLiteral("form-data; name=") + quotedHeaderName(name)));
    part.setBody(value.toUtf8());
    multi->append(part);
  }
  for (const auto& file : form.files) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QString(QStringLiteral("form-data; name=") + quotedHeaderName(file.field) +
                           QStringLiteral("; filename=") + quotedHeaderName(file.fileName)));
    // A part without a type of its own leaves it to the receiver.
    if (!file.contentType.isEmpty()) part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
    if (!file.filePath.isEmpty()) {
      // As a child of `multi` the file is closed and freed together with it. The delete below
      // therefore also releases the files opened for earlier parts.
      auto* device = new QFile(file.filePath, multi);
      if (!device->open(QIODevice::ReadOnly)) {
        delete multi;
        throw TransportError(TransportError::Kind::Unknown,
                             QStringLiteral("Could not read file: ") + file.filePath);
      }
      part.setBodyDevice(device);
    } else {
      part.setBody(file.bytes);
    }
    multi->append(part);
  }
  return multi;
}

// Sorts Qt's error codes into the few kinds that callers distinguish. Codes for HTTP error
// statuses fall under Unknown, but sendHttp reports such answers by their status before it asks
// here.
TransportError::Kind kindOf(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::TimeoutError:
      return TransportError::Kind::Timeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
      return TransportError::Kind::Connection;
    case QNetworkReply::SslHandshakeFailedError:
      return TransportError::Kind::BadCertificate;
    case QNetworkReply::OperationCanceledError:
      return TransportError::Kind::Cancelled;
    default:
      return TransportError::Kind::Unknown;
  }
}

QString messageFor(TransportError::Kind kind, const QString& detail) {
  switch (kind) {
    case TransportError::Kind::Timeout:
      return QStringLiteral("Connection timed out: ") + detail;
    case TransportError::Kind::Connection:
      return QStringLiteral("Connection error: ") + detail;
    case TransportError::Kind::BadCertificate:
      return QStringLiteral("Certificate rejected: ") + detail;
    case TransportError::Kind::Cancelled:
      return QStringLiteral("Request cancelled");
    default:
      return detail;
  }
}

}  // namespace

QCoro::Task<HttpResult> sendHttp(QNetworkAccessManager* network, HttpRequestSpec call) {
  // No manager once the application is quitting: nothing more goes out.
  if (!network) throw TransportError(TransportError::Kind::Cancelled, QStringLiteral("Request cancelled"));
  // call.url already holds base and path, so only the query is added here.
  QNetworkRequest request(QUrl(buildUrl(call.url, QString(), call.query), QUrl::TolerantMode));
  bool carriesCredentials = false;
  for (const auto& [name, value] : call.headers) {
    request.setRawHeader(name, value);
    // Header names ignore case, so "authorization" counts as well. Such a request stays on its own
    // origin even when the caller allowed redirects across origins.
    if (name.compare("Authorization", Qt::CaseInsensitive) == 0) carriesCredentials = true;
  }
  // Qt hands the raw headers on to every redirect it follows: across origins
  // that would give the bearer token to whoever the answer names.
  const bool anyOrigin = call.redirectsAcrossOrigins && !carriesCredentials;
  request.setAttribute(
      QNetworkRequest::RedirectPolicyAttribute,
      anyOrigin ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::SameOriginRedirectPolicy);

  QNetworkReply* reply = nullptr;
  if (call.multipart) {
    // A file that cannot be opened throws here, before anything is sent.
    QHttpMultiPart* multi = buildMultipart(*call.multipart);
    reply = network->sendCustomRequest(request, call.method, multi);
    // The manager does not take ownership of the multipart, so it is tied to the reply and freed
    // with it.
    multi->setParent(reply);
  } else if (call.body) {
    reply = network->sendCustomRequest(request, call.method, *call.body);
  } else if (call.method == "POST" || call.method == "PUT" || call.method == "PATCH") {
    // Without a length header a server has to guess where a bodiless POST
    // ends; some wait for the connection to close.
    request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
    reply = network->sendCustomRequest(request, call.method, QByteArray());
  } else {
    reply = network->sendCustomRequest(request, call.method);
  }
  // Becomes null if the reply is destroyed during the wait, for example together with its manager.
  QPointer<QNetworkReply> guard(reply);

  bool timedOut = false;
  QTimer timer;
  timer.setSingleShot(true);
  // Zero or a negative value means no time limit at all.
  if (call.timeout.count() > 0) {
    QObject::connect(&timer, &QTimer::timeout, reply, [&timedOut, reply]() {
      // Set before abort(), which emits the finished signal at once and may resume the coroutine:
      // the flag must already tell a time-out from a cancellation.
      timedOut = true;
      reply->abort();
    });
    // Each sign of progress starts the time afresh, so the limit is on silence and not on the
    // whole transfer. With 30 s, a download of five minutes passes as long as something arrives
    // within every 30 s.
    auto restart = [&timer, &call]() { timer.start(call.timeout); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, &timer, restart);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &timer, restart);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer, restart);
    timer.start(call.timeout);
  }
  if (call.onProgress) {
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [cb = call.onProgress](qint64 received, qint64 total) { cb(received, total); });
  }

  bool stoppedByReceiver = false;
  auto isSuccess = [](QNetworkReply* r) {
    // Before the headers arrive the attribute is invalid and reads as 0, which is no success.
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
  };
  if (call.onBodyChunk) {
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, &call, &stoppedByReceiver, isSuccess]() {
                       // An error answer's body stays with the reply for the error report.
                       if (stoppedByReceiver || !isSuccess(reply)) return;
                       // Reading here empties the reply's buffer, so a large download does not
                       // pile up in memory. `call` is captured by reference, which holds because
                       // it lives in the coroutine frame for the whole wait.
                       if (!call.onBodyChunk(reply->readAll())) {
                         stoppedByReceiver = true;
                         reply->abort();
                       }
                     });
  }

  // A reply that is already finished would not signal again, hence the check. The wait itself has
  // no limit; the timer above ends it through abort().
  if (!reply->isFinished()) co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
  timer.stop();
  if (!guard) throw TransportError(TransportError::Kind::Cancelled, QStringLiteral("Request cancelled"));
  // Deferred, because the coroutine may be running inside one of the reply's own signals. The
  // reads below still work, since nothing after this point returns to the event loop first.
  reply->deleteLater();

  // Must come before the error code is looked at, where the receiver's stop would show as a plain
  // cancellation.
  if (stoppedByReceiver)
    throw TransportError(TransportError::Kind::Cancelled, QStringLiteral("Download stopped"));
  const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  QByteArray body = reply->readAll();
  const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
  const QNetworkReply::NetworkError error = reply->error();
  // A download cut off mid-body must not pass for a complete one.
  if (call.onBodyChunk && isSuccess(reply) && !timedOut && error == QNetworkReply::NoError) {
    // Hands over what arrived after the last chunk. The receiver can still refuse it, and the
    // result then carries no body, as the receiver has had it all.
    if (!body.isEmpty() && !call.onBodyChunk(body)) {
      throw TransportError(TransportError::Kind::Cancelled, QStringLiteral("Download stopped"));
    }
    co_return HttpResult{statusAttr.toInt(), QByteArray(), contentType};
  }
  if (call.onBodyChunk && isSuccess(reply) && !timedOut) {
    // The status said success but the transfer failed, so the error reports Qt's reason and no
    // status.
    const TransportError::Kind kind = kindOf(error);
    throw TransportError(kind, messageFor(kind, reply->errorString()));
  }

  if (statusAttr.isValid()) {
    const int status = statusAttr.toInt();
    // A success whose connection broke before its body ended is no answer:
    // what arrived is a part of it at best.
    const bool complete = error == QNetworkReply::NoError;
    if (status >= 200 && status <= 299 && !timedOut && complete) co_return HttpResult{status, body, contentType};
    // The answer arrived with a status outside 2xx, a redirect that was not followed included. The
    // error carries status and body, from which ExceptionHandler chooses type and message.
    if (!timedOut && (status < 200 || status > 299)) {
      throw TransportError(TransportError::Kind::BadResponse, QStringLiteral("HTTP %1").arg(status), status,
                           body, contentType);
    }
  }
  // Also reached when the headers came and then nothing more: a 200 that falls silent is a
  // time-out without a status.
  if (timedOut) throw TransportError(TransportError::Kind::Timeout, QStringLiteral("Request timed out"));
  // What is left had no status, or was a 2xx cut off before its end. The latter, say by a closed
  // connection, becomes kind Connection without a status, which createOnce takes for a create that
  // may have been carried out.
  const TransportError::Kind kind = kindOf(error);
  throw TransportError(kind, messageFor(kind, reply->errorString()));
}
