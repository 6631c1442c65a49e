/*
 * Builds the frame of a desktop page: a title bar that replaces the system's window controls, and
 * the page body beneath it. DesktopLayout stacks the two and paints the background and the bar's
 * shadow behind them. TitleBar keeps its buttons in a row and places the search field or centre
 * view over it by hand, working the geometry out again on resize, on show and when a child's size
 * hint changes. Icon buttons given by the page are moved to a hidden holder and represented by
 * title-bar buttons, which pass clicks to them and follow their later changes. Window actions go
 * through WindowControl, and the maximise button depends on the state last read from it.
 */
#include "ui/shell/desktop_layout.h"

#include "core/routing/navigation_helper.h"
#include "ui/kit/expandable_search_field.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/modern_tooltip.h"
#include "ui/kit/styled_widgets.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/shell/window_control.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Height of one bar row, equal to the fixed height of a TitleBarButton. The bar is one or two of
// these high.
constexpr int kBarHeight = 48;

// Drags that start inside it do not move the window; taps pass as usual.
class DragAbsorbing : public QWidget {
 public:
  // Takes ownership of `child` through the layout, which also makes the child fill it without
  // margins.
  explicit DragAbsorbing(QWidget* child, QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("drag-absorbing"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
  }

 protected:
  // Qt passes a mouse event the child did not take on to the parent. Accepting it here ends that
  // path, so TitleBar never records a press position and no drag can begin.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace

// ------------------------------------------------------------ TitleBarButton

TitleBarButton::TitleBarButton(const QString& icon, int iconSize, const QColor& iconColor,
                               std::function<void()> onTap, const QString& tooltip,
                               std::optional<QColor> hoverColor, QWidget* parent)
    : HoverClickWidget(parent),
      m_icon(icon),
      m_iconSize(iconSize),
      m_iconColor(iconColor),
      m_onTap(std::move(onTap)),
      m_hoverColor(hoverColor.value_or(AppColors::withOpacity(AppColors::white(), 0.10))),
      m_hoverAnimation(new QVariantAnimation(this)) {
  setFixedSize(46, 48);
  setCursor(Qt::PointingHandCursor);
  setFocusRingRadius(4);
  // A full fade takes 150 ms. The running value, from 0 to 1, is kept in m_hover and used by
  // paintEvent as the strength of the hover fill.
  m_hoverAnimation->setDuration(150);
  connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_hover = v.toReal();
    update();
  });
  connect(this, &HoverClickWidget::clicked, this, &TitleBarButton::tap);
  // Goes through the button's own method, so that the accessible name is set together with the
  // tooltip.
  setTooltip(tooltip);
}

void TitleBarButton::setIconName(const QString& icon) {
  m_icon = icon;
  update();
}

void TitleBarButton::setIconLook(int iconSize, const QColor& iconColor) {
  m_iconSize = iconSize;
  m_iconColor = iconColor;
  update();
}

void TitleBarButton::setTooltip(const QString& tooltip) {
  m_tooltip = tooltip;
  // The button paints an icon and no text, so the tooltip is also the name that assistive tools
  // read out.
  setAccessibleName(tooltip);
  if (!tooltip.isEmpty()) ModernTooltip::attach(this, tooltip, PreferredPosition::below);
}

// A button made without a callback simply does nothing when clicked.
void TitleBarButton::tap() {
  if (m_onTap) m_onTap();
}

void TitleBarButton::hoverChanged(bool hovered) {
  // The fade is stopped and started again from the current strength, so a quick pass of the
  // pointer causes no jump: leaving at 0.4 fades from 0.4 to 0.
  m_hoverAnimation->stop();
  m_hoverAnimation->setStartValue(m_hover);
  m_hoverAnimation->setEndValue(hovered ? 1.0 : 0.0);
  m_hoverAnimation->start();
}

// Taken here, the press never starts a move of the window by the title bar.
void TitleBarButton::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TitleBarButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_hover > 0) {
    QColor fill = m_hoverColor;
    // The fill's own opacity is scaled by the fade: the default hover colour has 0.10, so halfway
    // through it is painted at 0.05.
    fill.setAlphaF(fill.alphaF() * m_hover);
    painter.fillRect(rect(), fill);
  }
  QColor icon = m_iconColor;
  // A disabled icon keeps 38% of its opacity. It is multiplied, not set, so an icon colour that is
  // already translucent, such as 0.9, becomes about 0.34.
  if (!isEnabled()) icon.setAlphaF(icon.alphaF() * 0.38);
  AppAssets::paintIcon(painter, m_icon, icon, QRectF(rect()), m_iconSize);
}

