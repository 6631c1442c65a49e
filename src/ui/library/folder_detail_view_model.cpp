/*
 * Keeps the state of one folder page and carries out its loads, moves and edits. A load asks for
 * the folder, the user's videos and all folders at once, derives the direct children, their counts
 * and the breadcrumb path, and publishes the result in one go if it is still the latest load.
 * Edits and deletes go to the service first, then change the local list and emit itemsChanged
 * before changed. Waits pass through m_tasks, and results reach the user as notices that the
 * screen displays.
 */
#include "ui/library/folder_detail_view_model.h"

#include "core/base/exceptions.h"
#include "core/library/library_writes.h"
#include "core/library/move_clipboard.h"
#include "core/library/teacher_folder.h"
#include "core/media_tools/tool_runner.h"
#include "ui/library/report_move.h"

#include <QSet>
#include <QStringList>

#include <typeinfo>

namespace {

// Wraps a shared request in a plain task, the form in which the load passes it to m_tasks.guarded.
// The request is taken by value, so the coroutine holds its own handle while it waits.
template <typename T>
QCoro::Task<T> awaitShared(SharedTask<T> request) {
  co_return co_await request;
}

void say(const QString& line) { media_console::print(line); }

// The nearest thing to a trace that a C++ exception carries: its type.
QString traceOf(const std::exception& e) { return QString::fromLatin1(typeid(e).name()); }

// Linear search that returns the first match, or -1 when the id is absent; callers must test for
// that before they index.
template <typename T>
qsizetype indexById(const QList<T>& list, const QString& id) {
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (list.at(i).id == id) return i;
  }
  return -1;
}

}  // namespace

FolderDetailViewModel::FolderDetailViewModel(QString folderId, std::optional<QString> initialTitle,
                                             QObject* parent)
    : QObject(parent), m_folderId(std::move(folderId)), m_initialTitle(std::move(initialTitle)) {}

FolderDetailViewModel::~FolderDetailViewModel() = default;

// Setting the same id again does nothing. A new id also makes a load under way stale, because the
// load compares the id it started with to m_folderId before it publishes.
void FolderDetailViewModel::setFolderId(QString folderId) {
  if (folderId == m_folderId) return;
  say(QStringLiteral("FolderId changed from %1 to %2, reloading data...").arg(m_folderId, folderId));
  m_folderId = std::move(folderId);
  // Without a folder and a path, title() falls back to "Folder" and crumbs() to the initial title
  // until the new load is applied.
  m_folder.reset();
  m_breadcrumbPath.clear();
  Q_EMIT changed();
  loadFolderData();
}

QString FolderDetailViewModel::title() const { return m_folder ? m_folder->title : QStringLiteral("Folder"); }

// Folders come before videos, and each item has exactly one of the two set, which the grid's cells
// rely on. Only folder items carry counts.
QList<FolderItem> FolderDetailViewModel::items() const {
  QList<FolderItem> cells;
  cells.reserve(m_subfolders.size() + m_videos.size());
  for (const TeacherFolder& folder : m_subfolders)
    cells.append({folder, std::nullopt, videoCount(folder.id), subfolderCount(folder.id)});
  for (const Video& video : m_videos) cells.append({std::nullopt, video, std::nullopt, std::nullopt});
  return cells;
}

QList<FolderCrumb> FolderDetailViewModel::crumbs() const {
  QList<FolderCrumb> out;
  // Before a load has built the path there is at most one crumb, without a link: the folder's
  // title, else the initial title. With neither, the list is empty.
  if (m_breadcrumbPath.isEmpty()) {
    const std::optional<QString> label = m_folder ? std::optional<QString>(m_folder->title) : m_initialTitle;
    if (label) out.append({*label, std::nullopt});
    return out;
  }
  for (qsizetype i = 0; i < m_breadcrumbPath.size(); ++i) {
    const TeacherFolder& folder = m_breadcrumbPath.at(i);
    // The last crumb is the page itself and gets no target. For ids 1, 2 and 3 from the top down,
    // the first two link to /folder/1 and /folder/2 and the third has no link.
    const bool last = i == m_breadcrumbPath.size() - 1;
    out.append(
        {folder.title, last ? std::nullopt : std::optional<QString>(QStringLiteral("/folder/") + folder.id)});
  }
  return out;
}

