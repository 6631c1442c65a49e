/*
 * Runs a search box from a few pieces of state: open or closed, focused, loading, compact, and the
 * text. A change to one of these ends in refresh(), which shows or hides the child widgets, turns
 * the hint's fade, sets the size limits and places the children by hand. Two animations only feed
 * numbers to paintEvent(): one mixes the colours between closed and open, the other sets how
 * strongly the hint is drawn. Keys and focus changes of the children, and the resizes of the
 * window, come in through eventFilter().
 */
#include "ui/kit/expandable_search_field.h"

#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/window_metrics.h"
#include "ui/theme/app_theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// Room around the box for the focus glow, when the box leaves room for it
// in a 48-pixel row.
int glowMarginFor(int boxHeight) { return boxHeight >= 48 ? 0 : 4; }

// A badge measured once from its own text. Mouse events pass through it to the widget underneath.
class ShortcutChip : public QWidget {
 public:
  explicit ShortcutChip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("search-shortcut-chip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_style.size = 10;
    m_style.weight = 600;
    m_style.color = AppColors::mutedText();
    m_style.letterSpacing = 0.3;
    m_style.height = 1.1;
    const QFontMetricsF fm(m_style.font());
    // Seven pixels at each side of the text and three above and below; rounding up keeps a
    // fractional width from clipping the last letter.
    setFixedSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text()) + 14)),
                 static_cast<int>(std::ceil(m_style.lineHeight() + 6)));
  }
  static QString text() { return QStringLiteral("Ctrl K"); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(AppColors::withOpacity(AppColors::white(), 0.05));
    painter.setPen(QPen(AppColors::withOpacity(AppColors::white(), 0.14), 1));
    // Half a pixel inwards: the one-pixel pen straddles its path, so the line then falls on whole
    // pixels and is not cut at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setFont(m_style.font());
    painter.setPen(m_style.color);
    painter.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  TextStyle m_style;
};

}  // namespace

// All children are made up front, whichever state the box starts in; refresh() decides which of
// them show.
ExpandableSearchField::ExpandableSearchField(const Params& params, QWidget* parent)
    : Hoverable<QWidget>(parent), m_params(params), m_expanded(params.startsOpen) {
  setObjectName(QStringLiteral("expandable-search-field"));
  setAttribute(Qt::WA_Hover);
  // Set without an animation, so a box that starts open has its open colours in the first frame.
  m_lookProgress = m_expanded ? 1 : 0;

  m_edit = new QLineEdit(this);
  m_edit->setObjectName(QStringLiteral("search-input"));
  m_edit->setFrame(false);
  m_edit->setFont(TextStyles::bodyMedium().withColor(AppColors::white()).font());
  m_edit->setStyleSheet(
      QStringLiteral("QLineEdit { background: transparent; border: none; color: white;"
                     " selection-background-color: rgba(99,102,241,0.30); }"));
  m_edit->installEventFilter(this);
  // textEdited comes from the user's edits alone, so setText() does not emit changed. textChanged
  // comes from both, which keeps the trailing slot and the hint right in either case.
  connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) { Q_EMIT changed(text); });
  connect(m_edit, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(m_edit, &QLineEdit::returnPressed, this, [this] { Q_EMIT submitted(m_edit->text()); });

  m_searchIcon = new IconView(QStringLiteral("search"), AppColors::secondaryText(), 18, this);

  m_collapsedButton = new IconButton(QStringLiteral("search"), params.hintText, this);
  m_collapsedButton->setObjectName(QStringLiteral("search-collapsed-button"));
  m_collapsedButton->setIconPixelSize(18);
  m_collapsedButton->setFocusPolicy(Qt::StrongFocus);
  // While the box is closed its text field is hidden, so the button has to pass on the keys that
  // open it.
  m_collapsedButton->installEventFilter(this);
  connect(m_collapsedButton, &IconButton::clicked, this, &ExpandableSearchField::expand);

  m_clearButton = new IconButton(QStringLiteral("close"), QStringLiteral("Clear"), this);
  m_clearButton->setObjectName(QStringLiteral("search-clear-button"));
  m_clearButton->setIconPixelSize(16);
  m_clearButton->setButtonSize(28);
  connect(m_clearButton, &IconButton::clicked, this, [this] { clearText(true); });

  m_spinner = new ProgressRing(16, 2, AppColors::secondaryText(), this);
  m_chip = new ShortcutChip(this);

  m_look = new QVariantAnimation(this);
  m_look->setDuration(250);
  m_look->setEasingCurve(QEasingCurve::InOutCubic);
  connect(m_look, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_lookProgress = v.toReal();
    update();
  });
  m_hintFade = new QVariantAnimation(this);
  m_hintFade->setDuration(150);
  connect(m_hintFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_hintOpacity = v.toReal();
    update();
  });
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Last, because refresh() uses the children and the hint animation made above.
  refresh();
}