// ------------------------------------------------------------------ TitleBar

TitleBar::TitleBar(const DesktopLayoutParams& params, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("title-bar"));
  // The row is a plain child, not managed by a layout of the bar, because the centre view has to
  // overlap it. relayout() gives both their geometry.
  m_mainRow = new QWidget(this);
  m_actionSources = new QWidget(this);
  m_actionSources->setObjectName(QStringLiteral("title-bar-action-sources"));
  // The holder stays hidden for good. The page's icon buttons live in it, present and connected
  // but never seen.
  m_actionSources->hide();
  auto* row = new QHBoxLayout(m_mainRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  // Title content: back button or a gap, then the breadcrumb or the title.
  if (params.showBackButton) {
    std::function<void()> back = params.onBack;
    // Without a handler from the page, the button falls back to the general back navigation. The
    // lambda may hold `this` because the button is a descendant of the bar.
    if (!back) {
      back = [this] { NavigationHelper::smartBack(this); };
    }
    auto* backButton = new TitleBarButton(QStringLiteral("arrow_back"), 18, AppColors::secondaryText(), back,
                                          QStringLiteral("Back"));
    backButton->setObjectName(QStringLiteral("title-bar-back"));
    row->addWidget(backButton);
    row->addSpacing(8);
  } else {
    row->addSpacing(16);
  }
  if (params.breadcrumb) {
    // The breadcrumb or the title takes all the spare width; this stretch is what pushes the
    // actions and window buttons to the right edge.
    row->addWidget(params.breadcrumb, 1);
  } else {
    TextStyle style;
    style.size = 16;
    style.weight = 600;
    style.letterSpacing = 0.5;
    style.color = AppColors::white();
    auto* title = new TextView(params.title, style);
    title->setObjectName(QStringLiteral("title-bar-title"));
    title->setWordWrap(false);
    title->setMaxLines(1);
    // A long title gives way instead of setting a minimum width for the bar.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1, Qt::AlignVCenter);
  }

  for (QWidget* action : params.actions) {
    // Icon buttons are replaced by title-bar buttons to get their size and hover look. Other
    // widgets are put into the row as they are.
    if (auto* icon = qobject_cast<IconButton*>(action)) {
      row->addWidget(mirrorAction(icon));
    } else {
      row->addWidget(action, 0, Qt::AlignVCenter);
    }
  }

  // Window buttons.
  auto* minimize = new TitleBarButton(
      QStringLiteral("remove"), 16, AppColors::secondaryText(), [] { WindowControl::instance().minimize(); },
      QStringLiteral("Minimize"));
  minimize->setObjectName(QStringLiteral("window-minimize"));
  // Kept as a member, unlike its two neighbours, because its icon and tooltip change with the
  // window's state.
  m_maximize = new TitleBarButton(
      QStringLiteral("crop_square"), 16, AppColors::secondaryText(), [this] { maximizeOrRestore(); },
      QStringLiteral("Maximize"));
  m_maximize->setObjectName(QStringLiteral("window-maximize"));
  auto* close = new TitleBarButton(
      QStringLiteral("close"), 16, AppColors::withOpacity(AppColors::error(), 0.9),
      [] { WindowControl::instance().close(); }, QStringLiteral("Close"),
      AppColors::withOpacity(AppColors::error(), 0.3));
  close->setObjectName(QStringLiteral("window-close"));
  row->addWidget(minimize);
  row->addWidget(m_maximize);
  row->addWidget(close);

  // The search field wins when both are given. The other view is then hidden, since it gets no
  // place in the bar.
  QWidget* centre = params.searchField ? static_cast<QWidget*>(params.searchField) : params.titleBarCenter;
  m_hasSearch = params.searchField != nullptr;
  if (params.searchField && params.titleBarCenter) params.titleBarCenter->hide();
  if (centre) {
    // The inner view is remembered beside its wrapper because relayout() asks it for its natural
    // size.
    m_centreContent = centre;
    m_centre = new DragAbsorbing(centre, this);
  }
  // Runs last because the number of rows depends on whether m_centre exists.
  relayout();
}

