#pragma once

// The state and the operations of the "/library" screen, without widgets:
// the user's local videos and library folders with the counts of each
// folder, the loading flag, the vocabulary panel's flag, the clip that the
// panel opened, and the moves through the move clipboard and drops. The
// screen shows the dialogs and hands their results to the operations here.
// Every change emits changed(); what the user must be told goes out through
// noticeRequested().

#include "core/base/async.h"
#include "core/library/teacher_folder.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video.h"
#include "core/library/video_service.h"
#include "ui/library/library_panel_model.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The kinds of the notifications the screen shows (the view maps them to
// the kit's toast kinds).
enum class LibraryNoticeKind { success, error, info };

// What the folder dialog hands back when it was confirmed.
struct FolderForm {
  QString title;
  QString description;
  std::optional<QString> pickedImage;  // a local image file
};

// The requests a confirmed folder or video dialog makes. The page sends
// them, and so does the write that runs when the page went while the dialog
// faded out: both build them here.
NewFolder newFolderFrom(const FolderForm& form, const std::optional<QString>& parentFolderId);
// An edit sends what the user changed in the form onto the record as the
// service holds it at the time of the write (core/library/record_edits.h).
QCoro::Task<TeacherFolder> sendFolderForm(const TeacherFolderService& folders, const TeacherFolder& folder,
                                          const FolderForm& form);
QCoro::Task<Video> sendVideoForm(const VideoService& videos, const Video& video, const FolderForm& form);

// The clip that the vocabulary panel opened.
struct LibraryClip {
  Video video;
  double start = 0;
  QString word;
};

class MyLibraryViewModel final : public QObject, public LibraryPanelModel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MyLibraryViewModel)

 public:
  static constexpr int kTitleMaxLength = 30;

  explicit MyLibraryViewModel(QObject* parent = nullptr);
  ~MyLibraryViewModel() override;

  const QList<Video>& videos() const override { return m_videos; }
  const QList<TeacherFolder>& topLevelFolders() const { return m_topLevelFolders; }
  const QList<TeacherFolder>& allFolders() const { return m_allFolders; }
  bool isLoading() const { return m_loading; }
  int videoCount(const QString& folderId) const { return m_videoCounts.value(folderId); }
  int subfolderCount(const QString& folderId) const { return m_subfolderCounts.value(folderId); }
  const QHash<QString, int>& videoCounts() const { return m_videoCounts; }
  const QHash<QString, int>& subfolderCounts() const { return m_subfolderCounts; }

  bool isPanelShown() const override { return m_panelShown; }
  void togglePanel();
  const std::optional<LibraryClip>& clip() const override { return m_clip; }
  int clipCounter() const { return m_clipCounter; }
  // "video_<id>_<counter>": every navigation from the panel gives a new key.
  QString clipKey() const override;
  // The panel's navigate action.
  void openClip(const Video& video, double start, const QString& word) override;
  // The clip player's close action.
  void closeClip() override;

  bool isPasting() const { return m_pasting; }
  // Whether the banner's "Move Here" would paste at the top level.
  static bool canPasteAtTopLevel();

  // "Title is required" for a blank title, else none.
  static std::optional<QString> titleError(const QString& title);

  // Starts a load that replaces any running one.
  void loadData();
  QCoro::Task<void> _loadData();

  // The operations after their dialog was confirmed. Each tells whether it
  // succeeded and reports its outcome through noticeRequested().
  QCoro::Task<bool> _createFolder(FolderForm form, std::optional<QString> parentFolderId);
  QCoro::Task<bool> _editFolder(TeacherFolder folder, FolderForm form);
  QCoro::Task<bool> _deleteFolder(TeacherFolder folder);
  TeacherFolderService folderService() const { return m_folderService; }
  void _cutFolder(const TeacherFolder& folder);
  // The banner's move action: pastes the held folder at the top level.
  QCoro::Task<void> _moveClipboardItemHere();
  QCoro::Task<bool> _moveFolder(QString folderId, std::optional<QString> newParentId);
  QCoro::Task<bool> _moveVideo(QString videoId, QString folderId);
  // A payload dropped on the card of `folderId` ("folder:<id>", "video:<id>").
  void dropOnFolder(const QString& payload, const QString& folderId);
  // Runs after "Add Video" finished, whatever its outcome.
  void videosAdded();

 Q_SIGNALS:
  void changed();
  // The folder lists were replaced or a folder removed (the grid rebuilds).
  void foldersChanged();
  void noticeRequested(const QString& text, LibraryNoticeKind kind);

 private:
  void notify(const QString& text, LibraryNoticeKind kind) { Q_EMIT noticeRequested(text, kind); }
  // notify() as the move reports take it.
  std::function<void(const QString&, LibraryNoticeKind)> notifier() {
    return [this](const QString& text, LibraryNoticeKind kind) { notify(text, kind); };
  }
  static void printCreateLines(const FolderForm& form);
  QCoro::Task<void> _dropOnFolder(QString payload, QString folderId);

  VideoService m_videoService;
  TeacherFolderService m_folderService;
  QList<Video> m_videos;
  QList<TeacherFolder> m_topLevelFolders;
  QList<TeacherFolder> m_allFolders;
  bool m_loading = true;
  QHash<QString, int> m_videoCounts;
  QHash<QString, int> m_subfolderCounts;
  bool m_panelShown = false;
  std::optional<LibraryClip> m_clip;
  int m_clipCounter = 0;
  bool m_pasting = false;
  TaskScope m_tasks{QStringLiteral("MyLibraryViewModel")};
};
