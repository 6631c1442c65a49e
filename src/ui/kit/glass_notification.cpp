/*
 * Shows one frosted toast at a time for the whole process, tracked by shownToast(). show() drops
 * the old toast, builds a new one and calls start(), which places it unseen, takes a blurred
 * picture of what lies below and runs the entrance. From then on the animation drives place(),
 * which moves the toast and its shadow and sets their opacity from one progress value between 0
 * and 1. The timer, the close button and the action all lead to dismiss(), which runs the progress
 * back to 0 and then calls end().
 */
#include "ui/kit/glass_notification.h"

#include "ui/kit/decorated_box.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/row_bands.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kNotificationRadius = 20;
constexpr int kTop = 64;
constexpr int kAnimationMs = 300;
constexpr qreal kBackdropSigma = 24;
constexpr int kAccentBarWidth = 3;

std::vector<BoxShadowSpec> toastShadows(const QColor& accent) {
  return {{AppColors::withOpacity(AppColors::black(), 0.45), {0, 10}, 24, 0},
          {AppColors::withOpacity(accent, 0.22), {0, 0}, 20, 0.5}};
}

class IconBadge : public DecoratedBox {
 public:
  IconBadge(const QString& icon, const QColor& accent) : DecoratedBox(decorationFor(accent)) {
    setFixedSize(42, 42);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(icon, accent, 22), 0, Qt::AlignCenter);
  }

 private:
  static BoxDecoration decorationFor(const QColor& accent) {
    BoxDecoration d;
    d.radius = 12;
    d.gradient = LinearGradientSpec{
        {-1, -1},
        {1, 1},
        {{0.0, AppColors::withOpacity(accent, 0.35)}, {1.0, AppColors::withOpacity(accent, 0.12)}}};
    d.border = {AppColors::withOpacity(accent, 0.40), 1};
    d.shadows.push_back({AppColors::withOpacity(accent, 0.35), {0, 0}, 12, 0});
    return d;
  }
};

class GlassToast;

// The toast's shadows, under the toast and never in the pointer's way.
class ToastShadow : public QWidget {
 public:
  // The margin is the reach of the widest shadow, so that none is cut off at the widget's edge.
  // Only the y offset is counted, which suffices because both shadows have an x offset of 0.
  ToastShadow(QWidget* parent, QColor accent) : QWidget(parent), m_shadows(toastShadows(accent)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (const auto& s : m_shadows) {
      m_margin = std::max(m_margin, static_cast<int>(std::ceil(shadowExtent(s) + std::abs(s.offset.y()))));
    }
  }
  // Takes the toast's own rectangle and grows it by the margin; paintEvent shrinks it again to
  // find the body. The update() is needed because a move without a change of size need not
  // repaint, and the opacity may have changed.
  void follow(const QRect& body, qreal opacity) {
    m_opacity = opacity;
    setGeometry(body.adjusted(-m_margin, -m_margin, m_margin, m_margin));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The toast's graphics effect does not reach this sibling widget, so the shadow fades by its
    // own painter opacity.
    painter.setOpacity(m_opacity);
    const QRectF body = QRectF(rect()).adjusted(m_margin, m_margin, -m_margin, -m_margin);
    for (const auto& s : m_shadows) paintBoxShadow(painter, body, kNotificationRadius, s);
  }

 private:
  std::vector<BoxShadowSpec> m_shadows;
  int m_margin = 0;
  qreal m_opacity = 0;
};

// Declared ahead of the class because end() uses it. The QPointer turns null by itself when the
// toast is destroyed along with its host.
QPointer<GlassToast>& shownToast();

