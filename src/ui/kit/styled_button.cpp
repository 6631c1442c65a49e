/*
 * Paints and measures a push button whose look comes from a ButtonStyle and from its enabled,
 * loading, pressed, hovered and focused state. Setters store a value and ask for a repaint, a new
 * size or both; sizeHint and paintEvent then work everything out from the stored values. Loading
 * ties these together: it disables the button, runs the endless animation that drives the ring,
 * and swaps the icon or the whole content for that ring. sizeHint and paintEvent share the icon
 * gap and the padding, so a change to the content's layout has to be made in both.
 */
#include "ui/kit/styled_button.h"

#include "ui/kit/progress_ring.h"
#include "ui/theme/app_assets.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr qreal kIconGap = 8;
// Material state layers: hover and press tint the button with its foreground.
constexpr qreal kHoverOpacity = 0.08;
constexpr qreal kPressOpacity = 0.10;
constexpr qreal kFocusOpacity = 0.10;
}  // namespace

StyledButton::StyledButton(const ButtonStyle& style, const QString& text, QWidget* parent)
    : Hoverable<QAbstractButton>(parent), m_style(style), m_spin(new QVariantAnimation(this)) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_spin->setStartValue(0.0);
  m_spin->setEndValue(1.0);
  m_spin->setDuration(1333);
  // A loop count of -1 runs until stop(). The animated value, 0 to 1, is the ring's phase, which
  // paintEvent reads; each tick only asks for a repaint.
  m_spin->setLoopCount(-1);
  connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  setFont(style.textStyle.font());
}

void StyledButton::setButtonStyle(const ButtonStyle& style) {
  m_style = style;
  setFont(style.textStyle.font());
  updateGeometry();
  update();
}

void StyledButton::setIconName(const QString& name, int size) {
  m_iconName = name;
  m_iconSize = size;
  updateGeometry();
  update();
}

void StyledButton::setLoading(bool loading) {
  // This return also protects the saved state: a second setLoading(true) would otherwise save the
  // disabled state set below, and the button would stay disabled after loading.
  if (m_loading == loading) return;
  // Written before setEnabled, because the change event that call raises runs syncEnabledLook,
  // which reads it.
  m_loading = loading;
  // A loading button has no action: it is disabled until loading ends, and
  // then takes back the enabled state it had.
  if (loading) {
    m_enabledBeforeLoading = isEnabled();
    setEnabled(false);
    m_spin->start();
  } else {
    m_spin->stop();
    setEnabled(m_enabledBeforeLoading);
  }
  // setEnabled raises no change event when the state stays the same, so the cursor is also updated
  // here.
  syncEnabledLook();
  updateGeometry();
  update();
}

void StyledButton::setLoadingLook(LoadingLook look, int ringSize) {
  m_loadingLook = look;
  m_ringSize = ringSize;
  updateGeometry();
  update();
}

void StyledButton::setRingColor(const QColor& color) {
  m_ringColor = color;
  update();
}

void StyledButton::setFixedButtonHeight(int height) {
  // Only the size hints use this value. A layout may still stretch the button unless its size
  // policy or a fixed widget height prevents it.
  m_fixedHeight = height;
  updateGeometry();
}

void StyledButton::syncEnabledLook() {
  setCursor(m_loading || !isEnabled() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void StyledButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) syncEnabledLook();
  QAbstractButton::changeEvent(event);
}

