#pragma once

// A teacher's profile, "/teacher/<id>": the header (picture, name, bio,
// counts, contact links and the membership button) over the teacher's
// top-level collections as a grid of cards, built as they come into view.
// A view over TeacherProfileViewModel.

#include <QString>
#include <QWidget>

class CardGrid;
class DesktopLayout;
class ProfileHeaderPanel;
class QHBoxLayout;
class QStackedWidget;
class SectionBreadcrumb;
class TeacherProfileViewModel;
class TextView;

class TeacherProfileScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TeacherProfileScreen)

 public:
  static constexpr int kMaxColumnWidth = 300;
  static constexpr int kGridGap = 16;
  static constexpr int kCardHeight = 250;
  static constexpr int kSideMargin = 24;
  static constexpr int kBottomMargin = 32;

  explicit TeacherProfileScreen(QString teacherId, QWidget* parent = nullptr);
  ~TeacherProfileScreen() override;

  TeacherProfileViewModel* viewModel() const { return m_vm; }
  DesktopLayout* frame() const { return m_frame; }
  SectionBreadcrumb* breadcrumb() const { return m_breadcrumb; }
  // "loading", "failed" or "page".
  QString bodyState() const;
  CardGrid* grid() const { return m_grid; }
  // The header panel of the page shown, else nullptr.
  ProfileHeaderPanel* header() const { return m_header; }
  TextView* availableText() const { return m_available; }
  QWidget* emptyText() const { return m_empty; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void redraw();
  void rebuildTitle();
  QWidget* buildLoading();
  QWidget* buildFailure();
  void _buildBody();
  QWidget* buildPageHeader();
  QWidget* _collectionCard(int index);
  void applyInsets();

  TeacherProfileViewModel* m_vm;
  DesktopLayout* m_frame = nullptr;
  QWidget* m_breadcrumbHost = nullptr;
  QHBoxLayout* m_breadcrumbRow = nullptr;
  SectionBreadcrumb* m_breadcrumb = nullptr;
  QString m_titleShown;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_loading = nullptr;
  QWidget* m_failure = nullptr;
  CardGrid* m_grid = nullptr;
  ProfileHeaderPanel* m_header = nullptr;
  TextView* m_available = nullptr;
  QWidget* m_empty = nullptr;
  int m_versionShown = -1;
};
