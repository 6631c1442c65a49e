/*
 * Finds the final address of a stream by asking each address in turn and following redirects by
 * hand. resolveStreamRedirects() runs the loop and decides before every request whether the
 * caller's headers go along. askOnce() makes one request and packs its outcome, failures included,
 * into a Hop, which the loop turns into the next address, a result or a VideoPlayerException.
 */
#include "core/player/stream_redirects.h"

#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/base/network_managers.h"
#include "core/player/video_player_types.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <memory>

namespace {

// On a timeout `status` stays 0 as well, so `timedOut` has to be looked at first.
struct Hop {
  int status = 0;  // 0: no answer
  QUrl location;
  bool timedOut = false;
  QString errorText;
};

// One request whose answer headers are all we need: the body is dropped by
// aborting as soon as they arrive.
QCoro::Task<Hop> askOnce(QNetworkAccessManager* network, QUrl url, QMap<QString, QString> headers,
                         std::chrono::milliseconds timeout) {
  if (!network) {
    // The application is quitting.
    Hop none;
    none.errorText = QStringLiteral("Request cancelled");
    co_return none;
  }
  QNetworkRequest request(url);
  // Qt must not follow redirects itself: it would pass over the per-hop choice of headers, the
  // loop check and the hop limit.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
    request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
  }
  QNetworkReply* reply = network->get(request);
  QPointer<QNetworkReply> guard(reply);
  auto hop = std::make_shared<Hop>();
  // A media body can be large: once its status is known the rest is dropped.
  // Error and redirect answers are short and end by themselves.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply]() {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() < 300 && !reply->isFinished()) reply->abort();
  });
  QTimer timer;
  timer.setSingleShot(true);
  // The flag is set before abort(), because abort() finishes the reply and can resume the waiting
  // coroutine at once.
  QObject::connect(&timer, &QTimer::timeout, reply, [reply, hop]() {
    hop->timedOut = true;
    reply->abort();
  });
  timer.start(timeout);
  // -1 sets no limit here; the timer above ends the wait by aborting. A reply that has already
  // finished would not signal again, so it is not waited for.
  if (!reply->isFinished()) co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
  timer.stop();
  // The reply can be destroyed during the wait; the Hop is held apart from it and can still be
  // returned.
  if (!guard) co_return *hop;
  reply->deleteLater();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // The status decides, not the reply's error: a reply aborted on purpose after a 200 carries an
  // error too.
  if (status.isValid() && !hop->timedOut) {
    hop->status = status.toInt();
    const QByteArray location = reply->rawHeader("Location");
    // Location may be relative: "/b.mp4" answered for "/a/1" becomes "/b.mp4" on the same host.
    if (!location.isEmpty()) hop->location = url.resolved(QUrl::fromEncoded(location));
  } else if (!hop->timedOut) {
    hop->errorText = reply->errorString();
  }
  co_return *hop;
}

}  // namespace

bool isSameOrigin(const QUrl& a, const QUrl& b) {
  const QString scheme = a.scheme().toLower();
  // An https address without a port equals one with :443. One default serves both sides because
  // the schemes must match anyway.
  const int defaultPort = scheme == QStringLiteral("https") ? 443 : 80;
  return scheme == b.scheme().toLower() && a.host().toLower() == b.host().toLower() &&
         a.port(defaultPort) == b.port(defaultPort);
}

QCoro::Task<ResolvedStream> resolveStreamRedirects(QUrl url, QMap<QString, QString> httpHeaders,
                                                   std::chrono::milliseconds timeout) {
  const QUrl origin = url;
  NetworkManager network;
  QSet<QString> seen;
  QUrl current = url;
  for (int hops = 0;; ++hops) {
    const QString key = current.toString(QUrl::FullyEncoded);
    // Checked before asking, so no address is requested twice. The query is part of the key: the
    // same path with another query is a new address.
    if (seen.contains(key)) {
      throw VideoPlayerException(QStringLiteral("The video stream redirects in a loop"));
    }
    seen.insert(key);
    // Compared with the first address, not the previous hop, so a chain that leaves the origin and
    // returns gets the headers again.
    const bool sameOrigin = isSameOrigin(current, origin);
    auto ask = askOnce(network.get(), current, sameOrigin ? httpHeaders : QMap<QString, QString>(), timeout);
    const Hop hop = co_await ask;
    if (hop.timedOut) {
      throw VideoPlayerException(
          QStringLiteral("The video stream did not answer within %1 seconds").arg(timeout.count() / 1000.0));
    }
    if (hop.status == 0) {
      throw VideoPlayerException(
          QStringLiteral("The video stream could not be reached: %1").arg(hop.errorText));
    }
    const bool redirect = hop.status >= 300 && hop.status < 400 && hop.location.isValid();
    if (!redirect) {
      if (hop.status >= 400) {
        throw VideoPlayerException(QStringLiteral("The video stream answered HTTP %1").arg(hop.status));
      }
      // Only the origin's own location gets the caller's headers.
      co_return ResolvedStream{current, sameOrigin ? httpHeaders : QMap<QString, QString>()};
    }
    // `hops` counts redirects already followed. With a limit of 5, a redirect at hops = 4 is
    // followed (5 > 5 is false) and one at hops = 5 throws, so at most six requests are made.
    if (hops + 1 > kMaxStreamRedirects) {
      throw VideoPlayerException(
          QStringLiteral("The video stream redirects more than %1 times").arg(kMaxStreamRedirects));
    }
    if (!isSameOrigin(hop.location, origin) && !httpHeaders.isEmpty()) {
      AppLogger::info(QStringLiteral("Video stream redirects to another origin; its headers stay behind"),
                      Json{{"host", hop.location.host().toStdString()}});
    }
    current = hop.location;
  }
}
