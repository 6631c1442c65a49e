/*
 * Draws and lays out two controls for picking a lesson's files: a clickable tile, and a thumbnail
 * preview with its buttons. The tile paints its own background and icon square, while child views
 * placed in resizeEvent draw the icon, texts and chevron above them. The thumbnail section is
 * built from layouts, and its three buttons only pass their clicks on as signals. What it displays
 * changes through setState, so a click alters nothing here until the owner calls setState again.
 */
#include "ui/studio/create_post_dialog_widgets.h"

#include "ui/kit/decorated_box.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/network_image.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/studio/post_dialog_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int kTilePadding = 14;
constexpr int kTileSquare = 44;
constexpr int kTileIcon = 24;
constexpr int kTileGap = 14;
constexpr int kChevron = 22;
constexpr qreal kTileRadius = 14;
constexpr int kPreviewSide = 132;
constexpr qreal kPreviewRadius = 12;

}  // namespace

// Builds the child views without a layout; resizeEvent places them. The height is fixed at 14 + 44
// + 14 = 72 through sizeHint, which reads only constants and so can be called this early.
PostFileTile::PostFileTile(const QString& icon, const QString& title, const QString& subtitle,
                           QWidget* parent)
    : HoverClickWidget(parent) {
  ensurePostDialogIcons();
  setAccessibleName(title);
  setFocusRingRadius(kTileRadius);
  setCursor(Qt::PointingHandCursor);
  m_icon = new IconView(icon, AppColors::primary(), kTileIcon, this);
  m_title = new TextView(title, TextStyles::titleSmall().primary(), this);
  m_title->setObjectName(QStringLiteral("post-tile-title"));
  m_title->setMaxLines(1);
  m_subtitle = new TextView(subtitle, TextStyles::bodySmall().withColor(AppColors::secondaryText()), this);
  m_subtitle->setObjectName(QStringLiteral("post-tile-subtitle"));
  m_subtitle->setMaxLines(1);
  m_chevron = new IconView(QStringLiteral("round/chevron_right"), AppColors::secondaryText(), kChevron, this);
  // The children let mouse events through, so that a press or hover over the icon or a text counts
  // as one on the tile.
  for (QWidget* part : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_title),
                        static_cast<QWidget*>(m_subtitle), static_cast<QWidget*>(m_chevron)}) {
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(sizeHint().height());
}

// The title is also the name that assistive tools read, so both must change together.
void PostFileTile::setTitle(const QString& title) {
  m_title->setText(title);
  setAccessibleName(title);
}

QSize PostFileTile::sizeHint() const { return QSize(320, 2 * kTilePadding + kTileSquare); }

QSize PostFileTile::minimumSizeHint() const { return QSize(160, sizeHint().height()); }

// Places the children by hand. The text column starts at 14 + 44 + 14 = 72 and ends 14 before the
// chevron, so a width of 320 leaves 320 - 72 - 14 - 22 - 14 = 198 for it. The icon's offsets must
// agree with the square drawn in paintEvent.
void PostFileTile::resizeEvent(QResizeEvent* event) {
  HoverClickWidget::resizeEvent(event);
  const int square = kTilePadding;
  const int middle = height() / 2;
  m_icon->setGeometry(square + (kTileSquare - kTileIcon) / 2, middle - kTileIcon / 2, kTileIcon, kTileIcon);
  m_chevron->setGeometry(width() - kTilePadding - kChevron, middle - kChevron / 2, kChevron, kChevron);
  const int textLeft = square + kTileSquare + kTileGap;
  // Kept at 1 or more, as a tile narrower than 123 would otherwise ask the texts for their height
  // at a zero or negative width.
  const int textWidth = std::max(1, width() - textLeft - kTileGap - kChevron - kTilePadding);
  const int titleHeight = m_title->heightForWidth(textWidth);
  const int subtitleHeight = m_subtitle->heightForWidth(textWidth);
  const int top = middle - (titleHeight + 2 + subtitleHeight) / 2;
  m_title->setGeometry(textLeft, top, textWidth, titleHeight);
  m_subtitle->setGeometry(textLeft, top + titleHeight + 2, textWidth, subtitleHeight);
}

// Follows changes of the enabled state, including one inherited from a disabled parent. The icon
// is recoloured here because it paints itself, and the opacity set in paintEvent does not reach
// it.
void PostFileTile::changeEvent(QEvent* event) {
  HoverClickWidget::changeEvent(event);
  if (event->type() != QEvent::EnabledChange) return;
  setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  m_icon->setColor(isEnabled() ? AppColors::primary() : AppColors::disabled());
}

void PostFileTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.6);
  // Moved in by half a pixel so that the 1 pixel outline falls inside the widget and is not cut at
  // its edges.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal fill = isEnabled() && isHovered() ? 0.07 : 0.04;
  painter.setBrush(AppColors::withOpacity(AppColors::white(), fill));
  painter.setPen(QPen(AppColors::hairline(), 1));
  painter.drawRoundedRect(box, kTileRadius, kTileRadius);
  const QRectF square(kTilePadding, (height() - kTileSquare) / 2.0, kTileSquare, kTileSquare);
  painter.setPen(Qt::NoPen);
  painter.setBrush(AppColors::withOpacity(AppColors::primary(), 0.16));
  painter.drawRoundedRect(square, 10, 10);
}

