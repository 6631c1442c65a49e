/*
 * Draws a collection as a card in layers: the gradient or the loaded picture, a shade, then the
 * texts, the counts and the menu button. The constructor creates the layers as children and
 * resizeEvent() places them by hand, as there is no layout. The layers other than the menu let the
 * mouse through, so a click on them reaches the card and runs onOpen. Menu choices go out through
 * onMenu; the card itself changes only its counts and its cut look.
 */
#include "ui/studio/studio_folder_card.h"

#include "core/config/app_config.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/network_image.h"
#include "ui/kit/text_view.h"
#include "ui/library/video_card.h"
#include "ui/studio/folder_gradient.h"
#include "ui/studio/studio_icons.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kCardRadius = 12;
constexpr int kCardInset = 12;
constexpr int kMenuDisc = 32;
constexpr int kStateRow = 18;
constexpr int kThumbnailDecodeWidth = 400;

// The darkening towards the bottom edge, under the title; takes no pointer.
class CardShade final : public QWidget {
 public:
  explicit CardShade(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same inset of 2 is used for the picture and the gradient, so the edges of the three
    // layers coincide.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPainterPath clip;
    clip.addRoundedRect(box, kCardRadius, kCardRadius);
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    // The upper 35 % stays clear. On a card 200 high the box is 196 high, and the darkening starts
    // about 69 below its top.
    shade.setColorAt(0.35, Qt::transparent);
    shade.setColorAt(1, AppColors::withOpacity(AppColors::black(), 0.85));
    painter.fillPath(clip, shade);
  }
};

// The counts at the top left: subcollections, then lessons.
class CountsBadge final : public QWidget {
 public:
  explicit CountsBadge(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

  // No layout manages the badge, so it must resize itself when the numbers get wider or narrower.
  void setCounts(std::optional<int> subfolders, std::optional<int> videos) {
    m_subfolders = subfolders;
    m_videos = videos;
    resize(sizeHint());
    update();
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(style().font());
    const int text =
        metrics.horizontalAdvance(shown(m_subfolders)) + metrics.horizontalAdvance(shown(m_videos));
    // Edge, icon, gap and number, then 10 between the items, icon, gap, number and edge. The fixed
    // parts add up to 66, so two numbers of 7 each make it 80 wide. These steps must match those
    // in paintEvent().
    return QSize(8 + 16 + 4 + text + 10 + 16 + 4 + 8, 24);
  }
  QString text() const { return shown(m_subfolders) + QLatin1Char(' ') + shown(m_videos); }
  // A count not read yet, or that could not be read, is no number at all:
  // 0 would tell the teacher the collection is empty.
  static QString shown(std::optional<int> count) {
    // An unset count is shown as an en dash, a known zero as "0".
    return count ? QString::number(*count) : QString(QChar(0x2013));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(pill, AppColors::withOpacity(AppColors::black(), 0.55));
    const TextStyle look = style();
    painter.setFont(look.font());
    painter.setPen(look.color);
    qreal x = 8;
    // Draws one item and moves x on to the next. With a first number 7 wide, the icons stand at 8
    // and 45 and the numbers at 28 and 65.
    const auto item = [&](const QString& icon, std::optional<int> count) {
      AppAssets::paintIcon(painter, icon, look.color, QRectF(x, 4, 16, 16), 16);
      x += 20;
      const QString number = shown(count);
      painter.drawText(QRectF(x, 0, 40, height()), Qt::AlignLeft | Qt::AlignVCenter, number);
      x += painter.fontMetrics().horizontalAdvance(number) + 10;
    };
    item(QStringLiteral("round/folder"), m_subfolders);
    item(QStringLiteral("round/movie"), m_videos);
  }

 private:
  static TextStyle style() { return TextStyles::labelSmall().withColor(AppColors::white()); }

  std::optional<int> m_subfolders;
  std::optional<int> m_videos;
};

}  // namespace

