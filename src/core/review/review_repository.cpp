/*
 * Moves review grades and cards between a user's local state and the review service. A grade is
 * first saved as a pending event; a sync then sends the queue from its head, and each event is
 * accepted, set aside or left waiting by the answer. ReviewCoordinator is the shared part: it
 * serialises changes per user, joins callers to a running sync, and numbers card fetches and local
 * card writes from one counter so that an old list cannot undo newer work. Each read, change and
 * write of the state must stay inside one `synchronized` action, with network calls outside it.
 */
#include "core/review/review_repository.h"

#include "core/base/client_event_id.h"
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/base/process_wide.h"
#include "core/platform/clock.h"
#include "core/review/review_state_changes.h"

#include <typeinfo>

namespace {

ProcessWide<ReviewCoordinator> reviewCoordinatorInstance{
    [] { return std::make_unique<ReviewCoordinator>(); }};

// Follows the causes of an ApiException that has no status itself: one wrapping a TransportError
// with status 404 gives 404. The outermost known status wins, and the depth limit ends a very long
// chain. No status means that _sendPending keeps the grade for later.
std::optional<int> statusOf(const std::exception& error, int depth = 0) {
  if (depth > 8) return std::nullopt;
  if (auto* api = dynamic_cast<const ApiException*>(&error)) {
    if (api->statusCode()) return api->statusCode();
    if (api->cause()) return statusOf(*api->cause(), depth + 1);
    return std::nullopt;
  }
  if (auto* transport = dynamic_cast<const TransportError*>(&error)) return transport->statusCode();
  return std::nullopt;
}

// The service answered the grade with success, but its body could not be
// read: the grade reached the service, so it must not be sent again.
bool isUnreadableSuccess(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const NetworkException& e) {
    return e.cause() && dynamic_cast<const UnreadableAnswer*>(e.cause().get());
  } catch (...) {
    return false;
  }
}

}  // namespace

// ---- ReviewCoordinator

ReviewCoordinator& ReviewCoordinator::instance() { return reviewCoordinatorInstance.get(); }

void ReviewCoordinator::resetForTesting() { reviewCoordinatorInstance.reset(); }

std::shared_ptr<AsyncMutex> ReviewCoordinator::mutexFor(const QString& userId) {
  auto& slot = m_locks[userId];
  if (!slot) slot = std::make_shared<AsyncMutex>();
  return slot;
}

void ReviewCoordinator::releaseIfIdle(const QString& userId) {
  auto it = m_locks.find(userId);
  // A mutex that is held or waited for must stay registered: otherwise the next caller would get a
  // fresh one and two actions for the same user could overlap.
  if (it != m_locks.end() && !(*it)->isLocked() && (*it)->waiterCount() == 0) m_locks.erase(it);
}

bool ReviewCoordinator::isSyncRunning(const QString& userId) const {
  auto it = m_syncs.constFind(userId);
  return it != m_syncs.constEnd() && !it->task.isDone();
}

SharedTask<void> ReviewCoordinator::joinOrStartSync(const QString& userId,
                                                    const std::function<QCoro::Task<void>()>& start) {
  if (isSyncRunning(userId)) return m_syncs.value(userId).task;
  const quint64 generation = m_nextGeneration++;
  // QCoro tasks start running at once, so start() may already have finished by the time the task
  // is wrapped.
  SharedTask<void> task(runAndForget(userId, generation, start()));
  // A sync that had nothing to do is already over and is not registered.
  if (!task.isDone()) m_syncs.insert(userId, Sync{generation, task});
  return task;
}

QCoro::Task<void> ReviewCoordinator::runAndForget(QString userId, quint64 generation,
                                                  QCoro::Task<void> task) {
  // The error is held back so that the registration is removed after a failure as well, and then
  // passed on to those who wait.
  std::exception_ptr error;
  try {
    co_await task;
  } catch (...) {
    error = std::current_exception();
  }
  // The coordinator may have been reset (tests) while the sync ran.
  if (reviewCoordinatorInstance.peek() == this) {
    // The slot may belong to a newer sync by now; only an entry with this run's generation is
    // erased.
    auto it = m_syncs.find(userId);
    if (it != m_syncs.end() && it->generation == generation) m_syncs.erase(it);
  }
  if (error) std::rethrow_exception(error);
}

quint64 ReviewCoordinator::beginCardsFetch() {
  // Counted for the whole process, so that a fetch begun before a reset
  // (tests) never outnumbers the ones after it.
  static quint64 next = 1;
  // Starts from 1, above the 0 that claimCardsMerge finds for a user with no merge yet.
  return next++;
}

