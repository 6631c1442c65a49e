#pragma once

// Text styles of the theme: the type scale of the dark theme, the four fixed
// styles of the kit, and the shortcuts bold / primary / error.

#include <QColor>
#include <QFont>
#include <QString>

// The face of every text of the theme.
inline const QString kTextFontFamily = QStringLiteral("Roboto");
// The face of right-to-left script ("fa", "ar", "ur"); also the fallback
// face for Arabic-script characters inside Roboto text.
inline const QString kRtlFontFamily = QStringLiteral("Vazirmatn");

struct TextStyle {
  qreal size = 14;          // logical pixels
  int weight = 400;         // 100 to 900
  QColor color;             // invalid: inherit from the palette
  qreal height = 0;         // line height as a factor of size; 0: the face's own
  qreal letterSpacing = 0;  // logical pixels
  QString family = kTextFontFamily;

  // TextStyleExtension
  TextStyle bold() const { return withWeight(700); }
  TextStyle primary() const;  // coloured white
  TextStyle error() const;    // coloured #EF4444

  TextStyle withColor(const QColor& c) const {
    auto s = *this;
    s.color = c;
    return s;
  }
  TextStyle withSize(qreal v) const {
    auto s = *this;
    s.size = v;
    return s;
  }
  TextStyle withWeight(int v) const {
    auto s = *this;
    s.weight = v;
    return s;
  }
  TextStyle withHeight(qreal v) const {
    auto s = *this;
    s.height = v;
    return s;
  }
  TextStyle withLetterSpacing(qreal v) const {
    auto s = *this;
    s.letterSpacing = v;
    return s;
  }
  // The same style in the Vazirmatn face, keeping size, weight and colour.
  TextStyle withRtlFace() const {
    auto s = *this;
    s.family = kRtlFontFamily;
    return s;
  }

  // The font of this style; Arabic-script characters fall back to Vazirmatn.
  QFont font() const;
  // Height of one line in logical pixels.
  qreal lineHeight() const;
};

// The roles of the theme's text theme.
namespace TextStyles {
TextStyle displayLarge();
TextStyle displayMedium();
TextStyle displaySmall();
TextStyle headlineLarge();
TextStyle headlineMedium();
TextStyle headlineSmall();
TextStyle titleLarge();
TextStyle titleMedium();
TextStyle titleSmall();
TextStyle bodyLarge();
TextStyle bodyMedium();
TextStyle bodySmall();
TextStyle labelLarge();
TextStyle labelMedium();
TextStyle labelSmall();

// Fixed styles of the kit, outside the text theme.
TextStyle heading();     // white 16 / 500, line height 1.4
TextStyle caption();     // #6B7280 12 / 400, 1.4
TextStyle smallLabel();  // #9CA3AF 12 / 500, 1.4
TextStyle body();        // #9CA3AF 14 / 400, 1.5
}  // namespace TextStyles
