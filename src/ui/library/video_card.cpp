/*
 * Builds a video card from stacked child widgets, and the options menu that cards share. The
 * constructor decides from the video's data whether a picture or the fallback is made and whether
 * there is a duration badge; resizeEvent then places whatever exists. The decorative children let
 * the mouse through, so press and release reach the card and end in onOpen, while the menu button
 * handles its own clicks. A menu choice travels from the entry widget through its action to choose
 * and then onMenu.
 */
#include "ui/library/video_card.h"

#include "core/player/player_positions.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/network_image.h"
#include "ui/kit/text_view.h"
#include "ui/library/folder_screen_icons.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>

#include <cmath>

namespace {

constexpr qreal kVideoCardRadius = 12;
constexpr int kVideoCardInset = 12;
constexpr int kVideoMenuDisc = 32;

// The 2-pixel inset equals the one resizeEvent applies to the picture, so the shade, the fallback
// and the picture share one rounded outline. A 160 by 90 rectangle gives a shape of 156 by 86 at
// (2, 2).
QPainterPath cardShape(const QRectF& rect) {
  QPainterPath path;
  path.addRoundedRect(rect.adjusted(2, 2, -2, -2), kVideoCardRadius, kVideoCardRadius);
  return path;
}

// The darkening gradient at the bottom; the title is its child. It lets the
// pointer through to the card.
class TitleShade final : public QWidget {
 public:
  explicit TitleShade(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = cardShape(rect());
    // Without the clip, fillRect would darken the square corners outside the card's rounded
    // outline.
    painter.setClipPath(shape);
    QLinearGradient shade(0, 0, 0, height());
    // The upper 45 percent stays clear: on a card 100 high, darkening begins at y = 45 and reaches
    // 0.85 opacity at the bottom edge.
    shade.setColorAt(0.45, Qt::transparent);
    shade.setColorAt(1, AppColors::withOpacity(AppColors::black(), 0.85));
    painter.fillRect(rect(), shade);
  }
};

class PlayBadge final : public QWidget {
 public:
  explicit PlayBadge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("video-card-play"));
    resize(2 * VideoCard::kPlayBadgeRadius, 2 * VideoCard::kPlayBadgeRadius);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::black(), 0.55));
    painter.drawEllipse(rect());
    const qreal icon = VideoCard::kPlayIconSize;
    // The icon is centred in the disc: with a diameter of 40 and an icon of 26, the margin is (40
    // - 26) / 2 = 7 on each side.
    AppAssets::paintIcon(painter, QStringLiteral("round/play_arrow"), AppColors::white(),
                         QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), icon);
  }
};

// The size is measured once from the text, which never changes afterwards; another duration needs
// a new badge.
class DurationBadge final : public QWidget {
 public:
  DurationBadge(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("video-card-duration"));
    const QFontMetrics metrics(style().font());
    // The centred text gets 6 pixels on the left and right and 2 above and below, so text 30 wide
    // gives a badge 42 wide.
    resize(metrics.horizontalAdvance(m_text) + 12, metrics.height() + 4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::black(), 0.7));
    painter.drawRoundedRect(rect(), 4, 4);
    painter.setFont(style().font());
    painter.setPen(AppColors::white());
    painter.drawText(rect(), Qt::AlignCenter, m_text);
  }

 private:
  // Measuring and painting both take the font from here; if they differed, the text could overflow
  // the badge.
  static TextStyle style() { return TextStyles::labelSmall().withSize(11).withWeight(600); }
  QString m_text;
};

// One row of the options menu, painted by hand. The fixed widths in sizeHint and paintEvent belong
// together: 12 margin, 18 icon and 12 gap add up to 42, the x where the label starts, and 28 is
// left after the label.
class CardMenuEntry final : public HoverClickWidget {
 public:
  CardMenuEntry(QString icon, QString label, QColor color)
      : HoverClickWidget(nullptr, QAccessible::MenuItem),
        m_icon(std::move(icon)),
        m_label(std::move(label)),
        m_color(std::move(color)) {
    // The label is painted and not held by a child widget, so assistive tools can read it only
    // through this name.
    setAccessibleName(m_label);
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(TextStyles::bodyMedium().font());
    return QSize(12 + 18 + 12 + metrics.horizontalAdvance(m_label) + 28, 40);
  }
  const QString& label() const { return m_label; }
  const QString& icon() const { return m_icon; }
  const QColor& color() const { return m_color; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovered()) painter.fillRect(rect(), AppColors::hairline());
    AppAssets::paintIcon(painter, m_icon, m_color, QRectF(12, (height() - 18) / 2.0, 18, 18), 18);
    painter.setFont(TextStyles::bodyMedium().font());
    painter.setPen(m_color);
    painter.drawText(QRectF(42, 0, width() - 42, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
  }

 private:
  QString m_icon;
  QString m_label;
  QColor m_color;
};

}  // namespace

