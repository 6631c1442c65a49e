/*
 * Builds a feed card once from the Params it is given and paints its own shapes with QPainter. The
 * constructor puts the media area above the text part that buildText() fills, and both read the
 * Post kept in m_params, so the card shows a snapshot and a changed post needs a new card. Clicks
 * on the author line, the like and the save button leave through callbacks in m_params, which may
 * be empty. Presses that reach the card itself go to its own press and release handlers, which
 * decide whether they make a tap.
 */
#include "ui/community/post_card.h"

#include "ui/community/community_icons.h"
#include "ui/community/feed_view_model.h"
#include "ui/kit/network_image.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Used for both the card's background and the media area, so that their top corners coincide.
constexpr qreal kPostCardRadius = 16;
constexpr int kPlayBadgeRadius = 34;
constexpr int kPlayIconSize = 40;

QColor dimmedWhite() { return AppColors::withOpacity(AppColors::white(), 0.7); }

// The media area: the gradient, the picture over it (nothing where it
// fails) and the play badge in the middle. The pointer goes through to the card.
class PostMedia final : public QWidget {
 public:
  explicit PostMedia(QWidget* parent = nullptr) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("post-media"));
  }
  // The setters only store the pointers and resizeEvent() does the placing, so both have to be
  // called before the layout gives the area its size. The widgets are children of the area, which
  // owns them.
  void setImage(NetworkImage* image) { m_image = image; }
  void setBadge(QWidget* badge) { m_badge = badge; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The path reaches 16 below the widget and the clip cuts it at the bottom edge, so only the
    // top corners of the gradient come out round. At a height of 200 the path ends at 216, and its
    // lower arcs lie between 200 and 216, out of sight.
    shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, kPostCardRadius), kPostCardRadius, kPostCardRadius);
    painter.setClipRect(rect());
    QLinearGradient ground(0, 0, 0, height());
    ground.setColorAt(0, AppColors::postMediaTop());
    ground.setColorAt(1, AppColors::postMediaBottom());
    painter.fillPath(shape, ground);
  }
  void resizeEvent(QResizeEvent*) override {
    if (m_image) m_image->setGeometry(rect());
    // Centres the badge: in an area 300 wide the 68 wide badge starts at (300 - 68) / 2 = 116.
    if (m_badge) m_badge->move((width() - m_badge->width()) / 2, (height() - m_badge->height()) / 2);
  }

 private:
  NetworkImage* m_image = nullptr;
  QWidget* m_badge = nullptr;
};

class PlayBadge final : public QWidget {
 public:
  explicit PlayBadge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("post-play"));
    // Twice the radius gives a square of 68, so the ellipse drawn over rect() is a circle.
    resize(2 * kPlayBadgeRadius, 2 * kPlayBadgeRadius);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::primary(), 0.8));
    painter.drawEllipse(rect());
    // A qreal keeps the halving below from truncating; in the badge of 68 the icon of 40 starts at
    // 14 from the left and the top.
    const qreal icon = kPlayIconSize;
    AppAssets::paintIcon(painter, QStringLiteral("play_arrow"), AppColors::white(),
                         QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), icon);
  }
};

// The pill of a post under review or sent back.
class ModerationPill final : public QWidget {
 public:
  ModerationPill(QString text, QColor color) : m_text(std::move(text)), m_color(std::move(color)) {
    setObjectName(QStringLiteral("post-moderation"));
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }
  QString text() const { return m_text; }
  QSize sizeHint() const override {
    const QFontMetrics metrics(style().font());
    return QSize(metrics.horizontalAdvance(m_text) + 20, metrics.height() + 8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(m_color, 0.15));
    // A radius of half the height turns both ends into half circles whatever the font's height is.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setFont(style().font());
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignCenter, fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
  }

 private:
  static TextStyle style() { return TextStyles::labelSmall().withSize(12).bold(); }
  QString m_text;
  QColor m_color;
};

