/*
 * Builds a picture card from two stacked child widgets: the picture below, and above it an overlay
 * that paints the gradient, the badge and the texts. The overlay keeps no copy of the data but
 * asks the card for it at each paint. Neither child sits in a layout, so the card's resize handler
 * gives both its full size and keeps the overlay on top.
 */
#include "ui/community/collection_card.h"

#include "core/library/video.h"
#include "ui/community/community_icons.h"
#include "ui/community/teachers_view_model.h"
#include "ui/kit/network_image.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QPainter>

// A named namespace: unity batches join this file with others.
namespace collection_card_parts {

constexpr int kTextInset = 12;
constexpr int kPlaceholderIcon = 58;
constexpr int kDecodeWidth = 400;

// What the card draws over its picture: the badge, the gradient and the
// texts. The pointer goes through to the card.
class CardOverlay final : public QWidget {
 public:
  // The card is passed both as the data source and as the parent, so the bare pointer kept here
  // stays valid for as long as the overlay lives.
  explicit CardOverlay(const CollectionCard* card, QWidget* parent) : QWidget(parent), m_card(card) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient goes first, since the badge and the texts must lie over it.
    paintGradient(painter);
    paintBadge(painter);
    paintTexts(painter);
    // The card's own ring would lie under the picture.
    if (m_card->showsFocusRing()) {
      painter.setPen(QPen(AppColors::withOpacity(AppColors::primary(), 0.95), 2));
      // paintBadge sets a dark brush on this same painter, and drawRect fills with the current
      // brush, so it is cleared to leave only the outline.
      painter.setBrush(Qt::NoBrush);
      // A pen 2 wide is centred on its path, so an inset of 1 keeps the whole stroke inside the
      // widget.
      painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
  }

 private:
  void paintGradient(QPainter& painter) {
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, Qt::transparent);
    shade.setColorAt(1, AppColors::withOpacity(AppColors::black(), 0.85));
    painter.fillRect(rect(), shade);
  }

  void paintBadge(QPainter& painter) {
    const int size = CollectionCard::kBadgeSize;
    // On a card 300 wide the badge spans 260 to 290 across and 10 to 40 down.
    const QRectF badge(width() - CollectionCard::kBadgeInset - size, CollectionCard::kBadgeInset, size, size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::black(), 0.55));
    painter.drawEllipse(badge);
    AppAssets::paintIcon(painter, m_card->badgeIcon(), AppColors::white(), badge, 16);
  }

  void paintTexts(QPainter& painter) {
    const TextStyle labelStyle = TextStyles::bodySmall().withSize(12);
    const QFontMetrics labelMetrics(labelStyle.font());
    // The row is never lower than the play icon, which is 14 high.
    const int rowHeight = std::max(labelMetrics.height(), 14);
    // The texts are laid out from the bottom up: at height 200 with a row of 15, the row starts at
    // 173 and the title is placed above it.
    const int rowTop = height() - kTextInset - rowHeight;
    const int right = width() - kTextInset;

    // The count and its icon from the right, then the label and the mark from the left.
    const QString count = m_card->countText();
    const int countWidth = labelMetrics.horizontalAdvance(count);
    const QRectF playRect(right - 14, rowTop + (rowHeight - 14) / 2.0, 14, 14);
    AppAssets::paintIcon(painter, QStringLiteral("round/play_circle"),
                         AppColors::withOpacity(AppColors::white(), 0.7), playRect, 14);
    // The count keeps its full measured width; the label gets what is left. At width 300 the icon
    // starts at 274, so a count 20 wide starts at 250.
    const QRectF countRect(playRect.left() - 4 - countWidth, rowTop, countWidth, rowHeight);
    painter.setFont(labelStyle.font());
    painter.setPen(AppColors::withOpacity(AppColors::white(), 0.7));
    painter.drawText(countRect, Qt::AlignVCenter | Qt::AlignRight, count);

    const bool verified = m_card->collection().teacherIsVerified;
    // Takes off a gap of 8, the left inset and, for a verified teacher, 17 for the mark (a gap of
    // 4 and its 13). With the count at 250 that leaves 230, or 213 with the mark. A very narrow
    // card can make it negative, hence the floor of 0 below.
    const int labelRoom = int(countRect.left()) - 8 - kTextInset - (verified ? 17 : 0);
    const QString label =
        labelMetrics.elidedText(m_card->teacherLabel(), Qt::ElideRight, std::max(0, labelRoom));
    // Measured after eliding, so that the mark follows the text as drawn.
    const int labelWidth = labelMetrics.horizontalAdvance(label);
    // Uses the font and pen set for the count. The extra pixel allows for the advance being
    // rounded to a whole number.
    painter.drawText(QRectF(kTextInset, rowTop, labelWidth + 1, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     label);
    if (verified) {
      AppAssets::paintIcon(painter, QStringLiteral("round/verified"), AppColors::info(),
                           QRectF(kTextInset + labelWidth + 4, rowTop + (rowHeight - 13) / 2.0, 13, 13), 13);
    }

    const TextStyle titleStyle = TextStyles::bodyMedium().withSize(14).bold();
    const QFontMetrics titleMetrics(titleStyle.font());
    const int titleTop = rowTop - 4 - titleMetrics.height();
    const QString title =
        titleMetrics.elidedText(m_card->collection().title, Qt::ElideRight, width() - 2 * kTextInset);
    painter.setFont(titleStyle.font());
    const QRectF titleRect(kTextInset, titleTop, width() - 2 * kTextInset, titleMetrics.height());
    painter.setPen(AppColors::withOpacity(AppColors::black(), 0.6));
    // The dark copy one pixel lower is a shadow that keeps the title readable on a bright picture;
    // it must be drawn before the white one.
    painter.drawText(titleRect.translated(0, 1), Qt::AlignVCenter | Qt::AlignLeft, title);
    painter.setPen(AppColors::white());
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, title);
  }

  const CollectionCard* m_card;
};

}  // namespace collection_card_parts

