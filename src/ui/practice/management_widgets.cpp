/*
 * Paints and drives the tickable controls of the deck and card dialogs. TickRow and LabelHintChip
 * are checkable buttons that leave the state change to QAbstractButton and draw from isChecked().
 * The long card list keeps its ticks in AddCardsListModel instead: AddCardsDelegate paints rows
 * from the model's roles and sends clicks and key presses to toggle(), which updates the selection
 * and emits the signals that repaint the row and report the new count. buildAddCardsList() joins
 * view, model and delegate, and gives the view ownership of both.
 */
#include "ui/practice/management_widgets.h"

#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace {

// Side of the tick box in TickRow and in the card list; the text offsets of both are computed from
// it.
constexpr int kTick = 18;
constexpr int kChipHeight = 32;

// The chip's own face: measured and drawn alike, whatever the widget's
// font resolves to under its parents.
QFont chipFont() { return TextStyles::labelLarge().font(); }

// The points are fractions of the box, so the mark scales with it. In an 18 unit box at the origin
// the stroke runs from (4.32, 9.36) down to (7.56, 12.6) and up to (14.04, 5.76).
void paintCheck(QPainter& painter, const QRectF& box) {
  QPainterPath check;
  check.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
  check.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.70);
  check.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.32);
  painter.setPen(QPen(AppColors::white(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(check);
}

}  // namespace

// Saves and restores the painter, so callers get their own pen, brush and render hints back.
void paintTickBox(QPainter& painter, const QRectF& box, bool checked, bool enabled) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = enabled ? AppColors::primary() : AppColors::disabled();
  if (checked) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawRoundedRect(box, 3, 3);
    paintCheck(painter, box);
  } else {
    painter.setPen(QPen(enabled ? AppColors::secondaryText() : AppColors::disabled(), 2));
    painter.setBrush(Qt::NoBrush);
    // A 2 unit pen is centred on its path, so half of it falls outside. Insetting by 1 keeps the
    // outline's outer edge on the box, the same size as the filled form.
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
  }
  painter.restore();
}

TickRow::TickRow(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  // With this set, QAbstractButton flips the checked state itself before it emits clicked(), so
  // handlers see the new state.
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFont(TextStyles::bodyMedium().font());
  setAccessibleName(text);
}

QSize TickRow::sizeHint() const {
  const QFontMetrics metrics(font());
  return {kTick + 16 + metrics.horizontalAdvance(text()) + 8, std::max(40, metrics.height() + 16)};
}

void TickRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (underMouse() || hasFocus()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::faintSurface());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  const QRectF box(8, (height() - kTick) / 2.0, kTick, kTick);
  paintTickBox(painter, box, isChecked(), isEnabled());
  painter.setPen(AppColors::white());
  painter.setFont(font());
  // Starts at 18 + 24 = 42, which leaves 16 units after the tick box, whose right edge is at 8 +
  // 18 = 26.
  const QRect textRect = rect().adjusted(kTick + 24, 0, -8, 0);
  // Deck names come from the learner: drawn as plain text, cut at the end.
  painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
}

LabelHintChip::LabelHintChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(text);
  setFixedHeight(kChipHeight);
}

QSize LabelHintChip::sizeHint() const {
  // One unit over the advance: a fractional advance would otherwise elide.
  const int textWidth = std::min(260, QFontMetrics(chipFont()).horizontalAdvance(text()) + 1);
  // Left margin, icon, gap, text and right margin, the same numbers paintEvent() uses; change them
  // together. A text width of 100 gives 152, and taking off 38 on the left and 14 on the right
  // leaves exactly 100 to draw in. The cap of 260 limits the chip to 312, and longer names are
  // elided.
  return {12 + 18 + 8 + textWidth + 14, kChipHeight};
}

void LabelHintChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Moves the 1 unit border in by half its width, so that it is not clipped at the widget's edge.
  const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool on = isChecked();
  painter.setPen(QPen(on ? AppColors::primary() : AppColors::hairline(), 1));
  // The checked fill takes precedence over the hover fill; a checked chip looks the same under the
  // pointer.
  painter.setBrush(on ? AppColors::withOpacity(AppColors::primary(), 0.22)
                      : (underMouse() ? AppColors::faintSurface() : QColor(Qt::transparent)));
  painter.drawRoundedRect(pill, 8, 8);
  const QColor ink = on ? AppColors::white() : AppColors::secondaryText();
  AppAssets::paintIcon(painter, QStringLiteral("round/label"), ink, QRectF(12, (height() - 18) / 2.0, 18, 18), 18);
  painter.setPen(ink);
  const QFont face = chipFont();
  painter.setFont(face);
  const QRect textRect = rect().adjusted(12 + 18 + 8, 0, -14, 0);
  painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(face).elidedText(text(), Qt::ElideRight, textRect.width()));
}

