#pragma once

// Creator Studio at "/teacher/dashboard": the teacher's collections as a
// tree shown one level at a time, under a title bar with the breadcrumb of
// the open collection, "Create Post", "New Collection" and the Studio menu.
// A view over TeacherDashboardViewModel; the dialogs reach it through
// StudioDialogs, and the posting dialog, the lesson cards and the
// "Subscribers" dialog through StudioSlots.

#include "core/library/teacher_folder.h"

#include <QCoroTask>
#include <QWidget>

class DesktopLayout;
class IconButton;
class QHBoxLayout;
class QMenu;
class QStackedWidget;
class SectionBreadcrumb;
class StudioCollectionsView;
class TeacherDashboardViewModel;

class TeacherDashboardScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TeacherDashboardScreen)

 public:
  explicit TeacherDashboardScreen(QWidget* parent = nullptr);
  ~TeacherDashboardScreen() override;

  TeacherDashboardViewModel* viewModel() const { return m_vm; }
  DesktopLayout* frame() const { return m_frame; }
  IconButton* createPostButton() const { return m_createPost; }
  IconButton* newCollectionButton() const { return m_newCollection; }
  IconButton* menuButton() const { return m_menu; }
  SectionBreadcrumb* breadcrumb() const { return m_breadcrumb; }
  StudioCollectionsView* collections() const { return m_collections; }
  // "loading" or the collections view's form.
  QString bodyState() const;

  // The back button: up one level inside a collection, else the
  // application's back action.
  void back();
  // The Studio menu (shown by its button).
  QMenu* buildStudioMenu();
  // Where the menu opens below: the title bar's button that stands in for
  // the (never shown) menu action.
  QWidget* menuAnchor() const;
  void onFolderMenu(const TeacherFolder& folder, const QString& value);
  void _openVideo(const QString& videoId);

 private:
  void redraw();
  void rebuildBreadcrumb();

  TeacherDashboardViewModel* m_vm;
  DesktopLayout* m_frame = nullptr;
  IconButton* m_createPost = nullptr;
  IconButton* m_newCollection = nullptr;
  IconButton* m_menu = nullptr;
  QWidget* m_breadcrumbHost = nullptr;
  QHBoxLayout* m_breadcrumbRow = nullptr;
  SectionBreadcrumb* m_breadcrumb = nullptr;
  QString m_crumbsShown;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_loading = nullptr;
  StudioCollectionsView* m_collections = nullptr;
};
