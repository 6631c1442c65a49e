#pragma once

// The grid of cards of the library screens (the library, a folder, the
// feed, the vocabulary panels, later the teacher screens): a scrolling grid
// whose cells are built only as they come into view and kept afterwards, so that thousands of items open at
// once and scrolling builds nothing twice. Cells have a fixed aspect ratio
// or a fixed height, and a spacing between columns and rows (none unless
// set); the column count follows a rule of the caller. A header view may
// stand above the cells and scroll with them.
//
// Refresh: a pull at the top of the grid (the wheel, or a drag of its
// empty space, past the top) shows the refresh indicator and, once pulled
// far enough, emits refreshRequested(). A grid without pull scrolls only.

#include <QMargins>
#include <QScrollArea>

#include <functional>

class ProgressRing;
class PullToRefresh;

class CardGrid final : public QScrollArea {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CardGrid)

 public:
  using CellBuilder = std::function<QWidget*(int index)>;
  // Columns for a width (of the grid, or whatever the rule reads).
  using ColumnRule = std::function<int(int gridWidth)>;

  explicit CardGrid(QWidget* parent = nullptr);

  void setCellBuilder(CellBuilder builder) { m_builder = std::move(builder); }
  void setColumnRule(ColumnRule rule);
  // Width to height.
  void setAspectRatio(double ratio);
  // Every cell this high, whatever its width; 0 goes back to the ratio.
  void setCellHeight(int height);
  // Space between columns and between rows.
  void setSpacing(int spacing);
  void setPullEnabled(bool enabled);
  bool isPullEnabled() const;
  void setPadding(const QMargins& padding);
  // A view above the cells that scrolls with them, across the whole width;
  // its height follows its width where it can, else its size hint. The grid
  // takes it; nullptr removes the one it had.
  void setHeader(QWidget* header);
  QWidget* header() const { return m_header; }
  // Drops every built cell; cells of the new count are built as they show.
  // Dropped cells are hidden at once and deleted later (a cell that runs an
  // event loop of its own, such as a drag, may put that off until it ends).
  void reset(int count);
  int count() const { return m_count; }

  int columnCount() const;
  QSize cellSize() const;
  QRect cellRect(int index) const;
  // The cell when it was built, else nullptr.
  QWidget* cellAt(int index) const;
  int builtCount() const;
  // Rebuilds one cell in place (its item changed).
  void rebuildCell(int index);

  // 0 to 1 while a pull is under way.
  qreal pullProgress() const;
  ProgressRing* refreshIndicator() const;

 Q_SIGNALS:
  void refreshRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int headerHeight() const;
  void relayout();
  void buildVisible();
  void retire(QWidget* cell);
  double columnWidth() const;
  double rowHeight() const;

  CellBuilder m_builder;
  ColumnRule m_columnRule;
  double m_ratio = 1.2;
  int m_cellHeight = 0;
  int m_spacing = 0;
  QMargins m_padding;
  int m_count = 0;
  QWidget* m_content;
  QWidget* m_header = nullptr;
  int m_headerHeight = 0;  // as of the last layout
  QList<QWidget*> m_cells;  // nullptr until built
  PullToRefresh* m_refresh;
};
