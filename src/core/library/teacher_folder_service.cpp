/*
 * Turns folder operations into ApiClient requests and reads the answers into TeacherFolder values.
 * A handler keeps a request's error in an exception_ptr, and failFolderCall, after the try block,
 * decides what the caller sees; discoverCollections has no such step, and createFolder leaves it
 * to sendNewFolder. Creating goes through createOnce, which gets one function to send the folder
 * and one to look for it in the listing. Deleting depends on its order: resolve the directory,
 * delete on the service, then settle which video files may go. Failures of the workspace steps are
 * only logged.
 */
#include "core/library/teacher_folder_service.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/library/library_paths.h"
#include "core/library/library_workspace.h"
#include "core/library/move_clipboard.h"
#include "core/library/video_service.h"
#include "core/net/api_client.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <exception>
#include <memory>

namespace {

const QString kFolderLog = QStringLiteral("TeacherFolderService: ");

// Copies the caught error so that it outlives its handler as the cause of the NetworkException. A
// FormatError keeps its type; any other error becomes an AppException with its text, because
// copying through the std::exception reference would lose the derived part.
std::shared_ptr<const std::exception> keepFolderCause(const std::exception& e) {
  if (auto* format = dynamic_cast<const FormatError*>(&e)) return std::make_shared<FormatError>(*format);
  return std::make_shared<AppException>(exceptionText(e));
}

// Lets an ApiException pass; logs anything else and raises it as a
// NetworkException "Failed to <action>: <error>".
[[noreturn]] void failFolderCall(const std::exception_ptr& error, const QString& action,
                                 const Json& context = Json()) {
  // Throwing the stored error again recovers its type for the handlers below. The pointer must not
  // be null, so callers come here only after a handler has filled it.
  try {
    std::rethrow_exception(error);
  } catch (const ApiException&) {
    throw;
  } catch (const std::exception& e) {
    AppLogger::error(kFolderLog + QStringLiteral("Failed to ") + action, e, context);
    throw NetworkException(QStringLiteral("Failed to ") + action + QStringLiteral(": ") + exceptionText(e),
                           keepFolderCause(e));
  } catch (...) {
    AppLogger::error(kFolderLog + QStringLiteral("Failed to ") + action, QStringLiteral("Unknown error"),
                     std::nullopt, context);
    throw NetworkException(QStringLiteral("Failed to ") + action + QStringLiteral(": Unknown error"));
  }
}

Json folderIdContext(const char* key, const QString& id) { return Json{{key, json::toStd(id)}}; }

Json textOrNull(const std::optional<QString>& text) {
  return text ? Json(json::toStd(*text)) : Json(nullptr);
}

// A list answer: a JSON list whose every element is a folder object.
QList<TeacherFolder> readFolderList(const Json& data) {
  // The answer is refused as a whole: an error in one element leaves by exception, and the folders
  // read before it are dropped.
  json::expectList(data, "the folder list");
  QList<TeacherFolder> out;
  for (const auto& item : data)
    out << TeacherFolder::fromJson(json::expectObject(item, "a folder of the list"));
  return out;
}

TeacherFolder readFolder(const Json& data) {
  return TeacherFolder::fromJson(json::expectObject(data, "a folder"));
}

QByteArray readThumbnailFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw AppException(file.errorString());
  QByteArray bytes = file.readAll();
  // readAll returns whatever it got before an error, so the state is checked afterwards; otherwise
  // a picture cut short would be encoded and sent.
  if (file.error() != QFileDevice::NoError) throw AppException(file.errorString());
  return bytes;
}

