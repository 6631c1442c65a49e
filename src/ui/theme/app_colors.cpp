/*
 * Flattens a translucent colour onto another, weighting each channel by the top's alpha and
 * ignoring the bottom's: white at 10 % over black gives 0.1.
 */
#include "ui/theme/app_colors.h"

namespace AppColors {

QColor blend(const QColor& top, const QColor& bottom) {
  const qreal a = top.alphaF();
  return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                          static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                          static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)), 1.0f);
}

}  // namespace AppColors
