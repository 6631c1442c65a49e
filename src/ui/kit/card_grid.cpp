#include "ui/kit/card_grid.h"

#include "ui/kit/progress_ring.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/responsive.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

CardGrid::CardGrid(QWidget* parent) : QScrollArea(parent), m_content(new QWidget) {
  setObjectName(QStringLiteral("card-grid"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  viewport()->setAutoFillBackground(false);
  setWidget(m_content);
  // setWidget fills the content's background; the cards sit on the page.
  m_content->setAutoFillBackground(false);
  m_columnRule = [](int width) { return gridColumnCount(width); };
  m_indicator = new ProgressRing(28, 3, AppColors::primary(), viewport());
  m_indicator->setObjectName(QStringLiteral("card-grid-refresh-indicator"));
  m_indicator->hide();
  // A pull ends when the wheel or the pointer has been still for a moment.
  m_pullEnd = new QTimer(this);
  m_pullEnd->setSingleShot(true);
  m_pullEnd->setInterval(250);
  connect(m_pullEnd, &QTimer::timeout, this, &CardGrid::endPull);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CardGrid::buildVisible);
}

void CardGrid::setColumnRule(ColumnRule rule) {
  m_columnRule = std::move(rule);
  relayout();
}

void CardGrid::setAspectRatio(double ratio) {
  m_ratio = ratio > 0 ? ratio : 1.0;
  relayout();
}

void CardGrid::setCellHeight(int height) {
  m_cellHeight = std::max(0, height);
  relayout();
}

void CardGrid::setSpacing(int spacing) {
  m_spacing = std::max(0, spacing);
  relayout();
}

void CardGrid::setPullEnabled(bool enabled) {
  m_pullEnabled = enabled;
  if (!enabled) endPull();
}

void CardGrid::setPadding(const QMargins& padding) {
  if (padding == m_padding) return;
  m_padding = padding;
  relayout();
}

void CardGrid::reset(int count) {
  for (QWidget* cell : std::as_const(m_cells)) retire(cell);
  m_count = std::max(0, count);
  m_cells = QList<QWidget*>(m_count, nullptr);
  relayout();
}

int CardGrid::columnCount() const {
  const int width = viewport()->width() - m_padding.left() - m_padding.right();
  return std::max(1, m_columnRule ? m_columnRule(width) : 1);
}

double CardGrid::columnWidth() const {
  const int columns = columnCount();
  const int inner = std::max(0, viewport()->width() - m_padding.left() - m_padding.right());
  return std::max(0.0, double(inner - m_spacing * (columns - 1)) / columns);
}

double CardGrid::rowHeight() const { return m_cellHeight > 0 ? m_cellHeight : columnWidth() / m_ratio; }

QSize CardGrid::cellSize() const {
  return QSize(int(std::floor(columnWidth())), int(std::floor(rowHeight())));
}

QRect CardGrid::cellRect(int index) const {
  const int columns = columnCount();
  const double w = columnWidth();
  const double h = rowHeight();
  const int row = index / columns;
  const int column = index % columns;
  const double x = column * (w + m_spacing);
  const double y = row * (h + m_spacing);
  const int left = m_padding.left() + int(std::round(x));
  const int right = m_padding.left() + int(std::round(x + w));
  const int top = m_padding.top() + int(std::round(y));
  const int bottom = m_padding.top() + int(std::round(y + h));
  return QRect(left, top, right - left, bottom - top);
}

QWidget* CardGrid::cellAt(int index) const {
  return index >= 0 && index < m_cells.size() ? m_cells.at(index) : nullptr;
}

int CardGrid::builtCount() const {
  return int(std::count_if(m_cells.cbegin(), m_cells.cend(), [](QWidget* cell) { return cell != nullptr; }));
}

void CardGrid::rebuildCell(int index) {
  if (!cellAt(index)) return;
  retire(m_cells[index]);
  m_cells[index] = nullptr;
  buildVisible();
}

void CardGrid::retire(QWidget* cell) {
  if (!cell) return;
  // A reset can come while a cell handles an event (a drop onto it) or
  // while it runs an event loop of its own (a drag): the delete is deferred,
  // and a cell that must outlive its loop postpones it itself.
  cell->hide();
  cell->deleteLater();
}

void CardGrid::relayout() {
  const int columns = columnCount();
  const int rows = (m_count + columns - 1) / columns;
  const double rowsHeight = rows > 0 ? rows * rowHeight() + (rows - 1) * m_spacing : 0.0;
  const int height = m_padding.top() + int(std::round(rowsHeight)) + m_padding.bottom();
  m_content->resize(viewport()->width(), std::max(height, 0));
  for (int i = 0; i < m_cells.size(); ++i) {
    if (m_cells.at(i)) m_cells.at(i)->setGeometry(cellRect(i));
  }
  buildVisible();
  placeIndicator();
}

void CardGrid::buildVisible() {
  if (m_count == 0 || !m_builder || viewport()->width() <= 0) return;
  const int columns = columnCount();
  const double h = std::max(1.0, rowHeight() + m_spacing);
  const int top = verticalScrollBar()->value() - m_padding.top();
  // One row beyond each edge, so that a small scroll shows built cells.
  const int firstRow = std::max(0, int(std::floor(top / h)) - 1);
  const int lastRow = int(std::floor((top + viewport()->height()) / h)) + 1;
  const int first = firstRow * columns;
  const int last = std::min(m_count - 1, (lastRow + 1) * columns - 1);
  for (int i = first; i <= last; ++i) {
    if (m_cells.at(i)) continue;
    QWidget* cell = m_builder(i);
    if (!cell) continue;
    cell->setParent(m_content);
    cell->setGeometry(cellRect(i));
    cell->show();
    m_cells[i] = cell;
  }
}

void CardGrid::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  relayout();
}

void CardGrid::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y();
  if (m_pullEnabled && dy > 0 && verticalScrollBar()->value() == verticalScrollBar()->minimum()) {
    addPull(dy / 4);
    event->accept();
    return;
  }
  QScrollArea::wheelEvent(event);
}

bool CardGrid::viewportEvent(QEvent* event) {
  // Presses on a cell stay with the cell; only the empty space pulls.
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) m_dragY = int(mouse->position().y());
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (m_pullEnabled && m_dragY && verticalScrollBar()->value() == verticalScrollBar()->minimum()) {
        const int y = int(mouse->position().y());
        if (y > *m_dragY) addPull(y - *m_dragY);
        m_dragY = y;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      m_dragY.reset();
      endPull();
      break;
    default:
      break;
  }
  return QScrollArea::viewportEvent(event);
}

void CardGrid::addPull(int delta) {
  if (m_pull >= kPullDistance) return;
  m_pull = std::min(kPullDistance, m_pull + std::max(0, delta));
  m_indicator->show();
  m_indicator->raise();
  placeIndicator();
  m_pullEnd->start();
  if (m_pull >= kPullDistance) Q_EMIT refreshRequested();
}

void CardGrid::endPull() {
  m_pull = 0;
  m_indicator->hide();
}

void CardGrid::placeIndicator() {
  const int travel = int(24 * std::min(1.0, pullProgress()));
  m_indicator->move((viewport()->width() - m_indicator->width()) / 2, travel);
}