// Title, visibility, published state and picture are read once here; only the counts and the cut
// state have setters. The shade is created after the picture and so lies above it.
StudioFolderCard::StudioFolderCard(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)) {
  ensureStudioIcons();
  setObjectName(QStringLiteral("studio-folder-card-") + m_params.folder.id);
  setCursor(Qt::PointingHandCursor);
  const QString url = thumbnailUrl();
  if (!url.isEmpty()) {
    // While it loads and when it fails, the gradient painted below shows.
    auto* image = new NetworkImage(this);
    image->setObjectName(QStringLiteral("studio-folder-thumbnail"));
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    image->setCornerRadius(kCardRadius);
    image->setDecodeWidth(kThumbnailDecodeWidth);
    image->setUrl(url);
    // paintEvent() decides by the picture's state whether to draw the gradient, so each change of
    // state needs a repaint.
    connect(image, &NetworkImage::stateChanged, this, [this] { update(); });
    m_thumbnail = image;
  }
  m_shade = new CardShade(this);
  auto* badge = new CountsBadge(this);
  badge->setObjectName(QStringLiteral("studio-folder-counts"));
  badge->setCounts(m_params.subfolderCount, m_params.videoCount);
  m_badge = badge;

  m_title = new TextView(m_params.folder.title,
                         TextStyles::titleMedium().bold().withColor(AppColors::white()), this);
  m_title->setObjectName(QStringLiteral("studio-folder-title"));
  m_title->setMaxLines(2);
  m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Every visibility other than "public" gets the group symbol.
  const bool isPublic = m_params.folder.visibility == QLatin1String("public");
  m_visibility = new IconView(isPublic ? QStringLiteral("round/public") : QStringLiteral("round/group"),
                              AppColors::withOpacity(AppColors::white(), 0.85), 14, this);
  m_visibility->setObjectName(isPublic ? QStringLiteral("studio-folder-public")
                                       : QStringLiteral("studio-folder-members"));
  m_visibility->setAttribute(Qt::WA_TransparentForMouseEvents);
  const bool published = m_params.folder.isPublished;
  m_state =
      new TextView(published ? QStringLiteral("Published") : QStringLiteral("Draft"),
                   TextStyles::labelSmall().bold().withColor(
                       published ? AppColors::success() : AppColors::withOpacity(AppColors::white(), 0.7)),
                   this);
  m_state->setObjectName(QStringLiteral("studio-folder-state"));
  m_state->setMaxLines(1);
  m_state->setAttribute(Qt::WA_TransparentForMouseEvents);

  BoxDecoration disc;
  disc.radius = kMenuDisc / 2.0;
  disc.color = AppColors::withOpacity(AppColors::black(), 0.55);
  m_menuDisc = new DecoratedBox(disc, this);
  m_menuDisc->resize(kMenuDisc, kMenuDisc);
  // The button is a child of the disc and fills it, and neither lets the mouse through, so
  // pressing it opens the menu and not the collection.
  m_menuButton =
      new IconButton(QStringLiteral("round/more_vert"), QStringLiteral("Collection options"), m_menuDisc);
  m_menuButton->setObjectName(QStringLiteral("studio-folder-menu"));
  m_menuButton->setIconColor(AppColors::white());
  m_menuButton->setButtonSize(kMenuDisc);
  m_menuButton->setIconPixelSize(20);
  connect(m_menuButton, &IconButton::clicked, this, &StudioFolderCard::openMenu);

  m_opacity = new QGraphicsOpacityEffect(this);
  m_opacity->setOpacity(1.0);
  m_opacity->setEnabled(false);
  setGraphicsEffect(m_opacity);
}

// The order of the arguments differs: lessons come first here, subcollections first in the badge.
// Both have the same type, so the compiler would not notice a swap. Equal counts return early and
// cause no repaint.
void StudioFolderCard::setCounts(std::optional<int> videoCount, std::optional<int> subfolderCount) {
  if (videoCount == m_params.videoCount && subfolderCount == m_params.subfolderCount) return;
  m_params.videoCount = videoCount;
  m_params.subfolderCount = subfolderCount;
  static_cast<CountsBadge*>(m_badge)->setCounts(subfolderCount, videoCount);
}

// Subcollections first, then lessons: 2 and 5 give "2 5". The cast holds because the constructor
// makes m_badge a CountsBadge.
QString StudioFolderCard::countsText() const { return static_cast<const CountsBadge*>(m_badge)->text(); }

