/*
 * Draws the preview box and turns clicks into the caller's callbacks. The constructor builds the
 * child widgets once; after that setThumbnail replaces the picture fields in m_params, and refresh
 * pushes them into the children. Child positions are set in resizeEvent, while paintEvent draws
 * the ground and border beneath the children. Neither a pick nor a removal changes m_params here,
 * so the box looks the same until the caller answers with setThumbnail.
 */
#include "ui/library/thumbnail_picker_box.h"

#include "core/library/video.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/network_image.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_view.h"
#include "ui/library/library_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr qreal kPickerRadius = 12;
constexpr int kRemoveSide = 32;
constexpr int kRemoveInset = 6;
// Decoded for the larger of the two box sizes of the form.
constexpr int kDecodeSide = 200;
}  // namespace

ImagePlaceholder::ImagePlaceholder(QWidget* parent) : QWidget(parent) {
  ensureLibraryIcons();
  setObjectName(QStringLiteral("image-placeholder"));
  // The placeholder covers the box, so clicks must pass through it for the picker to open.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // This stretch and the one at the end share the spare height, which centres the icon and text
  // vertically.
  column->addStretch();
  column->addWidget(new IconView(QStringLiteral("round/image"), AppColors::secondaryText(), 30), 0,
                    Qt::AlignHCenter);
  auto* text = new TextView(QStringLiteral("No Image"),
                            TextStyles::bodySmall().withSize(12).withColor(AppColors::secondaryText()));
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text, 0, Qt::AlignHCenter);
  column->addStretch();
}

ThumbnailPickerBox::ThumbnailPickerBox(Params params, QWidget* parent)
    : HoverClickWidget(parent), m_params(std::move(params)) {
  ensureLibraryIcons();
  setObjectName(QStringLiteral("thumbnail-picker-box"));
  setAccessibleName(QStringLiteral("Thumbnail"));
  setFocusRingRadius(kPickerRadius);

  m_image = new NetworkImage(this);
  m_image->setObjectName(QStringLiteral("thumbnail-image"));
  m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_image->setCornerRadius(kPickerRadius);
  m_image->setDecodeSize(QSize(kDecodeSide, kDecodeSide));
  m_image->setPlaceholder(new ImagePlaceholder);

  m_spinner = new ProgressRing(22, 2, AppColors::primary(), this);
  m_spinner->setObjectName(QStringLiteral("thumbnail-spinner"));
  m_spinner->setFixedSize(22, 22);
  m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);

  // A dark disc keeps the red button readable over any picture.
  m_removeDisc = new DecoratedBox(
      BoxDecoration{.radius = kRemoveSide / 2.0, .color = AppColors::withOpacity(AppColors::black(), 0.55)},
      this);
  m_removeDisc->setFixedSize(kRemoveSide, kRemoveSide);
  // The button is a child of the disc, so showing, moving or raising the disc carries the button
  // with it.
  m_remove = new IconButton(QStringLiteral("round/delete"), QStringLiteral("Remove thumbnail"), m_removeDisc);
  m_remove->setObjectName(QStringLiteral("remove-thumbnail"));
  m_remove->setIconColor(AppColors::error());
  m_remove->setButtonSize(kRemoveSide);
  m_remove->setIconPixelSize(20);
  connect(m_remove, &IconButton::clicked, this, [this] {
    if (m_params.onRemove) m_params.onRemove();
  });
  connect(this, &HoverClickWidget::clicked, this, &ThumbnailPickerBox::onClicked);
  refresh();
}

// Both sources are replaced together: a caller that changes only one must pass the other again,
// since an empty optional clears it.
void ThumbnailPickerBox::setThumbnail(std::optional<QString> file, std::optional<QString> url,
                                      bool processing) {
  m_params.thumbnailFile = std::move(file);
  m_params.thumbnailUrl = std::move(url);
  m_params.processing = processing;
  refresh();
}

// A missing address becomes an empty string, so callers have a single "no address" case to test.
QString ThumbnailPickerBox::resolvedUrl() const {
  return fullServerUrl(m_params.thumbnailUrl).value_or(QString());
}

bool ThumbnailPickerBox::hasImage() const {
  return m_params.thumbnailFile.has_value() || !resolvedUrl().isEmpty();
}

// Clicks are dropped while processing, matching the arrow cursor that refresh sets.
void ThumbnailPickerBox::onClicked() {
  if (m_params.processing) return;
  if (m_params.onPick) m_params.onPick();
}

void ThumbnailPickerBox::refresh() {
  const bool processing = m_params.processing;
  m_spinner->setVisible(processing);
  m_image->setVisible(!processing);
  if (m_params.thumbnailFile) {
    m_image->setFilePath(*m_params.thumbnailFile);
  } else {
    // No address: the cleared view shows its placeholder.
    m_image->setUrl(resolvedUrl());
  }
  // This follows hasImage and not the processing flag, so the disc can show beside the spinner.
  m_removeDisc->setVisible(hasImage());
  m_removeDisc->raise();
  setCursor(processing ? Qt::ArrowCursor : Qt::PointingHandCursor);
  // The border drawn in paintEvent depends on hasImage, so the box itself needs a repaint too.
  update();
}

void ThumbnailPickerBox::resizeEvent(QResizeEvent* event) {
  HoverClickWidget::resizeEvent(event);
  m_image->setGeometry(rect());
  m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
  // In a box 200 wide the disc starts at x = 200 - 32 - 6 = 162 and y = 6.
  m_removeDisc->move(width() - kRemoveSide - kRemoveInset, kRemoveInset);
}

void ThumbnailPickerBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the centre of the 1-pixel border on pixel centres and keeps its
  // outer half inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setBrush(AppColors::deepSurface());
  painter.setPen(hasImage() ? QPen(Qt::transparent) : QPen(AppColors::hairline(), 1));
  painter.drawRoundedRect(box, kPickerRadius, kPickerRadius);
}
