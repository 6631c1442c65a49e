/*
 * Reaches into the development service for cards, under its lock, and tells the review coordinator
 * who owns the stored token. The owner is worked out afresh at each request, from the session
 * store and the tokens that Sessions has signed in.
 */
#include "support/core/review_fixtures.h"

#include "core/net/session_store.h"
#include "core/review/review_repository.h"
#include "review_state.h"
#include "support/core/await.h"

namespace review_fixtures {

namespace {
// A missing token, or one that Sessions did not issue, has no owner. The map is passed by pointer
// and must outlive the read.
QCoro::Task<std::optional<SessionOwner>> ownerOfStoredToken(const QHash<QString, QString>* users) {
  auto reading = SessionStore().getAccessToken();
  const std::optional<QString> token = co_await reading;
  if (!token || !users->contains(*token)) co_return std::nullopt;
  co_return SessionOwner{users->value(*token), *token};
}
}  // namespace

QString addServiceCard(dev::DevService& service, const std::string& userId, dev::Json card) {
  auto guard = service.lock();
  if (!card.contains("word_ref")) card["word_ref"] = "word";
  // The reference points into the service's own data, so the id is copied out while the lock is
  // held.
  dev::Json& stored = service.module<dev::ReviewState>().addCard(service, userId, std::move(card));
  return QString::fromStdString(stored["id"].get<std::string>());
}

dev::Json serviceCard(dev::DevService& service, const std::string& userId, const QString& cardId) {
  auto guard = service.lock();
  dev::Json* card = service.module<dev::ReviewState>().findCard(userId, cardId.toStdString());
  // Returns a copy, which the caller can read after the lock is gone.
  return card ? *card : dev::Json();
}

Sessions::Sessions(TestEnv& env) : m_env(env) {
  const QHash<QString, QString>* users = &m_users;
  ReviewCoordinator::instance().setSessionOwnerSource([users]() { return ownerOfStoredToken(users); });
}

// The source points at m_users, so it is removed before that map is destroyed.
Sessions::~Sessions() { ReviewCoordinator::instance().setSessionOwnerSource({}); }

QString Sessions::signIn(const std::string& email) {
  const QString token = m_env.signIn(email);
  const QString user = QString::fromStdString(m_env.userId(email));
  // Entries stay after signOut, so userOfToken still answers for earlier tokens.
  m_users.insert(token, user);
  return user;
}

void Sessions::signOut() {
  auto removing = SessionStore().clearAccessToken();
  awaitTask(std::move(removing));
}

}  // namespace review_fixtures