bool ReviewCoordinator::claimCardsMerge(const QString& userId, quint64 fetch) {
  quint64& merged = m_mergedFetches[userId];
  // Lists can arrive out of order: once fetch 5 has been merged, fetch 3 is refused. The same
  // number may be claimed again.
  if (fetch < merged) return false;
  merged = fetch;
  // Every later merge is of a fetch begun after these writes: they are in
  // its list already.
  auto writes = m_localCardWrites.find(userId);
  if (writes != m_localCardWrites.end()) {
    // After a merge of fetch 5, a card write numbered 4 is forgotten and one numbered 7 is kept,
    // since list 5 may lack it.
    for (auto it = writes->begin(); it != writes->end();) it = it.value() < fetch ? writes->erase(it) : ++it;
    if (writes->isEmpty()) m_localCardWrites.erase(writes);
  }
  return true;
}

void ReviewCoordinator::noteLocalCardWrite(const QString& userId, const QString& cardId) {
  // Drawn from the fetch counter, so that writes and fetches have one order and never share a
  // number. A second write of the same card replaces its number with the later one.
  m_localCardWrites[userId].insert(cardId, beginCardsFetch());
}

QSet<QString> ReviewCoordinator::cardsWrittenSince(const QString& userId, quint64 fetch) const {
  QSet<QString> written;
  const auto writes = m_localCardWrites.constFind(userId);
  if (writes == m_localCardWrites.constEnd()) return written;
  for (auto it = writes->cbegin(); it != writes->cend(); ++it) {
    if (it.value() > fetch) written.insert(it.key());
  }
  return written;
}

QCoro::Task<SessionCheck> ReviewCoordinator::sessionFor(QString userId) const {
  // With no owner source, any user is allowed and no token is given. Otherwise the signed-in owner
  // must be this user.
  if (!m_ownerSource) co_return SessionCheck{true, std::nullopt};
  auto lookup = m_ownerSource();
  const std::optional<SessionOwner> owner = co_await lookup;
  if (!owner || owner->userId != userId) co_return SessionCheck{};
  co_return SessionCheck{true, owner->token};
}

// ---- ReviewRepository

ReviewRepository::ReviewRepository(std::optional<ReviewService> service,
                                   std::shared_ptr<ReviewLocalStore> store, const Clock* clock)
    : m_service(service.value_or(ReviewService())),
      m_store(store ? std::move(store) : std::make_shared<KeyValueReviewLocalStore>(clock)),
      m_clock(clock) {}

QDateTime ReviewRepository::now() const { return (m_clock ? *m_clock : Clock::instance()).now(); }

// Reads without the user's lock and without the network, so it shows the state as last written.
QCoro::Task<QList<ReviewCard>> ReviewRepository::getCachedCards(QString userId) const {
  co_return m_store->read(userId).cards;
}

QCoro::Task<int> ReviewRepository::getCachedDueCount(QString userId) const {
  co_return static_cast<int>(dueReviewCards(m_store->read(userId).cards, now()).size());
}

QCoro::Task<int> ReviewRepository::getFailedEventCount(QString userId) const {
  co_return static_cast<int>(m_store->read(userId).failedEvents.size());
}

std::shared_ptr<const ReviewRepository> ReviewRepository::_detached() const {
  // The copy lets a coroutine go on after the caller's object is gone. The store is shared with
  // it, and the clock stays a borrowed pointer that must outlive both.
  return std::make_shared<const ReviewRepository>(*this);
}

// Not a coroutine itself: the copy is made before anything can suspend.
QCoro::Task<ReviewGradeEvent> ReviewRepository::answer(ReviewCard card, bool correct, qint64 responseTimeMs,
                                                       QString userId) const {
  return _answerAny(_detached(), std::move(card), correct, responseTimeMs, std::move(userId));
}

QCoro::Task<std::optional<ReviewGradeEvent>> ReviewRepository::answerIfStored(ReviewCard card, bool correct,
                                                                              qint64 responseTimeMs,
                                                                              QString userId) const {
  return _answer(_detached(), std::move(card), correct, responseTimeMs, std::move(userId), true);
}

QCoro::Task<ReviewGradeEvent> ReviewRepository::_answerAny(std::shared_ptr<const ReviewRepository> self,
                                                           ReviewCard card, bool correct, qint64 responseTimeMs,
                                                           QString userId) {
  auto answering = _answer(std::move(self), std::move(card), correct, responseTimeMs, std::move(userId), false);
  std::optional<ReviewGradeEvent> event = co_await answering;
  // With `onlyIfStored` false the locked action has no empty return, so the event is present.
  co_return std::move(*event);
}

