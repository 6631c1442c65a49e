/*
 * Draws the parts of a teacher's profile: the header panel with its contact chips and membership
 * button, and the card of one collection. The panel and the cards take their texts from the data
 * given at construction and do not follow later changes, so new data needs new widgets. The
 * exception is the membership slot, whose content setMembershipButton swaps as the state changes.
 * Presses in the panel leave through the Actions callbacks. Chips and cards paint their own
 * surface first and then let HoverClickWidget paint over it.
 */
#include "ui/community/teacher_profile_views.h"

#include "core/library/video.h"
#include "ui/community/collection_card.h"
#include "ui/community/community_icons.h"
#include "ui/community/teacher_content_views.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/network_image.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// A named namespace: unity batches join this file with others.
namespace teacher_profile_parts {

constexpr qreal kPanelRadius = 24;
constexpr qreal kCardRadius = 16;
constexpr int kChipIcon = 16;
constexpr int kLockCircle = 52;

TextStyle chipStyle() { return TextStyles::bodyMedium().withSize(13).withWeight(500); }

// The dark veil over a locked collection's picture, with a lock in a circle.
class LockVeil final : public QWidget {
 public:
  explicit LockVeil(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("profile-collection-veil"));
    // Lets presses and hovering through to the card below, which is the single tap target.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), AppColors::withOpacity(AppColors::playerPanel(), 0.6));
    // Centred in the veil whatever its size: at a width of 300 the circle starts at (300 - 52) / 2
    // = 124. The 24 pixel lock is painted within this same rectangle.
    const QRectF circle((width() - kLockCircle) / 2.0, (height() - kLockCircle) / 2.0, kLockCircle, kLockCircle);
    painter.setPen(QPen(AppColors::withOpacity(AppColors::white(), 0.25), 1));
    painter.setBrush(AppColors::withOpacity(AppColors::black(), 0.45));
    painter.drawEllipse(circle);
    AppAssets::paintIcon(painter, QStringLiteral("round/lock"), AppColors::white(), circle, 24);
  }
};

}  // namespace teacher_profile_parts

using namespace teacher_profile_parts;

// ---- contact chip

ContactChip::ContactChip(ContactLink link, QWidget* parent) : HoverClickWidget(parent), m_link(std::move(link)) {
  ensureCommunityIcons();
  setObjectName(QStringLiteral("teacher-contact-") + m_link.label.toLower());
  setAccessibleName(m_link.label);
  // Shows where the chip leads before it is pressed. The display form of a QUrl leaves out a
  // password.
  setToolTip(m_link.url.toDisplayString());
  setCursor(Qt::PointingHandCursor);
  setFocusRingRadius(-1);
}

QSize ContactChip::sizeHint() const {
  const QFontMetrics metrics(chipStyle().font());
  // Left margin, icon, gap, label and right margin: a label 60 wide gives 12 + 16 + 6 + 60 + 14 =
  // 108. The same offsets are used in paintEvent, so the two must change together or the label
  // gets cut off.
  return QSize(12 + kChipIcon + 6 + metrics.horizontalAdvance(m_link.label) + 14, 32);
}

void ContactChip::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Moved in by half a pixel so that the one pixel outline falls wholly inside the widget and is
  // not clipped at its edges.
  const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(AppColors::withOpacity(AppColors::white(), isHovered() ? 0.3 : 0.18), 1));
  painter.setBrush(AppColors::withOpacity(AppColors::white(), isHovered() ? 0.12 : 0.06));
  // A radius of half the height makes both ends full half circles.
  painter.drawRoundedRect(shape, height() / 2.0, height() / 2.0);
  const QRectF icon(12, (height() - kChipIcon) / 2.0, kChipIcon, kChipIcon);
  AppAssets::paintIcon(painter, m_link.icon, AppColors::white(), icon, kChipIcon);
  painter.setFont(chipStyle().font());
  painter.setPen(AppColors::white());
  // The icon ends at 12 + 16 = 28, so the label starts at 34 and has the rest of the width, which
  // includes the right margin from sizeHint.
  painter.drawText(QRectF(icon.right() + 6, 0, width() - icon.right() - 6, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, m_link.label);
  // Ended by hand because the base class paints next, and a widget can have only one active
  // painter at a time.
  painter.end();
  HoverClickWidget::paintEvent(event);
}

// ---- header panel

ProfileHeaderPanel::ProfileHeaderPanel(const TeacherProfile& profile, Actions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)) {
  ensureCommunityIcons();
  setObjectName(QStringLiteral("teacher-profile-header"));
  auto* flow = new FlowLayout(this, kSpacing, kRunSpacing);
  flow->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  m_avatar = new TeacherAvatar(profile, kAvatarSize);
  m_avatar->setInitialPixelSize(kInitialSize);
  flow->addWidget(m_avatar);
  m_column = buildColumn(profile);
  flow->addWidget(m_column);
  // The slot holds the third place in the flow for good while its content changes. It stays empty
  // until the first setMembershipButton call.
  m_membershipSlot = new QWidget;
  m_membershipSlot->setObjectName(QStringLiteral("teacher-membership-slot"));
  auto* slotLayout = new QHBoxLayout(m_membershipSlot);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(m_membershipSlot);
}

