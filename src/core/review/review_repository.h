#pragma once

// Offline-first flashcards. Every read comes from the user's local state;
// every grade is applied locally at once, queued, and sent to the service
// oldest first, one at a time. A grade the service refuses for good is set
// aside and its local effect undone; any other failure leaves it queued for
// the next sync. All repositories share one coordinator, so the per-user
// lock and the one-sync-per-user rule hold across screens.

#include "core/base/async.h"
#include "core/base/json_fwd.h"
#include "core/review/leitner_scheduler.h"
#include "core/review/review.h"
#include "core/review/review_local_store.h"
#include "core/review/review_service.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The signed-in user and the session token that belongs to them.
struct SessionOwner {
  QString userId;
  QString token;
};
// The signed-in user with their token, or none when nobody is signed in or
// it is not known. A user's grades are sent, and the service's cards merged,
// only with that user's own token.
using SessionOwnerSource = std::function<QCoro::Task<std::optional<SessionOwner>>()>;

// Whether work for a user may talk to the service now, and with which token
// (none: whatever token is stored, when no owner source is installed).
struct SessionCheck {
  bool allowed = false;
  std::optional<QString> token;
};

class ReviewCoordinator {
 public:
  static ReviewCoordinator& instance();
  // Forgets every lock, running sync and owner source (tests).
  static void resetForTesting();

  // Runs `action` under the user's lock: actions of one user run one at a
  // time in request order, a failing one does not block the next, and
  // different users never wait for each other.
  template <typename T>
  QCoro::Task<T> synchronized(QString userId, std::function<T()> action);

  // The user's running sync, or a new one made by `start`; joined by every
  // caller until it ends.
  SharedTask<void> joinOrStartSync(const QString& userId, const std::function<QCoro::Task<void>()>& start);
  bool isSyncRunning(const QString& userId) const;

  // Several callers fetch a user's cards from the service at once, and the
  // answers may come back in any order. Each fetch takes a number as it
  // starts; its answer is merged only when no fetch begun after it has been
  // merged already (claimed under the user's lock), so an older list never
  // writes over a newer one.
  quint64 beginCardsFetch();
  bool claimCardsMerge(const QString& userId, quint64 fetch);
  // A card stored or removed here after the service took the change: a list
  // fetched before it does not hold that change, so such a list leaves that
  // card as the local state has it (called under the user's lock, as a
  // merge is).
  void noteLocalCardWrite(const QString& userId, const QString& cardId);
  // The cards written locally after `fetch` began.
  QSet<QString> cardsWrittenSince(const QString& userId, quint64 fetch) const;

  void setSessionOwnerSource(SessionOwnerSource source) { m_ownerSource = std::move(source); }
  // Allowed with the user's token while they are signed in; allowed
  // without a token when no source is installed (the check is then not
  // possible).
  QCoro::Task<SessionCheck> sessionFor(QString userId) const;

 private:
  struct Sync {
    quint64 generation = 0;
    SharedTask<void> task;
  };
  std::shared_ptr<AsyncMutex> mutexFor(const QString& userId);
  void releaseIfIdle(const QString& userId);
  QCoro::Task<void> runAndForget(QString userId, quint64 generation, QCoro::Task<void> task);

  QHash<QString, std::shared_ptr<AsyncMutex>> m_locks;
  QHash<QString, Sync> m_syncs;
  quint64 m_nextGeneration = 1;
  QHash<QString, quint64> m_mergedFetches;  // user id -> newest fetch merged
  // user id -> card id -> the number taken by its newest local write
  QHash<QString, QHash<QString, quint64>> m_localCardWrites;
  SessionOwnerSource m_ownerSource;
};

class ReviewRepository {
 public:
  // The store and clock default to the key-value store and the process clock.
  explicit ReviewRepository(std::optional<ReviewService> service = std::nullopt,
                            std::shared_ptr<ReviewLocalStore> store = nullptr, const Clock* clock = nullptr);

  QCoro::Task<QList<ReviewCard>> getCachedCards(QString userId) const;
  QCoro::Task<int> getCachedDueCount(QString userId) const;
  QCoro::Task<int> getFailedEventCount(QString userId) const;

