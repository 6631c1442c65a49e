#pragma once

// The answers that the process's API client has received and handed on to
// whoever asked, by method and path, counted from the moment this is made. A check
// that a late answer changes nothing waits for that answer itself: an answer
// counts once its reply is freed, which the client asks for while handling
// it, and once what that handling queued has run.

#include "core/net/api_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <QCoreApplication>

#include <memory>

class ClientAnswers {
 public:
  ClientAnswers() : m_calls(std::make_shared<QStringList>()), m_context(std::make_unique<QObject>()) {
    QObject::connect(ApiClient::instance().network(), &QNetworkAccessManager::finished, m_context.get(),
                     [calls = m_calls, context = m_context.get()](QNetworkReply* reply) {
                       const QString path =
                           QString::fromLatin1(reply->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray()) +
                           QLatin1Char(' ') + reply->url().path();
                       QObject::connect(reply, &QObject::destroyed, context, [calls, context, path] {
                         QTimer::singleShot(0, context, [calls, path] { *calls << path; });
                       });
                     });
  }
  // How many answers to `method` on a path ending in `suffix` have been
  // handled (the client sends every request with its method named).
  int to(const QString& method, const QString& suffix) const {
    int count = 0;
    for (const QString& call : *m_calls)
      count += call.startsWith(method + QLatin1Char(' ')) && call.endsWith(suffix) ? 1 : 0;
    return count;
  }
  int count() const { return int(m_calls->size()); }

 private:
  std::shared_ptr<QStringList> m_calls;
  std::unique_ptr<QObject> m_context;
};

// Waits until the client has no request in flight: each reply lives until
// its answer has been handled, and a request that the handling starts (a
// reload) is made before that reply goes. A turn of the event loop with no
// reply left makes sure that nothing queued by the last one started another.
// False when something was still in flight after `limitMs`.
inline bool clientSettled(int limitMs = 20000) {
  QNetworkAccessManager* network = ApiClient::instance().network();
  const auto idle = [network] { return network->findChildren<QNetworkReply*>().isEmpty(); };
  do {
    if (!QTest::qWaitFor(idle, limitMs)) return false;
    QCoreApplication::processEvents();
  } while (!idle());
  return true;
}