// Builds the texts from top to bottom, leaving out the parts the profile has no data for. It also
// fills m_chips, so it is meant to run once for a panel.
QWidget* ProfileHeaderPanel::buildColumn(const TeacherProfile& profile) {
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("teacher-profile-texts"));
  column->setMaximumWidth(kColumnMaxWidth);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);

  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(8);
  auto* name = new TextView(profile.displayName(), TextStyles::headlineMedium().withColor(AppColors::white()));
  name->setObjectName(QStringLiteral("teacher-profile-name"));
  nameRow->addWidget(name);
  if (profile.isVerified) {
    auto* mark = new IconView(QStringLiteral("round/verified"), AppColors::info(), 24);
    mark->setObjectName(QStringLiteral("teacher-profile-verified"));
    // Aligned to the top so that the mark stays by the first line when the name takes more height
    // than the mark.
    nameRow->addWidget(mark, 0, Qt::AlignTop);
  }
  // Takes up the spare width, which keeps the mark next to the name.
  nameRow->addStretch(1);
  layout->addLayout(nameRow);

  auto* handle =
      new TextView(QLatin1Char('@') + profile.username, TextStyles::bodyLarge().withColor(AppColors::secondaryText()));
  handle->setObjectName(QStringLiteral("teacher-profile-username"));
  layout->addWidget(handle);

  // A bio of nothing but spaces counts as none, and its extra spacing is left out with it. The
  // text shown is the untrimmed one.
  if (profile.bio && !profile.bio->trimmed().isEmpty()) {
    auto* bio = new TextView(*profile.bio, TextStyles::bodyMedium().withColor(AppColors::white()));
    bio->setObjectName(QStringLiteral("teacher-profile-bio"));
    layout->addSpacing(4);
    layout->addWidget(bio);
  }

  auto* counts = new QWidget;
  counts->setObjectName(QStringLiteral("teacher-profile-counts"));
  auto* countsFlow = new FlowLayout(counts, 16, 6);
  // These numbers come from the profile itself and not from the loaded collections, so they need
  // not match the number of cards in the grid.
  const QString texts[] = {QString::number(profile.publicCollectionCount) + QStringLiteral(" public"),
                           QString::number(profile.memberCollectionCount) + QStringLiteral(" member-only"),
                           QString::number(profile.subscriberCount) + QStringLiteral(" members")};
  for (const QString& text : texts) {
    auto* count = new TextView(text, TextStyles::bodyMedium().withWeight(600).withColor(AppColors::white()));
    // Each count stays on one line; when the width runs out, the flow layout moves it down as a
    // whole.
    count->setWordWrap(false);
    countsFlow->addWidget(count);
  }
  layout->addSpacing(4);
  layout->addWidget(counts);

  const QList<ContactLink> links = TeacherProfileViewModel::_contactLinks(profile);
  // Without links neither the row nor the spacing above it is added, so no gap is left at the
  // bottom of the column.
  if (!links.isEmpty()) {
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("teacher-profile-chips"));
    auto* chipsFlow = new FlowLayout(chips, 8, 8);
    for (const ContactLink& link : links) {
      auto* chip = new ContactChip(link);
      // The url is captured by value because the list of links ends with this method, while the
      // chip lives on. Calling an empty std::function would throw, hence the test.
      connect(chip, &ContactChip::clicked, this, [this, url = link.url] {
        if (m_actions.onLink) m_actions.onLink(url);
      });
      chipsFlow->addWidget(chip);
      m_chips.append(chip);
    }
    layout->addSpacing(6);
    layout->addWidget(chips);
  }
  return column;
}

