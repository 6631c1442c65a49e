/*
 * Keeps preferences as text under flat keys in an INI file. The base class builds whole numbers
 * and booleans on getString and setString, so a store only has to supply the text operations.
 * Callers reach the shared store through instance(), which creates the file-backed one on first
 * use unless setInstance has put another in its place.
 */
#include "platform/key_value_store.h"

#include "utils/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace {
// A local static is built on first call, so the slot is ready even for code that runs during
// static initialisation.
std::unique_ptr<KeyValueStore>& storeSlot() {
  static std::unique_ptr<KeyValueStore> store;
  return store;
}

// QSettings gives "/" and "\" a meaning of their own inside keys; keep keys flat.
QString flatKey(const QString& key) {
  QString k = key;
  k.replace(QLatin1Char('/'), QStringLiteral("%2F"));
  k.replace(QLatin1Char('\\'), QStringLiteral("%5C"));
  return k;
}
}  // namespace

std::optional<qint64> KeyValueStore::getInt(const QString& key) const {
  auto text = getString(key);
  if (!text) return std::nullopt;
  // Narrower than toLongLong, which also takes a leading plus sign or blanks; "+5" and " 5" give
  // nothing here.
  static const QRegularExpression whole(QStringLiteral("^-?\\d+$"));
  if (!whole.match(*text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 value = text->toLongLong(&ok);
  // Catches digits that match the pattern but do not fit, such as 9223372036854775808.
  if (!ok) return std::nullopt;
  return value;
}

void KeyValueStore::setInt(const QString& key, qint64 value) { setString(key, QString::number(value)); }

std::optional<bool> KeyValueStore::getBool(const QString& key) const {
  auto text = getString(key);
  if (!text) return std::nullopt;
  // Only the exact words written by setBool count. "True" or "1" gives nothing, and the caller
  // picks its own default.
  if (*text == QLatin1String("true")) return true;
  if (*text == QLatin1String("false")) return false;
  return std::nullopt;
}

void KeyValueStore::setBool(const QString& key, bool value) {
  setString(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

KeyValueStore& KeyValueStore::instance() {
  auto& slot = storeSlot();
  if (!slot) slot = std::make_unique<SettingsKeyValueStore>();
  return *slot;
}

// Destroys the store held before, so references obtained from instance() must not be used
// afterwards. Passing null makes the next instance() call create the default store again.
void KeyValueStore::setInstance(std::unique_ptr<KeyValueStore> store) { storeSlot() = std::move(store); }

SettingsKeyValueStore::SettingsKeyValueStore(const QString& filePath) {
  QString path = filePath;
  // Only the default location has its folder created here; a given path is used unchanged.
  if (path.isEmpty()) {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(dir);
    path = dir + QStringLiteral("/preferences.ini");
  }
  m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// Defined here because deleting through the unique_ptr needs the complete QSettings type.
SettingsKeyValueStore::~SettingsKeyValueStore() = default;

std::optional<QString> SettingsKeyValueStore::getString(const QString& key) const {
  const QVariant v = m_settings->value(flatKey(key));
  if (!v.isValid()) return std::nullopt;
  return v.toString();
}

// Logs a failed write and carries on; a caller that must know the outcome uses trySetString.
void SettingsKeyValueStore::setString(const QString& key, const QString& value) {
  if (!trySetString(key, value)) {
    AppLogger::warning(QStringLiteral("Preferences: Could not write the preference file"),
                       Json{{"key", key.toStdString()}});
  }
}

bool SettingsKeyValueStore::trySetString(const QString& key, const QString& value) {
  const QString k = flatKey(key);
  // Must be read before setValue overwrites it, as it is what a failed write is rolled back to.
  const QVariant previous = m_settings->value(k);
  m_settings->setValue(k, value);
  // setValue changes only the copy in memory; syncing forces the write now, so that status can
  // report on it.
  m_settings->sync();
  if (m_settings->status() == QSettings::NoError) return true;
  // Keep what readers see in line with what is on disk.
  if (previous.isValid()) m_settings->setValue(k, previous);
  else m_settings->remove(k);
  return false;
}

void SettingsKeyValueStore::remove(const QString& key) {
  m_settings->remove(flatKey(key));
  m_settings->sync();
}

bool SettingsKeyValueStore::contains(const QString& key) const { return m_settings->contains(flatKey(key)); }

QString SettingsKeyValueStore::fileName() const { return m_settings->fileName(); }
