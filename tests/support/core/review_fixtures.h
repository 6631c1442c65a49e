#pragma once

// Helpers for tests of the review side: cards on the development service,
// and which user the stored session token belongs to.

#include "support/core/test_env.h"

#include <QHash>
#include <QString>

#include <string>

namespace review_fixtures {

// Adds a card for the user on the development service and returns its id.
QString addServiceCard(dev::DevService& service, const std::string& userId,
                       dev::Json card = dev::Json::object());

// The stored card of the user on the development service (null when none).
dev::Json serviceCard(dev::DevService& service, const std::string& userId, const QString& cardId);

// Signs users in by token and tells the review coordinator whose token is
// stored, so that grade syncs can check the owner.
class Sessions {
 public:
  explicit Sessions(TestEnv& env);
  ~Sessions();
  // Stores a fresh token of the account; returns its user id.
  QString signIn(const std::string& email);
  // Removes the stored token.
  void signOut();
  QString userOfToken(const QString& token) const { return m_users.value(token); }

 private:
  TestEnv& m_env;
  QHash<QString, QString> m_users;  // token -> user id
};

}  // namespace review_fixtures
