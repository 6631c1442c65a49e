/*
 * Places child widgets in rows without a QLayout. place() walks the cells row by row and either
 * only measures, for heightForWidth() and sizeHint(), or also sets geometry, after a new cell, a
 * resize or a child's layout request. Sharing one walk keeps the reported height in step with the
 * height the rows take. The column rule is asked afresh for the width at hand, so no column count
 * is stored.
 */
#include "ui/practice/column_grid.h"

#include <QEvent>

#include <algorithm>
#include <cmath>
#include <utility>

ColumnGrid::ColumnGrid(ColumnRule rule, int spacing, QWidget* parent)
    : QWidget(parent), m_rule(std::move(rule)), m_spacing(spacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ColumnGrid::addCell(QWidget* cell) {
  cell->setParent(this);
  m_cells.push_back(cell);
  cell->show();
  updateGeometry();
  place(width(), true);
}

void ColumnGrid::truncate(int keep) {
  while (m_cells.size() > keep) {
    QWidget* cell = m_cells.takeLast();
    // Hidden at once, because the deletion waits for the event loop.
    cell->hide();
    cell->deleteLater();
  }
  updateGeometry();
}

int ColumnGrid::columns() const { return std::max(1, m_rule(width())); }

int ColumnGrid::place(int width, bool apply) const {
  // A rule result below 1 counts as 1, which keeps the division and the loop step valid.
  const int n = std::max(1, m_rule(width));
  const double cellWidth = (width - (n - 1) * double(m_spacing)) / n;
  int y = 0;
  for (int start = 0; start < m_cells.size(); start += n) {
    int rowHeight = 0;
    const int end = std::min<int>(start + n, m_cells.size());
    for (int i = start; i < end; ++i) {
      const QWidget* cell = m_cells.at(i);
      const int w = int(std::floor(cellWidth));
      const int h = cell->hasHeightForWidth() ? cell->heightForWidth(w) : cell->sizeHint().height();
      rowHeight = std::max(rowHeight, h);
    }
    if (apply) {
      for (int i = start; i < end; ++i) {
        // Rounded from the fractional width, so that lost pixels do not add up: width 410, 3
        // columns and spacing 8 give 131.33, hence cells 131 wide at x 0, 139 and 279, the last
        // ending at 410.
        const int x = int(std::round((i - start) * (cellWidth + m_spacing)));
        m_cells.at(i)->setGeometry(x, y, int(std::floor(cellWidth)), rowHeight);
      }
    }
    y += rowHeight + (end < m_cells.size() ? m_spacing : 0);
  }
  return y;
}

int ColumnGrid::heightForWidth(int width) const { return place(width, false); }

QSize ColumnGrid::sizeHint() const { return {width() > 0 ? width() : 400, place(width() > 0 ? width() : 400, false)}; }

QSize ColumnGrid::minimumSizeHint() const { return {0, 0}; }

void ColumnGrid::resizeEvent(QResizeEvent*) { place(width(), true); }

bool ColumnGrid::event(QEvent* event) {
  // A child whose size changed (new text, another height) moves its row.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    place(width(), true);
  }
  return QWidget::event(event);
}