// Walks from the folder up through its parents and prepends each one, so the result runs from the
// topmost ancestor down to the folder. If 3 lies in 2 and 2 in 1, the path grows from [3] to [2,
// 3] to [1, 2, 3].
QList<TeacherFolder> FolderDetailViewModel::buildBreadcrumbPath(const TeacherFolder& folder,
                                                                const QList<TeacherFolder>& folders) {
  QHash<QString, TeacherFolder> index;
  for (const TeacherFolder& f : folders) index.insert(f.id, f);
  QList<TeacherFolder> path;
  QSet<QString> seen;
  TeacherFolder current = folder;
  while (true) {
    path.prepend(current);
    seen.insert(current.id);
    const std::optional<QString> parent = current.parentFolderId;
    // The walk ends at a folder without a parent, at a parent missing from the list, or at one
    // already visited. The last test keeps a loop in the data from running forever: if 1 and 2
    // name each other as parent, starting at 1 gives [2, 1] and stops.
    if (!parent || parent->isEmpty() || !index.contains(*parent) || seen.contains(*parent)) break;
    current = index.value(*parent);
  }
  return path;
}

void FolderDetailViewModel::togglePanel() {
  m_panelShown = !m_panelShown;
  Q_EMIT changed();
}

// The counter makes the key differ when the same video is opened again: id 5 opened twice in a row
// gives "video_5_1" and then "video_5_2". With no clip open the key is empty.
QString FolderDetailViewModel::clipKey() const {
  if (!m_clip) return QString();
  return QStringLiteral("video_%1_%2").arg(m_clip->video.id, QString::number(m_clipCounter));
}

void FolderDetailViewModel::openClip(const Video& video, double start, const QString& word) {
  m_clip = LibraryClip{video, start, word};
  ++m_clipCounter;
  Q_EMIT changed();
}

void FolderDetailViewModel::closeClip() {
  m_clip.reset();
  // The next clip counts from 1 again; until then clipKey returns an empty string.
  m_clipCounter = 0;
  Q_EMIT changed();
}

void FolderDetailViewModel::loadFolderData() { m_tasks.launch(_loadFolderData(), QStringLiteral("load")); }

