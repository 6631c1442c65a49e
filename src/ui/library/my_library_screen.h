#pragma once

// The screen at "/library": the user's top-level library folders as a grid
// of cards, their dialogs and moves, and the vocabulary panel over all of
// the user's videos whose results play as clips in place of the grid. A
// view over MyLibraryViewModel.

#include "core/base/async.h"
#include "core/library/teacher_folder.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class CardGrid;
class DesktopLayout;
class IconButton;
class LibraryContent;
class MoveClipboardBanner;
class MyLibraryViewModel;
class QStackedWidget;

class MyLibraryScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MyLibraryScreen)

 public:
  explicit MyLibraryScreen(QWidget* parent = nullptr);
  ~MyLibraryScreen() override;

  MyLibraryViewModel* viewModel() const { return m_vm; }
  DesktopLayout* frame() const { return m_frame; }
  IconButton* vocabularyToggle() const { return m_toggle; }
  IconButton* newFolderButton() const { return m_newFolder; }
  // The view the body shows now: "signed-out", "loading" or "content".
  QString bodyState() const;
  CardGrid* grid() const;
  // The empty view of the grid area, shown without top-level folders.
  QWidget* emptyView() const;
  MoveClipboardBanner* banner() const;
  // The one vocabulary panel (or none while it is hidden), the view the
  // panel area shows (the panel or the no-videos message), and the clip
  // player.
  QWidget* vocabularyPanel() const;
  QWidget* panelArea() const;
  QWidget* clipPlayer() const;
  LibraryContent* content() const { return m_content; }

  // The operations of the title bar, the cards and the empty view.
  QCoro::Task<void> _createFolder(std::optional<QString> parentFolderId);
  QCoro::Task<void> _editFolder(TeacherFolder folder);
  QCoro::Task<void> _deleteFolder(TeacherFolder folder);
  QCoro::Task<void> _addVideo(QString folderId);
  void _openFolder(const TeacherFolder& folder);
  // Runs a task of the screen's views for as long as the screen lives.
  void launchTask(QCoro::Task<void> task, const QString& what) { m_tasks.launch(std::move(task), what); }
  // A choice of a card's menu.
  void onCardMenu(const TeacherFolder& folder, const QString& value);

 private:
  void redraw();
  QWidget* buildSignedOut();
  QWidget* buildLoading();

  MyLibraryViewModel* m_vm;
  DesktopLayout* m_frame = nullptr;
  IconButton* m_toggle = nullptr;
  IconButton* m_newFolder = nullptr;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_signedOut = nullptr;
  QWidget* m_loading = nullptr;
  LibraryContent* m_content = nullptr;
  TaskScope m_tasks{QStringLiteral("MyLibraryScreen")};
};
