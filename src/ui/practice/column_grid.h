#pragma once

// Children placed in rows of equal-width cells, the number a row chosen by a
// rule of the grid's width (the practice tabs' metric tiles, section pairs
// and deck cards). Each row is as high as its highest child for its width.

#include <QWidget>

#include <functional>

class ColumnGrid final : public QWidget {
  Q_OBJECT

 public:
  using ColumnRule = std::function<int(int width)>;

  ColumnGrid(ColumnRule rule, int spacing, QWidget* parent = nullptr);

  void addCell(QWidget* cell);
  // Drops the cells from `keep` on (deleted later).
  void truncate(int keep);
  int cellCount() const { return static_cast<int>(m_cells.size()); }
  QWidget* cellAt(int index) const { return m_cells.at(index); }
  int columns() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int place(int width, bool apply) const;

  ColumnRule m_rule;
  int m_spacing;
  QList<QWidget*> m_cells;
};