// Several loads may overlap, for instance a refresh during a reload after an edit. Each takes a
// number from m_loadCounter, and only the latest one may change the page's state.
QCoro::Task<void> FolderDetailViewModel::_loadFolderData() {
  const int load = ++m_loadCounter;
  // A copy, since m_folderId can change while the answers are awaited.
  const QString folderId = m_folderId;
  m_loading = true;
  Q_EMIT changed();
  // If load 2 starts while load 1 waits, load 1 finds the counter at 2 and leaves without touching
  // m_loading, which by then belongs to load 2.
  const auto current = [this, load, folderId] { return m_loadCounter == load && m_folderId == folderId; };
  say(QStringLiteral("Loading folder data for folderId: ") + folderId);
  // The three requests are under way before any answer is awaited.
  const SharedTask<TeacherFolder> folderRequest(m_folderService.getFolder(folderId));
  const SharedTask<QList<Video>> videosRequest(m_videoService.getMyLocalVideos());
  const SharedTask<QList<TeacherFolder>> foldersRequest(m_folderService.getMyFolders());
  try {
    // The answers are awaited one after another, and the first failure goes to the catch below, so
    // no partial result is ever published.
    auto folderStep = m_tasks.guarded(awaitShared(folderRequest));
    const TeacherFolder folder = co_await folderStep;
    auto videosStep = m_tasks.guarded(awaitShared(videosRequest));
    QList<Video> videos = co_await videosStep;
    auto foldersStep = m_tasks.guarded(awaitShared(foldersRequest));
    QList<TeacherFolder> folders = co_await foldersStep;

    say(QStringLiteral("Loaded folder: ") + folder.title + QStringLiteral(", parent_folder_id: ") +
        folder.parentFolderId.value_or(QStringLiteral("null")));
    say(QStringLiteral("Total folders: %1, Total videos: %2").arg(folders.size()).arg(videos.size()));
    QList<Video> own;
    QHash<QString, int> videoCounts;
    // One pass counts the videos of every folder and collects those of this one. Videos outside
    // any folder are skipped.
    for (const Video& video : videos) {
      if (!video.folderId) continue;
      ++videoCounts[*video.folderId];
      if (*video.folderId == folder.id) own.append(video);
    }
    QList<TeacherFolder> subfolders;
    QHash<QString, int> subfolderCounts;
    for (const TeacherFolder& f : folders) {
      // Top-level folders have a missing or an empty parent id; both are skipped, as neither is
      // anyone's subfolder.
      if (!f.parentFolderId || f.parentFolderId->isEmpty()) continue;
      ++subfolderCounts[*f.parentFolderId];
      if (*f.parentFolderId == folder.id) subfolders.append(f);
    }
    say(QStringLiteral("Found %1 subfolders for folder %2").arg(subfolders.size()).arg(folder.id));
    for (const TeacherFolder& f : subfolders)
      say(QStringLiteral("  - Subfolder: %1 (id: %2, parent: %3)").arg(f.title, f.id, *f.parentFolderId));
    // Counts only for the cells shown: the maps stay small on large libraries.
    QHash<QString, int> shownVideoCounts;
    QHash<QString, int> shownSubfolderCounts;
    for (const TeacherFolder& f : subfolders) {
      // value() gives 0 for an id that was never counted, so an empty subfolder is stored with an
      // explicit 0.
      shownVideoCounts.insert(f.id, videoCounts.value(f.id));
      shownSubfolderCounts.insert(f.id, subfolderCounts.value(f.id));
    }
    QList<TeacherFolder> path = buildBreadcrumbPath(folder, folders);
    QStringList titles;
    for (const TeacherFolder& f : path) titles << f.title;
    say(QStringLiteral("Breadcrumb path: ") + titles.join(QStringLiteral(" / ")));
    // Checked after the last wait. Nothing below suspends, so all fields change together and a
    // stale load changes none of them.
    if (!current()) co_return;
    m_folder = folder;
    m_videos = std::move(own);
    m_subfolders = std::move(subfolders);
    m_allFolders = std::move(folders);
    m_videoCounts = std::move(shownVideoCounts);
    m_subfolderCounts = std::move(shownSubfolderCounts);
    m_breadcrumbPath = std::move(path);
    // Cleared before the signals, because the screen's redraw reads it and would otherwise stay on
    // the spinner.
    m_loading = false;
    Q_EMIT itemsChanged();
    Q_EMIT changed();
  } catch (const std::exception& e) {
    say(QStringLiteral("Error loading folder data: ") + exceptionText(e));
    say(QStringLiteral("Stack trace: ") + traceOf(e));
    // A stale load fails without a notice: the newer one reports its own outcome.
    if (!current()) co_return;
    // Folder and lists keep their earlier values, so after a failed reload the old content is
    // shown again.
    m_loading = false;
    Q_EMIT changed();
    notify(QStringLiteral("Failed to load folder: ") + exceptionText(e), LibraryNoticeKind::info);
  }
}

// Not a coroutine itself: it builds the guarded write and returns the task of reportMove, which is
// given both texts, the notifier and a reload to call.
QCoro::Task<bool> FolderDetailViewModel::_moveVideo(QString videoId, QString targetFolderId) {
  return reportMove(m_tasks.guarded(moveKeepingCut(m_folderService, m_videoService,
                                                   MoveClipboardItemType::video, videoId, targetFolderId)),
                    QStringLiteral("Failed to move video: "), QStringLiteral("Video moved successfully"),
                    notifier(), [this] { loadFolderData(); });
}

QCoro::Task<bool> FolderDetailViewModel::_moveFolder(QString folderId, QString targetParentId) {
  return reportMove(m_tasks.guarded(moveKeepingCut(m_folderService, m_videoService,
                                                   MoveClipboardItemType::folder, folderId, targetParentId)),
                    QStringLiteral("Failed to move folder: "), QStringLiteral("Folder moved successfully"),
                    notifier(), [this] { loadFolderData(); });
}

