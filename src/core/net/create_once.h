#pragma once

// A create on the service happens once, whatever becomes of its answer.
//
// A request that makes a record can be carried out while its answer never
// arrives (a gateway's time-out after the service stored it, a connection
// dropped on the way back) or arrives unreadable. Reported as failed, it
// invites a second try that makes a second copy. So a create is sent through
// createOnce: when it fails in a way that may have come after the service
// acted, the caller's finder reads what the service holds now and gives the
// record that matches what was sent and that the caller did not hold before
// the attempt; that record is the answer. Only when nothing matches (or the
// look-up fails too) does the first failure reach the caller. A create that
// succeeds costs no extra request.
//
// The service's creates take a finder (or what their finder needs) as a
// parameter of their own, so that none can be called without one.

#include "core/base/exceptions.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

// Reads what the service holds after a failed create and gives the record
// that the create made, or none. It runs only after a failure.
template <typename T>
using CreateFinder = std::function<QCoro::Task<std::optional<T>>()>;

// The ids of the records of one kind that the caller held before it sent a
// create: a record among them is never taken for the one just made.
using HeldIds = QSet<QString>;

// The ids of a list of records that carry an `id`.
template <typename List>
HeldIds heldIdsOf(const List& records) {
  HeldIds ids;
  for (const auto& record : records) ids.insert(record.id);
  return ids;
}

namespace create_once_detail {
// False for an answer in which the service refused the request (a 4xx but a
// time-out or a rate limit): it made nothing, and there is nothing to find.
bool mayHaveLanded(const std::exception& failure);
void logFound(const QString& what);
void logNotFound(const QString& what, const std::exception& failure);
void logLookupFailed(const QString& what, const std::exception& failure);
}  // namespace create_once_detail

// Awaits `send` (already running: tasks start when called); on a failure
// that may have landed, runs `find` and gives what it found. `what` names the
// create in the log.
template <typename T>
QCoro::Task<T> createOnce(QString what, QCoro::Task<T> send, CreateFinder<T> find) {
  std::exception_ptr failure;
  try {
    T made = co_await send;
    co_return made;
  } catch (const std::exception& e) {
    if (!create_once_detail::mayHaveLanded(e)) throw;
    failure = std::current_exception();
  }
  std::optional<T> found;
  try {
    auto looking = find();
    found = co_await looking;
  } catch (const std::exception& e) {
    create_once_detail::logLookupFailed(what, e);
  }
  if (found) {
    create_once_detail::logFound(what);
    co_return std::move(*found);
  }
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    create_once_detail::logNotFound(what, e);
    throw;
  }
}
