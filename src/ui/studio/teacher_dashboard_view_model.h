#pragma once

// The state and the operations of Creator Studio at "/teacher/dashboard",
// without widgets: the teacher's collections as a tree shown one level at a
// time (the top-level collections at the root, or one open collection with
// its subcollections and lessons), the counts of the cards shown, the path
// of the open collection, the pending membership requests, and the actions
// on collections once their dialogs have answered. The dialogs come through
// StudioDialogs, so that tests answer them without widgets.
//
// Loads of either kind (everything, or one collection) and the count fetch
// that follows each apply only while no later load has started: opening
// collection B while A's answer is on its way keeps B open.

#include "core/base/async.h"
#include "core/community/subscription.h"
#include "core/community/subscription_service.h"
#include "core/library/move_clipboard.h"
#include "core/library/teacher_folder.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video.h"
#include "core/library/video_service.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class MoveClipboardItem;

// What the screen's dialogs answer. Each completes once its dialog has
// closed; a dismissed dialog answers false.
class StudioDialogs {
 public:
  StudioDialogs() = default;
  virtual ~StudioDialogs() = default;
  StudioDialogs(const StudioDialogs&) = delete;
  StudioDialogs& operator=(const StudioDialogs&) = delete;

  // Creates a collection (no `folder`; `parentId` preselected, the teacher
  // may pick another) or edits `folder`; the collection as saved, none when
  // nothing was.
  virtual DialogTask<std::optional<TeacherFolder>> collectionDialog(QList<TeacherFolder> folders,
                                                                    std::optional<TeacherFolder> folder,
                                                                    std::optional<QString> parentId) = 0;
  // Posts a lesson into `collectionId` (none: the dialog's own choice);
  // true once a lesson was posted.
  virtual DialogTask<bool> postDialog(QList<TeacherFolder> folders, std::optional<QString> collectionId) = 0;
  // "Delete Collection": true for "Delete".
  virtual DialogTask<bool> confirmDelete(TeacherFolder folder) = 0;
  // "Edit Lesson" over `video`: true once it was saved.
  virtual DialogTask<bool> editVideoDialog(Video video) = 0;
  // "Delete Video": true for "Delete".
  virtual DialogTask<bool> confirmDeleteVideo(Video video) = 0;
};

enum class StudioNoticeKind { success, info };

// One crumb after the Studio section: the collection it opens, none for
// the last.
struct StudioCrumb {
  QString label;
  std::optional<TeacherFolder> target;
};

class TeacherDashboardViewModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TeacherDashboardViewModel)

 public:
  explicit TeacherDashboardViewModel(std::unique_ptr<StudioDialogs> dialogs, QObject* parent = nullptr);
  ~TeacherDashboardViewModel() override;

  const QList<TeacherFolder>& allFolders() const { return m_allFolders; }
  const QList<SubscriberInfo>& pendingRequests() const { return m_pendingRequests; }
  bool isLoading() const { return m_loading; }
  // None at the root.
  const std::optional<TeacherFolder>& currentFolder() const { return m_currentFolder; }
  std::optional<QString> currentFolderId() const;
  const QList<TeacherFolder>& subfolders() const { return m_subfolders; }
  const QList<Video>& videos() const { return m_videos; }
  // None until the collection's count request has answered, and when it
  // failed: the number is not known, and showing 0 would invite deleting a
  // collection that holds lessons.
  std::optional<int> videoCount(const QString& folderId) const;
  std::optional<int> subfolderCount(const QString& folderId) const;
  const QList<TeacherFolder>& path() const { return m_path; }
  bool isMoving() const { return m_moving; }

  // Entries of all collections whose parent id is missing or empty, in list order.
  QList<TeacherFolder> _topLevelFolders() const;
  // "Create Post" in the title bar needs a collection to post into.
  bool canCreatePost() const { return !m_allFolders.isEmpty(); }
  // The crumbs after the Studio section: none at the root.
  QList<StudioCrumb> crumbs() const;
  // The section label goes to the root only while a collection is open.
  bool isSectionTappable() const { return m_currentFolder.has_value(); }
  // The move banner's target title.
  QString moveTargetTitle() const;

  // Top-level ancestor first, `folder` last, through the parent ids of
  // `folders`; stops at a parent that is absent, empty, unknown or already
  // in the path.
  static QList<TeacherFolder> folderPathFrom(const TeacherFolder& folder,
                                             const QList<TeacherFolder>& folders);
  QList<TeacherFolder> _folderPathFrom(const TeacherFolder& folder) const {
    return folderPathFrom(folder, m_allFolders);
  }
  // "Are you sure you want to delete "<title>"? Videos in this collection ..."
  static QString deleteMessage(const QString& title);
  // "Delete "<title>"? This cannot be undone.", "this video" without a title.
  static QString deleteVideoMessage(const Video& video);
  // Whether a decision on this request is under way; its buttons wait.
  bool isDeciding(const QString& subscriptionId) const { return m_deciding.contains(subscriptionId); }

  // Fire-and-forget forms of the loads and actions, for the views.
  void start();
  void launch(QCoro::Task<void> task, const QString& what) { m_tasks.launch(std::move(task), what); }
  void launch(DialogTask<void> dialog, const QString& what) { m_tasks.launch(std::move(dialog), what); }
  // Runs a step once the view has painted its next frame; without one (no
  // view) the count requests go out at once.
  void setAfterFrame(std::function<void(std::function<void()> step)> afterFrame) {
    m_afterFrame = std::move(afterFrame);
  }

  QCoro::Task<void> _loadData();
  void _loadRootCounts();
  QCoro::Task<void> _loadFolderDetail(QString folderId);
  // By value: the path it replaces may hold the folder it is given.
  void _openFolder(TeacherFolder folder);
  void _goRoot();
  void _goUp();
  QCoro::Task<void> _refreshCurrentView();

  QCoro::Task<void> _createFolder(std::optional<TeacherFolder> parent);
  QCoro::Task<void> _showCreated(TeacherFolder saved);
  QCoro::Task<void> _editFolder(TeacherFolder folder);
  QCoro::Task<void> _togglePublish(TeacherFolder folder);
  QCoro::Task<void> _deleteFolder(TeacherFolder folder);
  QCoro::Task<void> _sendFolderDeletion(TeacherFolder folder);
  void _cutFolder(const TeacherFolder& folder);
  void _cutVideo(const Video& video);
  QCoro::Task<void> _editVideo(Video video);
  QCoro::Task<void> _deleteVideo(Video video);
  QCoro::Task<void> _sendVideoDeletion(Video video);
  // A second decision on a request while one runs sends nothing.
  QCoro::Task<void> _approveSubscription(QString subscriptionId);
  QCoro::Task<void> _rejectSubscription(QString subscriptionId);
  QCoro::Task<void> _createPost(std::optional<QString> collectionId);

  // The banner's "Move Here".
  QCoro::Task<void> _moveClipboardItemHere();
  QCoro::Task<bool> _moveFolder(QString folderId, std::optional<QString> target);
  QCoro::Task<bool> _moveVideo(QString videoId, std::optional<QString> target);

 Q_SIGNALS:
  // Anything changed: the title bar, the breadcrumb, the menu's count.
  void changed();
  // The view (root or collection) or its lists changed: the body is rebuilt.
  void contentChanged();
  // Only the count maps changed: the cards shown take their new counts.
  void countsChanged();
  // One collection's counts were read.
  void countChanged(const QString& folderId);
  // Every count request of the latest read has ended, answered or failed.
  void countsRead();
  void noticeRequested(const QString& text, StudioNoticeKind kind);
  // The pending requests, or which of them are being decided, changed.
  void requestsChanged();

 private:
  // The counts of each collection, fetched all at once; each applied as it
  // answers, while `load` is still the latest.
  void startCounts(TaskScope::Load load, QStringList folderIds);
  QCoro::Task<void> loadCounts(TaskScope::Load load, QStringList folderIds);
  QCoro::Task<void> loadCount(TaskScope::Load load, QString folderId);
  void notify(const QString& text, StudioNoticeKind kind) { Q_EMIT noticeRequested(text, kind); }
  void applyContent();
  bool isOpen(const QString& folderId) const { return m_currentFolder && m_currentFolder->id == folderId; }
  QCoro::Task<void> decide(QString subscriptionId, bool approve);
  // Keeps the list of all collections, and the blocked ids of a collection
  // cut above it, current with a collection made since the last full load.
  void rememberCreated(const TeacherFolder& folder);

  std::unique_ptr<StudioDialogs> m_dialogs;
  std::function<void(std::function<void()>)> m_afterFrame;
  TeacherFolderService m_folderService;
  SubscriptionService m_subscriptionService;
  VideoService m_videoService;
  QList<TeacherFolder> m_allFolders;
  QList<SubscriberInfo> m_pendingRequests;
  bool m_loading = true;
  std::optional<TeacherFolder> m_currentFolder;
  QList<TeacherFolder> m_subfolders;
  QList<Video> m_videos;
  QHash<QString, int> m_videoCounts;
  QHash<QString, int> m_subfolderCounts;
  QSet<QString> m_countsOnTheirWay;  // of the latest read
  QList<TeacherFolder> m_path;
  bool m_moving = false;
  QSet<QString> m_deciding;
  TaskScope m_tasks{QStringLiteral("TeacherDashboardViewModel")};
  // The lists of pending requests: a decision overtakes those asked for
  // before it, as a newer load would.
  TaskScope m_requestLists{QStringLiteral("TeacherDashboardViewModel requests")};
};
