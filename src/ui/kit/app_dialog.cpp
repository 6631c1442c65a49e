/*
 * Assembles a dialog from a header or full-screen bar, a body and an optional footer, and shows it
 * on a modal route that dims and blurs the page. The route asks the dialog for its place through
 * geometryIn, which measures the parts with preferredHeight at the chosen width. Header and body
 * are built once, while a change of the actions or the error text replaces the whole footer. The
 * background is a blurred crop of the route's backdrop under a translucent fill, so it depends on
 * where the dialog stands and is made again when the place or the backdrop changes.
 */
#include "ui/kit/app_dialog.h"

#include "ui/kit/decorated_box.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/row_bands.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr qreal kDialogRadius = 16;
constexpr int kInsetH = 40;
constexpr int kInsetV = 32;
constexpr qreal kGlassSigma = 12;

// A strip with a hairline on one edge and an optional fill.
class EdgeBox : public QWidget {
 public:
  // An invalid colour means no fill, so whatever lies behind the strip shows through.
  EdgeBox(Qt::Edge edge, QColor fill, QWidget* parent = nullptr)
      : QWidget(parent), m_edge(edge), m_fill(fill) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (m_fill.isValid()) painter.fillRect(rect(), m_fill);
    const QRect line = m_edge == Qt::TopEdge ? QRect(0, 0, width(), 1) : QRect(0, height() - 1, width(), 1);
    painter.fillRect(line, AppColors::hairline());
  }

 private:
  Qt::Edge m_edge;
  QColor m_fill;
};

DecoratedBox* gradientBadge(const QString& icon, int side, qreal radius, int iconSize) {
  BoxDecoration decoration;
  decoration.radius = radius;
  decoration.gradient = AppTheme::accentGradient();
  auto* badge = new DecoratedBox(decoration);
  badge->setFixedSize(side, side);
  auto* layout = new QVBoxLayout(badge);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new IconView(icon, AppColors::white(), iconSize), 0, Qt::AlignCenter);
  return badge;
}

// Makes a button from the action as it is now. A later change of the action needs a new button,
// which is why setActions rebuilds the footer.
StyledButton* buildActionButton(const AppDialogAction& action) {
  ButtonStyle style;
  if (action.isPrimary) {
    style = AppTheme::primaryButtonStyle().withBackground(action.isDestructive ? AppColors::error()
                                                                               : AppColors::accent());
  } else {
    style = AppTheme::textButtonStyle();
    if (action.isDestructive) style = style.withForeground(AppColors::error());
  }
  auto* button = new StyledButton(style, action.label);
  if (!action.key.isEmpty()) button->setObjectName(action.key);
  if (action.isPrimary) {
    // A primary button has an icon in any case, a check when the action names none; other buttons
    // show one only when it is named.
    button->setIconName(action.icon.isEmpty() ? QStringLiteral("check") : action.icon, 18);
  } else if (!action.icon.isEmpty()) {
    button->setIconName(action.icon, 18);
  }
  button->setLoadingLook(StyledButton::LoadingLook::ringForIcon, 16);
  // An action without a handler is shown disabled, so there is no separate flag for it.
  button->setEnabled(static_cast<bool>(action.onPressed));
  button->setLoading(action.isLoading);
  if (action.onPressed) {
    // Only the handler is copied into the connection, because the action belongs to a list that
    // rebuildFooter drops when it returns.
    auto handler = action.onPressed;
    QObject::connect(button, &StyledButton::clicked, button, [handler] { handler(); });
  }
  return button;
}

// The dialog route: a fading modal route whose AppDialog places itself.
class DialogRoute : public ModalRoute {
 public:
  DialogRoute(OverlayHost* host, QWidget* content, bool dismissible)
      : ModalRoute(host, content, routeOptions(dismissible)) {
    setObjectName(QStringLiteral("dialog-route"));
    if (dismissible) setAccessibleName(QStringLiteral("Dismiss"));
  }

 protected:
  // An AppDialog computes its own rectangle inside the route. Other widgets, which
  // showAppDialogRaw also accepts, get the placement of the base class.
  QRect contentRestingRect() const override {
    if (auto* dialog = qobject_cast<AppDialog*>(content())) return dialog->geometryIn(rect());
    return ModalRoute::contentRestingRect();
  }

 private:
  static Options routeOptions(bool dismissible) {
    Options o;
    o.barrierDismissible = dismissible;
    o.barrierColor = QColor(0, 0, 0, 138);  // black 54 %
    o.barrierBlurSigma = 10;
    o.transition = Transition::fade;
    o.enterMs = 200;
    o.exitMs = 200;
    return o;
  }
};

}  // namespace

