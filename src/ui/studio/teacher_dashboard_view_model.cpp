#include "ui/studio/teacher_dashboard_view_model.h"

#include "core/base/exceptions.h"
#include "core/library/library_writes.h"
#include "core/library/move_clipboard.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct FolderCounts {
  QString folderId;
  int videos = 0;
  int subfolders = 0;
};

// The service holds no state, so this copy outlives the screen safely. A
// failed request answers none: its card shows that the counts are not known.
QCoro::Task<std::optional<FolderCounts>> countsOf(TeacherFolderService service, QString folderId) {
  try {
    auto request = service.getFolder(folderId);
    const TeacherFolder folder = co_await request;
    co_return FolderCounts{folderId, int(folder.videoCount.value_or(0)), int(folder.folderCount.value_or(0))};
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

// The collection as the header shows it: without its lists and counts.
TeacherFolder withoutContents(TeacherFolder folder) {
  folder.videos.reset();
  folder.subfolders.reset();
  folder.videoCount.reset();
  folder.folderCount.reset();
  return folder;
}

}  // namespace

TeacherDashboardViewModel::TeacherDashboardViewModel(std::unique_ptr<StudioDialogs> dialogs, QObject* parent)
    : QObject(parent), m_dialogs(std::move(dialogs)) {}

TeacherDashboardViewModel::~TeacherDashboardViewModel() = default;

std::optional<QString> TeacherDashboardViewModel::currentFolderId() const {
  if (!m_currentFolder) return std::nullopt;
  return m_currentFolder->id;
}

std::optional<int> TeacherDashboardViewModel::videoCount(const QString& folderId) const {
  const auto found = m_videoCounts.constFind(folderId);
  if (found == m_videoCounts.cend()) return std::nullopt;
  return *found;
}

std::optional<int> TeacherDashboardViewModel::subfolderCount(const QString& folderId) const {
  const auto found = m_subfolderCounts.constFind(folderId);
  if (found == m_subfolderCounts.cend()) return std::nullopt;
  return *found;
}

QList<TeacherFolder> TeacherDashboardViewModel::_topLevelFolders() const {
  QList<TeacherFolder> out;
  for (const TeacherFolder& folder : m_allFolders) {
    if (!folder.parentFolderId || folder.parentFolderId->isEmpty()) out.append(folder);
  }
  return out;
}

QList<StudioCrumb> TeacherDashboardViewModel::crumbs() const {
  QList<StudioCrumb> out;
  if (!m_currentFolder) return out;
  for (qsizetype i = 0; i < m_path.size(); ++i) {
    const bool last = i == m_path.size() - 1;
    out.append({m_path.at(i).title, last ? std::nullopt : std::optional<TeacherFolder>(m_path.at(i))});
  }
  return out;
}

QString TeacherDashboardViewModel::moveTargetTitle() const {
  return m_currentFolder ? m_currentFolder->title : QStringLiteral("Studio collections root");
}

QList<TeacherFolder> TeacherDashboardViewModel::folderPathFrom(const TeacherFolder& folder,
                                                               const QList<TeacherFolder>& folders) {
  QHash<QString, qsizetype> index;
  for (qsizetype i = 0; i < folders.size(); ++i) index.insert(folders.at(i).id, i);
  QList<TeacherFolder> path{folder};
  QSet<QString> seen{folder.id};
  // Parent links that loop would walk for ever; the first repeat ends the path.
  while (true) {
    const std::optional<QString>& parent = path.first().parentFolderId;
    if (!parent || parent->isEmpty() || !index.contains(*parent) || seen.contains(*parent)) break;
    seen.insert(*parent);
    path.prepend(folders.at(index.value(*parent)));
  }
  return path;
}

QString TeacherDashboardViewModel::deleteMessage(const QString& title) {
  return QStringLiteral(
             "Are you sure you want to delete \"%1\"? Videos in this collection will be unlinked. "
             "This cannot be undone.")
      .arg(title);
}

QString TeacherDashboardViewModel::deleteVideoMessage(const Video& video) {
  const QString name = video.title && !video.title->isEmpty() ? *video.title : QStringLiteral("this video");
  return QStringLiteral("Delete \"%1\"? This cannot be undone.").arg(name);
}

void TeacherDashboardViewModel::start() { launch(_loadData(), QStringLiteral("load")); }

void TeacherDashboardViewModel::applyContent() {
  Q_EMIT contentChanged();
  Q_EMIT changed();
}

QCoro::Task<void> TeacherDashboardViewModel::_loadData() {
  const TaskScope::Load load = m_tasks.startLoad();
  const TaskScope::Load requestsLoad = m_requestLists.startLoad();
  m_loading = true;
  applyContent();
  std::optional<QList<TeacherFolder>> folders;
  std::optional<QList<SubscriberInfo>> requests;
  std::optional<QString> failure;
  try {
    auto foldersStep = TaskScope::latest(load, m_folderService.getMyFolders(QStringLiteral("creator")));
    folders = co_await foldersStep;
    auto requestsStep = TaskScope::latest(load, m_subscriptionService.getMySubscribers());
    requests = co_await requestsStep;
  } catch (const TaskScope::TaskCancelled&) {
    // A newer load owns the view, or the screen is gone: touch nothing.
    co_return;
  } catch (const std::exception& e) {
    failure = exceptionText(e);
  }
  // The collections that arrived are shown even when the requests failed:
  // keeping the old (on the first load, empty) list would hide them.
  if (folders) {
    m_allFolders = std::move(*folders);
    m_currentFolder.reset();
    m_subfolders.clear();
    m_videos.clear();
    m_videoCounts.clear();
    m_subfolderCounts.clear();
    m_path.clear();
  }
  // A list asked for before a decision would bring the decided request back.
  if (requests && !requestsLoad.isLatest()) requests.reset();
  if (requests) m_pendingRequests = std::move(*requests);
  m_loading = false;
  applyContent();
  if (requests) Q_EMIT requestsChanged();
  if (failure) notify(QStringLiteral("Failed to load data: ") + *failure, StudioNoticeKind::info);
  if (!folders) co_return;
  QStringList ids;
  for (const TeacherFolder& folder : _topLevelFolders()) ids << folder.id;
  // Not awaited: a pull ends before the counts arrive.
  startCounts(load, ids);
}

void TeacherDashboardViewModel::_loadRootCounts() {
  const TaskScope::Load load = m_tasks.startLoad();
  QStringList ids;
  for (const TeacherFolder& folder : _topLevelFolders()) ids << folder.id;
  startCounts(load, ids);
}

void TeacherDashboardViewModel::startCounts(TaskScope::Load load, QStringList folderIds) {
  // A count read again is not known until its answer: the one shown before
  // may no longer hold, and a collection shown empty invites its deletion.
  bool dropped = false;
  for (const QString& id : folderIds) {
    dropped = m_videoCounts.remove(id) || dropped;
    dropped = m_subfolderCounts.remove(id) || dropped;
  }
  m_countsOnTheirWay = QSet<QString>(folderIds.cbegin(), folderIds.cend());
  if (dropped) Q_EMIT countsChanged();
  if (!m_afterFrame) {
    launch(loadCounts(load, std::move(folderIds)), QStringLiteral("counts"));
    return;
  }
  // Once the view this load applied is painted: making two thousand
  // requests first held the grid's first frame back by as long again.
  m_afterFrame([this, load, folderIds] { launch(loadCounts(load, folderIds), QStringLiteral("counts")); });
}

QCoro::Task<void> TeacherDashboardViewModel::loadCounts(TaskScope::Load load, QStringList folderIds) {
  if (!load.isLatest()) co_return;
  if (folderIds.isEmpty()) {
    Q_EMIT countsRead();
    co_return;
  }
  std::vector<QCoro::Task<void>> reads;
  reads.reserve(std::size_t(folderIds.size()));
  for (const QString& id : folderIds) reads.push_back(loadCount(load, id));
  auto all = whenAll(std::move(reads));
  co_await all;
}

QCoro::Task<void> TeacherDashboardViewModel::loadCount(TaskScope::Load load, QString folderId) {
  std::optional<FolderCounts> answer;
  try {
    auto read = TaskScope::latest(load, countsOf(m_folderService, folderId));
    answer = co_await read;
  } catch (const TaskScope::TaskCancelled&) {
    co_return;
  }
  // A failed read leaves the collection's counts not known.
  if (answer) {
    m_videoCounts.insert(folderId, answer->videos);
    m_subfolderCounts.insert(folderId, answer->subfolders);
    Q_EMIT countChanged(folderId);
  }
  m_countsOnTheirWay.remove(folderId);
  if (m_countsOnTheirWay.isEmpty()) Q_EMIT countsRead();
}

void TeacherDashboardViewModel::_openFolder(TeacherFolder folder) {
  // The teacher chose this view: it replaces a spinner whose load it drops.
  m_loading = false;
  m_currentFolder = folder;
  m_subfolders.clear();
  m_videos.clear();
  m_path = _folderPathFrom(folder);
  applyContent();
  launch(_loadFolderDetail(folder.id), QStringLiteral("open collection"));
}

QCoro::Task<void> TeacherDashboardViewModel::_loadFolderDetail(QString folderId) {
  const TaskScope::Load load = m_tasks.startLoad();
  TeacherFolder answer;
  QList<TeacherFolder> subfolders;
  QList<Video> videos;
  try {
    auto step = TaskScope::latest(load, m_folderService.getFolder(folderId));
    answer = co_await step;
    for (const Json& entry : answer.subfolders.value_or(QList<Json>()))
      subfolders.append(TeacherFolder::fromJson(entry));
    for (const Json& entry : answer.videos.value_or(QList<Json>())) videos.append(Video::fromJson(entry));
  } catch (const TaskScope::TaskCancelled&) {
    co_return;
  } catch (const std::exception& e) {
    // A load of everything that this one replaced would leave its spinner.
    if (m_loading) {
      m_loading = false;
      applyContent();
    }
    notify(QStringLiteral("Failed to open collection: ") + exceptionText(e), StudioNoticeKind::info);
    co_return;
  }
  m_loading = false;
  m_subfolders = std::move(subfolders);
  m_videos = std::move(videos);
  m_currentFolder = withoutContents(std::move(answer));
  m_path = _folderPathFrom(*m_currentFolder);
  applyContent();
  QStringList ids;
  for (const TeacherFolder& folder : m_subfolders) ids << folder.id;
  startCounts(load, ids);
}

void TeacherDashboardViewModel::_goRoot() {
  m_loading = false;
  m_currentFolder.reset();
  m_subfolders.clear();
  m_videos.clear();
  m_path.clear();
  applyContent();
  _loadRootCounts();
}

void TeacherDashboardViewModel::_goUp() {
  if (m_path.size() <= 1) {
    _goRoot();
    return;
  }
  _openFolder(m_path.at(m_path.size() - 2));
}

QCoro::Task<void> TeacherDashboardViewModel::_refreshCurrentView() {
  if (!m_currentFolder) {
    auto reload = _loadData();
    co_await reload;
  } else {
    auto reload = _loadFolderDetail(m_currentFolder->id);
    co_await reload;
  }
}

// The dialog may save the collection under another parent than the one it
// was opened with: the reload follows where it went.
// The dialog saves the collection itself; the cut rule for it still holds
// when the page went while the dialog faded out.
QCoro::Task<void> TeacherDashboardViewModel::_createFolder(std::optional<TeacherFolder> parent) {
  const std::optional<QString> parentId = parent ? std::optional<QString>(parent->id) : std::nullopt;
  auto creating = TaskScope::afterDialog<std::optional<TeacherFolder>>(
      m_tasks.alive(), m_dialogs->collectionDialog(m_allFolders, std::nullopt, parentId),
      [this](TeacherFolder saved) { return _showCreated(std::move(saved)); },
      [](TeacherFolder saved) -> QCoro::Task<void> {
        MoveClipboardController::instance().blockNewFolder(saved.id, saved.parentFolderId);
        co_return;
      });
  co_await creating;
}

QCoro::Task<void> TeacherDashboardViewModel::_showCreated(TeacherFolder saved) {
  rememberCreated(saved);
  const std::optional<QString> savedParent = normalizedFolderId(saved.parentFolderId);
  if (!savedParent || !m_currentFolder) {
    auto reload = _loadData();
    co_await reload;
  } else {
    auto reload = _loadFolderDetail(*savedParent);
    co_await reload;
  }
}

void TeacherDashboardViewModel::rememberCreated(const TeacherFolder& folder) {
  const bool known = std::any_of(m_allFolders.cbegin(), m_allFolders.cend(),
                                 [&folder](const TeacherFolder& f) { return f.id == folder.id; });
  if (!known) m_allFolders.append(withoutContents(folder));
  // A collection made inside the cut one is below it too.
  MoveClipboardController::instance().blockNewFolder(folder.id, folder.parentFolderId);
}

// The dialog saves while it is open: only the reload is left.
QCoro::Task<void> TeacherDashboardViewModel::_editFolder(TeacherFolder folder) {
  auto shown = m_tasks.viewOnly(m_dialogs->collectionDialog(m_allFolders, folder, std::nullopt));
  const std::optional<TeacherFolder> saved = co_await shown;
  if (!saved) co_return;
  if (isOpen(folder.id)) {
    auto reload = _loadFolderDetail(folder.id);
    co_await reload;
  } else {
    auto reload = _loadData();
    co_await reload;
  }
}

QCoro::Task<void> TeacherDashboardViewModel::_togglePublish(TeacherFolder folder) {
  try {
    if (folder.isPublished) {
      auto step = m_tasks.guarded(m_folderService.unpublishFolder(folder.id));
      co_await step;
    } else {
      auto step = m_tasks.guarded(m_folderService.publishFolder(folder.id));
      co_await step;
    }
  } catch (const std::exception& e) {
    notify(QStringLiteral("Action failed: ") + exceptionText(e), StudioNoticeKind::info);
    co_return;
  }
  notify(
      folder.isPublished ? QStringLiteral("Collection unpublished") : QStringLiteral("Collection published"),
      StudioNoticeKind::success);
  if (isOpen(folder.id)) {
    auto reload = _loadFolderDetail(folder.id);
    co_await reload;
  } else {
    auto reload = _loadData();
    co_await reload;
  }
}

// The deletion the teacher confirmed is sent also when the page went
// while the dialog faded out; the notice and reload are the page's.
QCoro::Task<void> TeacherDashboardViewModel::_deleteFolder(TeacherFolder folder) {
  auto deleting = TaskScope::afterDialog<bool>(
      m_tasks.alive(), m_dialogs->confirmDelete(folder),
      [this, folder](bool) { return _sendFolderDeletion(folder); },
      [service = m_folderService, id = folder.id, folders = m_allFolders](bool) {
        return deleteFolderKeepingCut(service, id, folders);
      });
  co_await deleting;
}

QCoro::Task<void> TeacherDashboardViewModel::_sendFolderDeletion(TeacherFolder folder) {
  try {
    auto step = m_tasks.guarded(deleteFolderKeepingCut(m_folderService, folder.id, m_allFolders));
    co_await step;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Failed to delete: ") + exceptionText(e), StudioNoticeKind::info);
    co_return;
  }
  notify(QStringLiteral("Collection deleted"), StudioNoticeKind::success);
  if (isOpen(folder.id)) _goRoot();
  auto reload = _loadData();
  co_await reload;
}

void TeacherDashboardViewModel::_cutFolder(const TeacherFolder& folder) {
  MoveClipboardController::instance().cut(folder.id, QStringLiteral("creator"), currentFolderId(),
                                          folder.title, MoveClipboardItemType::folder,
                                          folderSubtreeIds(folder, m_allFolders));
}

void TeacherDashboardViewModel::_cutVideo(const Video& video) {
  const QString title =
      video.title && !video.title->isEmpty() ? *video.title : QStringLiteral("Untitled lesson");
  MoveClipboardController::instance().cut(video.id, QStringLiteral("creator"), currentFolderId(), title,
                                          MoveClipboardItemType::video);
}

QCoro::Task<void> TeacherDashboardViewModel::_editVideo(Video video) {
  auto shown = m_tasks.viewOnly(m_dialogs->editVideoDialog(std::move(video)));
  const bool saved = co_await shown;
  if (!saved || !m_currentFolder) co_return;
  auto reload = _loadFolderDetail(m_currentFolder->id);
  co_await reload;
}

QCoro::Task<void> TeacherDashboardViewModel::_deleteVideo(Video video) {
  auto deleting = TaskScope::afterDialog<bool>(
      m_tasks.alive(), m_dialogs->confirmDeleteVideo(video),
      [this, video](bool) { return _sendVideoDeletion(video); },
      [service = m_videoService, id = video.id](bool) { return deleteVideoKeepingCut(service, id); });
  co_await deleting;
}

QCoro::Task<void> TeacherDashboardViewModel::_sendVideoDeletion(Video video) {
  try {
    auto step = m_tasks.guarded(deleteVideoKeepingCut(m_videoService, video.id));
    co_await step;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Failed to delete: ") + exceptionText(e), StudioNoticeKind::info);
    co_return;
  }
  notify(QStringLiteral("Video deleted"), StudioNoticeKind::success);
  if (!m_currentFolder) co_return;
  auto reload = _loadFolderDetail(m_currentFolder->id);
  co_await reload;
}

QCoro::Task<void> TeacherDashboardViewModel::_approveSubscription(QString subscriptionId) {
  auto decision = decide(std::move(subscriptionId), true);
  co_await decision;
}

QCoro::Task<void> TeacherDashboardViewModel::_rejectSubscription(QString subscriptionId) {
  auto decision = decide(std::move(subscriptionId), false);
  co_await decision;
}

QCoro::Task<void> TeacherDashboardViewModel::decide(QString subscriptionId, bool approve) {
  // A double click would send a second decision that fails after the first
  // one succeeded, or an approval and a rejection of the same request.
  if (m_deciding.contains(subscriptionId)) co_return;
  m_deciding.insert(subscriptionId);
  Q_EMIT requestsChanged();
  try {
    if (approve) {
      auto step = m_tasks.guarded(m_subscriptionService.approveSubscription(subscriptionId));
      co_await step;
    } else {
      auto step = m_tasks.guarded(m_subscriptionService.rejectSubscription(subscriptionId));
      co_await step;
    }
  } catch (const std::exception& e) {
    m_deciding.remove(subscriptionId);
    notify((approve ? QStringLiteral("Failed to approve: ") : QStringLiteral("Failed to reject: ")) +
               exceptionText(e),
           StudioNoticeKind::info);
    Q_EMIT requestsChanged();
    co_return;
  }
  m_deciding.remove(subscriptionId);
  // Every list of requests asked for until now may still hold this one.
  m_requestLists.startLoad();
  if (approve)
    notify(QStringLiteral("Subscription approved"), StudioNoticeKind::success);
  else
    notify(QStringLiteral("Subscription rejected"), StudioNoticeKind::info);
  m_pendingRequests.removeIf(
      [&subscriptionId](const SubscriberInfo& request) { return request.subscriptionId == subscriptionId; });
  Q_EMIT requestsChanged();
  Q_EMIT changed();
}

QCoro::Task<void> TeacherDashboardViewModel::_createPost(std::optional<QString> collectionId) {
  auto shown = m_tasks.viewOnly(m_dialogs->postDialog(m_allFolders, std::move(collectionId)));
  const bool posted = co_await shown;
  if (!posted) co_return;
  notify(QStringLiteral("Upload submitted for admin review."), StudioNoticeKind::success);
  if (!m_currentFolder) {
    auto reload = _loadData();
    co_await reload;
  } else {
    auto reload = _loadFolderDetail(m_currentFolder->id);
    co_await reload;
  }
}

QCoro::Task<void> TeacherDashboardViewModel::_moveClipboardItemHere() {
  if (m_moving) co_return;
  auto& clipboard = MoveClipboardController::instance();
  const std::optional<QString> target = currentFolderId();
  if (!clipboard.item() || !clipboard.canMoveTo(target)) co_return;
  const MoveClipboardItemType type = clipboard.item()->type();
  const QString id = clipboard.item()->id();
  m_moving = true;
  Q_EMIT changed();
  // The move ends the cut of this item only, as part of the write: a newer
  // cut made while it ran stays.
  try {
    if (type == MoveClipboardItemType::folder) {
      auto step = m_tasks.guarded(_moveFolder(id, target));
      co_await step;
    } else {
      auto step = m_tasks.guarded(_moveVideo(id, target));
      co_await step;
    }
  } catch (const std::exception&) {
    // The paste may run again; whoever launched it logs the failure.
    m_moving = false;
    Q_EMIT changed();
    throw;
  }
  m_moving = false;
  Q_EMIT changed();
}

QCoro::Task<bool> TeacherDashboardViewModel::_moveFolder(QString folderId, std::optional<QString> target) {
  try {
    auto step = m_tasks.guarded(
        moveKeepingCut(m_folderService, m_videoService, MoveClipboardItemType::folder, folderId, target));
    co_await step;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Failed to move collection: ") + exceptionText(e), StudioNoticeKind::info);
    co_return false;
  }
  // The list of all collections feeds the path and the next cut's blocked
  // ids; a reload of one collection does not renew it.
  for (TeacherFolder& folder : m_allFolders) {
    if (folder.id == folderId) folder.parentFolderId = normalizedFolderId(target);
  }
  auto refresh = m_tasks.guarded(_refreshCurrentView());
  co_await refresh;
  notify(QStringLiteral("Collection moved successfully"), StudioNoticeKind::success);
  co_return true;
}

QCoro::Task<bool> TeacherDashboardViewModel::_moveVideo(QString videoId, std::optional<QString> target) {
  MoveOutcome outcome = MoveOutcome::moved;
  try {
    auto step = m_tasks.guarded(
        moveKeepingCut(m_folderService, m_videoService, MoveClipboardItemType::video, videoId, target));
    outcome = co_await step;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Failed to move video: ") + exceptionText(e), StudioNoticeKind::info);
    co_return false;
  }
  auto refresh = m_tasks.guarded(_refreshCurrentView());
  co_await refresh;
  if (outcome == MoveOutcome::fileStayed) {
    notify(QStringLiteral("Video moved, but its file stayed where it was"), StudioNoticeKind::info);
  } else {
    notify(QStringLiteral("Video moved successfully"), StudioNoticeKind::success);
  }
  co_return true;
}
