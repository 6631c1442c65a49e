/*
 * Wraps one card so that it can be dragged and, when it has a folder id, dropped on. An event
 * filter on the card notes the left press and starts the drag once the pointer has moved far
 * enough; startDrag() then blocks in QDrag::exec while the cell is drawn faded. On the receiving
 * side the enter event decides whether the offer is taken, move events repeat that answer, and the
 * drop checks again before it calls onDrop. Opacity follows from the dragging and cut flags
 * together, so a change to either must go through applyOpacity().
 */
#include "ui/library/move_drop_cell.h"

#include "ui/library/move_drop.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/effects.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
constexpr qreal kBorderWidth = 2;
constexpr qreal kRadius = 12;
}  // namespace

MoveDropCell::MoveDropCell(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("move-drop-cell"));
  if (m_params.card) {
    m_params.card->setParent(this);
    // The card covers the whole cell and receives the mouse events first, so the cell has to watch
    // them from here.
    m_params.card->installEventFilter(this);
  }
  setAcceptDrops(m_params.dropFolderId.has_value());
}

void MoveDropCell::setCut(bool cut) {
  if (cut == m_cut) return;
  m_cut = cut;
  applyOpacity();
}

double MoveDropCell::drawnOpacity() const {
  if (m_dragging) return kDraggingOpacity;
  if (m_cut) return kCutOpacity;
  return 1.0;
}

void MoveDropCell::applyOpacity() {
  const double opacity = drawnOpacity();
  if (opacity >= 1.0) {
    setGraphicsEffect(nullptr);  // deletes the effect
    // The pointer must be cleared along with the effect, or the next fade would call setOpacity on
    // a deleted object.
    m_opacity = nullptr;
    return;
  }
  if (!m_opacity) {
    m_opacity = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(m_opacity);
  }
  m_opacity->setOpacity(opacity);
}

namespace {
// The border drawn over the card while an accepted item hovers; made only
// then, so that a grid of cells carries no extra widget.
class HoverBorder final : public QWidget {
 public:
  explicit HoverBorder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("drop-hover-border"));
    // Without this the border, which lies on top, would swallow the clicks meant for the card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::info(), kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its outline, so half its width would fall outside the widget and be
    // clipped. With a width of 2 the outline moves in by 1 on each side.
    const qreal half = kBorderWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius, kRadius);
  }
};
}  // namespace

void MoveDropCell::setHovered(bool hovered) {
  if (hovered == m_hovered) return;
  m_hovered = hovered;
  delete m_border;
  m_border = nullptr;
  if (!hovered) return;
  m_border = new HoverBorder(this);
  m_border->setGeometry(rect());
  m_border->show();
  m_border->raise();
}

// Scales the grab point from the cell to the raised copy and adds the shadow margin. In a 400 by
// 300 cell with feedback of 200 by 166.67, a grab at (100, 150) gives (58, 91); without
// keepGrabPoint the answer is the centre, (108, 91).
QPoint MoveDropCell::dragHotSpot(const QPoint& grabAt) const {
  const QSizeF size = m_params.feedbackSize;
  const qreal shadow = 8;  // the margin dragFeedback() leaves for the shadow
  if (!m_params.keepGrabPoint || width() <= 0 || height() <= 0)
    return QPointF(shadow + size.width() / 2, shadow + size.height() / 2).toPoint();
  return QPointF(shadow + grabAt.x() * size.width() / width(), shadow + grabAt.y() * size.height() / height())
      .toPoint();
}

