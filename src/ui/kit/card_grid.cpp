/*
 * Places cards by computed rectangles inside a scrolled content widget instead of a Qt layout, and
 * creates each one when its row comes near the viewport. Changes of rule, size, spacing, padding,
 * header or count end in relayout(), which sizes the content, moves the built cells and calls
 * buildVisible(); scrolling calls buildVisible() directly. m_cells has one slot per item, null
 * until built, and reset() sets its length together with m_count. Setting the builder triggers no
 * layout, so it belongs before reset().
 */
#include "ui/kit/card_grid.h"

#include "ui/kit/pull_to_refresh.h"
#include "ui/theme/responsive.h"

#include <QEvent>
#include <QScrollBar>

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
  m_refresh = new PullToRefresh(this, QStringLiteral("card-grid-refresh-indicator"));
  connect(m_refresh, &PullToRefresh::pulled, this, &CardGrid::refreshRequested);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CardGrid::buildVisible);
}

void CardGrid::setColumnRule(ColumnRule rule) {
  m_columnRule = std::move(rule);
  relayout();
}

void CardGrid::setAspectRatio(double ratio) {
  // rowHeight() divides by the ratio, so zero or a negative value becomes 1, a square cell.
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

void CardGrid::setPullEnabled(bool enabled) { m_refresh->setEnabled(enabled); }

bool CardGrid::isPullEnabled() const { return m_refresh->isEnabled(); }

qreal CardGrid::pullProgress() const { return m_refresh->pullProgress(); }

ProgressRing* CardGrid::refreshIndicator() const { return m_refresh->indicator(); }

void CardGrid::setPadding(const QMargins& padding) {
  if (padding == m_padding) return;
  m_padding = padding;
  relayout();
}

void CardGrid::setHeader(QWidget* header) {
  if (header == m_header) return;
  if (m_header) {
    // The old header lives on until its deferred delete; without the filter its late layout
    // requests no longer reach the grid.
    m_header->removeEventFilter(this);
    m_header->hide();
    m_header->deleteLater();
  }
  m_header = header;
  if (m_header) {
    m_header->setParent(m_content);
    m_header->installEventFilter(this);
    m_header->show();
  }
  relayout();
}

int CardGrid::headerHeight() const {
  if (!m_header) return 0;
  const int width = viewport()->width();
  // A header that wraps is measured at the full viewport width, as the padding applies to the
  // cells only.
  const int height = m_header->hasHeightForWidth() ? m_header->heightForWidth(width) : m_header->sizeHint().height();
  return std::max(height, m_header->minimumHeight());
}

bool CardGrid::eventFilter(QObject* watched, QEvent* event) {
  // The header's contents changed their size: the cells move with it.
  if (watched == m_header && event->type() == QEvent::LayoutRequest) relayout();
  return QScrollArea::eventFilter(watched, event);
}

void CardGrid::reset(int count) {
  for (QWidget* cell : std::as_const(m_cells)) retire(cell);
  m_count = std::max(0, count);
  m_cells = QList<QWidget*>(m_count, nullptr);
  relayout();
}

int CardGrid::columnCount() const {
  const int width = viewport()->width() - m_padding.left() - m_padding.right();
  // Never below 1, even without a rule or with one that returns 0, because the row and column
  // arithmetic divides by it.
  return std::max(1, m_columnRule ? m_columnRule(width) : 1);
}

double CardGrid::columnWidth() const {
  const int columns = columnCount();
  const int inner = std::max(0, viewport()->width() - m_padding.left() - m_padding.right());
  // Gaps lie only between columns: 320 inner pixels, 3 columns and spacing 10 give (320 - 20) / 3
  // = 100.
  return std::max(0.0, double(inner - m_spacing * (columns - 1)) / columns);
}

double CardGrid::rowHeight() const { return m_cellHeight > 0 ? m_cellHeight : columnWidth() / m_ratio; }

QSize CardGrid::cellSize() const {
  return QSize(int(std::floor(columnWidth())), int(std::floor(rowHeight())));
}

// Rounds both edges of a cell rather than its width, so that fractions don't add up across a row.
// With 100 pixels, 3 columns and no spacing the edges fall at 0, 33, 67 and 100, giving widths of
// 33, 34 and 33 without a gap.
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
  const int origin = m_headerHeight + m_padding.top();
  const int top = origin + int(std::round(y));
  const int bottom = origin + int(std::round(y + h));
  return QRect(left, top, right - left, bottom - top);
}

QWidget* CardGrid::cellAt(int index) const {
  return index >= 0 && index < m_cells.size() ? m_cells.at(index) : nullptr;
}

int CardGrid::builtCount() const {
  return int(std::count_if(m_cells.cbegin(), m_cells.cend(), [](QWidget* cell) { return cell != nullptr; }));
}

void CardGrid::rebuildCell(int index) {
  // A slot not yet built needs nothing: the builder will run for it when it comes into view.
  if (!cellAt(index)) return;
  retire(m_cells[index]);
  // buildVisible() fills only null slots. A cell outside the built range stays empty until it is
  // scrolled near.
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
  // Rounds up, so a partly filled last row counts: 7 items in 3 columns give 9 / 3 = 3 rows, and 0
  // items give none.
  const int rows = (m_count + columns - 1) / columns;
  const double rowsHeight = rows > 0 ? rows * rowHeight() + (rows - 1) * m_spacing : 0.0;
  // Stored before the cells are placed, since cellRect() and buildVisible() read the stored
  // height.
  m_headerHeight = headerHeight();
  if (m_header) m_header->setGeometry(0, 0, viewport()->width(), m_headerHeight);
  const int height = m_headerHeight + m_padding.top() + int(std::round(rowsHeight)) + m_padding.bottom();
  m_content->resize(viewport()->width(), std::max(height, 0));
  for (int i = 0; i < m_cells.size(); ++i) {
    if (m_cells.at(i)) m_cells.at(i)->setGeometry(cellRect(i));
  }
  buildVisible();
}

void CardGrid::buildVisible() {
  if (m_count == 0 || !m_builder || viewport()->width() <= 0) return;
  const int columns = columnCount();
  // At least 1, as the scroll offset is divided by it below.
  const double h = std::max(1.0, rowHeight() + m_spacing);
  // The scroll position measured from the first row; negative while the header or top padding is
  // still in view.
  const int top = verticalScrollBar()->value() - m_padding.top() - m_headerHeight;
  // One row beyond each edge, so that a small scroll shows built cells.
  const int firstRow = std::max(0, int(std::floor(top / h)) - 1);
  // With rows 100 apart, top at 250 and a viewport 300 high, rows 1 to 6 are built: 2 and 5 are
  // the outermost visible ones. In 3 columns that is index 3 to 20, cut at the last item.
  const int lastRow = int(std::floor((top + viewport()->height()) / h)) + 1;
  const int first = firstRow * columns;
  const int last = std::min(m_count - 1, (lastRow + 1) * columns - 1);
  for (int i = first; i <= last; ++i) {
    if (m_cells.at(i)) continue;
    QWidget* cell = m_builder(i);
    // A builder may return null; the slot then stays empty and is asked for again on the next
    // pass.
    if (!cell) continue;
    cell->setParent(m_content);
    cell->setGeometry(cellRect(i));
    // A child added to a parent already on screen stays hidden until shown explicitly.
    cell->show();
    m_cells[i] = cell;
  }
}

void CardGrid::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  relayout();
}

