/*
 * Shows one review card and turns input on it into calls on ReviewCardViewModel. The constructor
 * builds the strip, body and footer, then starts the model; after that keys, mouse and footer
 * buttons ask the model, and its signals come back to sync, showSide and the back's
 * refreshDetails. A filter on the application sees events before the card's children do. The front
 * is rebuilt when the window crosses the small-window limit, while the back is made on the first
 * turn and kept. A turn fades between pictures of the two sides.
 */
#include "ui/practice/review_card_content.h"

#include "ui/kit/after_frame.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/window_metrics.h"
#include "ui/practice/practice_icons.h"
#include "ui/practice/review_card_clip.h"
#include "ui/practice/review_card_parts.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace {

// Read at the start of each crossFade, so a new value also reaches cards that already exist.
std::optional<int> s_fadeMsForTesting;

constexpr qreal kFadeScale = 0.985;

// Gives null for a manual card and when the slot has no create function, so whoever uses the clip
// must allow for none.
std::unique_ptr<ReviewCardClip> clipFor(const ReviewCardArgs& args) {
  if (args.isManual) return nullptr;
  auto& slot = ReviewCardClipSlot::instance();
  return slot.create ? slot.create(args) : nullptr;
}

// The side that fades in takes keys and clicks at once; what the learner
// sees meanwhile are pictures of both sides.
void paintSide(QPainter& painter, const QPixmap& side, const QRectF& area, qreal opacity, qreal scale) {
  if (side.isNull() || opacity <= 0) return;
  painter.save();
  painter.setOpacity(opacity);
  // Scaling happens around the origin, so the centre is moved there and back; the side then
  // shrinks or grows evenly instead of sliding towards a corner.
  const QPointF centre = area.center();
  painter.translate(centre);
  painter.scale(scale, scale);
  painter.translate(-centre);
  painter.drawPixmap(area.topLeft(), side);
  painter.restore();
}