// The menu belongs to the parent, and the caller shows it. Each entry keeps its own copy of
// onChoose, which may be empty; choosing then just closes the menu.
QMenu* buildCardMenu(QWidget* parent, const QList<QPair<QString, QString>>& entries,
                     std::function<void(const QString& value)> onChoose) {
  // Keyed by entry value, not label. A value missing from this table gives its entry an empty icon
  // name.
  static const QHash<QString, QString> icons{
      {QStringLiteral("edit"), QStringLiteral("outlined/edit")},
      {QStringLiteral("cut"), QStringLiteral("round/content_cut")},
      {QStringLiteral("subfolder"), QStringLiteral("outlined/create_new_folder")},
      {QStringLiteral("add_video"), QStringLiteral("outlined/video_call")},
      {QStringLiteral("post"), QStringLiteral("outlined/video_call")},
      {QStringLiteral("publish"), QStringLiteral("round/public")},
      {QStringLiteral("delete"), QStringLiteral("outlined/delete")}};
  ensureFolderScreenIcons();
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("card-options"));
  for (const auto& [label, value] : entries) {
    const QColor color = value == QLatin1String("delete") ? AppColors::error() : AppColors::white();
    auto* entry = new CardMenuEntry(icons.value(value), label, color);
    entry->setObjectName(QStringLiteral("card-option-") + value);
    auto* action = new QWidgetAction(menu);
    // The action takes ownership of the entry, which was created without a parent.
    action->setDefaultWidget(entry);
    action->setData(value);
    action->setText(label);
    menu->addAction(action);
    // The embedded widget handles the click itself, so the menu has to be closed and the action
    // triggered by hand. Closing comes first so that the popup is gone when onChoose runs, perhaps
    // to open a dialog. A menu set to delete on close is still alive for the trigger, because Qt
    // defers that deletion to the event loop.
    QObject::connect(entry, &HoverClickWidget::clicked, menu, [menu, action] {
      menu->close();
      action->trigger();
    });
    // The only route to onChoose, whether the action is triggered by the click above or by the
    // menu itself. The value is captured as a copy because the entries list may be gone by then.
    QObject::connect(action, &QAction::triggered, menu, [onChoose, value] {
      if (onChoose) onChoose(value);
    });
  }
  return menu;
}

