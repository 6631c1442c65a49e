/*
 * Shows a scrolling column whose rows are widgets made on demand, at positions worked out
 * beforehand. relayout turns the caller's heights into m_tops, a running sum of row tops, and
 * sizes the content from it; buildVisible then compares the scroll position with m_tops, drops
 * rows far away and asks the builder for those in view. Resizing, scrolling and reset all end in
 * buildVisible, and m_built holds the rows that exist at the moment.
 */
#include "ui/admin/lazy_card_list.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

LazyCardList::LazyCardList(QWidget* parent) : QScrollArea(parent), m_content(new QWidget) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  viewport()->setAutoFillBackground(false);
  setWidget(m_content);
  // setWidget fills the content's background; the cards sit on the page.
  m_content->setAutoFillBackground(false);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyCardList::buildVisible);
}

void LazyCardList::reset(int count, HeightRule height, RowBuilder builder) {
  for (auto& [row, widget] : m_built) {
    widget->hide();
    // Deletion waits for the event loop, so a card may cause this reset from its own signal
    // handler; hiding it takes it off the page at once.
    widget->deleteLater();
  }
  m_built.clear();
  m_count = std::max(0, count);
  m_height = std::move(height);
  m_builder = std::move(builder);
  // -1 matches no real width, so relayout measures again even when width and count are unchanged.
  m_laidOutWidth = -1;
  relayout();
}

void LazyCardList::rebuildBuilt() {
  for (auto& [row, widget] : m_built) {
    widget->hide();
    widget->deleteLater();
  }
  m_built.clear();
  buildVisible();
}

QRect LazyCardList::rowRect(int row) const {
  if (row < 0 || row >= m_count || m_tops.size() != static_cast<size_t>(m_count) + 1) return {};
  const int width = m_content->width() - 2 * kPadding;
  const size_t r = static_cast<size_t>(row);
  return QRect(kPadding, m_tops[r], width, m_tops[r + 1] - m_tops[r] - kSpacing);
}

QWidget* LazyCardList::rowAt(int row) const {
  auto it = m_built.find(row);
  return it == m_built.end() ? nullptr : it->second;
}

void LazyCardList::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  relayout();
}

void LazyCardList::relayout() {
  const int width = viewport()->width();
  if (width != m_laidOutWidth || m_tops.size() != static_cast<size_t>(m_count) + 1) {
    m_laidOutWidth = width;
    m_tops.assign(static_cast<size_t>(m_count) + 1, 0);
    int y = kPadding;
    const int inner = std::max(0, width - 2 * kPadding);
    for (int row = 0; row < m_count; ++row) {
      m_tops[static_cast<size_t>(row)] = y;
      y += (m_height ? m_height(row, inner) : 0) + kSpacing;
    }
    m_tops[static_cast<size_t>(m_count)] = y;
    // Three rows of 100 give tops 20, 132 and 244 and an end of 356; the content is 356 - 12 + 20
    // = 364 high, with no gap after the last row. m_tops is complete by now because the resize can
    // move the scroll bar and so run buildVisible.
    m_content->resize(width, y - (m_count > 0 ? kSpacing : 0) + kPadding);
    for (auto& [row, widget] : m_built) widget->setGeometry(rowRect(row));
  }
  buildVisible();
}

void LazyCardList::buildVisible() {
  if (!m_builder || m_count == 0 || m_tops.size() != static_cast<size_t>(m_count) + 1) return;
  const int viewHeight = viewport()->height();
  const int top = verticalScrollBar()->value();
  // A viewport of margin on both sides keeps short scrolls free of building,
  // and rows further away are dropped so a long scroll keeps few widgets.
  const int keepTop = top - viewHeight;
  const int keepBottom = top + 2 * viewHeight;
  // The last row that starts at or above the scroll position: with tops 20, 132, 244 and a
  // position of 140 this is row 1. At position 0 it is -1, which the build loop raises to 0.
  const auto first = std::upper_bound(m_tops.begin(), m_tops.end() - 1, std::max(0, top)) - m_tops.begin() - 1;
  for (auto it = m_built.begin(); it != m_built.end();) {
    const QRect rect = rowRect(it->first);
    if (rect.bottom() < keepTop || rect.top() > keepBottom) {
      it->second->hide();
      it->second->deleteLater();
      it = m_built.erase(it);
    } else {
      ++it;
    }
  }
  for (int row = std::max<int>(0, static_cast<int>(first)); row < m_count; ++row) {
    const QRect rect = rowRect(row);
    if (rect.top() > top + viewHeight) break;
    if (m_built.count(row)) continue;
    QWidget* widget = m_builder(row);
    if (!widget) continue;
    widget->setParent(m_content);
    widget->setGeometry(rect);
    widget->show();
    m_built[row] = widget;
  }
}