QPixmap MoveDropCell::dragFeedback() const {
  const QSize size = m_params.feedbackSize.toSize();
  const qreal ratio = devicePixelRatioF();
  const int shadow = 8;
  // The pixmap is sized in device pixels: 200 by 166.67 rounds to 200 by 167, the margins make it
  // 216 by 183, and a ratio of 2 makes it 432 by 366.
  QPixmap out((size + QSize(2 * shadow, 2 * shadow)) * ratio);
  out.setDevicePixelRatio(ratio);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(shadow, shadow, size.width(), size.height());
  // Raised: a soft shadow under the card's picture.
  paintBoxShadow(painter, box, kRadius,
                 BoxShadowSpec{AppColors::withOpacity(AppColors::black(), 0.5), QPointF(0, 6), 16, 0});
  // Set after the shadow is painted, so that it dims only the card's picture.
  painter.setOpacity(kFeedbackOpacity);
  QPainterPath clip;
  clip.addRoundedRect(box, kRadius, kRadius);
  painter.setClipPath(clip);
  if (m_params.card) {
    const QPixmap card = m_params.card->grab();
    painter.drawPixmap(box, card, QRectF(card.rect()));
  }
  return out;
}

void MoveDropCell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_params.card) m_params.card->setGeometry(rect());
  if (m_border) m_border->setGeometry(rect());
}

bool MoveDropCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_params.card) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) m_pressAt = mouse->position().toPoint();
        break;
      }
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The press is only watched, not consumed, so a plain click still reaches the card. A cell
        // with an empty payload never starts a drag.
        if (m_pressAt && !m_params.payload.isEmpty() && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - *m_pressAt).manhattanLength() >=
                QApplication::startDragDistance()) {
          m_grabAt = *m_pressAt;
          // Cleared before the drag, because the drag takes over the mouse and the card may never
          // see the release; a stale press could start another drag.
          m_pressAt.reset();
          startDrag();
          return true;
        }
        break;
      }
      case QEvent::MouseButtonRelease:
        m_pressAt.reset();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MoveDropCell::startDrag() {
  auto* drag = new QDrag(this);
  drag->setMimeData(moveDragMimeData(m_params.payload));
  const QPixmap feedback = dragFeedback();
  drag->setPixmap(feedback);
  drag->setHotSpot(dragHotSpot(m_grabAt));
  m_dragging = true;
  applyOpacity();
  // exec runs its own event loop: the answers handled meanwhile (the reload
  // after a drop, a finished edit) can replace this cell or end its page.
  const QPointer<MoveDropCell> self(this);
  drag->exec(Qt::MoveAction);
  // After exec no member may be touched until this check has passed.
  if (!self) return;
  m_dragging = false;
  applyOpacity();
  Q_EMIT dragFinished();
  // Repeats the deletion that event() held back; m_dragging is false by now, so this time it goes
  // through.
  if (m_deleteAfterDrag) deleteLater();
}

bool MoveDropCell::event(QEvent* event) {
  // A grid may drop this cell while QDrag::exec runs its own event loop,
  // where a deferred delete can still run: the cell goes once its drag ended.
  if (event->type() == QEvent::DeferredDelete && m_dragging) {
    m_deleteAfterDrag = true;
    return true;
  }
  return QWidget::event(event);
}

void MoveDropCell::dragEnterEvent(QDragEnterEvent* event) {
  const bool accepted =
      m_params.dropFolderId &&
      acceptsMoveDrop(moveDropOfferOf(event->mimeData(), event->source() != nullptr), *m_params.dropFolderId);
  if (accepted) {
    event->acceptProposedAction();
    setHovered(true);
  } else {
    event->ignore();
  }
}

void MoveDropCell::dragMoveEvent(QDragMoveEvent* event) {
  // The offer stays the same throughout a drag, so the answer given on entering is reused.
  if (m_hovered)
    event->acceptProposedAction();
  else
    event->ignore();
}

void MoveDropCell::dragLeaveEvent(QDragLeaveEvent*) { setHovered(false); }

void MoveDropCell::dropEvent(QDropEvent* event) {
  setHovered(false);
  // The border flag is already cleared here, so the drop is judged from its own data.
  const MoveDropOffer offer = moveDropOfferOf(event->mimeData(), event->source() != nullptr);
  if (!m_params.dropFolderId || !acceptsMoveDrop(offer, *m_params.dropFolderId)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  if (m_params.onDrop) m_params.onDrop(*offer.payload);
}
