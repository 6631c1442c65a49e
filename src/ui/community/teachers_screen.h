#pragma once

// Discover at "/teachers": the teachers' published collections as a grid of
// picture cards, searched by the field in the title bar. "/" (outside text
// fields), Ctrl+K and Meta+K bring the focus to the field. A view over
// TeachersViewModel.

#include <QWidget>

class CardGrid;
class DesktopLayout;
class ExpandableSearchField;
class QStackedWidget;
class TeachersViewModel;
class TextView;

class TeachersScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TeachersScreen)

 public:
  static constexpr double kCellRatio = 1.2;

  explicit TeachersScreen(QWidget* parent = nullptr);
  ~TeachersScreen() override;

  TeachersViewModel* viewModel() const { return m_vm; }
  DesktopLayout* frame() const { return m_frame; }
  ExpandableSearchField* searchField() const { return m_search; }
  CardGrid* grid() const { return m_grid; }
  // "loading", "failed", "empty" or "results".
  QString bodyState() const;
  TextView* emptyText() const { return m_emptyText; }
  TextView* resultLine() const { return m_resultLine; }
  QWidget* retryButton() const { return m_retry; }

  // Opens the field when it is closed and gives it the focus.
  void _focusSearch();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  ExpandableSearchField* _buildSearchField();
  void _buildResults();
  void _buildGrid();
  QWidget* _buildCard(int index);
  QWidget* buildLoading();
  QWidget* buildFailure();
  QWidget* buildEmpty();
  QWidget* buildResultsPage();
  void installShortcuts();

  TeachersViewModel* m_vm;
  DesktopLayout* m_frame = nullptr;
  ExpandableSearchField* m_search = nullptr;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_loading = nullptr;
  QWidget* m_failure = nullptr;
  QWidget* m_retry = nullptr;
  QWidget* m_empty = nullptr;
  TextView* m_emptyText = nullptr;
  QWidget* m_results = nullptr;
  QWidget* m_resultRow = nullptr;
  TextView* m_resultLine = nullptr;
  CardGrid* m_grid = nullptr;
  int m_gridVersion = -1;
};
