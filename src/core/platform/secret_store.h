#pragma once

// The per-user secret store that holds the session token. Operations are
// asynchronous; a failure of the platform store raises SecretStoreError.

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<void> write(QString key, QString value) = 0;
  virtual QCoro::Task<void> remove(QString key) = 0;

  static SecretStore& instance();
  static void setInstance(std::unique_ptr<SecretStore> store);
};

class InMemorySecretStore : public SecretStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

  // Test seam: make the next operations fail as a broken platform store would.
  void setFailing(bool failing) { m_failing = failing; }
  bool contains(const QString& key) const { return m_values.contains(key); }

 private:
  QHash<QString, QString> m_values;
  bool m_failing = false;
};

// The operating system's store through qtkeychain. Where the machine has no
// secret service at all (a bare Linux session), the token lives in memory for
// this run only: it is never written to disk in clear.
class KeychainSecretStore : public SecretStore {
 public:
  explicit KeychainSecretStore(QString service = QStringLiteral("Quorvane"));
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

 private:
  void fallBackToMemory(const QString& reason);
  // True when the operations go to the in-memory store of this run.
  bool useMemory();
  QString m_service;
  std::unique_ptr<InMemorySecretStore> m_fallback;
};
