#include "ui/kit/overlay_host.h"

#include "core/base/async.h"
#include "core/base/logger.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>

#include "ui/theme/effects.h"

namespace {
QPointer<OverlayHost>& currentHost() {
  static QPointer<OverlayHost> host;
  return host;
}

// The pages beneath a barrier, blurred and dimmed. The result is opaque and
// is made so in its format too: the raster engine copies into the window
// only an image of the window's own kind, and blends any other row by row on
// its thread pool.
QImage dimmedBlur(const QImage& below, qreal sigma, const QColor& color) {
  QImage blurred = gaussianBlur(below, sigma);
  {
    QPainter p(&blurred);
    p.fillRect(QRectF(0, 0, blurred.width() / blurred.devicePixelRatio(),
                      blurred.height() / blurred.devicePixelRatio()),
               color);
  }
  return blurred.convertToFormat(QImage::Format_RGB32);
}
}  // namespace

// ---------------------------------------------------------------- OverlayHost

OverlayHost::OverlayHost(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("overlay-host"));
  currentHost() = this;
}

OverlayHost::~OverlayHost() {
  forgetBlurredPages();
  // Routes complete (without a value) while the host is still whole, so that
  // nothing waits for ever on a window that has gone.
  const auto routes = m_routes;
  for (const auto& route : routes) delete route.data();
  m_routes.clear();
  if (currentHost() == this) currentHost() = nullptr;
}

void OverlayHost::setPages(QWidget* pages) {
  if (m_pages == pages) return;
  delete m_pages.data();
  forgetBlurredPages();
  m_pagesCovered = false;
  m_pages = pages;
  if (pages) {
    pages->setParent(this);
    pages->setGeometry(rect());
    pages->show();
  }
  restack();
  updatePagesCover();
}

OverlayHost* OverlayHost::current() { return currentHost(); }

OverlayHost* OverlayHost::forWidget(const QWidget* context) {
  if (!context) return current();
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* host = qobject_cast<OverlayHost*>(const_cast<QWidget*>(w))) return host;
  }
  QWidget* window = context->window();
  if (auto* host = window->findChild<OverlayHost*>()) return host;
  // A view that has not been placed in a window yet belongs to the
  // application's window.
  if (!window->isVisible() && !window->testAttribute(Qt::WA_WState_Created)) return current();
  return nullptr;
}

QList<ModalRoute*> OverlayHost::modalRoutes() const {
  QList<ModalRoute*> routes;
  for (const auto& route : m_routes) {
    if (route) routes << route.data();
  }
  return routes;
}

ModalRoute* OverlayHost::topRoute() const {
  const auto routes = modalRoutes();
  return routes.isEmpty() ? nullptr : routes.last();
}

void OverlayHost::addRoute(ModalRoute* route) {
  m_routes.append(route);
  restack();
  Q_EMIT routesChanged();
}

void OverlayHost::removeRoute(ModalRoute* route) {
  m_routes.removeAll(route);
  m_routes.removeAll(nullptr);
  updatePagesCoverLater();
  Q_EMIT routesChanged();
}

bool OverlayHost::composesRaster() {
  QWidget* top = window();
  const QWindow* handle = top->windowHandle();
  if (handle && handle->surfaceType() != QSurface::RasterSurface) return false;
  // A video picture (an OpenGL widget) makes the window compose through
  // OpenGL from then on: the window is created anew, which its id tells.
  if (m_watchedWindow != top) {
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
  }
  return true;
}

void OverlayHost::updatePagesCover() {
  bool covered = false;
  for (const auto& route : m_routes) {
    if (!route) continue;
    const bool whole = route->hidesPagesWhole();
    covered = covered || whole;
    // Qt paints nothing beneath an opaque view: not the window's background
    // either, which the pages' mask leaves. Not once the window composes
    // through OpenGL, where a route marked opaque was left out, dialog and
    // all, as a video picture appeared in it.
    route->setAttribute(Qt::WA_OpaquePaintEvent, whole && composesRaster());
  }
  if (!m_pages || covered == m_pagesCovered) return;
  m_pagesCovered = covered;
  // Beneath a route that is not opaque Qt paints the pages again for every
  // change of the route, although its backdrop covers them. A mask that
  // holds no pixel of the pages skips them; renderBelow ignores it.
  if (covered)
    m_pages->setMask(QRegion(-1, -1, 1, 1));
  else
    m_pages->clearMask();
}

