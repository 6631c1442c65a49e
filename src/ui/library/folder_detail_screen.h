#pragma once

// The screen at "/folder/<id>": one folder of the user's library with its
// subfolders and videos as one grid of cards, its ancestors as the title
// bar's breadcrumb, the item dialogs, the moves, and the vocabulary panel
// over the folder's own videos whose results play as clips in place of the
// grid. A view over FolderDetailViewModel.

#include "core/base/async.h"
#include "core/library/teacher_folder.h"
#include "core/library/video.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class CardGrid;
class DesktopLayout;
class FolderDetailContent;
class FolderDetailViewModel;
class IconButton;
class MoveClipboardBanner;
class QHBoxLayout;
class QStackedWidget;
class SectionBreadcrumb;

class FolderDetailScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FolderDetailScreen)

 public:
  FolderDetailScreen(QString folderId, std::optional<QString> initialTitle, QWidget* parent = nullptr);
  ~FolderDetailScreen() override;

  FolderDetailViewModel* viewModel() const { return m_vm; }
  DesktopLayout* frame() const { return m_frame; }
  IconButton* vocabularyToggle() const { return m_toggle; }
  IconButton* newFolderButton() const { return m_newFolder; }
  IconButton* addVideoButton() const { return m_addVideo; }
  IconButton* refreshButton() const { return m_refresh; }
  SectionBreadcrumb* breadcrumb() const { return m_breadcrumb; }
  // The title the bar carries: the folder's, "Folder" until it is loaded.
  QString title() const;
  // "signed-out", "loading", "not-found" or "content".
  QString bodyState() const;
  FolderDetailContent* content() const { return m_content; }
  CardGrid* grid() const;
  QWidget* emptyView() const;
  MoveClipboardBanner* banner() const;

  // The operations of the title bar, the cards and the empty view.
  QCoro::Task<void> _createSubfolder(QString parentFolderId);
  QCoro::Task<void> _editSubfolder(TeacherFolder folder);
  QCoro::Task<void> _deleteSubfolder(TeacherFolder folder);
  QCoro::Task<void> _editVideo(Video video);
  QCoro::Task<void> _deleteVideo(Video video);
  // "Add Video" into a folder, then a reload whatever it reported.
  QCoro::Task<void> _addVideo(QString folderId);
  void _openSubfolder(const TeacherFolder& folder);
  void _openVideo(const QString& videoId);
  void onSubfolderMenu(const TeacherFolder& folder, const QString& value);
  void onVideoMenu(const Video& video, const QString& value);
  void launchTask(QCoro::Task<void> task, const QString& what) { m_tasks.launch(std::move(task), what); }

 private:
  void redraw();
  void rebuildBreadcrumb();
  void navigate(const QString& location, const QVariant& extra);
  QWidget* buildMessage(const QString& name, const QString& icon, const QString& text);

  FolderDetailViewModel* m_vm;
  DesktopLayout* m_frame = nullptr;
  IconButton* m_toggle = nullptr;
  IconButton* m_newFolder = nullptr;
  IconButton* m_addVideo = nullptr;
  IconButton* m_refresh = nullptr;
  QWidget* m_breadcrumbHost = nullptr;
  QHBoxLayout* m_breadcrumbRow = nullptr;
  SectionBreadcrumb* m_breadcrumb = nullptr;
  QString m_crumbsShown;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_signedOut = nullptr;
  QWidget* m_loading = nullptr;
  QWidget* m_notFound = nullptr;
  FolderDetailContent* m_content = nullptr;
  TaskScope m_tasks{QStringLiteral("FolderDetailScreen")};
};