  // Stores the grade locally and returns its event; the sync that it starts
  // is not awaited.
  QCoro::Task<ReviewGradeEvent> answer(ReviewCard card, bool correct, qint64 responseTimeMs,
                                       QString userId) const;
  // As answer(), for a card that the offline state held: one removed from it
  // since (deleted) is not graded back into it, and the answer is none.
  QCoro::Task<std::optional<ReviewGradeEvent>> answerIfStored(ReviewCard card, bool correct,
                                                              qint64 responseTimeMs, QString userId) const;
  QCoro::Task<void> syncPending(QString userId) const;
  QCoro::Task<QList<ReviewCard>> refreshCards(QString userId) const;
  // Stores a card the service answered with (review_changes::upsert) and
  // answers the card as now stored: while a grade of it waits, that is not
  // the service's copy.
  QCoro::Task<ReviewCard> upsertCard(QString userId, ReviewCard card) const;
  QCoro::Task<void> removeCard(QString userId, QString cardId) const;
  QCoro::Task<void> cacheHighlightResponse(QString userId, HighlightReviewResponse response) const;

  // The status code behind a failure, looking through wrapped errors.
  static std::optional<int> _statusCode(const std::exception_ptr& error);
  // Status codes that refuse this one grade for good: 404 (card gone), 409
  // (stale version) and 422 (invalid grade). Any other failure defers it.
  static bool isPermanentRefusal(int statusCode);
  static QList<ReviewCard> _cardsFromResponse(const Json& answer);

 private:
  // The operations that wait run on a copy of the repository that they keep
  // alive: a screen that owns its repository may close while they wait.
  std::shared_ptr<const ReviewRepository> _detached() const;
  static QCoro::Task<void> _syncPending(std::shared_ptr<const ReviewRepository> self, QString userId);
  struct SendOutcome {
    bool queueEmptied = false;  // ended on an empty queue, not on a deferral or pause
    bool setAsideAny = false;
  };
  // Sends the pending grades in order until the queue is empty or one is deferred.
  static QCoro::Task<SendOutcome> _sendPending(std::shared_ptr<const ReviewRepository> self, QString userId);
  static QCoro::Task<std::optional<ReviewGradeEvent>> _answer(std::shared_ptr<const ReviewRepository> self,
                                                              ReviewCard card, bool correct, qint64 responseTimeMs,
                                                              QString userId, bool onlyIfStored);
  static QCoro::Task<ReviewGradeEvent> _answerAny(std::shared_ptr<const ReviewRepository> self, ReviewCard card,
                                                  bool correct, qint64 responseTimeMs, QString userId);
  static QCoro::Task<QList<ReviewCard>> _refreshCards(std::shared_ptr<const ReviewRepository> self,
                                                      QString userId);
  static QCoro::Task<ReviewCard> _upsertCard(std::shared_ptr<const ReviewRepository> self, QString userId,
                                             ReviewCard card);
  static QCoro::Task<void> _removeCard(std::shared_ptr<const ReviewRepository> self, QString userId,
                                       QString cardId);
  // The service's cards and the number of the fetch that read them.
  struct RemoteCards {
    quint64 fetch = 0;
    QList<ReviewCard> cards;
  };
  // The service's cards, or none when the user is not the one signed in.
  QCoro::Task<std::optional<RemoteCards>> _fetchRemoteCards(QString userId) const;
  // Merges them and answers the cards now stored; an answer overtaken by a
  // newer fetch's merge changes nothing, and cards written locally since the
  // fetch began keep their local form.
  QCoro::Task<QList<ReviewCard>> _storeRemoteCards(QString userId, RemoteCards remote) const;
  QCoro::Task<void> _refreshCanonicalCards(QString userId) const;
  QCoro::Task<void> startSync(QString userId) const;
  QDateTime now() const;

  ReviewService m_service;
  std::shared_ptr<ReviewLocalStore> m_store;
  const Clock* m_clock;
  LeitnerScheduler m_scheduler;
};

template <typename T>
QCoro::Task<T> ReviewCoordinator::synchronized(QString userId, std::function<T()> action) {
  // Keep the mutex alive while this action waits on it or holds it.
  const std::shared_ptr<AsyncMutex> mutex = mutexFor(userId);
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
  {
    auto locking = mutex->lock();
    AsyncMutex::Guard guard = co_await locking;
    try {
      if constexpr (std::is_void_v<T>) {
        action();
        result = true;
      } else {
        result = action();
      }
    } catch (...) {
      error = std::current_exception();
    }
  }
  releaseIfIdle(userId);
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*result);
}