// The thumbnail of a new folder as Base64, with the log lines of each outcome.
std::optional<QString> newFolderThumbnail(const std::optional<QString>& path) {
  // A missing or unreadable picture is logged and gives no value instead of an exception, so the
  // folder is still created, only without a thumbnail.
  if (!path) {
    AppLogger::debug(kFolderLog + QStringLiteral("No thumbnail file provided"));
    return std::nullopt;
  }
  const Json pathData{{"file_path", json::toStd(*path)}};
  AppLogger::info(kFolderLog + QStringLiteral("Processing thumbnail file"), pathData);
  try {
    if (!QFileInfo::exists(*path)) {
      AppLogger::warning(kFolderLog + QStringLiteral("Thumbnail file does not exist"), pathData);
      return std::nullopt;
    }
    const QByteArray bytes = readThumbnailFile(*path);
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    AppLogger::info(kFolderLog + QStringLiteral("Thumbnail converted to base64"),
                    Json{{"file_path", json::toStd(*path)},
                         {"size_bytes", bytes.size()},
                         {"base64_length", base64.size()},
                         {"base64_preview", json::toStd(base64.left(50))}});
    return base64;
  } catch (const std::exception& e) {
    AppLogger::error(kFolderLog + QStringLiteral("Failed to convert thumbnail to base64"), exceptionText(e),
                     std::nullopt, pathData);
    return std::nullopt;
  }
}

// Gives no value both when no picture was chosen and when reading it failed; updateBody then
// leaves the key out and still sends the other fields.
std::optional<QString> updateThumbnail(const std::optional<QString>& path) {
  if (!path) return std::nullopt;
  try {
    const QByteArray bytes = readThumbnailFile(*path);
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    AppLogger::debug(kFolderLog + QStringLiteral("Thumbnail converted to base64 for update"),
                     Json{{"size_bytes", bytes.size()}, {"base64_length", base64.size()}});
    return base64;
  } catch (const std::exception& e) {
    AppLogger::warning(kFolderLog + QStringLiteral("Failed to convert thumbnail to base64"),
                       Json{{"error", json::toStd(exceptionText(e))}});
    return std::nullopt;
  }
}

// Title, description, scope and visibility are always in the body, a missing description as null;
// tags, parent and thumbnail are added only when they hold something. The picture is read anew on
// each call.
Json newFolderBody(const NewFolder& folder) {
  const std::optional<QString> thumbnail = newFolderThumbnail(folder.thumbnailPath);
  Json body = Json::object();
  body["title"] = json::toStd(folder.title);
  body["description"] = textOrNull(folder.description);
  body["scope"] = json::toStd(folder.scope);
  body["visibility"] = json::toStd(folder.visibility);
  // Trimming only decides whether there are tags at all: "  " is left out, while " a,b" is sent
  // with its blank.
  if (folder.tags && !folder.tags->trimmed().isEmpty()) body["tags"] = json::toStd(*folder.tags);
  if (folder.parentFolderId && !folder.parentFolderId->isEmpty()) {
    body["parent_folder_id"] = json::toStd(*folder.parentFolderId);
  }
  // An empty file encodes to an empty text, which still counts as a value, so both conditions are
  // needed.
  const bool hasThumbnail = thumbnail && !thumbnail->isEmpty();
  if (hasThumbnail) {
    body["thumbnail_base64"] = json::toStd(*thumbnail);
    AppLogger::info(kFolderLog + QStringLiteral("Adding thumbnail_base64 to request"),
                    Json{{"base64_length", thumbnail->size()}});
  } else {
    AppLogger::warning(kFolderLog +
                       QStringLiteral("thumbnail_base64 is null or empty, not including in request"));
  }
  Json keys = Json::array();
  for (const auto& item : body.items()) keys.push_back(item.key());
  AppLogger::debug(kFolderLog + QStringLiteral("Sending folder creation request"),
                   Json{{"data_keys", keys}, {"has_thumbnail", hasThumbnail}});
  return body;
}