PostThumbnailSection::PostThumbnailSection(QWidget* parent) : QWidget(parent) {
  ensurePostDialogIcons();
  setObjectName(QStringLiteral("post-thumbnail-section"));

  auto* preview = new DecoratedBox(BoxDecoration{
      .radius = kPreviewRadius, .color = AppColors::deepSurface(), .border = {AppColors::hairline(), 1}});
  preview->setObjectName(QStringLiteral("post-thumbnail-preview"));
  preview->setFixedSize(kPreviewSide, kPreviewSide);
  auto* stack = new QStackedLayout(preview);
  stack->setContentsMargins(0, 0, 0, 0);
  auto* spinnerPage = new QWidget;
  m_spinner = new ProgressRing(28, 3, AppColors::primary());
  m_spinner->setObjectName(QStringLiteral("post-thumbnail-spinner"));
  (new QVBoxLayout(spinnerPage))->addWidget(m_spinner, 0, Qt::AlignCenter);
  m_image = new NetworkImage;
  m_image->setObjectName(QStringLiteral("post-thumbnail-image"));
  m_image->setCornerRadius(kPreviewRadius);
  m_image->setDecodeSize(QSize(kPreviewSide, kPreviewSide));
  m_placeholder = new QWidget;
  m_placeholder->setObjectName(QStringLiteral("post-thumbnail-placeholder"));
  auto* placeholder = new QVBoxLayout(m_placeholder);
  placeholder->setSpacing(6);
  placeholder->addStretch();
  placeholder->addWidget(new IconView(QStringLiteral("round/image"), AppColors::secondaryText(), 32), 0,
                         Qt::AlignHCenter);
  auto* autoFrame = new TextView(QStringLiteral("Auto frame"),
                                 TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  autoFrame->setAlignment(Qt::AlignHCenter);
  placeholder->addWidget(autoFrame, 0, Qt::AlignHCenter);
  placeholder->addStretch();
  // The spinner page must stay first: setState selects it by index 0, while the other two are
  // found by their pointers.
  stack->addWidget(spinnerPage);
  stack->addWidget(m_image);
  stack->addWidget(m_placeholder);
  m_preview = preview;

  const ButtonStyle style = AppTheme::secondaryButtonStyle();
  m_auto = new StyledButton(style, QStringLiteral("Auto (first frame)"));
  m_auto->setObjectName(QStringLiteral("post-thumbnail-auto"));
  m_auto->setIconName(QStringLiteral("round/auto_awesome"));
  m_choose = new StyledButton(style, QStringLiteral("Choose image"));
  m_choose->setObjectName(QStringLiteral("post-thumbnail-choose"));
  m_choose->setIconName(QStringLiteral("round/image"));
  m_remove = new IconButton(QStringLiteral("round/close"), QStringLiteral("Remove thumbnail"));
  m_remove->setObjectName(QStringLiteral("post-thumbnail-remove"));
  m_remove->setIconColor(AppColors::error());
  connect(m_auto, &StyledButton::clicked, this, &PostThumbnailSection::autoRequested);
  connect(m_choose, &StyledButton::clicked, this, &PostThumbnailSection::chooseRequested);
  connect(m_remove, &IconButton::clicked, this, &PostThumbnailSection::removeRequested);

  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(10);
  buttons->addWidget(m_auto, 0, Qt::AlignLeft);
  auto* chooseRow = new QHBoxLayout;
  chooseRow->setSpacing(6);
  chooseRow->addWidget(m_choose);
  chooseRow->addWidget(m_remove);
  chooseRow->addStretch();
  buttons->addLayout(chooseRow);
  buttons->addStretch();

  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  row->addWidget(preview, 0, Qt::AlignTop);
  row->addLayout(buttons, 1);

  auto* hint = new TextView(
      QStringLiteral(
          "If no thumbnail is chosen, the first non-black frame of your video is used automatically."),
      TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  hint->setObjectName(QStringLiteral("post-thumbnail-hint"));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addLayout(row);
  column->addWidget(hint);
  // Comes last because setState needs the buttons and the stacked pages in place. The default
  // state shows the placeholder, hides the remove button and leaves the auto button disabled.
  setState({});
}

// Applies the whole state on each call. For the page, preparing wins over a thumbnail, so the
// spinner covers an older image until the frame is ready. The image itself is updated even then,
// so it is already set when the spinner goes.
void PostThumbnailSection::setState(const State& state) {
  auto* stack = static_cast<QStackedLayout*>(m_preview->layout());
  if (state.preparing) {
    stack->setCurrentIndex(0);
  } else if (state.thumbnailFile) {
    stack->setCurrentWidget(m_image);
  } else {
    stack->setCurrentWidget(m_placeholder);
  }
  if (state.thumbnailFile) {
    // The path is compared first so that a call about something else, such as locking, does not
    // set the same file again. A file rewritten under the same path is therefore not set again
    // either.
    if (m_image->source() != *state.thumbnailFile) m_image->setFilePath(*state.thumbnailFile);
  } else {
    m_image->clear();
  }
  // Preparing does not disable the buttons, so another image can be chosen while a frame is being
  // made; locked turns all three off.
  m_auto->setEnabled(state.canAuto && !state.locked);
  m_choose->setEnabled(!state.locked);
  m_remove->setVisible(state.thumbnailFile.has_value());
  m_remove->setEnabled(!state.locked);
}