// A side as it looks over the dialog's glass: without a background of its own.
QPixmap snapshot(QWidget* side) {
  const qreal ratio = side->devicePixelRatioF();
  // The pixmap is sized in device pixels and then told its ratio: at ratio 2 a side of 400 by 380
  // gets 800 by 760 pixels and is still drawn at 400 by 380, without blur.
  QPixmap picture(side->size() * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  side->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  return picture;
}

// The body's room: a front of a few lines, or a back with its details,
// before the dialog caps it to the window.
class ReviewCardBody final : public QWidget {
 public:
  QSize sizeHint() const override { return {400, 380}; }
  // A minimum of zero lets the layout shrink the body below its hint in a low window; the sides
  // scroll instead.
  QSize minimumSizeHint() const override { return {0, 0}; }
};

// Covers the body while the sides cross-fade; passes every mouse event on.
class ReviewCardFadeOverlay final : public QWidget {
 public:
  ReviewCardFadeOverlay(QPixmap from, QPixmap to, QWidget* parent)
      : QWidget(parent), m_from(std::move(from)), m_to(std::move(to)) {
    setObjectName(QStringLiteral("review-card-fade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setProgress(qreal eased) {
    m_progress = eased;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(rect());
    // The two sides mirror each other. At progress 0.5 both have opacity 0.5 and scale 0.9925; at
    // 1 the old side is gone at 0.985 and the new one stands at full size.
    paintSide(painter, m_from, area, 1 - m_progress, 1 - (1 - kFadeScale) * m_progress);
    paintSide(painter, m_to, area, m_progress, kFadeScale + (1 - kFadeScale) * m_progress);
  }

 private:
  QPixmap m_from;
  QPixmap m_to;
  qreal m_progress = 0;
};

}  // namespace

ReviewCardContent::ReviewCardContent(ReviewCardArgs args, QWidget* parent) : QWidget(parent) {
  ensurePracticeIcons();
  setObjectName(QStringLiteral("review-card"));
  setFocusPolicy(Qt::StrongFocus);
  // The clip is made from args before the next statement moves them into the model. Below that
  // point the inputs are read through m_model->args().
  std::unique_ptr<ReviewCardClip> clip = clipFor(args);
  m_model = new ReviewCardViewModel(std::move(args), std::move(clip), this);
  m_model->setAfterNextFrame([this](std::function<void()> action) { runAfterNextFrame(this, std::move(action)); });
  m_model->setCloseDialog([this] { closeAppDialog(this); });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(_buildSessionStatus(m_model->args()));
  column->addSpacing(16);
  m_body = new ReviewCardBody;
  m_body->setObjectName(QStringLiteral("review-card-body"));
  m_body->installEventFilter(this);
  column->addWidget(m_body, 1);
  column->addSpacing(8);
  auto* divider = new DecoratedBox(BoxDecoration{.color = AppColors::hairline()});
  divider->setObjectName(QStringLiteral("review-card-divider"));
  divider->setFixedHeight(1);
  column->addWidget(divider);
  column->addSpacing(16);
  m_footer = new ReviewCardFooter(m_model->args().isManual);
  column->addWidget(m_footer);
  connect(m_footer, &ReviewCardFooter::flipRequested, m_model, &ReviewCardViewModel::_flipCard);
  connect(m_footer, &ReviewCardFooter::gradeRequested, m_model, &ReviewCardViewModel::_grade);

  m_smallWindow = ReviewCardViewModel::isSmallWindow(windowWidthOf(this));
  rebuildFront();
  connect(m_model, &ReviewCardViewModel::changed, this, &ReviewCardContent::sync);
  connect(m_model, &ReviewCardViewModel::detailsChanged, this, [this] {
    if (m_back) m_back->refreshDetails();
  });
  connect(m_model, &ReviewCardViewModel::flipped, this, &ReviewCardContent::showSide);
  qApp->installEventFilter(this);
  // Comes after the connections above, so that a signal sent while the model starts already finds
  // its receivers.
  m_model->initState();
}

ReviewCardContent::~ReviewCardContent() {
  // Taken off first: clearing the focus and deleting the sides can send events, and those should
  // no longer pass through a card that is being taken apart.
  qApp->removeEventFilter(this);
  if (m_fade) m_fade->stop();
  // The card's own parts go first (its focus, the sides with their scroll
  // positions), the clip's players last.
  clearFocus();
  delete m_front;
  m_front = nullptr;
  delete m_back;
  m_back = nullptr;
  m_model->dispose();
}

void ReviewCardContent::setFadeDurationForTesting(std::optional<int> ms) { s_fadeMsForTesting = ms; }

void ReviewCardContent::rebuildFront() {
  // The old front stays until its successor is in the body. On the first call there is none, and
  // deleting null does nothing.
  QScrollArea* old = m_front;
  m_front = _buildFrontContent(m_model->args(), windowWidthOf(this));
  m_front->setParent(m_body);
  // A new front takes its visibility from the model, so a rebuild while the back is up does not
  // bring the front into view.
  m_front->setVisible(!m_model->isFlipped());
  delete old;
  placeSides();
}

// The body has no layout: the sides and the overlay lie on top of each other and each gets the
// full area. The back is null before the first turn and the overlay is null outside a fade.
void ReviewCardContent::placeSides() {
  const QRect area = m_body->rect();
  if (m_front) m_front->setGeometry(area);
  if (m_back) m_back->setGeometry(area);
  if (m_overlay) m_overlay->setGeometry(area);
}

void ReviewCardContent::sync() {
  // Buttons that hide or turn disabled give the focus away: back to the card.
  const bool focusInCard = inCard(QApplication::focusWidget());
  m_footer->setSide(m_model->isFlipped());
  m_footer->setGrading(m_model->isGrading());
  if (focusInCard && !inCard(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
}

void ReviewCardContent::showSide(bool back) {
  // A focused view that the turn hides hands the focus to the card, not to
  // the next view of the dialog: the keys stay the card's.
  const bool focusInCard = inCard(QApplication::focusWidget());
  QWidget* from = back ? static_cast<QWidget*>(m_front) : m_back;
  // The back is made on the first turn only and then reused, which keeps its scroll position. It
  // is placed at once because crossFade takes its picture at the size it has then.
  if (back && !m_back) {
    m_back = new ReviewCardBack(m_model, m_body);
    placeSides();
  }
  QWidget* to = back ? static_cast<QWidget*>(m_back) : m_front;
  crossFade(from, to);
  if (focusInCard && !inCard(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
}

void ReviewCardContent::crossFade(QWidget* from, QWidget* to) {
  // A turn during a fade ends that fade where it stands (a stopped
  // animation reports no end, so its side is shown here).
  if (m_fade) m_fade->stop();
  delete m_overlay;
  // An ended fade leaves its target under a zero-opacity effect, and without this that side would
  // stay invisible. Passing null also deletes the effect.
  if (m_front) m_front->setGraphicsEffect(nullptr);
  if (m_back) m_back->setGraphicsEffect(nullptr);
  const int duration = s_fadeMsForTesting.value_or(kFadeMs);
  // The sides swap without a fade when the duration is zero, when the card is not visible, or when
  // there is no visible side to fade from.
  const bool animate = duration > 0 && isVisible() && from && from->isVisible();
  QPixmap fromPicture;
  // Has to be taken before the old side is hidden.
  if (animate) fromPicture = snapshot(from);
  if (from) from->hide();
  to->show();
  to->raise();
  if (!animate) return;
  // A side that was just shown may still have layout work waiting; doing it now makes the picture
  // match what appears when the fade ends.
  if (to->layout()) to->layout()->activate();
  const QPixmap toPicture = snapshot(to);
  // The new side is made fully transparent rather than hidden, since a hidden widget would get
  // neither keys nor clicks during the fade.
  auto* hidden = new QGraphicsOpacityEffect(to);
  hidden->setOpacity(0);
  to->setGraphicsEffect(hidden);
  auto* overlayView = new ReviewCardFadeOverlay(fromPicture, toPicture, m_body);
  overlayView->setGeometry(m_body->rect());
  overlayView->show();
  overlayView->raise();
  m_overlay = overlayView;
  auto* fade = new QVariantAnimation(this);
  fade->setObjectName(QStringLiteral("review-card-fade-animation"));
  fade->setDuration(duration);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  // Most of the change comes early: halfway through, after 75 of 150 ms, the progress is already
  // 0.875 and the old side is down to opacity 0.125.
  fade->setEasingCurve(QEasingCurve::OutCubic);
  // Guarded pointers, because a side or the overlay can be deleted while the animation still has a
  // signal to deliver.
  QPointer<QWidget> target(to);
  QPointer<ReviewCardFadeOverlay> overlay(overlayView);
  connect(fade, &QVariantAnimation::valueChanged, this, [overlay](const QVariant& value) {
    if (overlay) overlay->setProgress(value.toReal());
  });
  connect(fade, &QVariantAnimation::finished, this, [target, overlay] {
    if (target) target->setGraphicsEffect(nullptr);
    delete overlay.data();
  });
  m_fade = fade;
  // The animation deletes itself once it stops, and m_fade, a QPointer, then becomes null.
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ReviewCardContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool small = ReviewCardViewModel::isSmallWindow(windowWidthOf(this));
  if (small != m_smallWindow) {
    m_smallWindow = small;
    rebuildFront();
  }
}

void ReviewCardContent::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Checked here too, because the card may have been built outside its window, where the width
  // read was a different one.
  const bool small = ReviewCardViewModel::isSmallWindow(windowWidthOf(this));
  if (small != m_smallWindow) {
    m_smallWindow = small;
    rebuildFront();
  }
  if (m_focusAsked) return;
  m_focusAsked = true;
  QPointer<ReviewCardContent> self(this);
  // Only the first showing asks for the focus. The guarded pointer covers a card that goes away
  // before the next frame.
  runAfterNextFrame(this, [self] {
    if (self && self->isVisible()) self->setFocus(Qt::OtherFocusReason);
  });
}

bool ReviewCardContent::inCard(const QObject* object) const {
  const auto* widget = qobject_cast<const QWidget*>(object);
  // isAncestorOf counts only widgets in the same window, so a popup opened from the card keeps its
  // own keys. Null and objects that are not widgets give false.
  return widget && (widget == this || isAncestorOf(widget));
}

// Returning true keeps an event from its receiver. Keys the card uses end here, while mouse events
// are only watched and go on, so buttons, scrolling and text selection keep working.
bool ReviewCardContent::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_body && event->type() == QEvent::Resize) {
    placeSides();
    return false;
  }
  switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
      if (inCard(watched)) return handleKey(event);
      return false;
    case QEvent::KeyRelease: {
      // A held key's repeats come as release and press pairs.
      const auto* key = static_cast<QKeyEvent*>(event);
      return inCard(watched) && key->isAutoRepeat() && handleKey(event);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      if (m_body->isAncestorOf(qobject_cast<QWidget*>(watched))) handleDrag(watched, event);
      return false;
    default:
      return false;
  }
}

bool ReviewCardContent::handleKey(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  // Arrow keys carry the keypad modifier on some platforms, so it is ignored. With another
  // modifier, as in Shift+Space, the key goes to the focused child.
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  if (modifiers != Qt::NoModifier) return false;
  const int code = key->key();
  if (code != Qt::Key_Escape && code != Qt::Key_Space && code != Qt::Key_Left && code != Qt::Key_Right) return false;
  if (event->type() == QEvent::ShortcutOverride) {
    // Ours before any shortcut of the page or the dialog.
    event->accept();
    // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which comes through
    // this method again and does the work.
    return true;
  }
  // Repeats are swallowed without acting, so holding Right gives one grade and the repeats do not
  // reach a child.
  if (event->type() != QEvent::KeyPress || key->isAutoRepeat()) return true;
  switch (code) {
    case Qt::Key_Escape:
      m_model->handle(CloseDialogIntent{});
      break;
    case Qt::Key_Space:
      m_model->handle(FlipCardIntent{});
      break;
    case Qt::Key_Left:
      m_model->handle(GradeIncorrectIntent{});
      break;
    default:
      m_model->handle(GradeCorrectIntent{});
      break;
  }
  return true;
}

void ReviewCardContent::handleDrag(QObject* watched, QEvent* event) {
  const auto* mouse = static_cast<QMouseEvent*>(event);
  // Global positions, because one gesture can arrive through different child widgets, each with
  // its own coordinates.
  const QPointF at = mouse->globalPosition();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // A press passed on from child to parent arrives again: the first counts.
      if (mouse->button() != Qt::LeftButton || m_pressed) return;
      m_pressed = true;
      m_moved = false;
      m_dragging = false;
      m_pressAt = at;
      m_lastAt = at;
      return;
    case QEvent::MouseMove: {
      if (!m_pressed) return;
      const double dx = at.x() - m_lastAt.x();
      // A move passed on to a parent arrives again at the same global position, so its second dx
      // is 0 and the distance is not counted twice.
      m_lastAt = at;
      if (!m_moved && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_moved = true;
        // Drags turn the card in compact windows only.
        if (isCompactWidth(this)) {
          m_dragging = true;
          m_model->dragStart();
          // The first update carries the whole way since the press. With a start distance of 10, a
          // press at x 100, moves to 115 and 130 and a release at 132 give 15, 15 and 2, together
          // the 32 travelled.
          m_model->dragUpdate(at.x() - m_pressAt.x());
          return;
        }
      }
      if (m_dragging) m_model->dragUpdate(dx);
      return;
    }
    case QEvent::MouseButtonRelease: {
      if (!m_pressed || mouse->button() != Qt::LeftButton) return;
      // Cleared at the first arrival, so the same release passed on to a parent cannot turn the
      // card a second time.
      m_pressed = false;
      if (m_dragging) {
        m_dragging = false;
        m_model->dragUpdate(at.x() - m_lastAt.x());
        m_model->dragEnd();
        return;
      }
      // A click anywhere on the front turns it; nothing on the back does.
      auto* widget = qobject_cast<QWidget*>(watched);
      // Once the mouse has moved past the start distance the gesture is no click, even if it
      // returns to where it began or the window is too wide for drags.
      if (!m_moved && !m_model->isFlipped() && m_front && (widget == m_front || m_front->isAncestorOf(widget)))
        m_model->_flipCard();
      return;
    }
    default:
      return;
  }
}
