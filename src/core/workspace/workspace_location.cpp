#include "core/workspace/workspace_location.h"

#ifdef Q_OS_WIN
// windows.h first: the other Win32 headers expect its definitions.
#include <windows.h>

#include <string>
#endif

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/platform/key_value_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>

namespace {

const QString kFoldersKey = QStringLiteral("workspace_folders");
// The one folder of earlier versions and the account that chose it.
const QString kLegacyPathKey = QStringLiteral("workspace_folder_path");
const QString kLegacyOwnerKey = QStringLiteral("workspace_folder_owner");

std::optional<QString> legacyPath(const KeyValueStore& store) {
  const auto path = store.getString(kLegacyPathKey);
  if (!path || path->isEmpty()) return std::nullopt;
  return path;
}

// Account id to folder; none when the stored value cannot be read. An
// absent or empty value holds no folder.
std::optional<Json> readFolders(const KeyValueStore& store) {
  const auto bytes = store.getUtf8(kFoldersKey);
  if (!bytes || bytes->isEmpty()) return Json::object();
  Json folders = Json::parse(bytes->toStdString(), nullptr, /*allow_exceptions=*/false);
  if (!folders.is_object()) return std::nullopt;
  return folders;
}

// For reading one account's folder: what cannot be read counts as no entry.
Json storedFolders(const KeyValueStore& store) {
  if (auto folders = readFolders(store)) return std::move(*folders);
  AppLogger::warning(QStringLiteral("WorkspaceService: Stored workspace folders unreadable - ignored"));
  return Json::object();
}

std::optional<QString> entryOf(const Json& folders, const QString& accountId) {
  const auto it = folders.find(json::toStd(accountId));
  if (it == folders.end() || !it->is_string()) return std::nullopt;
  QString path = QString::fromStdString(it->get<std::string>());
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> folderIn(const KeyValueStore& store, const Json& folders, const QString& accountId) {
  if (accountId.isEmpty()) return std::nullopt;
  if (auto own = entryOf(folders, accountId)) return own;
  const auto path = legacyPath(store);
  if (!path || store.getString(kLegacyOwnerKey) != accountId) return std::nullopt;
  return path;
}

#ifdef Q_OS_WIN
// Where an existing path ends once the system has followed every symbolic
// link, junction and substituted drive letter on the way: the path of the
// handle it opens (Qt's canonical path follows symbolic links only). Empty
// when it cannot be opened.
QString finalPath(const QString& path) {
  const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
  HANDLE handle = CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), flags);
  if (length >= buffer.size()) {
    buffer.resize(length);
    length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), flags);
  }
  CloseHandle(handle);
  if (length == 0 || length >= buffer.size()) return {};
  QString resolved = QString::fromStdWString(buffer.substr(0, length));
  if (resolved.startsWith(QLatin1String("\\\\?\\UNC\\"))) {
    resolved = QLatin1String("\\\\") + resolved.mid(8);
  } else if (resolved.startsWith(QLatin1String("\\\\?\\"))) {
    resolved = resolved.mid(4);
  }
  return QDir::cleanPath(QDir::fromNativeSeparators(resolved));
}
#endif

QString canonicalOf(const QFileInfo& info) {
#ifdef Q_OS_WIN
  if (info.exists()) {
    if (QString resolved = finalPath(info.absoluteFilePath()); !resolved.isEmpty()) return resolved;
  }
#endif
  return info.canonicalFilePath();
}

// A folder as the file system resolves it: the deepest part of the path
// that exists is followed through links, junctions and substituted drive
// letters, and the rest is appended as written. Windows ignores letter
// case.
QString comparable(const QString& path) {
  const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  QString resolved = clean;
  QStringList rest;
  for (QString probe = clean;;) {
    const QFileInfo info(probe);
    if (const QString canonical = canonicalOf(info); !canonical.isEmpty()) {
      rest.prepend(canonical);
      resolved = QDir::cleanPath(rest.join(QLatin1Char('/')));
      break;
    }
    const QString parent = info.path();
    if (parent == probe || parent.isEmpty() || parent == QLatin1String(".")) break;
    rest.prepend(info.fileName());
    probe = parent;
  }
#ifdef Q_OS_WIN
  resolved = resolved.toLower();
#endif
  return resolved;
}

// The same folder, or one inside the other.
bool overlaps(const QString& a, const QString& b) {
  const QString left = comparable(a);
  const QString right = comparable(b);
  const auto within = [](const QString& inner, const QString& outer) {
    return inner == outer || inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
  };
  return within(left, right) || within(right, left);
}

// The folders of every other account on this computer: the stored entries
// and the folder of earlier versions while its owner (or nobody yet) holds
// it without an entry of its own.
QStringList othersFolders(const KeyValueStore& store, const Json& folders, const QString& accountId) {
  QStringList paths;
  for (auto it = folders.begin(); it != folders.end(); ++it) {
    if (QString::fromStdString(it.key()) == accountId || !it->is_string()) continue;
    const QString path = QString::fromStdString(it->get<std::string>());
    if (!path.isEmpty()) paths << path;
  }
  if (const auto path = legacyPath(store)) {
    const QString owner = store.getString(kLegacyOwnerKey).value_or(QString());
    if (owner != accountId && !entryOf(folders, owner)) paths << *path;
  }
  return paths;
}

}  // namespace

namespace workspace_location {

std::optional<QString> folderOf(const QString& accountId) {
  const auto& store = KeyValueStore::instance();
  if (accountId.isEmpty()) return std::nullopt;
  return folderIn(store, storedFolders(store), accountId);
}

void choose(const QString& accountId, const QString& path) {
  if (accountId.isEmpty()) throw std::runtime_error("No account is signed in");
  auto& store = KeyValueStore::instance();
  // Written back whole: a map read as empty would drop every other
  // account's folder.
  std::optional<Json> read = readFolders(store);
  if (!read) {
    AppLogger::warning(QStringLiteral("WorkspaceService: Stored workspace folders unreadable - choice refused"));
    throw std::runtime_error(
        "The workspace folders of the accounts on this computer could not be read, so no folder can be "
        "chosen now.");
  }
  Json folders = std::move(*read);
  for (const QString& other : othersFolders(store, folders, accountId)) {
    if (overlaps(path, other)) {
      throw std::runtime_error(
          "This folder is, contains or lies inside the workspace folder of another account on this "
          "computer. Choose a folder of your own.");
    }
  }
  folders[json::toStd(accountId)] = json::toStd(path);
  if (!store.trySetUtf8(kFoldersKey, QByteArray::fromStdString(folders.dump())))
    throw std::runtime_error("The preference store refused to save it");
}

void adoptUnowned(const QString& accountId) {
  try {
    auto& store = KeyValueStore::instance();
    if (accountId.isEmpty() || !legacyPath(store) || store.contains(kLegacyOwnerKey)) return;
    if (!store.trySetString(kLegacyOwnerKey, accountId)) {
      AppLogger::warning(
          QStringLiteral("WorkspaceService: Could not record the owner of the workspace folder"));
      return;
    }
    AppLogger::info(QStringLiteral("WorkspaceService: Workspace folder taken over by the signed-in account"));
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("WorkspaceService: Could not record the owner of the workspace folder"),
                       Json{{"error", exceptionText(error).toStdString()}});
  }
}

}  // namespace workspace_location