QCoro::Task<std::optional<ReviewGradeEvent>> ReviewRepository::_answer(std::shared_ptr<const ReviewRepository> self,
                                                                       ReviewCard card, bool correct,
                                                                       qint64 responseTimeMs, QString userId,
                                                                       bool onlyIfStored) {
  const ReviewRepository& repo = *self;
  // The check and the grade are one locked action: a removal queued before
  // it is seen, one queued after it takes the new pending grade too.
  auto grading =
      ReviewCoordinator::instance().synchronized<std::optional<ReviewGradeEvent>>(
          userId, [&]() -> std::optional<ReviewGradeEvent> {
            ReviewLocalState state = repo.m_store->read(userId);
            if (onlyIfStored && !review_changes::holds(state, card.id)) return std::nullopt;
            auto graded = review_changes::grade(std::move(state), card, correct, responseTimeMs, repo.now(),
                                                generateClientEventId(), repo.m_scheduler);
            // Saved before any sending, so a grade outlives a failed sync; when the write throws,
            // no sync starts and the caller gets the error.
            repo.m_store->write(userId, graded.state);
            return graded.event;
          });
  std::optional<ReviewGradeEvent> event = co_await grading;
  // The task is dropped, not awaited: the caller gets the event without waiting for the network.
  if (event) repo.startSync(userId);
  co_return event;
}

QCoro::Task<void> ReviewRepository::startSync(QString userId) const {
  // Nobody awaits this sync; its outcome is only logged.
  try {
    // The object may be gone when the await returns, so nothing after it may use a member.
    auto sync = syncPending(userId);
    co_await sync;
  } catch (const std::exception& e) {
    AppLogger::warning(QStringLiteral("Review sync failed"), Json{{"error", exceptionText(e).toStdString()}});
  } catch (...) {
    AppLogger::warning(QStringLiteral("Review sync failed"), Json{{"error", "Unknown error"}});
  }
}

QCoro::Task<void> ReviewRepository::syncPending(QString userId) const {
  // The loop may outlive this repository object; it runs on a copy.
  auto self = _detached();
  SharedTask<void> sync = ReviewCoordinator::instance().joinOrStartSync(
      userId, [self, userId]() { return _syncPending(self, userId); });
  co_await sync;
}

QCoro::Task<void> ReviewRepository::_syncPending(std::shared_ptr<const ReviewRepository> self,
                                                 QString userId) {
  // A grade given while this sync refreshes the cards joins this sync, after
  // its last look at the queue: look again once the refresh is done, or that
  // grade would wait for some later sync.
  while (true) {
    auto sending = _sendPending(self, userId);
    const SendOutcome outcome = co_await sending;
    if (outcome.setAsideAny) {
      auto refreshing = self->_refreshCanonicalCards(userId);
      co_await refreshing;
    }
    // A queue left unfinished would likely meet the same obstacle again, and without a refresh
    // there was no gap for a grade to slip into. If grade A is refused and B arrives during the
    // refresh, the second round sends B, sets nothing aside and ends.
    if (!outcome.queueEmptied || !outcome.setAsideAny) break;
  }
}