// The toast itself, a child of the overlay host that deletes itself through deleteLater() in end()
// or removeNow(). Its shadow is a sibling, not a child, since it has to paint outside the toast's
// rectangle; each step that moves, hides or deletes the toast must do the same for the shadow.
class GlassToast : public QWidget {
 public:
  GlassToast(OverlayHost* host, GlassNotificationType type, const QString& message,
             const GlassNotificationOptions& options)
      : QWidget(host),
        m_host(host),
        m_accent(GlassNotification::accentOf(type)),
        m_shadow(new ToastShadow(host, GlassNotification::accentOf(type))),
        m_animation(new QVariantAnimation(this)),
        m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("glass-notification"));
    setProperty("notificationType", static_cast<int>(type));
    setAttribute(Qt::WA_NoSystemBackground);
    buildBody(type, message, options);

    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { place(v.toReal()); });
    connect(host, &OverlayHost::resized, this, [this] {
      refreshBackdrop();
      place(m_progress);
    });
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { dismiss(); });
    if (options.duration.count() > 0) m_timer->setInterval(static_cast<int>(options.duration.count()));
    // Zero and negative durations both keep the toast; start() then leaves the timer alone.
    m_keepsUntilClosed = options.duration.count() <= 0;
  }

  // The shadow belongs to the host, which may have deleted it first; the QPointer is then null and
  // the delete does nothing.
  ~GlassToast() override { delete m_shadow.data(); }

  void start() {
    m_host->addFloating(m_shadow);
    m_host->addFloating(this);
    // Position, zero opacity and backdrop are all set before show(), so the first frame does not
    // flash at a wrong place.
    place(0);
    refreshBackdrop();
    show();
    m_shadow->show();
    m_animation->start();
    // The timer runs alongside the entrance, not after it: with the default 3000 ms the toast
    // rests for about 2700 ms.
    if (!m_keepsUntilClosed) m_timer->start();
  }

  // Ends the toast with its exit animation; nothing once it is leaving.
  void dismiss() {
    if (m_leaving) return;
    m_leaving = true;
    m_timer->stop();
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(0.0);
    m_animation->setDuration(static_cast<int>(kAnimationMs * m_progress));
    QPointer<GlassToast> self(this);
    // Connected only now, so that the end of the entrance, which uses the same animation, does not
    // call end().
    connect(
        m_animation, &QVariantAnimation::finished, this,
        [self] {
          if (self) self->end();
        },
        Qt::SingleShotConnection);
    m_animation->start();
  }

  // Removed at once, without the exit animation (replaced by a newer toast).
  void removeNow() {
    m_timer->stop();
    m_animation->stop();
    // Makes a later dismiss() do nothing. This matters when the action's callback shows a new
    // toast: this one is removed inside the callback, yet still exists when the click handler goes
    // on to call dismiss().
    m_leaving = true;
    hide();
    if (m_shadow) m_shadow->hide();
    deleteLater();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kNotificationRadius, kNotificationRadius);
    const LinearGradientSpec glass{{-1, -1},
                                   {1, 1},
                                   {{0.0, AppColors::withOpacity(m_accent, 0.16)},
                                    {0.5, AppColors::withOpacity(AppColors::surface(), 0.62)},
                                    {1.0, AppColors::withOpacity(AppColors::deepSurface(), 0.58)}}};
    const QBrush glassBrush = glass.at(QRectF(rect()));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Painted in bands of rows, which keeps each fill off the raster
    // engine's thread pool (see paintInRowBands).
    paintInRowBands(painter, rect(), [&] {
      // Intersecting, not replacing, keeps a clip already set on the painter in force.
      painter.setClipPath(shape, Qt::IntersectClip);
      if (!m_backdrop.isNull()) {
        const qreal dpr = m_backdrop.devicePixelRatio();
        // Picks the part of the picture behind the toast's present x, in device pixels, so the
        // slide needs no new blur. With the strip starting at 732, a toast at x 804 and a ratio of
        // 2, the source starts at 144. The y is 0 because the strip has the toast's top and the
        // slide is only sideways.
        const QRectF source((x() - m_stripLeft) * dpr, 0, width() * dpr, height() * dpr);
        painter.drawImage(QRectF(rect()), m_backdrop, source);
      }
      painter.fillPath(shape, glassBrush);
      painter.fillRect(QRectF(rtl ? width() - kAccentBarWidth : 0, 0, kAccentBarWidth, height()), m_accent);
    }, kCurveBandRows);
    paintInRowBands(painter, rect(), [&] {
      painter.setPen(QPen(AppColors::withOpacity(AppColors::white(), 0.16), 1));
      painter.setBrush(Qt::NoBrush);
      // The half-pixel inset puts the 1 px pen fully inside the widget; the radius shrinks by the
      // same half to stay parallel to the edge.
      painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kNotificationRadius - 0.5,
                              kNotificationRadius - 0.5);
    }, kCurveBandRows);
  }

 private:
  void buildBody(GlassNotificationType type, const QString& message,
                 const GlassNotificationOptions& options) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The accent bar is painted by the toast, inside its rounded clip.
    row->addSpacing(kAccentBarWidth + 16);
    auto* badgeColumn = new QVBoxLayout();
    badgeColumn->setContentsMargins(0, 14, 0, 14);
    badgeColumn->addWidget(new IconBadge(GlassNotification::iconOf(type), m_accent), 0, Qt::AlignVCenter);
    row->addLayout(badgeColumn);
    row->addSpacing(16);
    auto* text =
        new TextView(message, TextStyles::bodyMedium().withColor(AppColors::secondaryText()).withHeight(1.4));
    text->setObjectName(QStringLiteral("glass-notification-message"));
    text->setContentsMargins(0, 0, 0, 0);
    auto* textColumn = new QVBoxLayout();
    textColumn->setContentsMargins(0, 14, 0, 14);
    textColumn->addWidget(text, 0, Qt::AlignVCenter);
    row->addLayout(textColumn, 1);
    if (!options.actionLabel.isEmpty() && options.onAction) {
      auto style = AppTheme::textButtonStyle().withForeground(m_accent).withTextStyle(
          AppTheme::textButtonStyle().textStyle.withWeight(600));
      auto* action = new StyledButton(style, options.actionLabel);
      action->setObjectName(QStringLiteral("glass-notification-action"));
      // Copied into the handler, since the options are only a reference for the length of this
      // call.
      auto onAction = options.onAction;
      QPointer<GlassToast> self(this);
      connect(action, &StyledButton::clicked, this, [self, onAction] {
        onAction();
        // The callback may have destroyed the toast, for example by closing its window.
        if (self) self->dismiss();
      });
      auto* actionColumn = new QVBoxLayout();
      actionColumn->setContentsMargins(0, 8, 0, 8);
      actionColumn->addWidget(action, 0, Qt::AlignVCenter);
      row->addLayout(actionColumn);
    }
    auto* close = new IconButton(QStringLiteral("round/close"), QStringLiteral("Dismiss"));
    close->setObjectName(QStringLiteral("glass-notification-close"));
    close->setIconPixelSize(18);
    close->setButtonSize(32);
    close->setIconColor(AppColors::withOpacity(AppColors::secondaryText(), 0.80));
    connect(close, &IconButton::clicked, this, [this] { dismiss(); });
    row->addWidget(close, 0, Qt::AlignVCenter);
    row->addSpacing(6);
  }

  // Where the toast stands at progress 1, in host coordinates. A host 1200 wide gives a width of
  // 380 at x 804; one 500 wide gives 340 at x 136; one 360 wide gives 312 at x 24. The clamps keep
  // the width from going negative in a tiny host.
  QRect restingRect() const {
    const int w = m_host->width();
    const bool narrow = w < 600;
    const int right = narrow ? 24 : 16;
    const int width = narrow ? std::clamp(w - 48, 0, 340) : std::min(380, std::max(0, w));
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    // The minimum of 70 equals the 42 px badge with its 14 px above and below; longer messages
    // make the toast taller.
    return QRect(w - right - width, kTop, width, std::max(height, 70));
  }

  void place(qreal progress) {
    m_progress = progress;
    QRect rest = restingRect();
    // At progress 0 the toast stands one full width to the right of its resting place, at 0.5 half
    // a width.
    rest.translate(static_cast<int>((1 - progress) * rest.width()), 0);
    setGeometry(rest);
    if (m_opacity) m_opacity->setOpacity(progress);
    if (m_shadow) m_shadow->follow(rest, progress);
    if (progress >= 1 && m_opacity && !m_leaving) {
      // setGraphicsEffect() deletes the effect it replaces, so the pointer must be cleared with
      // it. The branch below makes a new effect once the progress drops under 1 again.
      setGraphicsEffect(nullptr);  // crisp once resting
      m_opacity = nullptr;
    } else if (progress < 1 && !m_opacity) {
      m_opacity = new QGraphicsOpacityEffect(this);
      m_opacity->setOpacity(progress);
      setGraphicsEffect(m_opacity);
    }
  }

  // Works from the resting place, not the present one, so it can run at any point of the slide.
  // The picture is a still: it is taken at the start and on a host resize, and does not follow
  // changes below the toast.
  void refreshBackdrop() {
    const QRect rest = restingRect();
    // The toast only ever stands between its resting place and the right
    // edge (it slides in from there): what lies further left is drawn and
    // blurred only as far as the blur reaches into that span.
    m_stripLeft = std::max(0, rest.left() - static_cast<int>(std::ceil(3 * kBackdropSigma)));
    const QRect strip(m_stripLeft, rest.top(), m_host->width() - m_stripLeft, rest.height());
    m_backdrop = gaussianBlur(m_host->renderBelow(this, strip), kBackdropSigma);
    update();
  }

  void end() {
    hide();
    if (m_shadow) m_shadow->hide();
    // Cleared here so that current() is null at once, ahead of the deferred delete, and only when
    // it still names this toast, so a newer one is not lost.
    if (shownToast() == this) shownToast() = nullptr;
    deleteLater();
  }

  OverlayHost* m_host;
  QColor m_accent;
  QPointer<ToastShadow> m_shadow;
  QVariantAnimation* m_animation;
  QTimer* m_timer;
  QGraphicsOpacityEffect* m_opacity = nullptr;
  QImage m_backdrop;
  int m_stripLeft = 0;
  // The last value given to place(); a resize reuses it, and dismiss() starts the exit from it.
  qreal m_progress = 0;
  bool m_leaving = false;
  bool m_keepsUntilClosed = false;
};

