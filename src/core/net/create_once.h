#pragma once

// A create on the service happens once, whatever becomes of its answer.
//
// A request that makes a record can be carried out while its answer never
// arrives (a gateway's time-out after the service stored it, a connection
// dropped on the way back) or arrives unreadable. Reported as failed, it
// invites a second try that makes a second copy. So a create is sent through
// createOnce: when it fails in a way that may have come after the service
// acted, the caller's finder reads what the service holds now and gives the
// record that holds exactly what was sent and that the caller did not hold
// before the attempt; that record is the answer.
//
// A look-up right after the failure can come before the service finished
// (a gateway gives up first), and the look-up can fail too. So the attempt
// is put in doubt before it is sent, named by what it is made from, and it
// stays there until it is answered or what it made is found: the same create
// asked for again runs the finder first, with the ids held before the first
// attempt, and sends only when nothing is found. A look-up that fails then
// sends nothing. A first attempt, and a create that succeeds, cost no extra
// request.
//
// The service's creates take a finder (or what their finder needs) as a
// parameter of their own, so that none can be called without one.

#include "core/base/exceptions.h"
#include "core/net/create_doubts.h"
#include "core/net/sent_form.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Sends the create; called only when nothing in doubt was found first.
template <typename T>
using CreateSender = std::function<QCoro::Task<T>()>;

// Reads what the service holds and gives the record that the create made,
// or none; never one among the given held ids. It runs only after a failure,
// or before a create in doubt is sent again.
template <typename T>
using CreateFinder = std::function<QCoro::Task<std::optional<T>>(HeldIds)>;

// A step without which the create is not done (a label put under the deck
// it was made for). Until it succeeds the attempt stays in doubt, so that
// the next try finds the record made and runs the step again instead of
// making a second record or being refused one.
template <typename T>
using CreateFollowUp = std::function<QCoro::Task<void>(T)>;

// One attempt of a create: what names it in the log, what the record it
// makes will hold (the same form is the same create), the ids of its kind
// that the caller held before it, and where its doubt is kept.
struct CreateAttempt {
  QString what;
  SentForm sent;
  HeldIds held;
  std::shared_ptr<CreateDoubts> doubts = CreateDoubts::forTheRun();
};

// The ids of a list of records that carry an `id`.
template <typename List>
HeldIds heldIdsOf(const List& records) {
  HeldIds ids;
  for (const auto& record : records) ids.insert(record.id);
  return ids;
}

// The user changes `recordId` by hand (its fields, its links) or deletes it.
// When `attempt` is in doubt and the record was not held before it, the
// record may be what the attempt made, and the attempt's next try would
// take it and run its follow-up over what the user did. So the attempt is
// settled: the next create of that form goes to the service as a new one,
// and whatever the service answers (a refusal of a name taken) is shown.
void settleByUserChange(const CreateAttempt& attempt, const QString& recordId);

namespace create_once_detail {
// False for an answer in which the service refused the request (a 4xx but a
// time-out or a rate limit): it made nothing, and there is nothing to find.
bool mayHaveLanded(const std::exception& failure);
QString doubtKey(const CreateAttempt& attempt);
void logFound(const QString& what);
void logFoundInDoubt(const QString& what);
void logNotFound(const QString& what, const std::exception& failure);
void logLookupFailed(const QString& what, const std::exception& failure);
}  // namespace create_once_detail

// Runs `find` after a failure that may have landed; none when the look-up
// fails too (logged).
template <typename T>
QCoro::Task<std::optional<T>> lookUpAfterFailure(QString what, CreateFinder<T> find, HeldIds held) {
  std::optional<T> found;
  try {
    auto looking = find(std::move(held));
    found = co_await looking;
  } catch (const std::exception& e) {
    create_once_detail::logLookupFailed(what, e);
  }
  co_return found;
}

namespace create_once_detail {
// Runs the follow-up of what the attempt made; the attempt is settled only
// when it succeeds.
template <typename T>
QCoro::Task<T> finish(CreateAttempt attempt, QString key, T made, CreateFollowUp<T> then) {
  if (then) {
    auto following = then(made);
    co_await following;
  }
  attempt.doubts->settle(key);
  co_return made;
}
}  // namespace create_once_detail

// Sends the create of `attempt` once (see above), runs `then` on what it
// made, and gives that.
template <typename T>
QCoro::Task<T> createOnce(CreateAttempt attempt, CreateSender<T> send, CreateFinder<T> find,
                          CreateFollowUp<T> then = {}) {
  const QString key = create_once_detail::doubtKey(attempt);
  if (std::optional<HeldIds> earlier = attempt.doubts->heldOf(key)) {
    // Only what was there before the first attempt is someone else's.
    attempt.held = std::move(*earlier);
    auto looking = find(attempt.held);
    std::optional<T> found = co_await looking;
    if (found) {
      create_once_detail::logFoundInDoubt(attempt.what);
      auto finishing = create_once_detail::finish<T>(std::move(attempt), key, std::move(*found), std::move(then));
      T finished = co_await finishing;
      co_return finished;
    }
  } else {
    attempt.doubts->doubt(key, attempt.held);
  }
  std::exception_ptr failure;
  std::optional<T> made;
  try {
    auto sending = send();
    made = co_await sending;
  } catch (const std::exception& e) {
    if (!create_once_detail::mayHaveLanded(e)) {
      attempt.doubts->settle(key);
      throw;
    }
    failure = std::current_exception();
  }
  if (!made) {
    auto looking = lookUpAfterFailure<T>(attempt.what, find, attempt.held);
    made = co_await looking;
    if (!made) {
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& e) {
        create_once_detail::logNotFound(attempt.what, e);
        throw;
      }
    }
    create_once_detail::logFound(attempt.what);
  }
  auto finishing = create_once_detail::finish<T>(std::move(attempt), key, std::move(*made), std::move(then));
  T finished = co_await finishing;
  co_return finished;
}