// Sends one event at a time. The lock is held to pick the event and again to record its outcome,
// not during the request, so the user can go on grading. The event stays stored until its outcome
// is written; a stop in between means it is sent again.
QCoro::Task<ReviewRepository::SendOutcome> ReviewRepository::_sendPending(
    std::shared_ptr<const ReviewRepository> self, QString userId) {
  ReviewCoordinator& coordinator = ReviewCoordinator::instance();
  const ReviewRepository& repo = *self;
  SendOutcome outcome;
  while (true) {
    auto taking = coordinator.synchronized<std::optional<ReviewGradeEvent>>(
        userId, [&]() -> std::optional<ReviewGradeEvent> {
          const ReviewLocalState state = repo.m_store->read(userId);
          if (state.pendingEvents.isEmpty()) return std::nullopt;
          return state.pendingEvents.first();
        });
    const std::optional<ReviewGradeEvent> next = co_await taking;
    if (!next) {
      outcome.queueEmptied = true;
      break;
    }
    const ReviewGradeEvent event = *next;

    // Another user's token must never carry this user's grades: the grade
    // goes only with the owner's own token, checked again as it is sent.
    auto ownerCheck = coordinator.sessionFor(userId);
    const SessionCheck session = co_await ownerCheck;
    if (!session.allowed) {
      AppLogger::warning(QStringLiteral("Review sync paused: owner not signed in"),
                         Json{{"review_id", event.reviewId.toStdString()}});
      // `queueEmptied` stays false, which also ends the loop in _syncPending.
      break;
    }

    std::exception_ptr failure;
    std::optional<ReviewGradeResult> result;
    try {
      auto sending = repo.m_service.gradeReviewEvent(event, session.token);
      const Json answer = co_await sending;
      try {
        // A body that parses as JSON but not as a result still counts as accepted; `result` stays
        // empty and `accepted` is called without it.
        result = ReviewGradeResult::fromJson(answer);
      } catch (const std::exception& e) {
        AppLogger::warning(
            QStringLiteral("Review grade accepted with unreadable answer"),
            Json{{"review_id", event.reviewId.toStdString()}, {"error", exceptionText(e).toStdString()}});
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure && isUnreadableSuccess(failure)) {
      AppLogger::warning(
          QStringLiteral("Review grade accepted with unreadable answer"),
          Json{{"review_id", event.reviewId.toStdString()}, {"error", exceptionText(failure).toStdString()}});
      failure = nullptr;
    }
    if (!failure) {
      try {
        auto storing = coordinator.synchronized<void>(userId, [&]() {
          // The state is read anew, since grades, removals or merges may have changed it while the
          // request was under way.
          repo.m_store->write(userId, review_changes::accepted(repo.m_store->read(userId), event, result));
        });
        co_await storing;
        continue;
      } catch (...) {
        // The service has the grade but recording that failed here. A ReviewStoreError has no
        // status, so the event stays pending and is sent again by a later sync.
        failure = std::current_exception();
      }
    }

    const std::optional<int> status = _statusCode(failure);
    // A refusal of this one grade must not block the queue behind it, so the event is moved out
    // and the loop goes on.
    if (status && isPermanentRefusal(*status)) {
      const QString reason = exceptionText(failure);
      const QDateTime failedAt = repo.now();
      auto settingAside = coordinator.synchronized<void>(userId, [&]() {
        auto changed = review_changes::setAside(repo.m_store->read(userId), event, *status, reason, failedAt);
        if (changed) repo.m_store->write(userId, *changed);
      });
      co_await settingAside;
      AppLogger::warning(QStringLiteral("Review grade quarantined"),
                         Json{{"review_id", event.reviewId.toStdString()}, {"status_code", *status}});
      outcome.setAsideAny = true;
      continue;
    }

    AppLogger::warning(
        QStringLiteral("Review sync deferred"),
        Json{{"review_id", event.reviewId.toStdString()}, {"error", exceptionText(failure).toStdString()}});
    // Reached without a status or with another one, such as 503. Stopping at the head of the queue
    // keeps the grades in order: no later one overtakes it.
    break;
  }
  co_return outcome;
}

// Errors end here as a log line, so a failed refresh does not fail the sync that sent the grades.
QCoro::Task<void> ReviewRepository::_refreshCanonicalCards(QString userId) const {
  std::optional<QString> error;
  try {
    auto fetching = _fetchRemoteCards(userId);
    std::optional<RemoteCards> remote = co_await fetching;
    if (remote) {
      auto storing = _storeRemoteCards(userId, std::move(*remote));
      co_await storing;
    }
  } catch (const std::exception& e) {
    error = exceptionText(e);
  } catch (...) {
    error = QStringLiteral("Unknown error");
  }
  if (error) {
    AppLogger::warning(QStringLiteral("Could not refresh cards after rejected grade"),
                       Json{{"error", error->toStdString()}});
  }
}

QList<ReviewCard> ReviewRepository::_cardsFromResponse(const Json& answer) {
  QList<ReviewCard> cards;
  if (!answer.is_object()) return cards;
  for (auto it = answer.begin(); it != answer.end(); ++it) {
    // Every top-level list is taken, whatever its key, so a card present in two lists appears
    // twice in the result.
    if (!it.value().is_array()) continue;
    for (const Json& item : it.value()) {
      if (!item.is_object()) continue;
      try {
        ReviewCard card = ReviewCard::fromJson(item);
        if (!card.id.isEmpty()) cards.push_back(std::move(card));
      } catch (const std::exception& e) {
        AppLogger::warning(QStringLiteral("Skipping malformed remote review card"),
                           Json{{"error", exceptionText(e).toStdString()}});
      }
    }
  }
  return cards;
}

QCoro::Task<std::optional<ReviewRepository::RemoteCards>> ReviewRepository::_fetchRemoteCards(
    QString userId) const {
  // The answer belongs to whoever's token fetched it: fetch only with the
  // user's own token, so that no other user's cards reach this state.
  auto ownerCheck = ReviewCoordinator::instance().sessionFor(userId);
  const SessionCheck session = co_await ownerCheck;
  if (!session.allowed) {
    AppLogger::warning(QStringLiteral("Review cards not fetched: owner not signed in"));
    co_return std::nullopt;
  }
  // Numbered before the request: if this is fetch 8 and a card is written while it runs, that
  // write gets 9 and cardsWrittenSince reports it for fetch 8.
  const quint64 fetch = ReviewCoordinator::instance().beginCardsFetch();
  auto fetching = m_service.getAllReviews(session.token);
  const Json answer = co_await fetching;
  co_return RemoteCards{fetch, _cardsFromResponse(answer)};
}

QCoro::Task<QList<ReviewCard>> ReviewRepository::_storeRemoteCards(QString userId, RemoteCards remote) const {
  auto merging = ReviewCoordinator::instance().synchronized<QList<ReviewCard>>(userId, [&]() {
    ReviewLocalState state = m_store->read(userId);
    ReviewCoordinator& coordinator = ReviewCoordinator::instance();
    if (!coordinator.claimCardsMerge(userId, remote.fetch)) return state.cards;
    // These ids go to the merge because the remote list may predate their last upsert or removal.
    const QSet<QString> written = coordinator.cardsWrittenSince(userId, remote.fetch);
    ReviewLocalState merged = review_changes::mergeRemote(std::move(state), remote.cards, written);
    m_store->write(userId, merged);
    return merged.cards;
  });
  co_return co_await merging;
}

QCoro::Task<QList<ReviewCard>> ReviewRepository::refreshCards(QString userId) const {
  return _refreshCards(_detached(), std::move(userId));
}

QCoro::Task<QList<ReviewCard>> ReviewRepository::_refreshCards(std::shared_ptr<const ReviewRepository> self,
                                                               QString userId) {
  // Sent first, so that the fetched list can reflect the queued grades. The sync may also stop
  // early, and the fetch then goes ahead with grades still waiting.
  auto sync = self->syncPending(userId);
  co_await sync;
  auto fetching = self->_fetchRemoteCards(userId);
  std::optional<RemoteCards> remote = co_await fetching;
  // Without the owner's session the cached cards are the answer. A failed request, unlike in
  // _refreshCanonicalCards, throws to the caller.
  if (!remote) co_return self->m_store->read(userId).cards;
  auto storing = self->_storeRemoteCards(userId, std::move(*remote));
  co_return co_await storing;
}

QCoro::Task<ReviewCard> ReviewRepository::upsertCard(QString userId, ReviewCard card) const {
  return _upsertCard(_detached(), std::move(userId), std::move(card));
}

QCoro::Task<ReviewCard> ReviewRepository::_upsertCard(std::shared_ptr<const ReviewRepository> self,
                                                      QString userId, ReviewCard card) {
  auto action = ReviewCoordinator::instance().synchronized<ReviewCard>(userId, [&]() {
    ReviewLocalState state = review_changes::upsert(self->m_store->read(userId), card);
    self->m_store->write(userId, state);
    // Noted under the same lock and only after the write succeeded, so a failed write leaves no
    // note.
    ReviewCoordinator::instance().noteLocalCardWrite(userId, card.id);
    // The caller gets the version the state now holds, and its own card only when the state has
    // none.
    return review_changes::find(state, card.id).value_or(card);
  });
  ReviewCard stored = co_await action;
  co_return stored;
}

QCoro::Task<void> ReviewRepository::cacheHighlightResponse(QString userId,
                                                           HighlightReviewResponse response) const {
  auto action = upsertCard(userId, response.card);
  co_await action;
}

QCoro::Task<void> ReviewRepository::removeCard(QString userId, QString cardId) const {
  return _removeCard(_detached(), std::move(userId), std::move(cardId));
}

QCoro::Task<void> ReviewRepository::_removeCard(std::shared_ptr<const ReviewRepository> self, QString userId,
                                                QString cardId) {
  auto action = ReviewCoordinator::instance().synchronized<void>(userId, [&]() {
    self->m_store->write(userId, review_changes::remove(self->m_store->read(userId), cardId));
    // A removal counts as a write too, so a merge of a list fetched before it is told about this
    // card.
    ReviewCoordinator::instance().noteLocalCardWrite(userId, cardId);
  });
  co_await action;
}

std::optional<int> ReviewRepository::_statusCode(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return statusOf(e);
  } catch (...) {
    return std::nullopt;
  }
}

bool ReviewRepository::isPermanentRefusal(int statusCode) {
  // Only answers about this one grade: a 403, or a 400/405/410 after a
  // change of the service, speaks for the whole account or endpoint and
  // would otherwise set aside every queued grade in one sync.
  return statusCode == 404 || statusCode == 409 || statusCode == 422;
}