QString ExpandableSearchField::text() const { return m_edit->text(); }

void ExpandableSearchField::setText(const QString& text) { m_edit->setText(text); }

void ExpandableSearchField::setLoading(bool loading) {
  m_params.isLoading = loading;
  refresh();
}

bool ExpandableSearchField::hasFieldFocus() const { return m_edit->hasFocus(); }

int ExpandableSearchField::boxHeight() const {
  return isCompactWidth(this) ? std::max(48, m_params.height) : m_params.height;
}

// Closed, the box is a circle as wide as it is high. With a height of 40 in a wide window the
// margin is 4 and the closed hint is 48 by 48; in a compact window the box itself is 48, the
// margin 0, and the hint is the same.
QSize ExpandableSearchField::sizeHint() const {
  const int h = boxHeight();
  const int w = m_expanded ? m_params.openWidth.value_or(320) : h;
  const int m = glowMarginFor(h);
  return QSize(w + 2 * m, h + 2 * m);
}

// The closed size in both states, so a layout may squeeze an open box down to that.
QSize ExpandableSearchField::minimumSizeHint() const {
  const int h = boxHeight() + 2 * glowMarginFor(boxHeight());
  return QSize(h, h);
}

// The first match wins: loading goes before text, and text before the chip, which also gives way
// once the field has the focus.
ExpandableSearchField::Trailing ExpandableSearchField::trailing() const {
  if (m_params.isLoading) return Trailing::spinner;
  if (!m_edit->text().isEmpty()) return Trailing::clearButton;
  if (m_params.showShortcutHint && !m_focused) return Trailing::shortcutChip;
  return Trailing::space;
}

// This is the state the hint's fade heads for; hintOpacity() may still be on its way there.
bool ExpandableSearchField::hintVisible() const {
  return !m_params.isLoading && m_edit->text().isEmpty() && !m_focused;
}

// On a box that is already open this only moves the focus into the field.
void ExpandableSearchField::expand() {
  if (!m_expanded) {
    m_expanded = true;
    // The field becomes visible and the width limits change at once; only the colours are
    // animated.
    refresh();
    animateLook();
  }
  QPointer<ExpandableSearchField> self(this);
  // The text field exists only once the open box has been laid out and drawn.
  QTimer::singleShot(0, this, [self] {
    // A box hidden in the meantime does not take the focus.
    if (self && self->isVisible()) self->m_edit->setFocus(Qt::ShortcutFocusReason);
  });
}

// The focus is given up before the field is hidden, as Qt hands the focus of a widget being hidden
// to the next one in the tab order. The text is kept and is there again when the box reopens.
void ExpandableSearchField::collapse() {
  m_edit->clearFocus();
  if (!m_expanded) return;
  m_expanded = false;
  refresh();
  animateLook();
}

// Call it after m_expanded has changed. It starts from the colours shown now, so a box closed when
// it is 0.4 open runs from 0.4 back to 0 without a jump.
void ExpandableSearchField::animateLook() {
  m_look->stop();
  m_look->setStartValue(m_lookProgress);
  m_look->setEndValue(m_expanded ? 1.0 : 0.0);
  m_look->start();
}

void ExpandableSearchField::clearText(bool refocus) {
  m_edit->clear();
  // QLineEdit::clear() does not emit textEdited, so changed has to be sent here. Owners get it
  // before cleared, and the field is already empty by then.
  Q_EMIT changed(QString());
  Q_EMIT cleared();
  if (refocus) m_edit->setFocus(Qt::OtherFocusReason);
}

