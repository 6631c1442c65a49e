/*
 * Stores preferences as text under string keys. The base class builds numbers, booleans and UTF-8
 * bytes on getString() and setString(), while SettingsKeyValueStore keeps short values in an INI
 * file and long ones in a file each, in a directory beside it. Readers look for the value file
 * first, so writes stay with that file once it exists, and removal has to clear both places.
 */
#include "core/platform/key_value_store.h"

#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/base/process_wide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace {
ProcessWide<KeyValueStore> keyValueStoreInstance{
    []() -> std::unique_ptr<KeyValueStore> { return std::make_unique<SettingsKeyValueStore>(); }};

// QSettings gives "/" and "\" a meaning of their own inside keys; keep keys flat.
QString flatKey(const QString& key) {
  // The key "a/b" becomes "a%2Fb". Reads and writes of the INI file must both use this mapping, or
  // they would look for different entries.
  QString k = key;
  k.replace(QLatin1Char('/'), QStringLiteral("%2F"));
  k.replace(QLatin1Char('\\'), QStringLiteral("%5C"));
  return k;
}
}  // namespace

std::optional<qint64> KeyValueStore::getInt(const QString& key) const {
  auto text = getString(key);
  if (!text) return std::nullopt;
  // Stricter than toLongLong(), which would also take a leading plus sign: "+5" reads as none.
  static const QRegularExpression whole(QStringLiteral("^-?\\d+$"));
  if (!whole.match(*text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 value = text->toLongLong(&ok);
  // Digits alone do not ensure a fit: 9223372036854775808 passes the pattern but is one above the
  // largest qint64.
  if (!ok) return std::nullopt;
  return value;
}

// setString() returns nothing that could be passed on, so a store whose writes can fail must
// override this to report it.
bool KeyValueStore::trySetString(const QString& key, const QString& value) {
  setString(key, value);
  return true;
}

std::optional<QByteArray> KeyValueStore::getUtf8(const QString& key) const {
  auto text = getString(key);
  if (!text) return std::nullopt;
  return text->toUtf8();
}

bool KeyValueStore::trySetUtf8(const QString& key, const QByteArray& utf8) {
  return trySetString(key, QString::fromUtf8(utf8));
}

bool KeyValueStore::tryRemove(const QString& key) {
  remove(key);
  // remove() gives no result, so success is judged by whether the key is gone.
  return !contains(key);
}

void KeyValueStore::setInt(const QString& key, qint64 value) { setString(key, QString::number(value)); }

std::optional<bool> KeyValueStore::getBool(const QString& key) const {
  auto text = getString(key);
  if (!text) return std::nullopt;
  if (*text == QLatin1String("true")) return true;
  if (*text == QLatin1String("false")) return false;
  // Other spellings, such as "True" or "1", read as none and not as false, which leaves the
  // default to the caller.
  return std::nullopt;
}

void KeyValueStore::setBool(const QString& key, bool value) {
  setString(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

KeyValueStore& KeyValueStore::instance() { return keyValueStoreInstance.get(); }

void KeyValueStore::setInstance(std::unique_ptr<KeyValueStore> store) {
  keyValueStoreInstance.install(std::move(store));
}

SettingsKeyValueStore::SettingsKeyValueStore(const QString& filePath) {
  QString path = filePath;
  if (path.isEmpty()) {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(dir);
    path = dir + QStringLiteral("/preferences.ini");
  }
  m_path = path;
  m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
  const QFileInfo info(path);
  // For preferences.ini this gives the sibling directory preferences.values.
  m_largeValueDir =
      info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".values");
}

// Hex digits keep separators and other special characters of a key out of the file name: "a/b"
// becomes 612f62.value.
QString SettingsKeyValueStore::largeValuePath(const QString& key) const {
  return m_largeValueDir + QLatin1Char('/') + QString::fromLatin1(key.toUtf8().toHex()) +
         QStringLiteral(".value");
}

// Destroying the unique_ptr needs QSettings as a complete type, which it is here.
SettingsKeyValueStore::~SettingsKeyValueStore() = default;

QSettings& SettingsKeyValueStore::settingsForWrite() {
  // QSettings keeps the first error of its life: once one write failed,
  // every later status reads as failed. A fresh object, which reads the file
  // again, lets each write be judged on its own.
  if (m_settings->status() != QSettings::NoError) {
    // The old object goes first because its destructor writes pending changes; the new one then
    // reads the file after that.
    m_settings.reset();
    m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
  }
  return *m_settings;
}

bool SettingsKeyValueStore::syncSettings() {
  // sync() returns nothing; the status is the sign of a failed write.
  m_settings->sync();
  return m_settings->status() == QSettings::NoError;
}

std::optional<QString> SettingsKeyValueStore::getString(const QString& key) const {
  QFile large(largeValuePath(key));
  // The value file wins over an INI entry of the same key, which may be a leftover short copy.
  if (large.open(QIODevice::ReadOnly)) return QString::fromUtf8(large.readAll());
  const QVariant v = m_settings->value(flatKey(key));
  if (!v.isValid()) return std::nullopt;
  return v.toString();
}

void SettingsKeyValueStore::setString(const QString& key, const QString& value) {
  if (!trySetString(key, value)) {
    AppLogger::warning(QStringLiteral("Preferences: Could not write the preference file"),
                       Json{{"key", key.toStdString()}});
  }
}

bool SettingsKeyValueStore::trySetString(const QString& key, const QString& value) {
  const QString k = flatKey(key);
  // A short value also goes to the value file when one exists, because getString() would go on
  // reading the old file and hide an INI entry. The size counts UTF-16 units.
  if (value.size() > kLargeValueChars || QFileInfo::exists(largeValuePath(key))) {
    return writeLargeValue(key, value.toUtf8());
  }
  QSettings& settings = settingsForWrite();
  // Taken before the change, so that a failed sync can put it back; an invalid value means the key
  // had no entry.
  const QVariant previous = settings.value(k);
  settings.setValue(k, value);
  if (syncSettings()) return true;
  // Keep what readers see in line with what is on disk.
  if (previous.isValid())
    settings.setValue(k, previous);
  else
    settings.remove(k);
  return false;
}

bool SettingsKeyValueStore::writeLargeValue(const QString& key, const QByteArray& utf8) {
  // QSaveFile replaces the file only once the new text is on disk.
  QDir().mkpath(m_largeValueDir);
  QSaveFile file(largeValuePath(key));
  // Without commit() the QSaveFile discards its temporary file, so the former value survives a
  // failure in any of these steps.
  if (!file.open(QIODevice::WriteOnly) || file.write(utf8) != utf8.size() || !file.commit()) return false;
  const QString k = flatKey(key);
  // settingsForWrite() may replace the object behind m_settings, so it runs before the removal
  // uses that member.
  if (settingsForWrite().contains(k)) {
    m_settings->remove(k);
    // The file now holds the value; a short copy left in the INI file is
    // never read again.
    syncSettings();
  }
  return true;
}

std::optional<QByteArray> SettingsKeyValueStore::getUtf8(const QString& key) const {
  QFile large(largeValuePath(key));
  // The bytes are returned as stored, without the detour through QString that the base class
  // takes.
  if (large.open(QIODevice::ReadOnly)) return large.readAll();
  return KeyValueStore::getUtf8(key);
}

bool SettingsKeyValueStore::trySetUtf8(const QString& key, const QByteArray& utf8) {
  // The size counts bytes here, so "é" counts as two, but as one in trySetString(). UTF-16 units
  // never outnumber UTF-8 bytes, so a value that passes this test stays short there too.
  if (utf8.size() > kLargeValueChars || QFileInfo::exists(largeValuePath(key)))
    return writeLargeValue(key, utf8);
  return trySetString(key, QString::fromUtf8(utf8));
}

void SettingsKeyValueStore::remove(const QString& key) {
  // Both places are cleared, since a remaining value file would still be read. Failures are not
  // reported here; tryRemove() tells of them.
  QFile::remove(largeValuePath(key));
  settingsForWrite().remove(flatKey(key));
  syncSettings();
}

bool SettingsKeyValueStore::tryRemove(const QString& key) {
  const QString path = largeValuePath(key);
  // The value file goes first: if it cannot be deleted, the INI entry has not been touched yet.
  if (QFileInfo::exists(path) && !QFile::remove(path)) return false;
  const QString k = flatKey(key);
  QSettings& settings = settingsForWrite();
  const QVariant previous = settings.value(k);
  settings.remove(k);
  if (syncSettings()) return !contains(key);
  // Keep what readers see in line with what is on disk.
  if (previous.isValid()) settings.setValue(k, previous);
  return false;
}

bool SettingsKeyValueStore::contains(const QString& key) const {
  // Looks in the same two places as getString().
  return QFileInfo::exists(largeValuePath(key)) || m_settings->contains(flatKey(key));
}

QString SettingsKeyValueStore::fileName() const { return m_settings->fileName(); }