void OverlayHost::updatePagesCoverLater() {
  if (m_coverCheckPosted) return;
  m_coverCheckPosted = true;
  QTimer::singleShot(0, this, [this] {
    m_coverCheckPosted = false;
    updatePagesCover();
  });
}

QImage OverlayHost::blurredPages(const QWidget* overlay, qreal sigma, const QColor& color) {
  const qreal dpr = devicePixelRatioF();
  if (m_blurredPages && m_blurredPages->sigma == sigma && m_blurredPages->color == color &&
      m_blurredPages->size == size() && m_blurredPages->dpr == dpr) {
    return m_blurredPages->image;
  }
  forgetBlurredPages();
  QImage blurred = dimmedBlur(renderBelow(overlay, rect()), sigma, color);
  m_blurredPages = BlurredPages{blurred, sigma, color, size(), dpr};
  // Watches the pages from now on: a change in them, seen through the
  // events it brings, drops the kept image.
  qApp->installEventFilter(this);
  return blurred;
}

void OverlayHost::forgetBlurredPages() {
  if (!m_blurredPages) return;
  m_blurredPages.reset();
  qApp->removeEventFilter(this);
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_watchedWindow && event->type() == QEvent::WinIdChange) updatePagesCover();
  if (!m_blurredPages || !watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::UpdateLater:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::ContentsRectChange:
    case QEvent::Polish:
    case QEvent::LanguageChange: {
      auto* widget = static_cast<QWidget*>(watched);
      if (m_pages && (widget == m_pages || m_pages->isAncestorOf(widget))) forgetBlurredPages();
      break;
    }
    default:
      break;
  }
  return false;
}

void OverlayHost::addFloating(QWidget* floating) {
  floating->setParent(this);
  m_floating.removeAll(nullptr);
  m_floating.append(floating);
  restack();
}

void OverlayHost::restack() {
  if (m_pages) m_pages->lower();
  for (const auto& route : m_routes) {
    if (route) route->raise();
  }
  m_floating.removeAll(nullptr);
  for (const auto& floating : m_floating) floating->raise();
}

void OverlayHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  forgetBlurredPages();
  if (m_pages) m_pages->setGeometry(rect());
  for (const auto& route : m_routes) {
    if (route) route->setGeometry(rect());
  }
  Q_EMIT resized(size());
}

QImage OverlayHost::renderBelow(const QWidget* overlay, const QRect& region) const {
  const qreal dpr = devicePixelRatioF();
  const QRect area = region.intersected(rect());
  QImage image((area.size() * dpr).expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(QColor(0x12, 0x12, 0x12));
  if (area.isEmpty()) return image;
  QPainter painter(&image);
  auto paint = [&](QWidget* w, QWidget::RenderFlags flags) {
    if (!w || !w->isVisible()) return;
    const QRect local = area.translated(-w->pos()).intersected(w->rect());
    if (local.isEmpty()) return;
    w->render(&painter, w->pos() + local.topLeft() - area.topLeft(), QRegion(local), flags);
  };
  // The pages may be masked while a route hides them (updatePagesCover).
  const QWidget::RenderFlags pages =
      QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask;
  // A route draws no background of its own on screen: a translucent barrier
  // (a bottom sheet's) lets the page show through, so its window background
  // must not be drawn here either, or a dialog over the sheet would blur a
  // dark window instead of the page.
  const QWidget::RenderFlags routes = QWidget::DrawChildren;
  // What a route at rest hides whole need not be drawn beneath it.
  qsizetype first = 0;
  for (qsizetype i = 0; i < m_routes.size(); ++i) {
    const ModalRoute* route = m_routes.at(i);
    if (!route || route == overlay) break;
    if (route->hidesPagesWhole()) first = i + 1;
  }
  if (first == 0) paint(m_pages, pages);
  for (qsizetype i = std::max<qsizetype>(first - 1, 0); i < m_routes.size(); ++i) {
    const auto& route = m_routes.at(i);
    if (!route || route.data() == overlay) break;
    paint(route, routes);
  }
  return image;
}

// ----------------------------------------------------------------- ModalRoute

namespace {
std::optional<int> g_enterMsForTesting;
std::optional<int> g_exitMsForTesting;
}  // namespace

void ModalRoute::setTransitionTimesForTesting(std::optional<int> enterMs, std::optional<int> exitMs) {
  g_enterMsForTesting = enterMs;
  g_exitMsForTesting = exitMs;
}

ModalRoute::ModalRoute(OverlayHost* host, QWidget* content, const Options& options)
    : QWidget(host),
      m_host(host),
      m_content(content),
      m_options(options),
      m_animation(new QVariantAnimation(this)),
      m_backdropTimer(new QTimer(this)) {
  m_options.enterMs = g_enterMsForTesting.value_or(m_options.enterMs);
  m_options.exitMs = g_exitMsForTesting.value_or(m_options.exitMs);
  setObjectName(QStringLiteral("modal-route"));
  setFocusPolicy(Qt::StrongFocus);
  setGeometry(host->rect());
  hide();
  if (content) {
    content->setParent(this);
    content->installEventFilter(this);
  }
  m_animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { applyProgress(value.toReal()); });
  m_backdropTimer->setSingleShot(true);
  m_backdropTimer->setInterval(60);
  connect(m_backdropTimer, &QTimer::timeout, this, &ModalRoute::refreshBackdrop);
}