void ProfileHeaderPanel::setMembershipButton(TeacherProfileViewModel::MembershipButton state) {
  using Button = TeacherProfileViewModel::MembershipButton;
  // An unchanged state keeps the present view, so repeated updates do not rebuild it. m_state
  // starts as request, so without m_hasButton a first call with request would return here and
  // leave the slot empty.
  if (m_hasButton && state == m_state) return;
  m_hasButton = true;
  m_state = state;
  // Deferred: the button being replaced may be the one whose click got here.
  if (m_membershipView) {
    // The deletion waits for the event loop, so the old view is hidden and taken out of the layout
    // now; otherwise it would stand beside the new one until then.
    m_membershipView->hide();
    m_membershipSlot->layout()->removeWidget(m_membershipView);
    m_membershipView->deleteLater();
    m_membershipView = nullptr;
  }
  QWidget* view = nullptr;
  if (state == Button::busy) {
    view = new QWidget;
    view->setObjectName(QStringLiteral("teacher-membership-busy"));
    // The ring is placed by hand and not by a layout, so the view needs a size of its own. The
    // ring sits at (36 - 24) / 2 = 6 from the left and the top.
    view->setFixedSize(kBusySize, kBusySize);
    auto* ring = new ProgressRing(24, 3, AppColors::primary(), view);
    ring->move((kBusySize - 24) / 2, (kBusySize - 24) / 2);
  } else {
    // Only the request is drawn as a primary button; member and pending take the secondary style.
    const bool filled = state == Button::request;
    const char* label = state == Button::member    ? "Member"
                        : state == Button::pending ? "Request pending"
                                                   : "Request membership";
    const char* icon = state == Button::member    ? "round/check"
                       : state == Button::pending ? "round/schedule"
                                                  : "round/lock_open";
    auto* button = new StyledButton(filled ? AppTheme::primaryButtonStyle() : AppTheme::secondaryButtonStyle(),
                                    QString::fromLatin1(label));
    button->setObjectName(QStringLiteral("teacher-membership-button"));
    button->setIconName(QString::fromLatin1(icon));
    // The same callback serves all three labels. The panel does not decide what a press means; the
    // receiver does, from its own state.
    connect(button, &StyledButton::clicked, this, [this] {
      if (m_actions.onMembership) m_actions.onMembership();
    });
    view = button;
  }
  m_membershipView = view;
  m_membershipSlot->layout()->addWidget(view);
}

void ProfileHeaderPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Made anew at each paint from the current rectangle, so the gradient runs from corner to corner
  // at any size.
  QLinearGradient ground(rect().topLeft(), rect().bottomRight());
  ground.setColorAt(0, AppColors::profileHeaderStart());
  ground.setColorAt(1, AppColors::profileHeaderEnd());
  painter.setPen(QPen(AppColors::hairline(), 1));
  painter.setBrush(ground);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius, kPanelRadius);
}

// ---- collection card

ProfileCollectionCard::ProfileCollectionCard(const TeacherFolder& collection, QWidget* parent)
    : HoverClickWidget(parent), m_locked(collection.isLocked) {
  ensureCommunityIcons();
  setObjectName(QStringLiteral("profile-collection-") + collection.id);
  setAccessibleName(collection.title);
  setCursor(Qt::PointingHandCursor);
  m_image = new NetworkImage(this);
  // The picture and both texts ignore the mouse, so a press anywhere on the card reaches the card
  // itself.
  m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_image->setDecodeWidth(400);
  // Without an address the placeholder shows; a picture that fails leaves the area empty.
  if (const std::optional<QString> url = fullServerUrl(collection.thumbnailUrl)) {
    m_image->setUrl(*url);
  } else {
    m_image->setPlaceholder(new IconPlaceholder(QStringLiteral("round/menu_book"), kPlaceholderIcon));
  }
  // Created after the picture, which puts it above the picture in the stacking order. For an
  // unlocked collection m_veil stays null, and resizeEvent tests for that.
  if (m_locked) m_veil = new LockVeil(this);
  m_title = new TextView(collection.title, TextStyles::bodyLarge().bold().withColor(AppColors::white()), this);
  m_title->setObjectName(QStringLiteral("profile-collection-title"));
  m_title->setMaxLines(1);
  m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_status = new TextView(statusText(), TextStyles::bodySmall().withSize(12).withWeight(600).withColor(
                                            m_locked ? AppColors::warning() : AppColors::success()),
                          this);
  m_status->setObjectName(QStringLiteral("profile-collection-status"));
  m_status->setMaxLines(1);
  m_status->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Also called while the constructor runs, so it may rely only on m_locked, which the initializer
// list has set by then.
QString ProfileCollectionCard::statusText() const {
  return m_locked ? QStringLiteral("Members only") : QStringLiteral("Free sample");
}

void ProfileCollectionCard::paintEvent(QPaintEvent* event) {
  {
    // The inner block ends this painter before the base class starts its own on the same widget.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::hairline(), 1));
    painter.setBrush(isHovered() ? AppColors::tooltipSurface() : AppColors::surface());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
  }
  HoverClickWidget::paintEvent(event);
}

void ProfileCollectionCard::resizeEvent(QResizeEvent* event) {
  HoverClickWidget::resizeEvent(event);
  // Clipped to the card's shape: the picture takes the rounded top corners.
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
  // The mask clips the child widgets too, which the rounded rectangle drawn in paintEvent could
  // not do. It depends on the size and so is rebuilt at each resize.
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
  // The text block has a fixed height and the picture gets the rest: a card 250 high has a picture
  // of 250 - 62 = 188. A card lower than the text block gets a picture of height 0, not a negative
  // one.
  const QRect picture(0, 0, width(), std::max(0, height() - kTextBlockHeight));
  m_image->setGeometry(picture);
  if (m_veil) m_veil->setGeometry(picture);
  // At a height of 250 the title spans 200 to 222 and the status 224 to 242, leaving 8 below. A
  // change to these numbers has to fit within kTextBlockHeight.
  const int top = height() - kTextBlockHeight + 12;
  m_title->setGeometry(14, top, width() - 28, 22);
  m_status->setGeometry(14, top + 24, width() - 28, 18);
}
