/*
 * Paints a folder as a card and turns mouse input on it into callbacks supplied by the owner. The
 * card is a stack: its own gradient and icon at the bottom, then the picture if there is an
 * address, then a shading overlay with the title and counts, and the menu button on top. The
 * resize handler keeps both the geometry and this stacking in order. A left click on the card
 * opens the folder, while the button builds a fresh menu whose picks end in choose(). A small
 * message view for an empty video list is drawn here as well.
 */
#include "ui/library/folder_card.h"

#include "core/config/app_config.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/network_image.h"
#include "ui/kit/text_view.h"
#include "ui/library/library_screen_icons.h"
#include "ui/library/video_card.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>

#include <optional>

namespace {

constexpr qreal kRadius = 12;
constexpr int kInset = 12;
constexpr int kCountsHeight = 18;
constexpr int kMenuDisc = 32;

QColor cardTop() { return AppColors::surface(); }
QColor cardBottom() { return AppColors::deepSurface(); }

QString countText(int count) { return QString::number(count); }

// The bottom of the card over the picture: a gradient that darkens
// downwards with the counts; the title is its child. Takes no pointer.
class CardOverlay final : public QWidget {
 public:
  CardOverlay(int subfolders, int videos, std::optional<qreal> textSize, QWidget* parent)
      : QWidget(parent), m_subfolders(subfolders), m_videos(videos), m_textSize(textSize) {
    // The overlay covers the whole card, so without this it would take the clicks meant for the
    // card. The attribute holds for its children too, which is why the menu button is not placed
    // inside it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same inset of 2 and the same radius as the card's ground and picture, so the shading
    // ends exactly at their rounded edge.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPainterPath clip;
    clip.addRoundedRect(box, kRadius, kRadius);
    painter.setClipPath(clip);
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    // The top 35 percent stays clear, because a gradient keeps its first colour before the first
    // stop; from there the shade deepens to 85 percent black at the bottom, behind the white text.
    shade.setColorAt(0.35, Qt::transparent);
    shade.setColorAt(1, AppColors::withOpacity(AppColors::black(), 0.85));
    painter.fillRect(box, shade);
    TextStyle style = TextStyles::bodySmall().withColor(AppColors::white().darker(115));
    if (m_textSize) style = style.withSize(*m_textSize);
    painter.setFont(style.font());
    painter.setPen(style.color);
    // On a card 200 high the box ends at 198 and the counts start at 198 - 12 - 18 = 168.
    // FolderCard::resizeEvent() ends the title at 200 - 12 - 18 - 4 = 166, so the two must change
    // together.
    const qreal y = box.bottom() - kInset - kCountsHeight;
    qreal x = box.left() + kInset;
    // Draws one icon with its number and moves x on for the next. The icon takes 16 pixels and a
    // gap of 4, then the measured text and a gap of 14: from x = 14, a number 7 pixels wide puts
    // the second icon at 55. The box of 60 only bounds the drawing and does not affect the step.
    const auto item = [&](const QString& icon, int count) {
      AppAssets::paintIcon(painter, icon, style.color, QRectF(x, y + 1, 16, 16), 16);
      x += 20;
      const QString text = countText(count);
      painter.drawText(QRectF(x, y, 60, kCountsHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
      x += painter.fontMetrics().horizontalAdvance(text) + 14;
    };
    item(QStringLiteral("round/folder"), m_subfolders);
    item(QStringLiteral("round/movie"), m_videos);
  }

 private:
  int m_subfolders;
  int m_videos;
  std::optional<qreal> m_textSize;
};

// One entry of the options menu: icon and label in one colour (red for
// "Delete", which a plain menu entry cannot be).
class MenuEntry final : public HoverClickWidget {
 public:
  MenuEntry(QString icon, QString label, QColor color, QWidget* parent = nullptr)
      : HoverClickWidget(parent, QAccessible::MenuItem),
        m_icon(std::move(icon)),
        m_label(std::move(label)),
        m_color(std::move(color)) {
    setAccessibleName(m_label);
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(TextStyles::bodyMedium().font());
    // The first three numbers are the left padding, the icon and the gap, 42 in all, which is
    // where paintEvent() starts the label. Changing one without the other would cut the label or
    // shift it.
    return QSize(12 + 18 + 12 + metrics.horizontalAdvance(m_label) + 28, 40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovered()) painter.fillRect(rect(), AppColors::hairline());
    AppAssets::paintIcon(painter, m_icon, m_color, QRectF(12, (height() - 18) / 2.0, 18, 18), 18);
    const TextStyle style = TextStyles::bodyMedium().withColor(m_color);
    painter.setFont(style.font());
    painter.setPen(m_color);
    painter.drawText(QRectF(42, 0, width() - 42, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
  }

 private:
  QString m_icon;
  QString m_label;
  QColor m_color;
};

}  // namespace

FolderCard::FolderCard(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  ensureLibraryScreenIcons();
  setObjectName(QStringLiteral("folder-card-") + m_params.folder.id);
  setCursor(Qt::PointingHandCursor);

  const QString url = thumbnailUrl();
  // A folder without an address gets no image view at all, so m_thumbnail stays null and the
  // gradient remains.
  if (!url.isEmpty()) {
    // While it loads and when it fails, the card's own ground shows through.
    auto* image = new NetworkImage(this);
    image->setObjectName(QStringLiteral("folder-card-thumbnail"));
    // Clicks on the picture have to reach the card, which handles press and release itself.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    image->setCornerRadius(kRadius);
    image->setDecodeWidth(kThumbnailDecodeWidth);
    image->setUrl(url);
    m_thumbnail = image;
  }
  const bool folderScreen = m_params.style == Style::folderScreen;
  // With no size given, the overlay keeps the size of its own text style.
  m_overlay = new CardOverlay(m_params.subfolderCount, m_params.videoCount,
                              folderScreen ? std::optional<qreal>(12) : std::nullopt, this);
  TextStyle titleStyle = TextStyles::titleMedium().bold().withColor(AppColors::white());
  if (folderScreen) titleStyle = titleStyle.withSize(15);
  m_title = new TextView(m_params.folder.title, titleStyle, m_overlay);
  m_title->setObjectName(QStringLiteral("folder-card-title"));
  m_title->setMaxLines(2);
  m_title->setAttribute(Qt::WA_TransparentForMouseEvents);

  BoxDecoration disc;
  disc.radius = kMenuDisc / 2.0;
  disc.color = AppColors::withOpacity(AppColors::black(), 0.55);
  // A child of the card and not of the overlay, so that the button inside it receives clicks.
  m_menuDisc = new DecoratedBox(disc, this);
  m_menuDisc->resize(kMenuDisc, kMenuDisc);
  m_menuButton =
      new IconButton(QStringLiteral("round/more_vert"), QStringLiteral("Folder options"), m_menuDisc);
  m_menuButton->setObjectName(QStringLiteral("folder-card-menu"));
  m_menuButton->setIconColor(AppColors::white());
  m_menuButton->setButtonSize(kMenuDisc);
  m_menuButton->setIconPixelSize(20);
  connect(m_menuButton, &IconButton::clicked, this, &FolderCard::openMenu);
}

QString FolderCard::thumbnailUrl() const {
  const QString url = m_params.folder.thumbnailUrl.value_or(QString());
  // The prefix test covers both "http" and "https" addresses. Anything else is joined to the base
  // without adding a slash, so "/a.png" relies on its own leading one.
  if (url.isEmpty() || url.startsWith(QLatin1String("http"))) return url;
  return AppConfig::serverBaseUrl() + url;
}

bool FolderCard::showsThumbnail() const {
  // The cast of a null m_thumbnail gives null, so a card without a picture answers false here, as
  // does one still loading or failed.
  const auto* image = qobject_cast<const NetworkImage*>(m_thumbnail);
  return image && image->state() == NetworkImage::State::loaded;
}

// The second string of each pair is the key: it selects the icon and the red colour in buildMenu()
// and is what onMenu receives. The label can change freely, the key only together with those
// users.
QList<QPair<QString, QString>> FolderCard::menuEntries() {
  return {{QStringLiteral("Edit"), QStringLiteral("edit")},
          {QStringLiteral("Cut"), QStringLiteral("cut")},
          {QStringLiteral("New Folder"), QStringLiteral("subfolder")},
          {QStringLiteral("Add Video"), QStringLiteral("add_video")},
          {QStringLiteral("Delete"), QStringLiteral("delete")}};
}

QMenu* FolderCard::buildMenu() {
  if (m_params.style == Style::folderScreen)
    return buildCardMenu(this, menuEntries(), [this](const QString& value) { choose(value); });
  static const QHash<QString, QString> icons{
      {QStringLiteral("edit"), QStringLiteral("round/edit")},
      {QStringLiteral("cut"), QStringLiteral("round/content_cut")},
      {QStringLiteral("subfolder"), QStringLiteral("round/create_new_folder")},
      {QStringLiteral("add_video"), QStringLiteral("round/video_call")},
      {QStringLiteral("delete"), QStringLiteral("round/delete")}};
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("folder-card-options"));
  // Each entry is a widget inside a QWidgetAction, which takes ownership of it, and the action
  // belongs to the menu; deleting the menu frees them all.
  for (const auto& [label, value] : menuEntries()) {
    const bool destructive = value == QLatin1String("delete");
    const QColor color = destructive ? AppColors::error() : AppColors::white();
    auto* entry = new MenuEntry(icons.value(value), label, color);
    entry->setObjectName(QStringLiteral("folder-option-") + value);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(entry);
    action->setData(value);
    menu->addAction(action);
    const QString chosen = value;
    // A click on an embedded widget does not trigger its action, so this does both steps by hand.
    // The menu closes first, so it is gone from the screen before the choice is acted on.
    // Delete-on-close defers the deletion to the event loop, so the action is still valid for
    // trigger().
    connect(entry, &HoverClickWidget::clicked, menu, [menu, action] {
      menu->close();
      action->trigger();
    });
    connect(action, &QAction::triggered, this, [this, chosen] { choose(chosen); });
  }
  return menu;
}

void FolderCard::openMenu() {
  QMenu* menu = buildMenu();
  // Every opening builds a new menu, so each has to free itself on closing or they would pile up
  // as children of the card. popup() returns at once, hence the menu is on the heap.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

void FolderCard::choose(const QString& value) {
  if (m_params.onMenu) m_params.onMenu(value);
}

void FolderCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_thumbnail) m_thumbnail->setGeometry(rect().adjusted(2, 2, -2, -2));
  m_overlay->setGeometry(rect());
  // Raised above the picture here, and the disc is raised above the overlay at the end; in the
  // other order the shading would cover the button.
  m_overlay->raise();
  m_menuDisc->move(width() - kMenuDisc - 8, 8);
  const int titleWidth = std::max(0, width() - 2 * kInset);
  const int titleHeight = m_title->heightForWidth(titleWidth);
  // The title is a child of the overlay, whose origin equals the card's, so card coordinates fit.
  // Its bottom is fixed and its height is subtracted, so a second line grows upwards and not into
  // the counts.
  m_title->setGeometry(kInset, height() - kInset - kCountsHeight - 4 - titleHeight, titleWidth, titleHeight);
  m_menuDisc->raise();
}

void FolderCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  QPainterPath clip;
  clip.addRoundedRect(box, kRadius, kRadius);
  painter.setClipPath(clip);
  // A loaded picture covers this area, so the ground is drawn only while there is none to show.
  if (!showsThumbnail()) {
    QLinearGradient ground(box.topLeft(), box.bottomRight());
    ground.setColorAt(0, cardTop());
    ground.setColorAt(1, cardBottom());
    painter.fillPath(clip, ground);
    const bool folderScreen = m_params.style == Style::folderScreen;
    // On a library card of 240 by 160 the box is 236 by 156, so the icon is 156 * 0.4 = 62.4
    // pixels and starts at 2 + 28.08 = 30.08 from the top. It sits above the middle to leave the
    // lower part to the title and counts.
    const qreal iconSize = folderScreen ? 56 : std::min(box.width(), box.height()) * 0.4;
    const QRectF iconBox(box.center().x() - iconSize / 2, box.top() + box.height() * 0.18, iconSize,
                         iconSize);
    AppAssets::paintIcon(painter,
                         folderScreen ? QStringLiteral("round/folder_copy") : QStringLiteral("round/folder"),
                         AppColors::withOpacity(AppColors::primary(), 0.7), iconBox, iconSize);
  }
}

void FolderCard::mousePressEvent(QMouseEvent* event) {
  // Pressing another button clears the flag, so a right press during a left one also cancels the
  // tap.
  m_pressed = event->button() == Qt::LeftButton;
  // Accepting the press keeps it from the parent widget and makes the release come back to this
  // card.
  event->accept();
}

void FolderCard::mouseReleaseEvent(QMouseEvent* event) {
  // A tap needs the left button pressed and released inside the card, so dragging out before
  // letting go cancels it.
  const bool tap =
      m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  m_pressed = false;
  // The flag is reset before this call, and the callback is the last step, so the handler leaves
  // no press pending whatever the owner does in it.
  if (tap && m_params.onOpen) m_params.onOpen();
}

NoVideosMessage::NoVideosMessage(QWidget* parent) : QWidget(parent) {
  ensureLibraryScreenIcons();
  setObjectName(QStringLiteral("no-videos-message"));
}

// Delegates for the shared setup, then replaces the default text from the member initialiser; an
// empty text is kept and draws only the icon.
NoVideosMessage::NoVideosMessage(QString text, QWidget* parent) : NoVideosMessage(parent) {
  m_text = std::move(text);
}

void NoVideosMessage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  // Icon and text are placed around the centre: in a view 200 high the icon spans 60 to 108 and
  // the text starts at 116, which leaves 8 pixels between them.
  AppAssets::paintIcon(painter, QStringLiteral("round/movie"), AppColors::mutedText(),
                       QRectF(centre.x() - 24, centre.y() - 40, 48, 48), 48);
  const TextStyle style = TextStyles::bodyMedium().withColor(AppColors::secondaryText());
  painter.setFont(style.font());
  painter.setPen(style.color);
  painter.drawText(QRectF(0, centre.y() + 16, width(), style.lineHeight() + 4),
                   Qt::AlignHCenter | Qt::AlignTop, m_text);
}
