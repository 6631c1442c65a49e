/*
 * Defines the type scale as small value objects and turns them into Qt fonts. Each role function
 * builds a fresh TextStyle through role(), callers may adjust the copy, and font() produces the
 * QFont at the end. The system text scale is applied only in font(), so the sizes stored in a
 * style stay unscaled.
 */
#include "ui/theme/text_styles.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/text_scale.h"

#include <QFontMetricsF>

TextStyle TextStyle::primary() const { return withColor(AppColors::white()); }

TextStyle TextStyle::error() const { return withColor(AppColors::error()); }

QFont TextStyle::font() const {
  QFont f;
  // Qt tries the families in order for each character, so a style in another face, such as the
  // right-to-left one, still finds Latin glyphs in the text face.
  if (family == kTextFontFamily) {
    f.setFamilies({kTextFontFamily, kRtlFontFamily});
  } else {
    f.setFamilies({family, kTextFontFamily});
  }
  // The system's text scaling reaches every text through here, within 0.8 .. 1.2.
  f.setPixelSize(qMax(1, qRound(size * TextScale::current())));
  // QFont accepts weights from 1 to 1000; the bound keeps them within 100 to 900, so 950 becomes
  // 900.
  f.setWeight(static_cast<QFont::Weight>(qBound(100, weight, 900)));
  if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

qreal TextStyle::lineHeight() const {
  // An explicit factor is applied to the style's own size, so bodyLarge gives 16 * 1.5 = 24. Only
  // without a factor is the font built and measured.
  if (height > 0) return size * height;
  return QFontMetricsF(font()).lineSpacing();
}

namespace TextStyles {
namespace {
// Letter spacings of the Material type scale, kept where the theme sets none.
TextStyle role(qreal size, int weight, const QColor& color, qreal height, qreal spacing) {
  // The family is left at its default, so every role starts in the text face.
  TextStyle s;
  s.size = size;
  s.weight = weight;
  s.color = color;
  s.height = height;
  s.letterSpacing = spacing;
  return s;
}
QColor white() { return AppColors::white(); }
QColor grey() { return AppColors::secondaryText(); }
QColor muted() { return AppColors::mutedText(); }
}  // namespace

TextStyle displayLarge() { return role(32, 700, white(), 1.2, -0.5); }
TextStyle displayMedium() { return role(28, 700, white(), 1.2, -0.5); }
TextStyle displaySmall() { return role(24, 600, white(), 1.3, 0); }
TextStyle headlineLarge() { return role(22, 600, white(), 1.3, 0); }
TextStyle headlineMedium() { return role(20, 600, white(), 1.3, 0); }
TextStyle headlineSmall() { return role(18, 500, white(), 1.4, 0); }
TextStyle titleLarge() { return role(16, 600, white(), 1.4, 0); }
TextStyle titleMedium() { return role(14, 500, white(), 1.4, 0.15); }
TextStyle titleSmall() { return role(12, 500, grey(), 1.4, 0.1); }
TextStyle bodyLarge() { return role(16, 400, white(), 1.5, 0.5); }
TextStyle bodyMedium() { return role(14, 400, grey(), 1.5, 0.25); }
TextStyle bodySmall() { return role(12, 400, muted(), 1.5, 0.4); }
TextStyle labelLarge() { return role(14, 500, white(), 1.4, 0.1); }
TextStyle labelMedium() { return role(12, 500, grey(), 1.4, 0.5); }
TextStyle labelSmall() { return role(10, 500, muted(), 1.4, 0.5); }

TextStyle heading() { return role(16, 500, white(), 1.4, 0); }
TextStyle caption() { return role(12, 400, muted(), 1.4, 0); }
TextStyle smallLabel() { return role(12, 500, grey(), 1.4, 0); }
TextStyle body() { return role(14, 400, grey(), 1.5, 0); }
}  // namespace TextStyles
