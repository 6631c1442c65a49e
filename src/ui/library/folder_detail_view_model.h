#pragma once

// The state and the operations of the "/folder/<id>" screen, without
// widgets: the folder shown with its own videos and direct subfolders, the
// counts of each subfolder, the breadcrumb path, the vocabulary panel's flag
// and clip, the moves through the move clipboard and drops, and what the
// item dialogs change once confirmed. Every change emits changed(); a change
// of the cells emits itemsChanged() too (a change of the move clipboard does
// not: it only redraws opacity).

#include "core/base/async.h"
#include "core/library/teacher_folder.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video.h"
#include "core/library/video_service.h"
#include "ui/library/library_panel_model.h"
#include "ui/library/my_library_view_model.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// One cell of the grid: a subfolder with both counts, or a video.
struct FolderItem {
  std::optional<TeacherFolder> folder;
  std::optional<Video> video;
  std::optional<int> videoCount;
  std::optional<int> subfolderCount;
};

// One crumb after the Library section; a location to go to (with the title
// handed over), none for the folder shown.
struct FolderCrumb {
  QString label;
  std::optional<QString> location;
};

class FolderDetailViewModel final : public QObject, public LibraryPanelModel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FolderDetailViewModel)

 public:
  FolderDetailViewModel(QString folderId, std::optional<QString> initialTitle, QObject* parent = nullptr);
  ~FolderDetailViewModel() override;

  const QString& folderId() const { return m_folderId; }
  const std::optional<QString>& initialTitle() const { return m_initialTitle; }
  // The route changed on the same screen: drops the folder and the path and
  // loads again; the panel flag and a clip stay.
  void setFolderId(QString folderId);

  const std::optional<TeacherFolder>& folder() const { return m_folder; }
  // The folder's title, "Folder" while none is loaded.
  QString title() const;
  const QList<Video>& videos() const override { return m_videos; }
  const QList<TeacherFolder>& subfolders() const { return m_subfolders; }
  const QList<TeacherFolder>& allFolders() const { return m_allFolders; }
  // The folders shown or known now: none of them is a folder created next.
  HeldIds heldFolderIds() const { return heldIdsOf(m_allFolders) + heldIdsOf(m_subfolders); }
  bool isLoading() const { return m_loading; }
  int videoCount(const QString& folderId) const { return m_videoCounts.value(folderId); }
  int subfolderCount(const QString& folderId) const { return m_subfolderCounts.value(folderId); }
  const QList<TeacherFolder>& breadcrumbPath() const { return m_breadcrumbPath; }
  int loadCounter() const { return m_loadCounter; }

  // Subfolder cells first, then video cells, in the lists' order.
  QList<FolderItem> items() const;
  // The crumbs after the Library section.
  QList<FolderCrumb> crumbs() const;
  // Root first, `folder` last; follows parent ids through `folders` (a
  // later folder with the same id wins) and stops at a parent that is
  // absent, empty, unknown or already in the path.
  static QList<TeacherFolder> buildBreadcrumbPath(const TeacherFolder& folder,
                                                  const QList<TeacherFolder>& folders);

  bool isPanelShown() const override { return m_panelShown; }
  void togglePanel();
  const std::optional<LibraryClip>& clip() const override { return m_clip; }
  int clipCounter() const { return m_clipCounter; }
  QString clipKey() const override;
  void openClip(const Video& video, double start, const QString& word) override;
  void closeClip() override;

  bool isMoving() const { return m_moving; }

  // Starts a load; only the newest load applies its answer.
  void loadFolderData();
  QCoro::Task<void> _loadFolderData();

  QCoro::Task<bool> _moveVideo(QString videoId, QString targetFolderId);
  QCoro::Task<bool> _moveFolder(QString folderId, QString targetParentId);
  // The banner's "Move Here": pastes the held item into this folder.
  QCoro::Task<void> _moveClipboardItemHere();
  void _cutVideo(const Video& video);
  void _cutSubfolder(const TeacherFolder& folder);
  // A payload dropped on the card of subfolder `folderId`.
  void dropOnFolder(const QString& payload, const QString& folderId);
  QCoro::Task<void> _dropOnFolder(QString payload, QString folderId);

  // The item dialogs' operations once confirmed; each tells whether the
  // service call succeeded and reports through noticeRequested().
  QCoro::Task<bool> _createSubfolder(FolderForm form, QString parentFolderId);
  QCoro::Task<bool> _editSubfolder(TeacherFolder folder, FolderForm form);
  QCoro::Task<bool> _deleteSubfolder(QString folderId);
  QCoro::Task<bool> _editVideo(Video video, FolderForm form);
  QCoro::Task<bool> _deleteVideo(QString videoId);
  TeacherFolderService folderService() const { return m_folderService; }
  VideoService videoService() const { return m_videoService; }

  // "Are you sure you want to delete "<title>"? This action cannot be undone."
  static QString deleteQuestion(const QString& title);
  // The video's title in its delete question: "this video" without one.
  static QString videoTitleForQuestion(const Video& video);

 Q_SIGNALS:
  void changed();
  void itemsChanged();
  void noticeRequested(const QString& text, LibraryNoticeKind kind);
  void navigationRequested(const QString& location, const QVariant& extra);

 private:
  void notify(const QString& text, LibraryNoticeKind kind) { Q_EMIT noticeRequested(text, kind); }
  // notify() as the move reports take it.
  std::function<void(const QString&, LibraryNoticeKind)> notifier() {
    return [this](const QString& text, LibraryNoticeKind kind) { notify(text, kind); };
  }
  void applyItemsChange();

  VideoService m_videoService;
  TeacherFolderService m_folderService;
  QString m_folderId;
  std::optional<QString> m_initialTitle;
  std::optional<TeacherFolder> m_folder;
  QList<Video> m_videos;
  QList<TeacherFolder> m_subfolders;
  QList<TeacherFolder> m_allFolders;
  bool m_loading = true;
  QHash<QString, int> m_videoCounts;
  QHash<QString, int> m_subfolderCounts;
  QList<TeacherFolder> m_breadcrumbPath;
  bool m_panelShown = false;
  std::optional<LibraryClip> m_clip;
  int m_clipCounter = 0;
  bool m_moving = false;
  int m_loadCounter = 0;
  TaskScope m_tasks{QStringLiteral("FolderDetailViewModel")};
};