namespace {

// Carries the page's later changes of its icon button over to the title-bar
// button: enabled state, visibility (the page's own show and hide), icon and
// tooltip. The source lives in a holder that is never shown, so its hidden
// flag says only what the page asked for.
class ActionMirror : public QObject {
 public:
  // The mirror is a child of the title-bar button and goes away with it, so m_button can be a
  // plain pointer. The source belongs to the page's side and may be deleted earlier, hence the
  // QPointer.
  ActionMirror(IconButton* source, TitleBarButton* button)
      : QObject(button), m_source(source), m_button(button) {
    source->installEventFilter(this);
    connect(source, &IconButton::appearanceChanged, this, &ActionMirror::copyLook);
    copyLook();
    m_button->setEnabled(source->isEnabled());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_source) {
      switch (event->type()) {
        case QEvent::EnabledChange:
          m_button->setEnabled(m_source->isEnabled());
          break;
        // The ToParent events report the page's own show() and hide() even though the holder is
        // hidden. Ordinary show events would not arrive there.
        case QEvent::ShowToParent:
          m_button->setVisible(true);
          break;
        case QEvent::HideToParent:
          m_button->setVisible(false);
          break;
        default:
          break;
      }
    }
    // The event is only observed; passing it on lets the source handle it as usual.
    return QObject::eventFilter(watched, event);
  }

 private:
  void copyLook() {
    if (!m_source) return;
    m_button->setIconName(m_source->iconName());
    m_button->setIconLook(m_source->iconPixelSize(), m_source->iconColor());
    m_button->setTooltip(m_source->tooltipText());
  }

  QPointer<IconButton> m_source;
  TitleBarButton* m_button;
};

}  // namespace

TitleBarButton* TitleBar::mirrorAction(IconButton* source) {
  // The page's button keeps its connections and is pressed through the
  // title-bar button that stands in for it.
  const bool hiddenByPage =
      source->testAttribute(Qt::WA_WState_ExplicitShowHide) && source->testAttribute(Qt::WA_WState_Hidden);
  // The click handler may outlive the page's button, so it holds a guarded pointer and does
  // nothing once the button is gone.
  QPointer<IconButton> pressed(source);
  auto* button = new TitleBarButton(
      source->iconName(), source->iconPixelSize(), source->iconColor(),
      [pressed] {
        if (pressed) pressed->click();
      },
      source->tooltipText());
  button->setObjectName(source->objectName());
  // Moving a widget to another parent hides it, so hiddenByPage has to be read before this line.
  // Both attributes count there: a widget that was never shown is also marked hidden, although the
  // page did not ask for it.
  source->setParent(m_actionSources);
  source->setVisible(!hiddenByPage);
  if (hiddenByPage) button->hide();
  new ActionMirror(source, button);
  return button;
}

// Leaves 430 pixels for the rest of the bar, within limits: a bar of 800 gives 370, one of 1000
// gives 570 cut to 520, and one of 600 gives 170 raised to 240.
int TitleBar::searchWidthFor(int barWidth) { return std::clamp(barWidth - 430, 240, 520); }

QSize TitleBar::sizeHint() const { return QSize(800, m_twoRows ? 2 * kBarHeight : kBarHeight); }

// Places the row and the centre view by hand. A compact window with a centre view gets a second
// row for it, making the bar 96 high; in other cases the bar has a single row of 48.
void TitleBar::relayout() {
  const bool compact = isCompactWidth(this);
  const bool twoRows = compact && m_centre;
  if (twoRows != m_twoRows) {
    // Stored before the height changes, because setFixedHeight can resize the bar and enter
    // relayout() again. The inner call then finds the same value and settles; sizeHint() reads it
    // as well.
    m_twoRows = twoRows;
    setFixedHeight(twoRows ? 2 * kBarHeight : kBarHeight);
    updateGeometry();
  } else {
    setFixedHeight(twoRows ? 2 * kBarHeight : kBarHeight);
  }
  m_mainRow->setGeometry(0, 0, width(), kBarHeight);
  if (!m_centre) return;
  if (m_twoRows) {
    // The second row leaves 8 pixels on each side: a bar of 600 gives a width of 584. The lower
    // limit of 0 covers bars narrower than the two margins.
    m_centre->setGeometry(8, kBarHeight, std::max(0, width() - 16), kBarHeight);
  } else {
    const QSize hint = m_centreContent->sizeHint();
    // A search field gets its width from the bar, another view its natural width up to that of the
    // bar. For a search field in a bar of 1000, w is 520 and x is 240; a natural height of 36
    // gives y = 6.
    const int w = m_hasSearch ? searchWidthFor(width()) : std::min(hint.width(), width());
    const int h = std::min(kBarHeight, std::max(hint.height(), 0));
    m_centre->setGeometry((width() - w) / 2, (kBarHeight - h) / 2, w, h);
  }
  // The main row spans the whole bar, so the centre view must lie above it to be seen and clicked.
  m_centre->raise();
}

// The bar has no layout of its own that would react to a child's new size hint, so the request is
// answered here.
bool TitleBar::event(QEvent* event) {
  // A centre view whose natural size changed (a tab badge) is placed again.
  if (event->type() == QEvent::LayoutRequest) relayout();
  return QWidget::event(event);
}

void TitleBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void TitleBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  relayout();
  checkMaximized();
}

void TitleBar::checkMaximized() {
  // Asked when the controls appear and 100 ms after each maximise or restore.
  m_isMaximized = WindowControl::instance().isMaximized();
  // The icon and tooltip name what the next click will do, not the present state.
  m_maximize->setIconName(m_isMaximized ? QStringLiteral("fullscreen_exit") : QStringLiteral("crop_square"));
  m_maximize->setTooltip(m_isMaximized ? QStringLiteral("Restore Down") : QStringLiteral("Maximize"));
}

// Decides by the state read last, so the click does what the button's icon promises.
void TitleBar::maximizeOrRestore() {
  if (m_isMaximized) {
    WindowControl::instance().unmaximize();
  } else {
    WindowControl::instance().maximize();
  }
  QPointer<TitleBar> self(this);
  // The window may change its state only after the call has returned, so it is asked again a
  // little later. The timer is tied to the bar and does not fire once the bar is destroyed.
  QTimer::singleShot(100, this, [self] {
    if (self) self->checkMaximized();
  });
}

void TitleBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Works on a copy, so clearing the shadows leaves the theme's decoration as DesktopLayout reads
  // it.
  BoxDecoration decoration = AppTheme::titleBarDecoration();
  decoration.shadows.clear();  // the page frame paints the shadow under the bar
  decoration.paint(painter, QRectF(rect()));
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
  // A press with the left button only marks a possible drag; the window does not move until the
  // pointer has gone far enough.
  if (event->button() == Qt::LeftButton) m_pressPos = event->position().toPoint();
  event->accept();
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
  if (!m_pressPos) return;
  // The distance is horizontal plus vertical travel: with a limit of 10, moving 6 across and 4
  // down is enough. Small shakes during a click stay below it.
  if ((event->position().toPoint() - *m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
    // Forgotten before the drag starts, so one press starts at most one move, whether or not a
    // release arrives here afterwards.
    m_pressPos.reset();
    WindowControl::instance().startDragging();
  }
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event) {
  m_pressPos.reset();
  event->accept();
}

// ------------------------------------------------------------- DesktopLayout

DesktopLayout::DesktopLayout(DesktopLayoutParams params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("desktop-layout"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Must read m_params, since the constructor's argument has already been moved from.
  m_titleBar = new TitleBar(m_params, this);
  column->addWidget(m_titleBar);
  m_bodyArea = new QWidget(this);
  m_bodyArea->setObjectName(QStringLiteral("desktop-layout-body"));
  auto* bodyLayout = new QVBoxLayout(m_bodyArea);
  bodyLayout->setSpacing(0);
  // A page without a body is allowed; the empty area still takes the remaining height.
  if (m_params.body) bodyLayout->addWidget(m_params.body);
  column->addWidget(m_bodyArea, 1);
  m_bodyArea->stackUnder(m_titleBar);
  bodyLayout->setContentsMargins(effectiveBodyInsets());
}

// A compact window gives the body its full width, even when the page set its own insets. Otherwise
// the page's insets apply, or 24 on each side.
QMargins DesktopLayout::effectiveBodyInsets() const {
  if (isCompactWidth(this)) return QMargins();
  return m_params.bodyInsets.value_or(QMargins(24, 24, 24, 24));
}

void DesktopLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Set again at each resize, because crossing the compact width switches the insets on or off.
  m_bodyArea->layout()->setContentsMargins(effectiveBodyInsets());
}

// Painted from back to front: the page gradient, a shade over the body area, then the bar's
// shadow. The children are drawn afterwards, so opaque content in the body covers the shadow.
void DesktopLayout::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppTheme::pageBackgroundGradient().at(QRectF(rect())));
  const QRect body = m_bodyArea->geometry();
  // The shade runs from clear at the body's top to 10% black at its bottom, so about 5% halfway
  // down.
  QLinearGradient shade(body.topLeft(), body.bottomLeft());
  shade.setColorAt(0, QColor(0, 0, 0, 0));
  shade.setColorAt(1, AppColors::withOpacity(AppColors::black(), 0.10));
  painter.fillRect(body, shade);
  // The shadow falls outside the bar's rectangle, where the bar itself cannot paint, so its parent
  // draws it around the bar's geometry.
  for (const auto& shadow : AppTheme::titleBarDecoration().shadows) {
    paintBoxShadow(painter, QRectF(m_titleBar->geometry()), 0, shadow);
  }
}