// A focused button answers Enter as well as Space, as desktop buttons do;
// fields never submit on Enter, so this is the keyboard's way to an action.
void StyledButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier && isEnabled()) {
    animateClick();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

QSize StyledButton::sizeHint() const {
  const QFontMetricsF fm(font());
  qreal content = 0;
  const bool ringOnly = m_loading && m_loadingLook == LoadingLook::ringOnly;
  const bool hasLeading = !m_iconName.isEmpty() || (m_loading && !ringOnly);
  if (ringOnly) {
    content = m_ringSize;
  } else {
    const QFont shownFont = font();
    // Measures again only when the text or font differs from the last measurement; a null stored
    // text means nothing has been measured yet.
    if (m_measuredText != text() || m_measuredFont != shownFont || m_measuredText.isNull()) {
      m_measuredText = text().isNull() ? QStringLiteral("") : text();
      m_measuredFont = shownFont;
      m_measuredWidth = fm.horizontalAdvance(m_measuredText);
    }
    content = m_measuredWidth;
    if (hasLeading) content += (m_iconName.isEmpty() ? m_ringSize : m_iconSize) + kIconGap;
  }
  const qreal lineHeight = m_style.textStyle.lineHeight();
  const QSizeF minimum = m_style.effectiveMinimumSize();
  // A 60 px label with an 18 px icon and 24 px side padding needs 60 + 18 + 8 + 48 = 134, unless
  // the style's minimum is wider. Fractions are rounded up below so the content is not cut.
  const qreal w = std::max(minimum.width(), content + 2 * m_style.padding.width());
  qreal h = std::max(minimum.height(),
                     std::max<qreal>(lineHeight, hasLeading ? m_iconSize : 0) + 2 * m_style.padding.height());
  // A fixed height replaces the result outright, even when it is below the style's minimum.
  if (m_fixedHeight > 0) h = m_fixedHeight;
  return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
}

QSize StyledButton::minimumSizeHint() const {
  const QSize hint = sizeHint();
  const QSizeF minimum = m_style.effectiveMinimumSize();
  // The width may shrink to the style's minimum because paintEvent elides the label; the height
  // may not shrink below the hint.
  return QSize(static_cast<int>(minimum.width()), hint.height());
}

// A negative radius means fully rounded ends: a 48 px high button gets 24.
qreal StyledButton::cornerRadius() const { return m_style.radius < 0 ? height() / 2.0 : m_style.radius; }

QColor StyledButton::currentBackground() const {
  if (m_style.kind == ButtonStyle::Kind::text) return QColor(Qt::transparent);
  // A loading button has no action, so it looks disabled.
  if ((!isEnabled() || m_loading) && m_style.kind == ButtonStyle::Kind::filled) {
    return AppColors::withOpacity(AppColors::white(), 0.12);
  }
  return m_style.background;
}

QColor StyledButton::currentForeground() const {
  if (!isEnabled() || m_loading) return AppColors::withOpacity(AppColors::white(), 0.38);
  return m_style.foreground;
}

QColor StyledButton::currentOutline() const {
  // An invalid colour stands for no outline, and paintEvent tests for exactly that.
  if (!m_style.outline.isValid()) return QColor();
  if (!isEnabled() || m_loading) return AppColors::withOpacity(AppColors::white(), 0.12);
  return m_style.outline;
}

void StyledButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  const qreal radius = std::min(cornerRadius(), box.height() / 2);
  QPainterPath shape;
  shape.addRoundedRect(box, radius, radius);

  const QColor background = currentBackground();
  if (background.alpha() > 0) painter.fillPath(shape, background);

  const QColor foreground = currentForeground();
  if (isEnabled() && !m_loading) {
    qreal overlay = 0;
    // One state layer at most is painted: press wins over hover, and hover over focus.
    if (isDown()) {
      overlay = kPressOpacity;
    } else if (isHovered()) {
      overlay = kHoverOpacity;
    } else if (hasFocus() && focusPolicy() != Qt::NoFocus) {
      overlay = kFocusOpacity;
    }
    if (overlay > 0) painter.fillPath(shape, AppColors::withOpacity(m_style.foreground, overlay));
  }

  const QColor outline = currentOutline();
  if (outline.isValid()) {
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path, so insetting by half a pixel keeps the whole stroke
    // inside the widget.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  }

  // When the animation is not running, the ring gets a fixed phase.
  const qreal phase = m_spin->state() == QAbstractAnimation::Running ? m_spin->currentValue().toReal() : 0.15;
  const QRectF inner = box.adjusted(m_style.padding.width(), 0, -m_style.padding.width(), 0);
  if (m_loading && m_loadingLook == LoadingLook::ringOnly) {
    const QRectF ring(box.center().x() - m_ringSize / 2.0, box.center().y() - m_ringSize / 2.0, m_ringSize,
                      m_ringSize);
    ProgressRing::paintRing(painter, ring, 2, m_ringColor, phase);
    return;
  }

  const QFontMetricsF fm(font());
  const bool hasLeading = !m_iconName.isEmpty() || m_loading;
  const qreal leadingSize = m_loading ? m_ringSize : m_iconSize;
  const qreal leadingWidth = hasLeading ? leadingSize + kIconGap : 0;
  // A 200 px button with 24 px padding has 152 inside; an 18 px icon and the gap leave 126 for the
  // label, which is elided beyond that.
  const qreal available = std::max<qreal>(0, inner.width() - leadingWidth);
  const QString label = fm.elidedText(text(), Qt::ElideRight, available);
  const qreal labelWidth = fm.horizontalAdvance(label);
  const qreal contentWidth = leadingWidth + labelWidth;
  // Icon and label are centred as one group. With 86 px of content in 200, x is 57: left to right,
  // the icon sits at 57 and a 60 px label at 83; right to left, the label stays at 57 and the icon
  // goes to 125, again 8 px apart.
  qreal x = box.center().x() - contentWidth / 2;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  if (hasLeading) {
    const qreal lx = rtl ? x + contentWidth - leadingSize : x;
    const QRectF leadingRect(lx, box.center().y() - leadingSize / 2, leadingSize, leadingSize);
    if (m_loading) {
      ProgressRing::paintRing(painter, leadingRect, 2, m_ringColor, phase);
    } else {
      AppAssets::paintIcon(painter, m_iconName, foreground, leadingRect, m_iconSize);
    }
    if (!rtl) x += leadingWidth;
  }
  painter.setPen(foreground);
  painter.setFont(font());
  // The extra pixel leaves room for rounding of the measured width.
  painter.drawText(QRectF(x, box.top(), labelWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   label);
}