// An optional field that is not set leaves its key out instead of sending null; one that is set is
// sent even when empty.
Json updateBody(const FolderUpdate& update) {
  Json body = Json::object();
  body["title"] = json::toStd(update.title);
  body["visibility"] = json::toStd(update.visibility);
  if (update.description) body["description"] = json::toStd(*update.description);
  if (update.tags) body["tags"] = json::toStd(*update.tags);
  if (auto thumbnail = updateThumbnail(update.thumbnailPath))
    body["thumbnail_base64"] = json::toStd(*thumbnail);
  return body;
}

void warnWorkspace(const char* message, const std::exception_ptr& error) {
  AppLogger::warning(kFolderLog + QLatin1String(message), Json{{"error", json::toStd(exceptionText(error))}});
}

// The videos of a deleted subtree whose files may go to the bin: those the
// service no longer holds, or still holds inside the deleted folders. A
// video or a folder moved out while the DELETE ran lives on (a folder the
// service still lists was not deleted), and its files must stay where they
// are looked for; when the service cannot tell, every file stays.
QCoro::Task<QStringList> videosGoneWith(WorkspaceFolderRemoval removal) {
  if (removal.videoIds.isEmpty()) co_return QStringList();
  QList<Video> held;
  QList<TeacherFolder> listed;
  try {
    // The service object is a temporary, gone before the answer arrives. This works because
    // getMyFolders takes its scope by value and uses no member of the object; reading one after
    // the await would break it.
    auto folders = TeacherFolderService().getMyFolders();
    listed = co_await folders;
    auto list = VideoService().getMyLocalVideos();
    held = co_await list;
  } catch (const std::exception&) {
    warnWorkspace("Could not tell which videos live on; their files stay", std::current_exception());
    co_return QStringList();
  }
  // Say A and B were to be deleted, but B was moved out in time and is still listed: the set
  // shrinks to A.
  QSet<QString> deleted(removal.folderIds.cbegin(), removal.folderIds.cend());
  for (const TeacherFolder& folder : std::as_const(listed)) deleted.remove(folder.id);
  QSet<QString> livingOn;
  for (const Video& video : held) {
    // A video without a folder sits at the top level and lives on. With v1 held in A, v2 held in B
    // and v3 no longer held, only v2 enters livingOn, so gone becomes v1 and v3.
    if (!video.folderId || !deleted.contains(*video.folderId)) livingOn.insert(video.id);
  }
  QStringList gone;
  for (const QString& id : removal.videoIds) {
    if (!livingOn.contains(id)) gone << id;
  }
  co_return gone;
}

// Building the body and reading the answer both sit inside the try, so a malformed answer is
// raised as a failed create even though the service may already have made the folder.
QCoro::Task<TeacherFolder> sendNewFolder(NewFolder folder) {
  std::exception_ptr error;
  try {
    auto request = ApiClient::instance().post(QStringLiteral("/folders"), newFolderBody(folder));
    const ApiResponse response = co_await request;
    co_return readFolder(response.data);
  } catch (...) {
    error = std::current_exception();
  }
  // Reached only with error set, because success has already left through co_return.
  failFolderCall(error, QStringLiteral("create folder"));
}

// What names the create of a folder while it is in doubt.
// The picture is the square copy that the collection dialog makes anew, under
// a new temporary name, each time it opens: its bytes name it.
SentForm sentOf(const NewFolder& folder) {
  // Title and parent are normalised as in findNewFolder, so form and lookup agree on what counts
  // as one folder: with the rest equal, "Algebra " and "Algebra" give the same form.
  return SentForm()
      .text("title", folder.title.trimmed())
      .text("description", folder.description)
      .text("scope", folder.scope)
      .text("visibility", folder.visibility)
      .text("tags", folder.tags)
      .text("parent", normalizedFolderId(folder.parentFolderId))
      .fileBytes("thumbnail", folder.thumbnailPath);
}