ModalRoute::~ModalRoute() {
  if (!m_state->done) {
    m_state->done = true;
    m_state->result = QVariant();
    if (m_state->waiter) async_detail::resumeLater(m_state->waiter);
  }
  if (!m_removed) m_host->removeRoute(this);
}

bool ModalRoute::isAnimating() const { return m_animation->state() == QAbstractAnimation::Running; }

bool ModalRoute::hidesPagesWhole() const {
  return !m_removed && !m_closing && isVisible() && !m_backdrop.isNull() && !m_fadeEffect && !isAnimating() &&
         m_progress >= 1 && geometry().contains(m_host->rect());
}

ModalRoute* ModalRoute::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* route = qobject_cast<ModalRoute*>(const_cast<QWidget*>(w))) return route;
  }
  return nullptr;
}

bool ModalRoute::closeFrom(const QWidget* widget, const QVariant& result) {
  ModalRoute* route = of(widget);
  if (!route) return false;
  route->close(result);
  return true;
}

void ModalRoute::refreshBackdrop() {
  if (m_options.barrierBlurSigma <= 0) {
    m_backdrop = QImage();
    return;
  }
  // Directly over the pages, the host's blurred pages serve: they stay
  // while the pages do not change.
  bool overPagesOnly = true;
  for (ModalRoute* route : m_host->modalRoutes()) {
    if (route == this) break;
    if (route->isVisible()) overPagesOnly = false;
  }
  if (overPagesOnly) {
    m_backdrop = m_host->blurredPages(this, m_options.barrierBlurSigma, m_options.barrierColor);
    update();
    return;
  }
  m_backdrop = dimmedBlur(m_host->renderBelow(this, m_host->rect()), m_options.barrierBlurSigma,
                          m_options.barrierColor);
  update();
}

void ModalRoute::open() {
  refreshBackdrop();
  // Marked opaque only at rest, by the host (updatePagesCover): a fading
  // route shows what lies beneath it.
  m_host->addRoute(this);
  m_previousFocus = QApplication::focusWidget();
  if (m_options.transition == Transition::fade) {
    m_fadeEffect = new QGraphicsOpacityEffect(this);
    m_fadeEffect->setOpacity(0);
    setGraphicsEffect(m_fadeEffect);
  }
  applyProgress(0);
  show();
  raise();
  setFocus(Qt::PopupFocusReason);
  if (m_content) m_content->show();
  m_animation->setDuration(m_options.enterMs);
  m_animation->setStartValue(0.0);
  m_animation->setEndValue(1.0);
  QPointer<ModalRoute> self(this);
  connect(
      m_animation, &QVariantAnimation::finished, this,
      [self] {
        if (!self || self->m_closing) return;
        // The effect renders through an off-screen pixmap; drop it once shown.
        if (self->m_fadeEffect) {
          self->setGraphicsEffect(nullptr);
          self->m_fadeEffect = nullptr;
        }
        self->m_host->updatePagesCover();
      },
      Qt::SingleShotConnection);
  m_animation->start();
}