// Brings the children, hint and size in line with the state. With nothing changed it starts no new
// fade, so extra calls do not disturb one that is running.
void ExpandableSearchField::refresh() {
  const bool expanded = m_expanded;
  m_edit->setVisible(expanded);
  m_searchIcon->setVisible(expanded);
  m_collapsedButton->setVisible(!expanded);
  const Trailing t = trailing();
  m_spinner->setVisible(expanded && t == Trailing::spinner);
  m_clearButton->setVisible(expanded && t == Trailing::clearButton);
  m_chip->setVisible(expanded && t == Trailing::shortcutChip);
  m_searchIcon->setColor(m_focused ? AppColors::primary() : AppColors::secondaryText());
  // A fade still on its way to the other value is turned round, also when
  // it has not moved yet (the hint would otherwise end hidden while it should show).
  const qreal hint = hintVisible() ? 1.0 : 0.0;
  const bool fading = m_hintFade->state() == QAbstractAnimation::Running;
  // Both sides are raised by 1 because qFuzzyCompare() does not work against 0.
  const bool onTheWay =
      fading ? m_hintFade->endValue() == QVariant(hint) : qFuzzyCompare(1 + hint, 1 + m_hintOpacity);
  // Example: the field gets the focus and loses it at once. The fade to 0 is running but the
  // opacity is still 1, and the target is 1 again. The end value differs, so the fade is stopped;
  // the opacity already fits, so a repaint is enough.
  if (!onTheWay) {
    m_hintFade->stop();
    if (qFuzzyCompare(1 + hint, 1 + m_hintOpacity)) {
      update();
    } else {
      m_hintFade->setStartValue(m_hintOpacity);
      m_hintFade->setEndValue(hint);
      m_hintFade->start();
    }
  }
  const int margin = glowMarginFor(boxHeight());
  if (expanded) {
    // The closed state fixes both width limits, so both have to be lifted here or the box would
    // stay a circle.
    setMinimumWidth(0);
    setMaximumWidth(m_params.openWidth ? *m_params.openWidth + 2 * margin : QWIDGETSIZE_MAX);
  } else {
    setFixedWidth(boxHeight() + 2 * margin);
  }
  setFixedHeight(boxHeight() + 2 * margin);
  // After the size limits, since it reads rect(). If the parent's layout resizes the box later,
  // resizeEvent() places the children again.
  layoutChildren();
  updateGeometry();
  update();
}

// Works inwards from both ends: x is where the text starts, right is one past where it stops. With
// a box of 320 by 40, a margin of 4 and the spinner showing, x is 4 + 14 + 28 = 46 and right is
// 324 - 14 - 26 = 284, which leaves 238 pixels for the text.
void ExpandableSearchField::layoutChildren() {
  const int m = glowMarginFor(boxHeight());
  const QRect box = rect().adjusted(m, m, -m, -m);
  const int h = box.height();
  m_collapsedButton->setButtonSize(h);
  m_collapsedButton->move(box.topLeft());
  int x = box.left() + 14;
  m_searchIcon->move(x, box.center().y() - 9);
  x += 18 + 10;
  // QRect::right() is the last pixel inside the box, hence the one added.
  int right = box.right() + 1;
  switch (trailing()) {
    case Trailing::spinner:
      right -= 14;
      m_spinner->move(right - 16, box.center().y() - 8);
      right -= 16 + 10;
      break;
    case Trailing::clearButton:
      right -= 8;
      m_clearButton->move(right - m_clearButton->width(), box.center().y() - m_clearButton->height() / 2);
      right -= m_clearButton->width();
      break;
    case Trailing::shortcutChip:
      right -= 12;
      m_chip->move(right - m_chip->width(), box.center().y() - m_chip->height() / 2);
      right -= m_chip->width() + 8;
      break;
    case Trailing::space:
      right -= 14;
      break;
  }
  // The closed 40-pixel circle with an empty trailing slot gives x 46 and right 30; the width is
  // then 0 and not negative.
  m_edit->setGeometry(x, box.top(), std::max(0, right - x), h);
}

void ExpandableSearchField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

bool ExpandableSearchField::event(QEvent* event) {
  // The compact breakpoint depends on the window's width.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
    // A new parent can mean another window, so the filter moves first and the compact flag is read
    // again before refresh() uses the height.
    watchWindow();
    m_compact = isCompactWidth(this);
    refresh();
  }
  return QWidget::event(event);
}

// The window may cross the breakpoint while the box is open: follow its
// resizes, not only the box's own showing.
void ExpandableSearchField::watchWindow() {
  QWidget* top = window();
  // Without a parent the box is its own window, and there is no outer one to follow.
  if (top == m_watchedWindow || top == this) return;
  // A window destroyed in the meantime reads as null through the QPointer and is not touched.
  if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
  m_watchedWindow = top;
  top->installEventFilter(this);
}