// The newest folder of the new one's scope, title and parent that was not
// held before it was sent.
QCoro::Task<std::optional<TeacherFolder>> findNewFolder(NewFolder folder, HeldIds held) {
  auto listing = TeacherFolderService().getMyFolders(folder.scope);
  const QList<TeacherFolder> listed = co_await listing;
  const std::optional<QString> parent = normalizedFolderId(folder.parentFolderId);
  std::optional<TeacherFolder> found;
  for (const TeacherFolder& candidate : listed) {
    if (held.contains(candidate.id) || candidate.title.trimmed() != folder.title.trimmed()) continue;
    if (normalizedFolderId(candidate.parentFolderId) != parent) continue;
    // Each match replaces the one before, so the last one listed is returned; it is the newest as
    // long as the service lists from oldest to newest.
    found = candidate;
  }
  co_return found;
}

}  // namespace

QCoro::Task<QList<TeacherFolder>> TeacherFolderService::getMyFolders(QString scope) const {
  std::exception_ptr error;
  try {
    auto request =
        ApiClient::instance().get(QStringLiteral("/folders"), QueryParams{{QStringLiteral("scope"), scope}});
    const ApiResponse response = co_await request;
    co_return readFolderList(response.data);
  } catch (...) {
    error = std::current_exception();
  }
  failFolderCall(error, QStringLiteral("get folders"));
}

QCoro::Task<TeacherFolder> TeacherFolderService::getFolder(QString folderId) const {
  std::exception_ptr error;
  try {
    // The path is built inside the try, so an id that the path builder refuses is reported like
    // any other failure, with the id in the log.
    auto request = ApiClient::instance().get(library_paths::folder(folderId));
    const ApiResponse response = co_await request;
    co_return readFolder(response.data);
  } catch (...) {
    error = std::current_exception();
  }
  failFolderCall(error, QStringLiteral("get folder"), folderIdContext("folder_id", folderId));
}

QCoro::Task<QList<TeacherFolder>> TeacherFolderService::getTeacherFolders(QString teacherId) const {
  std::exception_ptr error;
  try {
    auto request = ApiClient::instance().get(library_paths::foldersForTeacher(teacherId));
    const ApiResponse response = co_await request;
    co_return readFolderList(response.data);
  } catch (...) {
    error = std::current_exception();
  }
  failFolderCall(error, QStringLiteral("get teacher folders"), folderIdContext("teacher_id", teacherId));
}

QCoro::Task<CollectionSearchResult> TeacherFolderService::discoverCollections(
    std::optional<QString> query) const {
  QueryParams params;
  // A missing query and a blank one are treated alike and send no "q"; "  algebra " is sent as
  // "algebra".
  const QString trimmed = query.value_or(QString()).trimmed();
  if (!trimmed.isEmpty()) params << std::pair{QStringLiteral("q"), trimmed};
  auto request = ApiClient::instance().get(QStringLiteral("/folders/discover"), params);
  const ApiResponse response = co_await request;
  co_return CollectionSearchResult::fromJson(json::expectObject(response.data, "a collection search result"));
}

QCoro::Task<TeacherFolder> TeacherFolderService::createFolder(NewFolder folder, HeldIds held) const {
  CreateAttempt attempt{QStringLiteral("folder"), sentOf(folder), std::move(held)};
  // The lambdas copy the folder, and the coroutines they start take it by value again, so neither
  // task depends on its lambda or on this frame's parameter staying alive.
  auto creating = createOnce<TeacherFolder>(
      std::move(attempt), [folder]() { return sendNewFolder(folder); },
      [folder](HeldIds before) { return findNewFolder(folder, std::move(before)); });
  const TeacherFolder created = co_await creating;
  // The folder exists on the service by now, so a workspace failure must not surface as an
  // exception: the caller would take the create as failed and might send it again. The scope asked
  // for decides, not the one answered.
  if (folder.scope == QLatin1String("local")) {
    std::exception_ptr error;
    try {
      auto step = LibraryWorkspace::instance().createFolderInWorkspace(created);
      co_await step;
    } catch (...) {
      error = std::current_exception();
    }
    if (error) warnWorkspace("Failed to create folder in workspace", error);
  }
  co_return created;
}