void ModalRoute::close(const QVariant& result) {
  if (m_closing || m_state->done) return;
  m_closing = true;
  m_pendingResult = result;
  m_animation->stop();
  if (m_options.transition == Transition::fade && !m_fadeEffect) {
    m_fadeEffect = new QGraphicsOpacityEffect(this);
    m_fadeEffect->setOpacity(m_progress);
    setGraphicsEffect(m_fadeEffect);
  }
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The exit shows the pages again as it runs.
  if (m_options.exitMs > 0 && isVisible()) m_host->updatePagesCover();
  m_animation->setDuration(m_options.exitMs);
  m_animation->setStartValue(m_progress);
  m_animation->setEndValue(0.0);
  QPointer<ModalRoute> self(this);
  connect(
      m_animation, &QVariantAnimation::finished, this,
      [self] {
        if (self) self->finish();
      },
      Qt::SingleShotConnection);
  if (m_options.exitMs <= 0 || !isVisible()) {
    m_animation->disconnect(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->finish();
    });
    return;
  }
  m_animation->start();
}

void ModalRoute::finish() {
  if (m_state->done) return;
  const QVariant result = m_pendingResult;
  if (m_previousFocus && m_previousFocus->isVisible() && m_previousFocus->isEnabled()) {
    m_previousFocus->setFocus(Qt::PopupFocusReason);
  }
  // The content goes first: the awaiting caller may then free what it used.
  delete m_content.data();
  hide();
  m_host->removeRoute(this);
  m_removed = true;
  m_state->done = true;
  m_state->result = result;
  Q_EMIT completed(result);
  if (m_state->waiter) async_detail::resumeLater(m_state->waiter);
  deleteLater();
}

void ModalRoute::applyProgress(qreal progress) {
  m_progress = progress;
  if (m_fadeEffect) m_fadeEffect->setOpacity(progress);
  layoutContent();
  update();
}

QRect ModalRoute::contentRestingRect() const {
  if (!m_content) return QRect();
  QSize size = m_content->sizeHint().boundedTo(this->size());
  if (m_content->hasHeightForWidth())
    size.setHeight(std::min(height(), m_content->heightForWidth(size.width())));
  return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void ModalRoute::layoutContent() {
  if (!m_content) return;
  QRect rest = contentRestingRect();
  switch (m_options.transition) {
    case Transition::fade:
      break;
    case Transition::slideUp:
      rest.translate(0, static_cast<int>((1 - m_progress) * (height() - rest.top())));
      break;
    case Transition::slideFromRight:
      rest.translate(static_cast<int>((1 - m_progress) * (width() - rest.left())), 0);
      break;
  }
  m_content->setGeometry(rest);
}

void ModalRoute::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (!m_backdrop.isNull()) {
    // Opaque throughout: copied rather than blended. Around a dialog at rest
    // the area to paint is a frame of several rectangles, which the raster
    // engine copies only one at a time (through the whole frame as one clip
    // it would blend row by row on its thread pool).
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal dpr = m_backdrop.devicePixelRatio();
    if (m_backdrop.size() != size() * dpr) {
      // Resized, until the backdrop is made again: stretched over the route.
      painter.drawImage(QRectF(rect()), m_backdrop);
      return;
    }
    for (const QRect& part : event->region()) {
      painter.setClipRect(part);
      painter.drawImage(QRectF(part), m_backdrop,
                        QRectF(part.x() * dpr, part.y() * dpr, part.width() * dpr, part.height() * dpr));
    }
    return;
  }
  if (m_options.barrierColor.isValid()) {
    QColor color = m_options.barrierColor;
    // Sliding routes fade their barrier with the slide.
    if (m_options.transition != Transition::fade) color.setAlphaF(color.alphaF() * m_progress);
    painter.fillRect(rect(), color);
  }
}

void ModalRoute::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (m_closing) return;
  if (m_content && m_content->geometry().contains(event->position().toPoint())) return;
  if (m_options.barrierDismissible) close();
}

void ModalRoute::keyPressEvent(QKeyEvent* event) {
  // Keys never leak to the pages beneath a modal route.
  event->accept();
  if (event->key() == Qt::Key_Escape && m_options.barrierDismissible) close();
}

