/*
 * Paints a rounded gradient with a centred folder symbol, either as a widget or through the static
 * paint(), which other widgets call with their own painter. The widget's paintEvent uses that same
 * function.
 */
#include "ui/studio/folder_gradient.h"

#include "ui/studio/studio_icons.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"

#include <QPainter>
#include <QPainterPath>

FolderGradient::FolderGradient(qreal radius, int iconSize, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_iconSize(iconSize) {
  ensureStudioIcons();
  setObjectName(QStringLiteral("folder-gradient"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The caller sets antialiasing on the painter; it is not switched on here.
void FolderGradient::paint(QPainter& painter, const QRectF& box, qreal radius, qreal iconSize) {
  QPainterPath shape;
  shape.addRoundedRect(box, radius, radius);
  QLinearGradient ground(box.topLeft(), box.bottomRight());
  ground.setColorAt(0, AppColors::withOpacity(AppColors::primary(), 0.55));
  ground.setColorAt(1, AppColors::withOpacity(AppColors::accent(), 0.25));
  // Filled first, because both gradient colours are translucent and blend with what lies under
  // them.
  painter.fillPath(shape, AppColors::surface());
  painter.fillPath(shape, ground);
  // A box of 200 by 120 with iconSize 0 gets a symbol of 48.
  const qreal size = iconSize > 0 ? iconSize : std::min(box.width(), box.height()) * 0.4;
  const QRectF icon(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
  AppAssets::paintIcon(painter, QStringLiteral("round/folder"),
                       AppColors::withOpacity(AppColors::white(), 0.8), icon, size);
}

void FolderGradient::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paint(painter, QRectF(rect()), m_radius, m_iconSize);
}