// Listens to the window for its width, to the text field for focus, and to the text field and the
// closed button for keys. Only key presses that handleKey() has used are swallowed.
bool ExpandableSearchField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_watchedWindow && event->type() == QEvent::Resize) {
    const bool compact = isCompactWidth(this);
    // Only crossing the breakpoint changes the height, so the other steps of a window resize skip
    // the refresh.
    if (compact != m_compact) {
      m_compact = compact;
      refresh();
    }
    return QWidget::eventFilter(watched, event);
  }
  if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    const bool focused = event->type() == QEvent::FocusIn;
    if (focused != m_focused) {
      m_focused = focused;
      refresh();
    }
  }
  if ((watched == m_edit || watched == m_collapsedButton) &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride) {
      // Claim our keys before page-wide shortcuts see them.
      const bool ours =
          key->key() == Qt::Key_Escape ||
          (key->key() == Qt::Key_K && (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)));
      // Once a ShortcutOverride is accepted, Qt sends the key as an ordinary KeyPress, which comes
      // back through this filter to handleKey().
      if (ours) event->accept();
      return false;
    }
    if (handleKey(key)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Returns true when the key is used up. Repeats are ignored, so holding Escape clears the text but
// does not go on to close the box.
bool ExpandableSearchField::handleKey(QKeyEvent* event) {
  if (event->isAutoRepeat()) return false;
  if (event->key() == Qt::Key_Escape) {
    // The first Escape empties the field; a second one finds it empty and closes the box.
    if (!m_edit->text().isEmpty()) {
      clearText(false);
    } else {
      collapse();
    }
    return true;
  }
  if (event->key() == Qt::Key_K && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
    expand();
    return true;
  }
  // Inside the text field a slash is ordinary text; on the closed button it opens the box.
  if (event->text() == u"/" && !m_edit->hasFocus()) {
    expand();
    return true;
  }
  return false;
}

void ExpandableSearchField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int m = glowMarginFor(boxHeight());
  const QRectF box = QRectF(rect()).adjusted(m, m, -m, -m);
  const qreal radius = box.height() / 2;
  const qreal t = m_lookProgress;
  // The glow comes first so that the fill covers its inner part and only the spread into the
  // margin stays visible.
  if (m_expanded && m_focused) {
    paintBoxShadow(painter, box, radius, {AppColors::withOpacity(AppColors::primary(), 0.20), {0, 0}, 12, 1});
  }
  // Background from white 6 % (closed) to the field surface at 92 % (open).
  const QColor closedFill = AppColors::withOpacity(AppColors::white(), 0.06);
  // The four channels are mixed by t. Halfway the alpha is 0.06 + 0.86 * 0.5 = 0.49.
  const QColor openFill = AppColors::withOpacity(AppColors::surface(), 0.92);
  QColor fill;
  fill.setRgbF(closedFill.redF() + (openFill.redF() - closedFill.redF()) * t,
               closedFill.greenF() + (openFill.greenF() - closedFill.greenF()) * t,
               closedFill.blueF() + (openFill.blueF() - closedFill.blueF()) * t,
               closedFill.alphaF() + (openFill.alphaF() - closedFill.alphaF()) * t);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, radius, radius);
  QColor border = AppColors::withOpacity(AppColors::white(), 0.0);
  // While opening, the outline gains strength with t. While closing it is gone at once, as
  // m_expanded is already false.
  if (m_expanded) {
    border = m_focused ? AppColors::primary()
                       : AppColors::withOpacity(AppColors::white(), isHovered() ? 0.30 : 0.14);
  }
  border.setAlphaF(border.alphaF() * t);
  painter.setPen(QPen(border, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

  if (m_expanded && m_hintOpacity > 0 && !m_params.hintText.isEmpty()) {
    TextStyle hint = TextStyles::bodyMedium().withColor(AppColors::mutedText());
    painter.setOpacity(m_hintOpacity);
    painter.setFont(hint.font());
    painter.setPen(hint.color);
    // The same inset at both ends keeps the hint centred in the whole box and not in the room
    // between icon and trailing slot. A 320-pixel box leaves it 192 pixels, and a longer hint is
    // elided.
    const QRectF area = box.adjusted(64, 0, -64, 0);
    const QString text =
        QFontMetricsF(hint.font()).elidedText(m_params.hintText, Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignCenter, text);
  }
}