QCoro::Task<void> FolderDetailViewModel::_moveClipboardItemHere() {
  auto& clipboard = MoveClipboardController::instance();
  // Ends silently when a paste is already running, when nothing is cut, or when the clipboard does
  // not allow this folder as a target.
  if (m_moving || !clipboard.item() || !clipboard.canMoveTo(m_folderId)) co_return;
  // A copy, because the write clears the clipboard's own item.
  const MoveClipboardItem item = *clipboard.item();
  const bool folder = item.type() == MoveClipboardItemType::folder;
  // Set before the first wait, so that a second click on the banner is turned away by the check
  // above.
  m_moving = true;
  Q_EMIT changed();
  // The paste clears the cut as part of the write, also when the screen
  // closes before the service answers. A failure is reported by the result;
  // the step throws only when the screen is gone.
  auto paste =
      m_tasks.guarded(moveKeepingCut(m_folderService, m_videoService, item.type(), item.id(), m_folderId));
  const QString failure =
      folder ? QStringLiteral("Failed to move folder: ") : QStringLiteral("Failed to move video: ");
  const QString success =
      folder ? QStringLiteral("Folder moved successfully") : QStringLiteral("Video moved successfully");
  auto step = reportMove(std::move(paste), failure, success, notifier(), [this] { loadFolderData(); });
  co_await step;
  m_moving = false;
  Q_EMIT changed();
}

// The current folder is recorded as the item's origin. A missing or empty title is replaced, so
// the clipboard has something to show.
void FolderDetailViewModel::_cutVideo(const Video& video) {
  const QString title = video.title && !video.title->isEmpty() ? *video.title : QStringLiteral("Untitled");
  MoveClipboardController::instance().cut(video.id, QStringLiteral("library"), m_folderId, title,
                                          MoveClipboardItemType::video);
}

// The ids of the folder's subtree go along with the cut. They are computed from m_allFolders
// because m_subfolders reaches only one level down.
void FolderDetailViewModel::_cutSubfolder(const TeacherFolder& folder) {
  MoveClipboardController::instance().cut(folder.id, QStringLiteral("library"), m_folderId, folder.title,
                                          MoveClipboardItemType::folder,
                                          folderSubtreeIds(folder, m_allFolders));
}

void FolderDetailViewModel::dropOnFolder(const QString& payload, const QString& folderId) {
  m_tasks.launch(_dropOnFolder(payload, folderId), QStringLiteral("drop"));
}

// A payload that cannot be parsed is ignored. Both parameters are copies, as the drop handler's
// references need not last as long as the task.
QCoro::Task<void> FolderDetailViewModel::_dropOnFolder(QString payload, QString folderId) {
  const std::optional<MoveDragItem> item = parseMoveDragPayload(payload);
  if (!item) co_return;
  if (item->type == MoveClipboardItemType::folder) {
    // A folder dropped on its own card would become its own parent, so the drop ends here without
    // a request or a notice.
    if (item->id == folderId) co_return;
    auto step = m_tasks.guarded(_moveFolder(item->id, folderId));
    co_await step;
  } else {
    auto step = m_tasks.guarded(_moveVideo(item->id, folderId));
    co_await step;
  }
}

// Success leads to the library page and not to a reload of this one. On failure the page stays,
// with an error notice.
QCoro::Task<bool> FolderDetailViewModel::_createSubfolder(FolderForm form, QString parentFolderId) {
  try {
    auto step = m_tasks.guarded(
        createFolderKeepingCut(m_folderService, newFolderFrom(form, parentFolderId), heldFolderIds()));
    co_await step;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Failed to create subfolder: ") + exceptionText(e), LibraryNoticeKind::error);
    co_return false;
  }
  notify(QStringLiteral("Subfolder created successfully"), LibraryNoticeKind::success);
  Q_EMIT navigationRequested(QStringLiteral("/library"), QVariant());
  co_return true;
}