void StudioFolderCard::setCut(bool cut) {
  m_opacity->setOpacity(cut ? kCutOpacity : 1.0);
  // A disabled effect draws the card directly, as without one.
  m_opacity->setEnabled(cut);
}

bool StudioFolderCard::isCut() const { return m_opacity->isEnabled() && m_opacity->opacity() < 1.0; }

// Empty when the folder has no usable picture address; the constructor then creates no image.
QString StudioFolderCard::thumbnailUrl() const {
  return fullServerUrl(m_params.folder.thumbnailUrl).value_or(QString());
}

// False without an image as well as while it loads or after it failed, since the cast of a null
// pointer gives null.
bool StudioFolderCard::showsThumbnail() const {
  const auto* image = qobject_cast<const NetworkImage*>(m_thumbnail);
  return image && image->state() == NetworkImage::State::loaded;
}

// Pairs of the label shown and the value passed to onMenu. "Publish" and "Unpublish" send the same
// value, so the receiver has to take the direction from the folder's state.
QList<QPair<QString, QString>> StudioFolderCard::menuEntries() const {
  return {{QStringLiteral("Edit"), QStringLiteral("edit")},
          {QStringLiteral("Cut"), QStringLiteral("cut")},
          {QStringLiteral("New Collection"), QStringLiteral("subfolder")},
          {QStringLiteral("Create Post"), QStringLiteral("post")},
          {m_params.folder.isPublished ? QStringLiteral("Unpublish") : QStringLiteral("Publish"),
           QStringLiteral("publish")},
          {QStringLiteral("Delete"), QStringLiteral("delete")}};
}

QMenu* StudioFolderCard::buildMenu() {
  QMenu* menu = buildCardMenu(this, menuEntries(), [this](const QString& value) { choose(value); });
  menu->setObjectName(QStringLiteral("studio-folder-options"));
  return menu;
}

void StudioFolderCard::openMenu() {
  QMenu* menu = buildMenu();
  // Each opening builds a new menu, so it must delete itself on closing or the old ones would pile
  // up. popup() returns at once, while the menu is still open.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

void StudioFolderCard::choose(const QString& value) {
  if (m_params.onMenu) m_params.onMenu(value);
}

void StudioFolderCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_thumbnail) m_thumbnail->setGeometry(rect().adjusted(2, 2, -2, -2));
  m_shade->setGeometry(rect());
  m_badge->move(10, 10);
  m_menuDisc->move(width() - kMenuDisc - 8, 8);
  // The lower rows are placed from the bottom up, so a title of two lines grows upwards. On a card
  // 240 by 200 the text is 216 wide and the state row starts at 170; a title 40 high then starts
  // at 126. The width is kept at 0 or more for very narrow cards.
  const int textWidth = std::max(0, width() - 2 * kCardInset);
  const int stateTop = height() - kCardInset - kStateRow;
  m_visibility->setGeometry(kCardInset, stateTop + 2, 14, 14);
  m_state->setGeometry(kCardInset + 20, stateTop, std::max(0, textWidth - 20), kStateRow);
  const int titleHeight = m_title->heightForWidth(textWidth);
  m_title->setGeometry(kCardInset, stateTop - 4 - titleHeight, textWidth, titleHeight);
  // Raised last, so that these stay above the picture and the shade.
  for (QWidget* top :
       {static_cast<QWidget*>(m_title), m_visibility, static_cast<QWidget*>(m_state), m_badge, m_menuDisc})
    top->raise();
}

void StudioFolderCard::paintEvent(QPaintEvent*) {
  // The loaded picture covers the same box, so the gradient is left out under it.
  if (showsThumbnail()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  FolderGradient::paint(painter, box, kCardRadius, 0);
}

// Accepting the press makes the card receive the release too and keeps the press from its parent.
void StudioFolderCard::mousePressEvent(QMouseEvent* event) {
  m_pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void StudioFolderCard::mouseReleaseEvent(QMouseEvent* event) {
  // A tap needs the left button both pressed and released within the card; dragging off before the
  // release cancels it.
  const bool tap =
      m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  m_pressed = false;
  // This comes last, after m_pressed is reset, because opening a collection can replace the form
  // this card belongs to.
  if (tap && m_params.onOpen) m_params.onOpen();
}
