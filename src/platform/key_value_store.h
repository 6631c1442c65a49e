#pragma once

// The preference store: small values that persist across runs. Production
// keeps them in an INI file (QSettings), which never folds key case.

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  virtual std::optional<QString> getString(const QString& key) const = 0;
  virtual void setString(const QString& key, const QString& value) = 0;
  virtual void remove(const QString& key) = 0;
  virtual bool contains(const QString& key) const = 0;
  // Like setString, and tells whether the value reached permanent storage;
  // when it did not, the previous value stays.
  virtual bool trySetString(const QString& key, const QString& value) {
    setString(key, value);
    return true;
  }

  // Whole numbers are stored as text; a stored value that is not one gives nullopt.
  std::optional<qint64> getInt(const QString& key) const;
  void setInt(const QString& key, qint64 value);
  std::optional<bool> getBool(const QString& key) const;
  void setBool(const QString& key, bool value);

  // The process-wide store. start-up installs the production one; tests
  // install a temporary one.
  static KeyValueStore& instance();
  static void setInstance(std::unique_ptr<KeyValueStore> store);
};

class SettingsKeyValueStore : public KeyValueStore {
 public:
  // An INI file at `filePath`; empty means the per-user configuration folder.
  explicit SettingsKeyValueStore(const QString& filePath = {});
  ~SettingsKeyValueStore() override;

  std::optional<QString> getString(const QString& key) const override;
  void setString(const QString& key, const QString& value) override;
  bool trySetString(const QString& key, const QString& value) override;
  void remove(const QString& key) override;
  bool contains(const QString& key) const override;
  QString fileName() const;

 private:
  std::unique_ptr<QSettings> m_settings;
};