AppDialog::AppDialog(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("app-dialog"));
  setAttribute(Qt::WA_StyledBackground, false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The three parts are added from top to bottom, and each build method appends to the column. The
  // footer has to come last, since rebuildFooter also appends its replacement at the end.
  if (isFullScreen()) {
    buildFullScreenBar();
  } else {
    buildHeader();
  }
  buildBody();
  rebuildFooter();
}

// Compares by the order of the enum, so a mode declared after fullScreen counts as full screen
// too; a new mode has to be placed with that in mind.
bool AppDialog::isFullScreen() const {
  return static_cast<int>(m_params.mode) >= static_cast<int>(AppDialogMode::fullScreen);
}

void AppDialog::buildHeader() {
  auto* header = new EdgeBox(Qt::BottomEdge, QColor(), this);
  header->setObjectName(QStringLiteral("app-dialog-header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(24, 8, 24, 8);
  row->setSpacing(0);
  // A dialog that names no icon (a plain yes-or-no question) shows no
  // badge rather than an empty one.
  if (!m_params.icon.isEmpty()) {
    row->addWidget(gradientBadge(m_params.icon, 32, 12, 22), 0, Qt::AlignVCenter);
    row->addSpacing(16);
  }
  auto* texts = new QVBoxLayout();
  texts->setSpacing(0);
  // Parented at once: shown while still without a parent, the subtitle
  // would open a window of its own and take the focus from the main one.
  m_title = new TextView(m_params.title, TextStyles::heading(), header);
  m_subtitle = new TextView(m_params.subtitle, TextStyles::caption(), header);
  // The subtitle view exists even when it is empty, so setSubtitle can fill and show it later
  // without building the header again.
  m_subtitle->setVisible(!m_params.subtitle.isEmpty());
  texts->addWidget(m_title);
  texts->addWidget(m_subtitle);
  // A title alone stands in the middle of the 56-high header.
  texts->insertStretch(0);
  texts->addStretch();
  row->addLayout(texts, 1);
  if (m_params.dismissible) {
    auto* close = new IconButton(QStringLiteral("close"), QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("app-dialog-close"));
    connect(close, &IconButton::clicked, this, &AppDialog::onCloseButton);
    m_closeButton = close;
    row->addSpacing(8);
    row->addWidget(close, 0, Qt::AlignVCenter);
  }
  header->setMinimumHeight(56);
  m_header = header;
  layout()->addWidget(header);
}

void AppDialog::buildFullScreenBar() {
  auto* bar = new EdgeBox(Qt::BottomEdge, AppColors::withOpacity(AppColors::surface(), 0.82), this);
  bar->setObjectName(QStringLiteral("app-dialog-header"));
  bar->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 0, 16, 0);
  row->setSpacing(0);
  if (m_params.dismissible) {
    auto* close = new IconButton(QStringLiteral("close"), QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("app-dialog-close"));
    close->setButtonSize(48);
    connect(close, &IconButton::clicked, this, &AppDialog::onCloseButton);
    m_closeButton = close;
    row->addWidget(close, 0, Qt::AlignVCenter);
  } else {
    // Stands in for the close button: with the bar's left margin of 4, the icon or title starts 32
    // from the edge.
    row->addSpacing(12 + 16);
  }
  if (!m_params.icon.isEmpty()) {
    row->addWidget(gradientBadge(m_params.icon, 36, 8, 20), 0, Qt::AlignVCenter);
    row->addSpacing(8);
  }
  auto* texts = new QVBoxLayout();
  texts->setSpacing(0);
  m_title = new TextView(m_params.title, TextStyles::heading(), bar);
  m_title->setMaxLines(1);
  m_title->setWordWrap(false);
  m_subtitle = new TextView(m_params.subtitle, TextStyles::caption(), bar);
  m_subtitle->setMaxLines(1);
  m_subtitle->setWordWrap(false);
  m_subtitle->setVisible(!m_params.subtitle.isEmpty());
  texts->addStretch();
  texts->addWidget(m_title);
  texts->addWidget(m_subtitle);
  texts->addStretch();
  row->addLayout(texts, 1);
  m_header = bar;
  layout()->addWidget(bar);
}

void AppDialog::buildBody() {
  QWidget* child = m_params.child;
  // Without a scroll area the content is made in place: each move of a view
  // to a new parent applies the style sheet to its whole subtree again.
  auto* inner = new QWidget(m_params.scrollable ? nullptr : this);
  inner->setObjectName(QStringLiteral("app-dialog-content"));
  auto* innerLayout = new QVBoxLayout(inner);
  innerLayout->setContentsMargins(24, 24, 24, 24);
  innerLayout->setSpacing(0);
  if (child) {
    if (isFullScreen() && m_params.scrollable) {
      // Centred and no wider than requested once the window has room for it.
      auto* centre = new QHBoxLayout();
      centre->addStretch();
      // The child has all the stretch, so it takes the full width until it reaches its maximum.
      // Only then do the spacers on both sides share the rest and centre it.
      centre->addWidget(child, 100);
      centre->addStretch();
      innerLayout->addLayout(centre);
      // No limit yet, because the dialog has no final width here; resizeEvent sets the maximum for
      // each new width.
      child->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
      innerLayout->addWidget(child);
    }
  }
  if (m_params.scrollable) {
    // The scroll area stretches its widget to the viewport, so content shorter than that needs the
    // spare height below it to stay at the top.
    innerLayout->addStretch();
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("app-dialog-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(inner);
    // setWidget turns the fill on; the glass must show through.
    inner->setAutoFillBackground(false);
    m_body = m_scroll;
  } else {
    m_body = inner;
  }
  // The cast is needed for the stretch argument, which QLayout::addWidget does not have; the
  // constructor installed a QVBoxLayout. The stretch gives the body the height that header and
  // footer leave.
  static_cast<QVBoxLayout*>(layout())->addWidget(m_body, 1);
}

// Replaces the footer as a whole. Buttons returned by actionButton or actionButtons before this
// call belong to the old footer and must not be kept.
void AppDialog::rebuildFooter() {
  if (m_footer) {
    layout()->removeWidget(m_footer);
    m_footer->hide();
    // Deleted later because the call may come from a click handler of a button in this very
    // footer. It is hidden first, so it does not stay on show beside the new one until the event
    // loop deletes it.
    m_footer->deleteLater();
    m_footer = nullptr;
  }
  if (m_params.actions.isEmpty() && !m_params.errorText) return;

  const QColor fill = isFullScreen() ? AppColors::withOpacity(AppColors::surface(), 0.82) : QColor();
  auto* footer = new EdgeBox(Qt::TopEdge, fill, this);
  footer->setObjectName(QStringLiteral("app-dialog-footer"));
  auto* column = new QVBoxLayout(footer);
  column->setContentsMargins(24, 16, 24, 16);
  column->setSpacing(0);

  // The test is whether a text is set, not whether it has characters: an empty string still shows
  // the error box, and only nullopt removes it.
  if (m_params.errorText) {
    auto* box = new DecoratedBox(AppTheme::errorContainerDecoration());
    box->setObjectName(QStringLiteral("app-dialog-error"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    row->addWidget(new IconView(QStringLiteral("error_outline"), AppColors::error(), 18), 0,
                   Qt::AlignVCenter);
    auto* text = new TextView(*m_params.errorText, TextStyles::caption());
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(text, 1);
    column->addWidget(box);
    if (!m_params.actions.isEmpty()) column->addSpacing(16);
  }

  if (!m_params.actions.isEmpty()) {
    QList<AppDialogAction> leading;
    QList<AppDialogAction> trailing;
    // Both lists keep the order of the actions. With Help as the leading one among Help, Cancel
    // and Save, Help stands on the left and Cancel and Save on the right.
    for (const auto& action : m_params.actions) (action.isLeading ? leading : trailing).append(action);
    auto* buttons = new QWidget();
    buttons->setObjectName(QStringLiteral("app-dialog-actions"));
    if (!leading.isEmpty()) {
      auto* row = new QHBoxLayout(buttons);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(8);
      for (const auto& action : leading) row->addWidget(buildActionButton(action));
      row->addStretch(1);
      for (const auto& action : trailing) row->addWidget(buildActionButton(action));
    } else {
      auto* flow = new FlowLayout(buttons, 8, 8);
      flow->setRunAlignment(Qt::AlignRight);
      for (const auto& action : trailing) flow->addWidget(buildActionButton(action));
      QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
      policy.setHeightForWidth(true);
      buttons->setSizePolicy(policy);
    }
    column->addWidget(buttons);
  }
  m_footer = footer;
  static_cast<QVBoxLayout*>(layout())->addWidget(footer);
  // preferredHeight counts a hidden footer as zero high, so the new one has to be shown before the
  // dialog is measured again.
  footer->show();
  updateGeometry();
}

void AppDialog::setTitle(const QString& title) {
  m_params.title = title;
  m_title->setText(title);
}

void AppDialog::setSubtitle(const QString& subtitle) {
  m_params.subtitle = subtitle;
  m_subtitle->setText(subtitle);
  m_subtitle->setVisible(!subtitle.isEmpty());
}

void AppDialog::setActions(const QList<AppDialogAction>& actions) {
  m_params.actions = actions;
  rebuildFooter();
}

void AppDialog::setErrorText(const std::optional<QString>& errorText) {
  m_params.errorText = errorText;
  rebuildFooter();
}

void AppDialog::setWidth(double width) {
  // Only the wish is stored; geometryIn turns it into a real width when the route next places the
  // dialog.
  m_params.width = width;
  // The route places the dialog again on a layout request.
  QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

StyledButton* AppDialog::actionButton(const QString& key) const {
  // An empty key is refused because findChild with an empty name would match the first button it
  // meets. Buttons without a key can be reached only through actionButtons.
  if (!m_footer || key.isEmpty()) return nullptr;
  return m_footer->findChild<StyledButton*>(key);
}

QList<StyledButton*> AppDialog::actionButtons() const {
  if (!m_footer) return {};
  return m_footer->findChildren<StyledButton*>();
}

void AppDialog::onCloseButton() {
  // A given handler replaces the closing, so the dialog stays open unless that handler closes it.
  if (m_params.onClose) {
    m_params.onClose();
    return;
  }
  ModalRoute::closeFrom(this);
}

// The height the dialog needs at this width, before any limit. The child is measured directly,
// because a scroll area's size hint is bounded and would hide how tall the content is. A header of
// 56, no footer and a child of 120 give 56 + 120 + 48 = 224.
int AppDialog::preferredHeight(int width) const {
  // At least the minimum height: a header with a title alone is 56 high,
  // more than its texts need, and counting less squeezed the content.
  auto heightOf = [width](const QWidget* w) {
    if (!w || w->isHidden()) return 0;
    int height = w->sizeHint().height();
    if (w->hasHeightForWidth()) {
      height = w->heightForWidth(width);
    } else if (w->layout() && w->layout()->hasHeightForWidth()) {
      height = w->layout()->totalHeightForWidth(width);
    }
    return std::max(height, w->minimumHeight());
  };
  int total = heightOf(m_header) + heightOf(m_footer);
  const QWidget* child = m_params.child;
  int content = 0;
  if (child) {
    // The body has margins of 24 on each side, so a dialog 480 wide measures its child at 432. The
    // 48 added to the total below are the same margins at top and bottom.
    const int inner = width - 48;
    content = child->hasHeightForWidth() ? child->heightForWidth(inner)
                                         : child->sizeHint().expandedTo(child->minimumSize()).height();
  }
  total += content + 48;
  return total;
}

// Centres the dialog in the area, inside fixed insets. In an area of 1000 by 800 the room is 920
// by 736 and the default height cap is 680, so a dialog 480 wide that needs 224 lands at x 260, y
// 288.
QRect AppDialog::geometryIn(const QRect& area) const {
  if (isFullScreen()) return area;
  const QRect room = area.adjusted(kInsetH, kInsetV, -kInsetH, -kInsetV);
  double wanted = dialogWidth(static_cast<double>(area.width()), m_params.width);
  // NaN stands for no particular width and takes all the room. It has to be replaced before the
  // conversion to int, which is undefined for NaN.
  if (std::isnan(wanted)) wanted = room.width();
  // The minimum gives way in a narrow area: 300 wide leaves a room of 220, and the dialog becomes
  // 220. Negative room counts as 0, which also keeps the clamp's lower bound from passing its
  // upper one.
  const int minimum = std::min(280, std::max(0, room.width()));
  const int w = std::clamp(static_cast<int>(std::floor(wanted)), minimum, std::max(minimum, room.width()));
  const double cap = m_params.maxHeight.value_or(area.height() * 0.85);
  // The insets win over the default cap in a low area: at a height of 400 the cap is 340, but the
  // room is 336.
  const int maxH = std::max(0, std::min(static_cast<int>(cap), room.height()));
  const int h = std::min(preferredHeight(w), maxH);
  return QRect(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
}

// Returns the blurred background for the dialog's present place, made on demand while painting.
// Without a route or a backdrop it is a null image, and paintEvent then draws the fill alone.
const QImage& AppDialog::glass() {
  ModalRoute* route = ModalRoute::of(this);
  if (!route || route->backdrop().isNull()) {
    m_glass = QImage();
    return m_glass;
  }
  const QImage& backdrop = route->backdrop();
  const QRect region = isFullScreen() ? route->rect() : geometry();
  // Two caches stand before the blur: this dialog's own image and the shared last one. Both need
  // the same region and the same backdrop key, so a move, a resize or a changed backdrop makes a
  // new crop.
  if (region == m_glassGeometry && backdrop.cacheKey() == m_glassBackdropKey && !m_glass.isNull())
    return m_glass;
  // The dialogs of a session follow one another over one backdrop at one
  // place: the last glass made serves the next dialog too.
  struct LastGlass {
    qint64 backdropKey = 0;
    QRect region;
    QImage glass;
  };
  static LastGlass last;
  if (last.backdropKey == backdrop.cacheKey() && last.region == region && !last.glass.isNull()) {
    m_glass = last.glass;
  } else {
    const qreal dpr = backdrop.devicePixelRatio();
    // The region is in logical units and the crop in device pixels: at a ratio of 2, a dialog at
    // (100, 50) sized 480 by 224 is cut from (200, 100) at 960 by 448.
    const QRect pixels(QPoint(qRound(region.x() * dpr), qRound(region.y() * dpr)), region.size() * dpr);
    QImage crop = backdrop.copy(pixels);
    crop.setDevicePixelRatio(dpr);
    m_glass = gaussianBlur(crop, kGlassSigma);
    last = LastGlass{backdrop.cacheKey(), region, m_glass};
  }
  m_glassGeometry = region;
  m_glassBackdropKey = backdrop.cacheKey();
  return m_glass;
}

void AppDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isFullScreen() && m_params.scrollable && m_params.child) {
    // With a requested width of 640 the child is held to 640 from a dialog width of 704 upwards;
    // at 703 it may fill what the margins leave.
    const bool roomy = width() >= m_params.width + 64;
    m_params.child->setMaximumWidth(roomy ? static_cast<int>(m_params.width) : QWIDGETSIZE_MAX);
  }
  update();
}

void AppDialog::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A move changes which part of the backdrop lies behind the dialog, so the pixels painted at the
  // old place no longer fit.
  update();
}

void AppDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  const qreal radius = isFullScreen() ? 0 : kDialogRadius;
  clip.addRoundedRect(QRectF(rect()), radius, radius);
  const QImage& image = glass();
  const QColor fill = isFullScreen() ? AppColors::withOpacity(AppColors::rgb(0xFF0A0D14), 0.82)
                                     : AppColors::withOpacity(AppColors::deepSurface(), 0.72);
  const auto whole = [&] {
    // Intersected rather than set, so a clip already on the painter when this runs stays in force.
    painter.setClipPath(clip, Qt::IntersectClip);
    if (!image.isNull()) painter.drawImage(QRectF(rect()), image);
    painter.fillPath(clip, fill);
  };
  // Between its corners the dialog is straight: its rows there are the glass
  // copied as it is and a plain fill, painted in bands that stay on this
  // thread (see paintTallBox).
  paintTallBox(painter, rect(), static_cast<int>(std::ceil(radius)) + 2, whole, [&](const QRect& band) {
    if (!image.isNull()) {
      const qreal dpr = image.devicePixelRatio();
      painter.drawImage(QRectF(band), image,
                        QRectF(band.x() * dpr, band.y() * dpr, band.width() * dpr, band.height() * dpr));
    }
    painter.fillRect(band, fill);
  });
}

DialogTask<QVariant> showAppDialogRaw(QWidget* context, QWidget* child, std::optional<bool> dismissible) {
  // An explicit argument wins over the dialog's own setting, and a child that is no AppDialog can
  // be dismissed by default.
  bool barrierDismissible = true;
  if (dismissible) {
    barrierDismissible = *dismissible;
  } else if (auto* dialog = qobject_cast<AppDialog*>(child)) {
    barrierDismissible = dialog->isDismissible();
  }
  return openModalRoute(context, child, QStringLiteral("a dialog"),
                        [barrierDismissible](OverlayHost* host, QWidget* content) -> ModalRoute* {
                          return new DialogRoute(host, content, barrierDismissible);
                        });
}

bool closeAppDialog(const QWidget* from, const QVariant& result) {
  return ModalRoute::closeFrom(from, result);
}