QCoro::Task<bool> FolderDetailViewModel::_editSubfolder(TeacherFolder folder, FolderForm form) {
  // Declared outside the try block, since the service's answer is needed after it to replace the
  // list entry.
  TeacherFolder updated;
  try {
    auto step =
        m_tasks.guarded(sendFolderForm(m_folderService, folder, form));
    updated = co_await step;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Failed to update subfolder: ") + exceptionText(e), LibraryNoticeKind::error);
    co_return false;
  }
  // A load that applied meanwhile may have dropped the entry: then the
  // list stays as that load left it.
  const qsizetype at = indexById(m_subfolders, folder.id);
  if (at >= 0) {
    // Only the card's entry is replaced, so the new data shows without waiting. m_allFolders still
    // has the old entry until the reload below has been applied.
    m_subfolders[at] = updated;
    applyItemsChange();
  }
  notify(QStringLiteral("Subfolder updated successfully"), LibraryNoticeKind::success);
  loadFolderData();
  co_return true;
}

QCoro::Task<bool> FolderDetailViewModel::_deleteSubfolder(QString folderId) {
  try {
    auto step = m_tasks.guarded(deleteFolderKeepingCut(m_folderService, folderId, m_allFolders));
    co_await step;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Failed to delete subfolder: ") + exceptionText(e), LibraryNoticeKind::error);
    co_return false;
  }
  // The position is looked up after the wait, because a load applied in the meantime may have
  // moved or removed the entry.
  const qsizetype at = indexById(m_subfolders, folderId);
  if (at >= 0) {
    m_subfolders.removeAt(at);
    applyItemsChange();
  }
  notify(QStringLiteral("Subfolder deleted successfully"), LibraryNoticeKind::success);
  // Brings m_allFolders up to date, which otherwise would still list the deleted folder for the
  // next cut or delete.
  loadFolderData();
  co_return true;
}

// Unlike a folder edit, this ends without a reload: the entry in m_videos is replaced by the
// service's answer and the other lists stay as they are.
QCoro::Task<bool> FolderDetailViewModel::_editVideo(Video video, FolderForm form) {
  Video updated;
  try {
    auto step = m_tasks.guarded(sendVideoForm(m_videoService, video, form));
    updated = co_await step;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Failed to update video: ") + exceptionText(e), LibraryNoticeKind::error);
    co_return false;
  }
  const qsizetype at = indexById(m_videos, video.id);
  if (at >= 0) {
    m_videos[at] = updated;
    applyItemsChange();
  }
  notify(QStringLiteral("Video updated successfully"), LibraryNoticeKind::success);
  co_return true;
}

QCoro::Task<bool> FolderDetailViewModel::_deleteVideo(QString videoId) {
  try {
    auto step = m_tasks.guarded(deleteVideoKeepingCut(m_videoService, videoId));
    co_await step;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Failed to delete video: ") + exceptionText(e), LibraryNoticeKind::error);
    co_return false;
  }
  // The id is absent if a load has already dropped the video; then the list stays as it is and
  // success is still reported.
  const qsizetype at = indexById(m_videos, videoId);
  if (at >= 0) {
    // No count needs correcting, since m_videoCounts covers the subfolders and not the videos
    // lying directly in this folder.
    m_videos.removeAt(at);
    applyItemsChange();
  }
  notify(QStringLiteral("Video deleted successfully"), LibraryNoticeKind::success);
  co_return true;
}

// Call this after changing m_subfolders or m_videos. The order matters: the grid takes its new
// items on the first signal, before the second one redraws the page.
void FolderDetailViewModel::applyItemsChange() {
  Q_EMIT itemsChanged();
  Q_EMIT changed();
}

// The title is inserted by a single arg call, so a title that itself contains "%1" appears
// unchanged.
QString FolderDetailViewModel::deleteQuestion(const QString& title) {
  return QStringLiteral("Are you sure you want to delete \"%1\"? This action cannot be undone.").arg(title);
}

// A missing and an empty title are treated alike. The substitute is worded to fit inside a
// sentence, unlike the "Untitled" used for a cut video.
QString FolderDetailViewModel::videoTitleForQuestion(const Video& video) {
  return video.title && !video.title->isEmpty() ? *video.title : QStringLiteral("this video");
}
