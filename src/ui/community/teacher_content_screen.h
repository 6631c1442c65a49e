#pragma once

// A teacher's collections: "/teacher/<id>/folders" (the top-level
// collections as a grid of cards) and "/teacher/<id>/folders/<collection
// id>" (one collection: the teacher header, the description, the locked
// notice or the sub-collections and lessons, and, in a window at least 1000
// wide with lessons, the vocabulary search panel over those lessons). A view
// over TeacherContentViewModel.

#include <QString>
#include <QWidget>

#include <optional>

class CardGrid;
class DesktopLayout;
class FolderContentList;
class QHBoxLayout;
class QStackedWidget;
class SectionBreadcrumb;
class TeacherContentViewModel;
class TextView;

class TeacherContentScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TeacherContentScreen)

 public:
  static constexpr int kPanelMinWindowWidth = 1000;
  static constexpr int kMaxColumnWidth = 280;
  static constexpr int kGridGap = 16;
  static constexpr int kCardHeight = 220;
  static constexpr int kGridPadding = 20;

  TeacherContentScreen(QString teacherId, std::optional<QString> folderId, QWidget* parent = nullptr);
  ~TeacherContentScreen() override;

  TeacherContentViewModel* viewModel() const { return m_vm; }
  DesktopLayout* frame() const { return m_frame; }
  SectionBreadcrumb* breadcrumb() const { return m_breadcrumb; }
  // "loading", "failed", "list", "list-empty" or "content".
  QString bodyState() const;
  TextView* failureText() const { return m_failureText; }
  CardGrid* grid() const { return m_grid; }
  FolderContentList* contentList() const { return m_list; }
  // The vocabulary panel when it is made, else nullptr; shown only beside lessons in a wide window.
  QWidget* panel() const { return m_panel; }
  bool isPanelShown() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void redraw();
  void rebuildBreadcrumb();
  QWidget* buildLoading();
  QWidget* buildFailure();
  QWidget* buildEmptyList();
  void _buildFolderList();
  void _buildFolderContent();
  QWidget* _folderCard(int index);
  QWidget* lessonRow(int index);
  void applyWidth();

  TeacherContentViewModel* m_vm;
  DesktopLayout* m_frame = nullptr;
  QWidget* m_breadcrumbHost = nullptr;
  QHBoxLayout* m_breadcrumbRow = nullptr;
  SectionBreadcrumb* m_breadcrumb = nullptr;
  QString m_crumbsShown;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_loading = nullptr;
  QWidget* m_failure = nullptr;
  TextView* m_failureText = nullptr;
  QWidget* m_emptyList = nullptr;
  CardGrid* m_grid = nullptr;
  QWidget* m_content = nullptr;
  FolderContentList* m_list = nullptr;
  QWidget* m_divider = nullptr;
  QWidget* m_panel = nullptr;
  QList<QWidget*> m_folderCards;
};