using namespace collection_card_parts;

// Mouse events pass through, so a placeholder lying on a card does not take the card's clicks.
IconPlaceholder::IconPlaceholder(QString icon, int iconSize, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_iconSize(iconSize) {
  ensureCommunityIcons();
  setObjectName(QStringLiteral("collection-placeholder"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconPlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), AppColors::collectionPlaceholder());
  // Centres the icon: 58 in an area of 300 by 200 gives a box at 121, 71.
  const QRectF box((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
  AppAssets::paintIcon(painter, m_icon, AppColors::withOpacity(AppColors::white(), 0.35), box, m_iconSize);
}

// The argument is moved into m_collection, so the body must read the member and not the parameter.
CollectionCard::CollectionCard(TeacherFolder collection, QWidget* parent)
    : HoverClickWidget(parent), m_collection(std::move(collection)) {
  ensureCommunityIcons();
  setObjectName(QStringLiteral("collection-card-") + m_collection.id);
  setAccessibleName(m_collection.title);
  setCursor(Qt::PointingHandCursor);
  m_image = new NetworkImage(this);
  m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_image->setDecodeWidth(kDecodeWidth);
  // Without an address, and when the picture fails, the placeholder shows.
  m_image->setPlaceholder(new IconPlaceholder(QStringLiteral("round/folder"), kPlaceholderIcon));
  // Without an address setUrl is not called at all.
  if (const std::optional<QString> url = fullServerUrl(m_collection.thumbnailUrl)) m_image->setUrl(*url);
  m_overlay = new CardOverlay(this, this);
}

QString CollectionCard::badgeIcon() const { return TeachersViewModel::badgeIcon(m_collection); }

QString CollectionCard::teacherLabel() const { return TeachersViewModel::_teacherLabel(m_collection); }

// A collection without a known count shows "0".
QString CollectionCard::countText() const { return QString::number(m_collection.videoCount.value_or(0)); }

// Adds nothing to the base class; the picture and the texts are painted by the child widgets,
// after this.
void CollectionCard::paintEvent(QPaintEvent* event) { HoverClickWidget::paintEvent(event); }

void CollectionCard::resizeEvent(QResizeEvent* event) {
  HoverClickWidget::resizeEvent(event);
  m_image->setGeometry(rect());
  m_overlay->setGeometry(rect());
  // Without this the picture could cover the texts if the stacking order of the children changed.
  m_overlay->raise();
}