VideoFallback::VideoFallback(QWidget* parent) : QWidget(parent) {
  ensureFolderScreenIcons();
  setObjectName(QStringLiteral("video-fallback"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VideoFallback::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = cardShape(rect());
  // The gradient runs from the top left corner to the bottom right one.
  QLinearGradient ground(0, 0, width(), height());
  ground.setColorAt(0, AppColors::surface());
  ground.setColorAt(1, AppColors::deepSurface());
  painter.fillPath(shape, ground);
  // Faint and large, so that the card's play badge sits on it.
  const qreal icon = std::min(width(), height()) * 0.55;
  AppAssets::paintIcon(painter, QStringLiteral("round/video_library"),
                       AppColors::withOpacity(AppColors::mutedText(), 0.18),
                       QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), icon);
}

VideoCard::VideoCard(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  ensureFolderScreenIcons();
  setObjectName(QStringLiteral("video-card-") + m_params.video.id);
  setCursor(Qt::PointingHandCursor);

  // A missing address and an empty one are treated alike. Exactly one of m_image and m_fallback is
  // created, and the other stays null, which resizeEvent relies on.
  const std::optional<QString> url = m_params.video.fullThumbnailUrl();
  if (url && !url->isEmpty()) {
    m_image = new NetworkImage(this);
    m_image->setObjectName(QStringLiteral("video-card-thumbnail"));
    m_image->setCornerRadius(kVideoCardRadius);
    m_image->setPlaceholder(new VideoFallback);
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image->setUrl(*url);
  } else {
    m_fallback = new VideoFallback(this);
  }
  m_play = new PlayBadge(this);
  const std::optional<double> duration = m_params.video.duration;
  // No badge is made for a missing, zero or negative duration. durationText applies the same test,
  // so keep the two in step.
  if (duration && *duration > 0) m_duration = new DurationBadge(_formatDuration(*duration), this);

  m_overlay = new TitleShade(this);
  // The title is a child of the overlay, which resizeEvent stretches over the whole card, so title
  // coordinates are also card coordinates.
  m_title = new TextView(
      titleText(), TextStyles::bodyMedium().withSize(14).bold().withColor(AppColors::white()), m_overlay);
  m_title->setObjectName(QStringLiteral("video-card-title"));
  m_title->setMaxLines(2);

  BoxDecoration disc;
  disc.radius = kVideoMenuDisc / 2.0;
  disc.color = AppColors::withOpacity(AppColors::black(), 0.55);
  m_menuDisc = new DecoratedBox(disc, this);
  m_menuDisc->resize(kVideoMenuDisc, kVideoMenuDisc);
  m_menuButton = new IconButton(QStringLiteral("round/more_vert"), QString(), m_menuDisc);
  m_menuButton->setObjectName(QStringLiteral("video-card-menu"));
  m_menuButton->setIconColor(AppColors::white());
  m_menuButton->setButtonSize(kVideoMenuDisc);
  m_menuButton->setIconPixelSize(20);
  connect(m_menuButton, &IconButton::clicked, this, [this] {
    QMenu* menu = buildMenu();
    // Each click builds a new menu; without this attribute the closed ones would pile up as
    // children of the card.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu opens with its top left corner at the bottom left of the button, and popup returns
    // without waiting for a choice.
    menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
  });
}

QString VideoCard::_formatDuration(double seconds) {
  // The service's figure, kept to what the player's clock holds (whole
  // seconds first, so that no rounding shows the next second).
  const qint64 whole =
      wholeSeconds(positionFromSeconds(std::trunc(seconds), Duration{0}).value_or(Duration{0}));
  // The seconds are padded to two digits: 65 gives 65 / 60 = 1 and 65 % 60 = 5, shown as "1:05".
  // Where the conversion above yields no position, the text is "0:00".
  return QStringLiteral("%1:%2").arg(QString::number(whole / 60),
                                     QString::number(whole % 60).rightJustified(2, QLatin1Char('0')));
}

QString VideoCard::durationText() const {
  const std::optional<double> duration = m_params.video.duration;
  return duration && *duration > 0 ? _formatDuration(*duration) : QString();
}

QString VideoCard::titleText() const {
  const std::optional<QString>& title = m_params.video.title;
  return title && !title->isEmpty() ? *title : QStringLiteral("Untitled");
}

// Pairs of label and value in display order. The values are also the keys of the icon table in
// buildCardMenu, where "delete" selects the red colour too.
QList<QPair<QString, QString>> VideoCard::menuEntries() {
  return {{QStringLiteral("Edit"), QStringLiteral("edit")},
          {QStringLiteral("Cut"), QStringLiteral("cut")},
          {QStringLiteral("Delete"), QStringLiteral("delete")}};
}

// The callback captures this, which holds because the menu is a child of the card and cannot
// outlive it.
QMenu* VideoCard::buildMenu() {
  return buildCardMenu(this, menuEntries(), [this](const QString& value) { choose(value); });
}

void VideoCard::choose(const QString& value) {
  if (m_params.onMenu) m_params.onMenu(value);
}

void VideoCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QRect inner = rect().adjusted(2, 2, -2, -2);
  if (m_image) m_image->setGeometry(inner);
  // The fallback gets the full rectangle because cardShape insets it while painting; passing inner
  // would shrink it twice.
  if (m_fallback) m_fallback->setGeometry(rect());
  m_play->move(width() / 2 - kPlayBadgeRadius, height() / 2 - kPlayBadgeRadius);
  if (m_duration) m_duration->move(kBadgeInset, kBadgeInset);
  m_overlay->setGeometry(rect());
  // Clamped because a card narrower than 24 pixels would give a negative width.
  const int titleWidth = std::max(0, width() - 2 * kVideoCardInset);
  const int titleHeight = m_title->heightForWidth(titleWidth);
  // The title is anchored to the bottom and grows upwards: on a card 120 high, a title 40 high
  // starts at y = 120 - 12 - 40 = 68.
  m_title->setGeometry(kVideoCardInset, height() - kVideoCardInset - titleHeight, titleWidth, titleHeight);
  m_menuDisc->move(width() - kVideoMenuDisc - kMenuInset, kMenuInset);
  // The order matters: the overlay covers the whole card, so the menu disc must be raised after it
  // to stay above the gradient. The play and duration badges remain beneath the overlay.
  m_overlay->raise();
  m_menuDisc->raise();
}

// Accepting the press makes the card receive the matching release and keeps the event from
// reaching the parent.
void VideoCard::mousePressEvent(QMouseEvent* event) {
  m_pressed = event->button() == Qt::LeftButton;
  event->accept();
}

// A tap needs the left button pressed on the card and released within its bounds, so dragging off
// the card cancels it.
void VideoCard::mouseReleaseEvent(QMouseEvent* event) {
  const bool tap =
      m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  // Cleared before onOpen, which is the last step, so no member is touched after the callback
  // returns.
  m_pressed = false;
  if (tap && m_params.onOpen) m_params.onOpen();
}