QCoro::Task<TeacherFolder> TeacherFolderService::updateFolder(QString folderId, FolderUpdate update) const {
  std::exception_ptr error;
  try {
    auto request = ApiClient::instance().put(library_paths::folder(folderId), updateBody(update));
    const ApiResponse response = co_await request;
    co_return readFolder(response.data);
  } catch (...) {
    error = std::current_exception();
  }
  failFolderCall(error, QStringLiteral("update folder"), folderIdContext("folder_id", folderId));
}

QCoro::Task<TeacherFolder> TeacherFolderService::moveFolder(QString folderId,
                                                            std::optional<QString> parentFolderId) const {
  std::exception_ptr error;
  try {
    // The top level is written as an empty text, and the key is sent even without a parent, since
    // a body without it would not say where to move. No other field of the folder is sent.
    const Json body{{"parent_folder_id", json::toStd(parentFolderId.value_or(QString()))}};
    auto request = ApiClient::instance().put(library_paths::folder(folderId), body);
    const ApiResponse response = co_await request;
    co_return readFolder(response.data);
  } catch (...) {
    error = std::current_exception();
  }
  failFolderCall(
      error, QStringLiteral("move folder"),
      Json{{"folder_id", json::toStd(folderId)}, {"parent_folder_id", textOrNull(parentFolderId)}});
}

QCoro::Task<void> TeacherFolderService::deleteFolder(QString folderId) const {
  const Json context = folderIdContext("folder_id", folderId);
  std::exception_ptr error;
  QString path;
  try {
    // Built first, so an id that the path builder refuses ends the call before the workspace or
    // the service is asked for anything.
    path = library_paths::folder(folderId);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) failFolderCall(error, QStringLiteral("delete folder"), context);

  // The directory is named after the folder's chain of titles, which can
  // only be read while the folder still exists on the service.
  std::optional<WorkspaceFolderRemoval> directory;
  try {
    auto resolve = LibraryWorkspace::instance().resolveFolderDirectory(folderId);
    directory = co_await resolve;
  } catch (...) {
    // The directory then stays without a value: the delete on the service still goes ahead, and
    // the local files are left alone.
    warnWorkspace("Failed to delete folder from workspace", std::current_exception());
  }

  try {
    auto request = ApiClient::instance().del(path);
    co_await request;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) failFolderCall(error, QStringLiteral("delete folder"), context);

  // The service has deleted the folder, so the call succeeds even when no directory was resolved.
  if (!directory) co_return;
  try {
    // Asked only after the DELETE has succeeded, because the decision rests on what the service
    // still holds. Its answer narrows videoIds before removeFolderDirectory receives the removal,
    // so files of videos that live on are not handed over.
    auto gone = videosGoneWith(*directory);
    directory->videoIds = co_await gone;
    auto remove = LibraryWorkspace::instance().removeFolderDirectory(*directory);
    co_await remove;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) warnWorkspace("Failed to delete folder from workspace", error);
}

QCoro::Task<void> TeacherFolderService::publishFolder(QString folderId) const {
  std::exception_ptr error;
  try {
    auto request = ApiClient::instance().post(library_paths::publishFolder(folderId));
    co_await request;
    // Without this return, success would run on into failFolderCall with an empty exception_ptr,
    // which rethrow_exception does not accept.
    co_return;
  } catch (...) {
    error = std::current_exception();
  }
  failFolderCall(error, QStringLiteral("publish folder"), folderIdContext("folder_id", folderId));
}

QCoro::Task<void> TeacherFolderService::unpublishFolder(QString folderId) const {
  std::exception_ptr error;
  try {
    auto request = ApiClient::instance().post(library_paths::unpublishFolder(folderId));
    co_await request;
    co_return;
  } catch (...) {
    error = std::current_exception();
  }
  failFolderCall(error, QStringLiteral("unpublish folder"), folderIdContext("folder_id", folderId));
}
