#pragma once

// Helpers for tests that check what a service client puts on the wire and how
// it reads a canned answer of the development service.

#include "dev_service.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

// Runs a call for its request alone, whatever it returns.
template <typename T>
QCoro::Task<void> discard(QCoro::Task<T> task) {
  co_await task;
}

// An answer of 200 with this body, once, for every method on the path.
inline void answerOnce(dev::DevService& service, const std::string& pathRegex, const std::string& body) {
  service.addFault(dev::Fault{"", pathRegex, 200, body, "application/json", 0, 1});
}

// The decoded query as "k=v&k=v", in the order the service holds it.
inline QString queryText(const dev::RecordedRequest& request) {
  QStringList pairs;
  for (const auto& [key, value] : request.query) pairs << QString::fromStdString(key + "=" + value);
  return pairs.join('&');
}

// The body byte for byte, or "-" when there is none.
inline QString bodyText(const dev::RecordedRequest& request) {
  return request.body.empty() ? QStringLiteral("-") : QString::fromStdString(request.body);
}
