#pragma once

// Creates whose outcome the client never learned: sent and never answered,
// or failed in a way that may have come after the service acted while the
// look-up right after found nothing (a gateway that gave up before the
// service finished) or failed too. Each stays in doubt, named by what it
// was made from and with the ids of its kind held before its first attempt,
// until a look-up finds what it made or a later attempt is answered. See
// createOnce.

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

// The ids of the records of one kind that the caller held before it sent a
// create: a record among them is never taken for the one just made.
using HeldIds = QSet<QString>;

class CreateDoubts {
 public:
  virtual ~CreateDoubts() = default;
  // The held ids of the attempt in doubt under `key`, if one is.
  virtual std::optional<HeldIds> heldOf(const QString& key) const = 0;
  // Puts the attempt under `key` in doubt, with the ids held before it.
  virtual void doubt(const QString& key, const HeldIds& held) = 0;
  virtual void settle(const QString& key) = 0;

  // The doubts kept for this run, for the creates that a restart may forget.
  static std::shared_ptr<CreateDoubts> forTheRun();
  // Forgets every doubt of the run: a test starts afresh.
  static void resetForTesting();
};

// Doubts kept in the preference store for one account, so that an attempt
// under way when the application ended is still in doubt after a restart.
class StoredCreateDoubts final : public CreateDoubts {
 public:
  explicit StoredCreateDoubts(QString userId);
  // The preference key of an account's doubts.
  static QString keyFor(const QString& userId);

  std::optional<HeldIds> heldOf(const QString& key) const override;
  void doubt(const QString& key, const HeldIds& held) override;
  void settle(const QString& key) override;

 private:
  QString m_storeKey;
};
