#pragma once

// The preference store: small values that persist across runs. Production
// keeps them in an INI file (QSettings), which never folds key case.

#include <QByteArray>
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
  virtual bool trySetString(const QString& key, const QString& value);
  // The value as UTF-8 and its write; a store may keep large values as bytes
  // and spare the conversions.
  virtual std::optional<QByteArray> getUtf8(const QString& key) const;
  virtual bool trySetUtf8(const QString& key, const QByteArray& utf8);
  // Like remove, and tells whether the key is gone from permanent storage.
  virtual bool tryRemove(const QString& key);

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

// Values longer than kLargeValueChars live in a file of their own in a folder
// beside the INI file (named from the key's bytes in hex, so keys that differ
// only in case stay apart on Windows): writing one large value then never
// rewrites every other preference, and the INI file stays small. Once a key
// has such a file, that file holds its value.
class SettingsKeyValueStore : public KeyValueStore {
 public:
  static constexpr qsizetype kLargeValueChars = 4096;

  // An INI file at `filePath`; empty means the per-user configuration folder.
  explicit SettingsKeyValueStore(const QString& filePath = {});
  ~SettingsKeyValueStore() override;

  std::optional<QString> getString(const QString& key) const override;
  void setString(const QString& key, const QString& value) override;
  bool trySetString(const QString& key, const QString& value) override;
  std::optional<QByteArray> getUtf8(const QString& key) const override;
  bool trySetUtf8(const QString& key, const QByteArray& utf8) override;
  void remove(const QString& key) override;
  bool tryRemove(const QString& key) override;
  bool contains(const QString& key) const override;
  QString fileName() const;
  QString largeValuePath(const QString& key) const;

 private:
  bool writeLargeValue(const QString& key, const QByteArray& utf8);
  // The settings to change, judged afresh: no error of an earlier write.
  QSettings& settingsForWrite();
  // Writes the pending changes and tells whether they reached the file.
  bool syncSettings();

  QString m_path;
  std::unique_ptr<QSettings> m_settings;
  QString m_largeValueDir;
};
