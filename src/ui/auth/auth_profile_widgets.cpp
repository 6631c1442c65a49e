/*
 * Draws a checkable row: two child text views sit between fixed strips kept for the icon and the
 * check box, and the rest is painted by hand. Measuring and layout use the same constants and must
 * change together, or the text would no longer fit the reported height.
 */
#include "ui/auth/auth_profile_widgets.h"

#include "ui/auth/auth_icons.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kTileIconSpace = 40;
constexpr int kTileCheckSpace = 44;
constexpr int kTilePadding = 12;
}  // namespace

CheckTile::CheckTile(const QString& title, const QString& subtitle, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
  // Registers the icon resource before the first paint; later calls do nothing more.
  ensureAuthIcons();
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  m_title = new TextView(title, TextStyles::bodyLarge().primary(), this);
  m_subtitle = new TextView(subtitle, TextStyles::bodySmall().withColor(AppColors::secondaryText()), this);
  // The labels cover much of the row, so clicks must pass through them to reach the button.
  m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int CheckTile::heightForWidth(int width) const {
  // A tile 360 wide leaves 360 - 40 - 44 = 276 for the text; at 84 or less the floor of 1 keeps
  // the width positive.
  const int textWidth = std::max(1, width - kTileIconSpace - kTileCheckSpace);
  return 2 * kTilePadding + m_title->heightForWidth(textWidth) + 2 + m_subtitle->heightForWidth(textWidth);
}

QSize CheckTile::sizeHint() const { return QSize(360, heightForWidth(360)); }

void CheckTile::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  const int textWidth = std::max(1, width() - kTileIconSpace - kTileCheckSpace);
  const int titleHeight = m_title->heightForWidth(textWidth);
  m_title->setGeometry(kTileIconSpace, kTilePadding, textWidth, titleHeight);
  m_subtitle->setGeometry(kTileIconSpace, kTilePadding + titleHeight + 2, textWidth,
                          m_subtitle->heightForWidth(textWidth));
}

void CheckTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor iconColor = isEnabled() ? AppTheme::iconColor() : AppColors::mutedText();
  AppAssets::paintIcon(painter, m_icon, iconColor, QRectF(0, kTilePadding, 24, 24), 24);

  // Centres the box in its strip: in a tile 360 wide it runs from 328 to 348.
  const QRectF box(width() - kTileCheckSpace + (kTileCheckSpace - 20) / 2.0, (height() - 20) / 2.0, 20, 20);
  QPainterPath path;
  // The inset of 1 leaves room for the 2 pixel pen, half of which falls outside the path.
  path.addRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
  if (isChecked()) {
    painter.fillPath(path, AppColors::primary());
    AppAssets::paintIcon(painter, QStringLiteral("check"), AppColors::white(), box.adjusted(2, 2, -2, -2),
                         16);
  } else {
    painter.setPen(QPen(AppColors::secondaryText(), 2));
    painter.drawPath(path);
  }
  if (hasFocus()) {
    painter.setPen(QPen(AppColors::withOpacity(AppColors::primary(), 0.6), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
}