void ModalRoute::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutContent();
  if (m_options.barrierBlurSigma > 0 && isVisible()) m_backdropTimer->start();
}

bool ModalRoute::eventFilter(QObject* watched, QEvent* event) {
  // A content that changes its preferred size is placed again.
  if (watched == m_content && event->type() == QEvent::LayoutRequest) layoutContent();
  return QWidget::eventFilter(watched, event);
}

bool ModalRoute::focusNextPrevChild(bool next) {
  // Tab cycles through the route's own views only.
  QWidget* start = QApplication::focusWidget();
  if (!start || !isAncestorOf(start)) start = this;
  QWidget* candidate = start;
  for (int guard = 0; guard < 10000; ++guard) {
    candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    if (!candidate || candidate == start) break;
    if (isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled() &&
        (candidate->focusPolicy() & Qt::TabFocus)) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return true;
}

// ----------------------------------------------------- sheets and drawers

namespace {

class BottomSheetRoute : public ModalRoute {
 public:
  BottomSheetRoute(OverlayHost* host, QWidget* content, const BottomSheetOptions& sheet)
      : ModalRoute(host, content, routeOptions(sheet)), m_sheet(sheet) {
    setObjectName(QStringLiteral("bottom-sheet-route"));
  }

 protected:
  QRect contentRestingRect() const override {
    if (!content()) return QRect();
    const int w = std::min(width(), m_sheet.maxWidth);
    const int cap = m_sheet.scrollControlled ? height() : height() * 9 / 16;
    const int wanted =
        content()->hasHeightForWidth() ? content()->heightForWidth(w) : content()->sizeHint().height();
    const int h = std::clamp(wanted, 0, cap);
    return QRect((width() - w) / 2, height() - h, w, h);
  }

 private:
  static Options routeOptions(const BottomSheetOptions& sheet) {
    Options o;
    o.barrierDismissible = sheet.dismissible;
    o.barrierColor = QColor(0, 0, 0, 138);  // black 54 %
    o.transition = Transition::slideUp;
    o.enterMs = 250;
    o.exitMs = 200;
    return o;
  }
  BottomSheetOptions m_sheet;
};

class EndDrawerRoute : public ModalRoute {
 public:
  EndDrawerRoute(OverlayHost* host, QWidget* drawer) : ModalRoute(host, drawer, routeOptions()) {
    setObjectName(QStringLiteral("end-drawer-route"));
  }

 protected:
  QRect contentRestingRect() const override {
    if (!content()) return QRect();
    const int w = std::min(width(), content()->sizeHint().width() > 0 ? content()->sizeHint().width() : 304);
    return QRect(width() - w, 0, w, height());
  }

 private:
  static Options routeOptions() {
    Options o;
    o.barrierDismissible = true;
    o.barrierColor = QColor(0, 0, 0, 138);
    o.transition = Transition::slideFromRight;
    o.enterMs = 250;
    o.exitMs = 250;
    return o;
  }
};

}  // namespace

DialogTask<QVariant> openModalRoute(
    QWidget* context, QWidget* content, QString what,
    std::function<ModalRoute*(OverlayHost* host, QWidget* content)> makeRoute) {
  OverlayHost* host = OverlayHost::forWidget(context);
  if (!host) {
    AppLogger::warning(QStringLiteral("No overlay host for ") + what);
    delete content;
    co_return QVariant();
  }
  ModalRoute* route = makeRoute(host, content);
  route->open();
  QVariant result = co_await route->completion();
  co_return result;
}

DialogTask<QVariant> showAppBottomSheet(QWidget* context, QWidget* content, BottomSheetOptions options) {
  return openModalRoute(context, content, QStringLiteral("a bottom sheet"),
                        [options](OverlayHost* host, QWidget* sheet) -> ModalRoute* {
                          return new BottomSheetRoute(host, sheet, options);
                        });
}

DialogTask<QVariant> showEndDrawer(QWidget* context, QWidget* drawer) {
  return openModalRoute(
      context, drawer, QStringLiteral("a drawer"),
      [](OverlayHost* host, QWidget* content) -> ModalRoute* { return new EndDrawerRoute(host, content); });
}