// The author's name, dimmed and underlined; a tap opens the profile.
class AuthorLink final : public HoverClickWidget {
 public:
  explicit AuthorLink(QString text) : m_text(std::move(text)) {
    setObjectName(QStringLiteral("post-author"));
    setAccessibleName(m_text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFocusRingRadius(4);
  }
  QString text() const { return m_text; }
  // Depends on font(), so the hint is right only once applyStyle() has set the font that is drawn.
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text) + 2, metrics.height() + 4);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    HoverClickWidget::paintEvent(event);
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(isHovered() ? AppColors::white() : dimmedWhite());
    // The Maximum size policy lets a layout make the link narrower than its hint, and a long name
    // then ends in an ellipsis.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
  }
  void changeEvent(QEvent* event) override {
    HoverClickWidget::changeEvent(event);
    // The size hint is computed from the font, so the layout has to be told to ask for it again.
    if (event->type() == QEvent::FontChange) updateGeometry();
  }

 public:
  // To be called once after construction; setFont() then leads to changeEvent(), which announces
  // the new size.
  void applyStyle() {
    QFont f = TextStyles::bodyMedium().font();
    f.setUnderline(true);
    setFont(f);
  }

 private:
  QString m_text;
};

}  // namespace

ActionButton::ActionButton(QString icon, QString label, QColor color, QWidget* parent)
    : HoverClickWidget(parent),
      m_icon(std::move(icon)),
      m_label(std::move(label)),
      m_color(std::move(color)) {
  ensureCommunityIcons();
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(m_label);
  setFont(TextStyles::bodySmall().withSize(13).font());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The icon with 8 on either side makes 34; a label adds a gap of 6 and its own width. A label 30
// wide gives 34 + 6 + 30 = 70. paintEvent() uses the same numbers, so change them together.
QSize ActionButton::sizeHint() const {
  int width = 8 + kIconSize + 8;
  if (!m_label.isEmpty()) width += 6 + QFontMetrics(font()).horizontalAdvance(m_label);
  return QSize(width, 32);
}

void ActionButton::paintEvent(QPaintEvent* event) {
  HoverClickWidget::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isHovered()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::hairline());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  const QRectF iconRect(8, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
  AppAssets::paintIcon(painter, m_icon, m_color, iconRect, kIconSize);
  if (m_label.isEmpty()) return;
  painter.setFont(font());
  painter.setPen(dimmedWhite());
  // The icon ends at 8 + 18 = 26, so the label starts at 32. In a button 70 wide that leaves 38:
  // the 30 of the text and the 8 of the right margin.
  painter.drawText(QRectF(iconRect.right() + 6, 0, width() - iconRect.right() - 6, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

// A missing status equals neither string, so it gives no mark, just as an unknown status does.
std::optional<QString> PostCard::moderationLabel(const std::optional<QString>& status) {
  if (status == QStringLiteral("rejected")) return QStringLiteral("Changes required");
  if (status == QStringLiteral("pending")) return QStringLiteral("Under review - visible only to you");
  return std::nullopt;
}

PostCard::PostCard(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  ensureCommunityIcons();
  setObjectName(QStringLiteral("post-card-") + m_params.post.id);
  setCursor(Qt::PointingHandCursor);

  auto* media = new PostMedia;
  m_media = media;
  // Without a thumbnail address no image widget is made: thumbnailView() stays nullptr and the
  // gradient alone shows.
  if (const auto url = m_params.post.fullThumbnailUrl()) {
    m_image = new NetworkImage(media);
    m_image->setObjectName(QStringLiteral("post-thumbnail"));
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image->setCornerRadius(kPostCardRadius);
    m_image->setDecodeSize(QSize(420, 260));
    m_image->setUrl(*url);
    media->setImage(m_image);
  }
  // Made after the image because a later sibling is stacked on top; the other order would put the
  // picture over the badge.
  media->setBadge(new PlayBadge(media));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Only the media area has a stretch factor, so spare height goes to it and not to the text.
  // Adding the widgets to the layout also makes the card their parent.
  column->addWidget(media, 1);
  column->addWidget(buildText(), 0);
}

// Reads m_params, which has to be filled before the call. The widgets are created without a parent
// and get one when they are added to the layouts of the returned widget.
QWidget* PostCard::buildText() {
  const Post& post = m_params.post;
  auto* text = new QWidget;
  auto* column = new QVBoxLayout(text);
  column->setContentsMargins(16, 12, 12, 8);
  column->setSpacing(6);
  if (const auto label = moderationLabel(post.moderationStatus)) {
    // A label exists only for "rejected" and "pending", so the second colour stands for "pending".
    const QColor color = post.moderationStatus == QStringLiteral("rejected") ? AppColors::redAccent()
                                                                             : AppColors::orangeAccent();
    m_pill = new ModerationPill(*label, color);
    column->addWidget(m_pill, 0, Qt::AlignLeft);
  }
  m_title =
      new TextView(post.title, TextStyles::titleMedium().withSize(16).bold().withColor(AppColors::white()));
  m_title->setObjectName(QStringLiteral("post-title"));
  m_title->setMaxLines(2);
  column->addWidget(m_title);

  auto* author = new AuthorLink(FeedViewModel::authorLabel(post));
  author->applyStyle();
  m_author = author;
  connect(author, &HoverClickWidget::clicked, this, [this] {
    if (m_params.onAuthor) m_params.onAuthor();
  });
  column->addWidget(author, 0, Qt::AlignLeft);

  // A missing and an empty body are treated alike: no view is made, no spacing is spent on it and
  // bodyView() stays nullptr.
  if (post.body && !post.body->isEmpty()) {
    m_body = new TextView(*post.body, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
    m_body->setObjectName(QStringLiteral("post-body"));
    m_body->setMaxLines(2);
    column->addWidget(m_body);
  }

  auto* actions = new QHBoxLayout;
  actions->setContentsMargins(-8, 0, 0, 0);
  actions->setSpacing(4);
  // The filled or outlined icon and the count come from the post as it was at construction; a
  // click only calls onLike and leaves the button as it is.
  m_like = new ActionButton(post.isLiked ? QStringLiteral("favorite") : QStringLiteral("favorite_border"),
                            QString::number(post.likeCount), AppColors::redAccent());
  m_like->setObjectName(QStringLiteral("post-like"));
  connect(m_like, &HoverClickWidget::clicked, this, [this] {
    if (m_params.onLike) m_params.onLike();
  });
  m_comment = new ActionButton(QStringLiteral("chat_bubble_outline"), QString::number(post.commentCount),
                               AppColors::blueAccent());
  m_comment->setObjectName(QStringLiteral("post-comment"));
  m_save = new ActionButton(post.isSaved ? QStringLiteral("bookmark") : QStringLiteral("bookmark_border"),
                            QString(), AppColors::white());
  m_save->setObjectName(QStringLiteral("post-save"));
  connect(m_save, &HoverClickWidget::clicked, this, [this] {
    if (m_params.onSave) m_params.onSave();
  });
  actions->addWidget(m_like);
  actions->addWidget(m_comment);
  actions->addStretch();
  actions->addWidget(m_save);
  column->addLayout(actions);
  return text;
}

void PostCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(AppColors::surface());
  painter.drawRoundedRect(QRectF(rect()), kPostCardRadius, kPostCardRadius);
}

void PostCard::mousePressEvent(QMouseEvent* event) {
  // Each press overwrites the flag, so pressing another button while the left one is held cancels
  // the tap.
  m_pressed = event->button() == Qt::LeftButton;
  // Accepting keeps the press from travelling on to the parent widget.
  event->accept();
}

void PostCard::mouseReleaseEvent(QMouseEvent* event) {
  // A tap needs a left press on the card and a left release inside it; dragging off the card
  // before letting go opens nothing.
  const bool tapped =
      m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  // Cleared before the callback runs, so that no press is left over for the next release.
  m_pressed = false;
  if (tapped && m_params.onOpen) m_params.onOpen();
}