QPointer<GlassToast>& shownToast() {
  static QPointer<GlassToast> toast;
  return toast;
}

}  // namespace

QColor GlassNotification::accentOf(GlassNotificationType type) {
  switch (type) {
    case GlassNotificationType::success:
      return AppColors::success();
    case GlassNotificationType::error:
      return AppColors::error();
    case GlassNotificationType::warning:
      return AppColors::warning();
    case GlassNotificationType::info:
      break;
  }
  // Reached by info and by a value outside the enum alike.
  return AppColors::info();
}

QString GlassNotification::iconOf(GlassNotificationType type) {
  switch (type) {
    case GlassNotificationType::success:
      return QStringLiteral("round/check_circle");
    case GlassNotificationType::error:
      return QStringLiteral("round/error");
    case GlassNotificationType::warning:
      return QStringLiteral("round/warning_amber");
    case GlassNotificationType::info:
      break;
  }
  return QStringLiteral("round/info");
}

void GlassNotification::show(QWidget* context, const QString& message, GlassNotificationOptions options) {
  OverlayHost* host = OverlayHost::forWidget(context);
  if (!host) return;
  // The old toast is hidden before the new one starts, which keeps it out of the new backdrop.
  // There is one slot for all hosts, so a toast in one window also removes that of another.
  if (GlassToast* previous = shownToast()) {
    shownToast() = nullptr;
    previous->removeNow();
  }
  auto* toast = new GlassToast(host, options.type, message, options);
  shownToast() = toast;
  toast->start();
}

QWidget* GlassNotification::current() { return shownToast(); }
