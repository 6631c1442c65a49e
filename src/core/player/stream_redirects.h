#pragma once

// Where a network video really plays from. libmpv sends a source's HTTP
// headers on to every redirect target, also on another host; so a source
// with headers (the bearer token of the service's stream) has its redirects
// followed here first, the headers sent only to the origin they were given
// for.

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QUrl>

#include <chrono>

struct ResolvedStream {
  QUrl url;
  // The caller's headers when `url` is on their origin, else none.
  QMap<QString, QString> httpHeaders;
};

// Same scheme, host and port.
bool isSameOrigin(const QUrl& a, const QUrl& b);

// Follows at most kMaxStreamRedirects redirects from `url`. Fails with a
// VideoPlayerException on a loop, too many hops, an error answer (4xx, 5xx)
// or a server that does not answer within `timeout` per hop.
inline constexpr int kMaxStreamRedirects = 5;
QCoro::Task<ResolvedStream> resolveStreamRedirects(QUrl url, QMap<QString, QString> httpHeaders,
                                                   std::chrono::milliseconds timeout);