AddCardsListModel::AddCardsListModel(QList<AddCardCandidate> candidates, QObject* parent)
    : QAbstractListModel(parent), m_candidates(std::move(candidates)) {}

int AddCardsListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: rows have no children, so a valid parent has to report 0.
  return parent.isValid() ? 0 : static_cast<int>(m_candidates.size());
}

QVariant AddCardsListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_candidates.size()) return {};
  const AddCardCandidate& candidate = m_candidates.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return candidate.title;
    case kSubtitleRole:
      return candidate.subtitle;
    case Qt::CheckStateRole:
      return m_selectedSet.contains(candidate.id) ? Qt::Checked : Qt::Unchecked;
    case Qt::UserRole:
      return candidate.id;
    default:
      return {};
  }
}

// Sets a wanted state, while toggle() flips whatever is there. Asking for Checked on a ticked row
// therefore changes nothing and emits nothing, but still returns true.
bool AddCardsListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole) return false;
  const bool wanted = value.toInt() == Qt::Checked;
  if (wanted != m_selectedSet.contains(m_candidates.at(index.row()).id)) toggle(index.row());
  return true;
}

Qt::ItemFlags AddCardsListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void AddCardsListModel::toggle(int row) {
  if (row < 0 || row >= m_candidates.size()) return;
  const QString& id = m_candidates.at(row).id;
  // QSet::remove() tells whether the id was present, so one call both tests and unticks. The set
  // gives data() a fast lookup for each painted row, and the list keeps the order of ticking; both
  // must change together. Ticking A, then B, then A twice more leaves B, A.
  if (m_selectedSet.remove(id)) {
    m_selected.removeOne(id);
  } else {
    m_selectedSet.insert(id);
    m_selected.append(id);
  }
  const QModelIndex changed = index(row);
  // Emitted after both containers are updated, so a slot that reads data() or selectedIds() sees
  // the new state.
  Q_EMIT dataChanged(changed, changed, {Qt::CheckStateRole});
  Q_EMIT selectionChanged(static_cast<int>(m_selected.size()));
}

void AddCardsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The view uses one painter for many rows, so the font, pen and hints set here must not leak
  // into the next.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect row = option.rect;
  if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
    painter->fillRect(row, AppColors::faintSurface());
  }
  const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  paintTickBox(*painter, QRectF(row.left() + 12, row.center().y() - kTick / 2.0, kTick, kTick), checked);
  const int textLeft = row.left() + 12 + kTick + 20;
  // QRect::right() is left + width - 1. A row 560 wide at 0 has its text start at 50 and leaves
  // 559 - 12 - 50 = 497 for it.
  const int textWidth = row.right() - 12 - textLeft;
  const QFont titleFont = TextStyles::bodyLarge().font();
  const QFont subtitleFont = TextStyles::bodySmall().font();
  const QFontMetrics titleMetrics(titleFont);
  const QFontMetrics subtitleMetrics(subtitleFont);
  // Centres the two lines and the 2 units between them as one block. With line heights of 24 and
  // 16 in a 60 unit row, the title starts at 9 and the subtitle at 35, which leaves 9 below.
  const int top = row.top() + (row.height() - titleMetrics.height() - subtitleMetrics.height() - 2) / 2;
  painter->setFont(titleFont);
  painter->setPen(AppColors::white());
  painter->drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
  painter->setFont(subtitleFont);
  painter->setPen(AppColors::secondaryText());
  painter->drawText(
      QRect(textLeft, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
      Qt::AlignLeft | Qt::AlignVCenter,
      subtitleMetrics.elidedText(index.data(AddCardsListModel::kSubtitleRole).toString(), Qt::ElideRight, textWidth));
  painter->restore();
}

// The same for all rows, as the view's uniform item sizes require.
QSize AddCardsDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {200, kRowHeight}; }

// Handles input without the base class, so a left click anywhere in the row toggles it, not just
// one on the box. Returning true marks the event as handled; other events and other model types
// return false.
bool AddCardsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem&,
                                   const QModelIndex& index) {
  auto* cards = qobject_cast<AddCardsListModel*>(model);
  if (!cards) return false;
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    cards->toggle(index.row());
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Space || key == Qt::Key_Select) {
      cards->toggle(index.row());
      return true;
    }
  }
  return false;
}

QListView* buildAddCardsList(AddCardsListModel* model) {
  auto* list = new QListView;
  list->setObjectName(QStringLiteral("add-cards-list"));
  list->setModel(model);
  // setModel() and setItemDelegate() do not take ownership, so the list is made the parent of both
  // and deletes them with itself.
  model->setParent(list);
  list->setItemDelegate(new AddCardsDelegate(list));
  list->setUniformItemSizes(true);
  list->setMouseTracking(true);
  // Ticks live in the model; the view's own selection would be a second, competing state.
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setFrameShape(QFrame::NoFrame);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->viewport()->setAutoFillBackground(false);
  list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  return list;
}
