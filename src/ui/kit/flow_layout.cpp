/*
 * Breaks a list of items into runs that fit a width. doLayout() does the work both for measuring,
 * from heightForWidth(), and for placing, from setGeometry(), so the two follow the same wrapping
 * rules. The layout owns its items: the destructor deletes what is left, while an item handed out
 * by takeAt() belongs to the caller.
 */
#include "ui/kit/flow_layout.h"

#include <QStyle>
#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacing, int runSpacing)
    : QLayout(parent), m_spacing(spacing), m_runSpacing(runSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

// Both invalidate, as Qt's own layouts do: items added to or taken from a
// shown layout would otherwise keep their old places until a resize.
void FlowLayout::addItem(QLayoutItem* item) {
  m_items.append(item);
  invalidate();
}

QLayoutItem* FlowLayout::takeAt(int index) {
  // Null for an index out of range is what ends the destructor's loop.
  if (index < 0 || index >= m_items.size()) return nullptr;
  QLayoutItem* item = m_items.takeAt(index);
  invalidate();
  return item;
}

// Only the width matters for wrapping, so the rectangle has no height.
int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

// The largest single item is enough, because at the narrowest each item can have a run to itself.
QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // One run holding every item.
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : m_items) {
    // Hidden items take up neither room nor spacing.
    if (item->isEmpty()) continue;
    if (width > 0) width += m_spacing;
    width += item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  doLayout(rect, true);
}

// An item no wider than the run; one whose height follows its width (wrapping
// text) takes the height of the width it gets.
QSize FlowLayout::placedSize(const QLayoutItem* item, int width) {
  const QSize hint = item->sizeHint();
  // Margins wider than the rectangle make the width negative; the item then gets 0.
  const int w = std::max(0, std::min(hint.width(), width));
  if (!item->hasHeightForWidth()) return QSize(w, hint.height());
  return QSize(w, item->heightForWidth(w));
}

int FlowLayout::doLayout(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  struct Run {
    QList<QLayoutItem*> items;
    int width = 0;
    int height = 0;
  };
  QList<Run> runs;
  Run run;
  for (QLayoutItem* item : m_items) {
    if (item->isEmpty()) continue;
    const QSize hint = placedSize(item, area.width());
    const int needed = run.items.isEmpty() ? hint.width() : run.width + m_spacing + hint.width();
    // With a width of 100 and a spacing of 8, items of 40, 40 and 30 need 40, 88 and 126, so the
    // third opens a new run. The first item of a run is taken whatever its width, so no run is
    // empty.
    if (!run.items.isEmpty() && needed > area.width()) {
      runs.append(run);
      run = Run();
    }
    run.width = run.items.isEmpty() ? hint.width() : run.width + m_spacing + hint.width();
    run.height = std::max(run.height, hint.height());
    run.items.append(item);
  }
  // The loop stores a run only when the next one begins, so the last is still open here.
  if (!run.items.isEmpty()) runs.append(run);

  int y = area.top();
  const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
  for (int r = 0; r < runs.size(); ++r) {
    const Run& current = runs[r];
    if (r > 0) y += m_runSpacing;
    if (apply) {
      int x = area.left();
      // In a right-to-left parent this turns a plain left alignment into right and the reverse.
      const Qt::Alignment align =
          QStyle::visualAlignment(rtl ? Qt::RightToLeft : Qt::LeftToRight, m_runAlignment);
      if (align & Qt::AlignRight) x = area.right() + 1 - current.width;
      if (align & Qt::AlignHCenter) x = area.left() + (area.width() - current.width) / 2;
      // Justified: the room left over goes between the items of the run.
      const qsizetype gaps = current.items.size() - 1;
      const int spare = std::max(0, area.width() - current.width);
      const bool spread = (m_runAlignment & Qt::AlignJustify) && gaps > 0;
      qsizetype index = 0;
      for (QLayoutItem* item : current.items) {
        const QSize hint = placedSize(item, area.width());
        const int w = hint.width();
        item->setGeometry(QRect(x, y + (current.height - hint.height()) / 2, w, hint.height()));
        x += w + m_spacing;
        // Taking the difference of two running totals loses no pixel to rounding: 10 spare pixels
        // over 3 gaps give 3, 3 and 4.
        if (spread) x += static_cast<int>(spare * (index + 1) / gaps - spare * index / gaps);
        ++index;
      }
    }
    y += current.height;
  }
  return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
}
