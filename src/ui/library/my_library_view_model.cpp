/*
 * Holds the state behind the library screen and carries out its writes. A load fetches videos and
 * folders together, derives the top-level list and the counts per folder, and announces them with
 * foldersChanged followed by changed. Create, edit and move send their request, report the outcome
 * as a notice and load again on success; delete edits the lists in memory instead. Cutting only
 * fills the shared move clipboard, and pasting or dropping does the actual move. Waits run under
 * the task scope, since the screen can close while a request is under way.
 */
#include "ui/library/my_library_view_model.h"

#include "core/base/exceptions.h"
#include "core/library/library_writes.h"
#include "core/library/move_clipboard.h"
#include "core/library/record_edits.h"
#include "core/library/teacher_folder.h"
#include "core/media_tools/tool_runner.h"
#include "ui/library/report_move.h"

#include <QFileInfo>

namespace {

// Trims as well as tests: "  a " becomes "a", and "   " becomes none.
std::optional<QString> blankToNone(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

QString pathOrNone(const std::optional<QString>& path) { return path ? *path : QStringLiteral("none"); }

// A shared request as a task that TaskScope can guard.
template <typename T>
QCoro::Task<T> awaitShared(SharedTask<T> request) {
  // The request is taken by value, so the coroutine keeps its own handle on it for as long as it
  // waits.
  co_return co_await request;
}

}  // namespace

MyLibraryViewModel::MyLibraryViewModel(QObject* parent) : QObject(parent) {}

MyLibraryViewModel::~MyLibraryViewModel() = default;

void MyLibraryViewModel::togglePanel() {
  m_panelShown = !m_panelShown;
  Q_EMIT changed();
}

// The counter makes each opening distinct: opening video 7 twice in a row gives "video_7_1" and
// then "video_7_2", so the second opening counts as a new clip even for the same video. Both
// arguments go into a single arg() call, which keeps a "%2" inside an id from being replaced.
QString MyLibraryViewModel::clipKey() const {
  if (!m_clip) return QString();
  return QStringLiteral("video_%1_%2").arg(m_clip->video.id, QString::number(m_clipCounter));
}

void MyLibraryViewModel::openClip(const Video& video, double start, const QString& word) {
  m_clip = LibraryClip{video, start, word};
  ++m_clipCounter;
  Q_EMIT changed();
}

void MyLibraryViewModel::closeClip() {
  m_clip.reset();
  // Counting starts again at 1 with the next clip; the key is empty in between, so the closed clip
  // and the next one are still told apart.
  m_clipCounter = 0;
  Q_EMIT changed();
}

bool MyLibraryViewModel::canPasteAtTopLevel() {
  // No folder id stands for the top level.
  return MoveClipboardController::instance().canMoveTo(std::nullopt);
}

// None means the title is fine; a title of spaces alone counts as missing, in line with the
// trimming done before sending.
std::optional<QString> MyLibraryViewModel::titleError(const QString& title) {
  if (title.trimmed().isEmpty()) return QStringLiteral("Title is required");
  return std::nullopt;
}

void MyLibraryViewModel::loadData() { m_tasks.launch(_loadData(), QStringLiteral("load")); }

QCoro::Task<void> MyLibraryViewModel::_loadData() {
  const TaskScope::Load load = m_tasks.startLoad();
  m_loading = true;
  Q_EMIT changed();
  // Both requests are under way before either answer is awaited.
  const SharedTask<QList<Video>> videosRequest(m_videoService.getMyLocalVideos());
  const SharedTask<QList<TeacherFolder>> foldersRequest(m_folderService.getMyFolders());
  // The answers go into locals first. If either request fails, the lists and counts of the
  // previous load stay as they were.
  QList<Video> videos;
  QList<TeacherFolder> folders;
  try {
    auto videosStep = TaskScope::latest(load, awaitShared(videosRequest));
    videos = co_await videosStep;
    auto foldersStep = TaskScope::latest(load, awaitShared(foldersRequest));
    folders = co_await foldersStep;
  } catch (const std::exception& e) {
    // Loading ends before the notice is raised, so the screen leaves the spinner and shows what it
    // had before.
    m_loading = false;
    Q_EMIT changed();
    notify(QStringLiteral("Failed to load data: ") + exceptionText(e), LibraryNoticeKind::info);
    co_return;
  }
  // Counts cover direct children only. With folder A at the top, B inside A and one video in B, A
  // gets one subfolder and no video, B gets one video, and only A enters the top-level list.
  QHash<QString, int> videoCounts;
  QHash<QString, int> subfolderCounts;
  for (const Video& video : videos) {
    if (const auto folder = normalizedFolderId(video.folderId)) ++videoCounts[*folder];
  }
  QList<TeacherFolder> topLevel;
  for (const TeacherFolder& folder : folders) {
    // Parent ids and video folder ids pass through the same normalization, so that both kinds of
    // count use the same keys. A folder whose parent comes out as none is top level.
    if (const auto parent = normalizedFolderId(folder.parentFolderId))
      ++subfolderCounts[*parent];
    else
      topLevel.append(folder);
  }
  // Everything is replaced in one go with no wait in between, so no reader sees new folders beside
  // old counts.
  m_videos = std::move(videos);
  m_allFolders = std::move(folders);
  m_topLevelFolders = std::move(topLevel);
  m_videoCounts = std::move(videoCounts);
  m_subfolderCounts = std::move(subfolderCounts);
  m_loading = false;
  // Sent before changed, so that the grid is rebuilt by the time the screen switches from the
  // spinner to the content.
  Q_EMIT foldersChanged();
  Q_EMIT changed();
}

// Prints the trimmed values, the same form in which newFolderFrom() sends them. The file lines
// appear only when an image was picked, and the size only when it exists as a regular file; a
// directory gets the error line.
void MyLibraryViewModel::printCreateLines(const FolderForm& form) {
  const QString title = form.title.trimmed();
  const QString description = form.description.trimmed();
  media_console::print(QStringLiteral("📁 Creating folder with:"));
  media_console::print(QStringLiteral("   Title: ") + title);
  media_console::print(QStringLiteral("   Description: ") +
                       (description.isEmpty() ? QStringLiteral("(empty)") : description));
  // The picked image is sent as it is, so the three stages name one file.
  const QString path = pathOrNone(form.pickedImage);
  media_console::print(QStringLiteral("   Thumbnail file from state: ") + path);
  media_console::print(QStringLiteral("   Thumbnail file persistent: ") + path);
  media_console::print(QStringLiteral("   Thumbnail file to send: ") + path);
  if (!form.pickedImage) return;
  const QFileInfo info(*form.pickedImage);
  const bool exists = info.exists();
  media_console::print(QStringLiteral("   Thumbnail file exists check: ") +
                       (exists ? QStringLiteral("true") : QStringLiteral("false")));
  if (!exists) return;
  if (info.isFile())
    media_console::print(QStringLiteral("   Thumbnail file size: %1 bytes").arg(info.size()));
  else
    media_console::print(QStringLiteral("   Error getting file size: not a regular file"));
}

NewFolder newFolderFrom(const FolderForm& form, const std::optional<QString>& parentFolderId) {
  NewFolder folder;
  folder.title = form.title.trimmed();
  // A blank description is left out altogether. Creating has no earlier text to clear, so it
  // doesn't need the empty string that editing uses.
  folder.description = blankToNone(form.description);
  folder.parentFolderId = normalizedFolderId(parentFolderId);
  folder.thumbnailPath = form.pickedImage;
  folder.visibility = QStringLiteral("private");
  return folder;
}

// On edit a description that was set and is now blank is sent as "", so
// that it can be cleared; leaving it out would keep the old one.
static std::optional<QString> editedDescription(const QString& typed, const std::optional<QString>& before) {
  std::optional<QString> description = blankToNone(typed);
  // With "Notes" before, typing only spaces gives an empty string, and typing "New" gives "New".
  // With nothing or only blanks before, a blank entry stays none. The empty QString here is a set
  // value and not the same as nullopt.
  if (!description && before && !before->trimmed().isEmpty()) description = QString();
  return description;
}

// The earlier description is a separate argument because both the opened and the answered form
// must be converted against the same one; otherwise an untouched field could come out differently
// on the two sides.
static FolderUpdate folderUpdateFrom(const FolderForm& form, const std::optional<QString>& descriptionBefore) {
  FolderUpdate update;
  update.title = form.title.trimmed();
  update.description = editedDescription(form.description, descriptionBefore);
  update.visibility = QStringLiteral("private");
  update.thumbnailPath = form.pickedImage;
  return update;
}

static VideoUpdate videoUpdateFrom(const Video& video, const FolderForm& form) {
  VideoUpdate update;
  update.videoId = video.id;
  update.title = form.title.trimmed();
  update.description = editedDescription(form.description, video.description);
  // None unless the user picked a new image, so an edit of the text alone carries no thumbnail.
  update.thumbnailPath = form.pickedImage;
  return update;
}

// The forms as the dialogs open them, built by the same rules as the
// answers, so that a field the user left alone reads as unchanged.
QCoro::Task<TeacherFolder> sendFolderForm(const TeacherFolderService& folders, const TeacherFolder& folder,
                                          const FolderForm& form) {
  // Stands for a dialog that was opened and left alone. Because it passes through the same
  // trimming, a stored title " A " becomes "A" on both sides and reads as unchanged. It has no
  // picked image, so any picked one shows up as a difference.
  const FolderForm opened{folder.title, folder.description.value_or(QString()), std::nullopt};
  return sendFolderEdit(folders, folder.id, folderUpdateFrom(opened, folder.description),
                        folderUpdateFrom(form, folder.description));
}

QCoro::Task<Video> sendVideoForm(const VideoService& videos, const Video& video, const FolderForm& form) {
  // A video without a title opens with an empty field, so leaving it empty gives the same empty
  // title on both sides.
  const FolderForm opened{video.title.value_or(QString()), video.description.value_or(QString()), std::nullopt};
  return sendVideoEdit(videos, videoUpdateFrom(video, opened), videoUpdateFrom(video, form));
}

// Answers true only once the folder has been created. On failure it reports the error, answers
// false and skips the reload, so the lists stay as they were.
QCoro::Task<bool> MyLibraryViewModel::_createFolder(FolderForm form, std::optional<QString> parentFolderId) {
  printCreateLines(form);
  try {
    auto step = m_tasks.guarded(
        createFolderKeepingCut(m_folderService, newFolderFrom(form, parentFolderId), heldIdsOf(m_allFolders)));
    co_await step;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Failed to create folder: ") + exceptionText(e), LibraryNoticeKind::error);
    co_return false;
  }
  // An empty parent id counts as the top level here, just like none.
  notify(parentFolderId && !parentFolderId->isEmpty() ? QStringLiteral("Subfolder created successfully")
                                                      : QStringLiteral("Folder created successfully"),
         LibraryNoticeKind::success);
  // The new folder is not inserted by hand; the reload brings it in together with the counts.
  loadData();
  co_return true;
}

// The folder is the one the dialog was opened on, not looked up again, so that the comparison in
// sendFolderForm() uses the values the user saw.
QCoro::Task<bool> MyLibraryViewModel::_editFolder(TeacherFolder folder, FolderForm form) {
  try {
    auto step =
        m_tasks.guarded(sendFolderForm(m_folderService, folder, form));
    co_await step;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Failed to update folder: ") + exceptionText(e), LibraryNoticeKind::error);
    co_return false;
  }
  notify(QStringLiteral("Folder updated successfully"), LibraryNoticeKind::success);
  loadData();
  co_return true;
}

QCoro::Task<bool> MyLibraryViewModel::_deleteFolder(TeacherFolder folder) {
  try {
    auto step = m_tasks.guarded(deleteFolderKeepingCut(m_folderService, folder.id, m_allFolders));
    co_await step;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Failed to delete folder: ") + exceptionText(e), LibraryNoticeKind::error);
    co_return false;
  }
  // The lists change only after the service has agreed, so a failed delete leaves the card in
  // place. No reload follows; taking the folder out of both lists is enough for the grid to drop
  // it without showing the spinner.
  const auto sameId = [&folder](const TeacherFolder& f) { return f.id == folder.id; };
  m_topLevelFolders.removeIf(sameId);
  m_allFolders.removeIf(sameId);
  Q_EMIT foldersChanged();
  Q_EMIT changed();
  notify(QStringLiteral("Folder deleted successfully"), LibraryNoticeKind::success);
  co_return true;
}

// Sends nothing to the service; the folder moves only when it is pasted. The ids of its subtree
// are worked out now, from the folders loaded at this moment.
void MyLibraryViewModel::_cutFolder(const TeacherFolder& folder) {
  MoveClipboardController::instance().cut(folder.id, QStringLiteral("library"), std::nullopt, folder.title,
                                          MoveClipboardItemType::folder,
                                          folderSubtreeIds(folder, m_allFolders));
}

QCoro::Task<void> MyLibraryViewModel::_moveClipboardItemHere() {
  auto& clipboard = MoveClipboardController::instance();
  // A second click while a paste is running ends here, as does a paste with an empty clipboard or
  // an item that can't go to the top level.
  if (m_pasting || !clipboard.item() || !clipboard.canMoveTo(std::nullopt)) co_return;
  // canMoveTo refuses a video at the top level, so only a folder gets here.
  const QString id = clipboard.item()->id();
  // Must be set before the first wait, since that is when another click can come in.
  m_pasting = true;
  Q_EMIT changed();
  // The paste clears the cut as part of the write, also when the screen
  // closes before the service answers. A failure is reported by the
  // result; the step throws only when the screen is gone, and then nothing
  // here matters any more.
  auto paste = m_tasks.guarded(
      moveKeepingCut(m_folderService, m_videoService, MoveClipboardItemType::folder, id, std::nullopt));
  auto step = reportMove(std::move(paste), QStringLiteral("Failed to move folder: "),
                         QStringLiteral("Folder moved successfully"), notifier(), [this] { loadData(); });
  co_await step;
  // Reached after a failed move too, so that the user can try to paste again.
  m_pasting = false;
  Q_EMIT changed();
}

// No new parent means a move to the top level. The outcome is reported and the library loaded
// again by reportMove(), so callers need only wait for it.
QCoro::Task<bool> MyLibraryViewModel::_moveFolder(QString folderId, std::optional<QString> newParentId) {
  return reportMove(
      m_tasks.guarded(moveKeepingCut(m_folderService, m_videoService, MoveClipboardItemType::folder, folderId,
                                     normalizedFolderId(newParentId))),
      QStringLiteral("Failed to move folder: "), QStringLiteral("Folder moved successfully"), notifier(),
      [this] { loadData(); });
}

// Unlike a folder, a video always needs a target folder, so the id here is not optional.
QCoro::Task<bool> MyLibraryViewModel::_moveVideo(QString videoId, QString folderId) {
  return reportMove(m_tasks.guarded(moveKeepingCut(m_folderService, m_videoService,
                                                   MoveClipboardItemType::video, videoId, folderId)),
                    QStringLiteral("Failed to move video: "), QStringLiteral("Video moved successfully"),
                    notifier(), [this] { loadData(); });
}

// Returns at once. The move runs in the task scope, so the drop event that led here can finish
// first.
void MyLibraryViewModel::dropOnFolder(const QString& payload, const QString& folderId) {
  m_tasks.launch(_dropOnFolder(payload, folderId), QStringLiteral("drop"));
}

// Both strings are copies, because they must last beyond the drop event. Text that doesn't parse
// as a move item is ignored without a notice.
QCoro::Task<void> MyLibraryViewModel::_dropOnFolder(QString payload, QString folderId) {
  const std::optional<MoveDragItem> item = parseMoveDragPayload(payload);
  if (!item) co_return;
  if (item->type == MoveClipboardItemType::folder) {
    // The drop cell refuses this case as well; the test here covers callers that don't go through
    // a cell.
    if (item->id == folderId) co_return;
    auto step = m_tasks.guarded(_moveFolder(item->id, folderId));
    co_await step;
  } else {
    auto step = m_tasks.guarded(_moveVideo(item->id, folderId));
    co_await step;
  }
}

// New videos change both the list and the counts per folder, so everything is fetched again.
void MyLibraryViewModel::videosAdded() { loadData(); }
