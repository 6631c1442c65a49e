#pragma once

// The dark theme of the application: palette, style sheet and fonts applied
// in one place (AppTheme::apply), plus the button styles, box decorations and
// gradients that the kit and the screens paint with. Every getter builds a
// fresh value.

#include "ui/theme/app_colors.h"
#include "ui/theme/effects.h"
#include "ui/theme/text_styles.h"

#include <QGradientStops>
#include <QLinearGradient>
#include <QMarginsF>
#include <QPalette>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QApplication;
class QPainter;

// A linear gradient between two alignments of a box: (-1, -1) is its top
// left, (1, 1) its bottom right.
struct LinearGradientSpec {
  QPointF begin{-1, 0};
  QPointF end{1, 0};
  QGradientStops stops;

  QLinearGradient at(const QRectF& rect) const;
};

struct BorderSide {
  QColor color;  // invalid: no border
  qreal width = 1;
  bool isNone() const { return !color.isValid() || width <= 0; }
};

struct BoxDecoration {
  qreal radius = 0;
  QColor color;  // plain fill, under the gradient
  std::optional<LinearGradientSpec> gradient;
  BorderSide border;        // all four sides
  BorderSide bottomBorder;  // the bottom side only
  std::vector<BoxShadowSpec> shadows;

  // Shadows, fill, gradient and borders inside rect.
  void paint(QPainter& painter, const QRectF& rect) const;
  // The margin shadows need outside the box.
  qreal shadowMargin() const;
};

struct ButtonStyle {
  enum class Kind { filled, outlined, text };
  Kind kind = Kind::filled;
  QColor background;       // fill; invalid for text buttons
  QColor foreground;       // label and icon
  QColor outline;          // invalid: none
  QSizeF padding{24, 14};  // horizontal, vertical
  QSizeF minimumSize{64, 40};
  qreal radius = -1;  // -1: fully rounded ends
  TextStyle textStyle;
  bool compact = false;  // compact density: 8 less in each minimum

  ButtonStyle withBackground(const QColor& c) const {
    auto s = *this;
    s.background = c;
    return s;
  }
  ButtonStyle withForeground(const QColor& c) const {
    auto s = *this;
    s.foreground = c;
    return s;
  }
  ButtonStyle withOutline(const QColor& c) const {
    auto s = *this;
    s.outline = c;
    return s;
  }
  ButtonStyle withPadding(const QSizeF& p) const {
    auto s = *this;
    s.padding = p;
    return s;
  }
  ButtonStyle withRadius(qreal r) const {
    auto s = *this;
    s.radius = r;
    return s;
  }
  ButtonStyle withTextStyle(const TextStyle& t) const {
    auto s = *this;
    s.textStyle = t;
    return s;
  }

  QSizeF effectiveMinimumSize() const;
};

// Values of the theme's text input decoration.
struct InputDecorationTheme {
  QColor fill;
  qreal padding = 16;
  qreal radius = 12;
  BorderSide enabledBorder;
  BorderSide focusedBorder;
  BorderSide errorBorder;
  BorderSide focusedErrorBorder;
  TextStyle labelStyle;
  TextStyle floatingLabelStyle;
  TextStyle hintStyle;
  TextStyle inputStyle;
  TextStyle errorStyle;
};

class AppTheme {
 public:
  // Loads the fonts and installs palette, font and style sheet on the
  // application. Start-up calls it once; tests call it before building views.
  // Every font face, or (at start) only those of ordinary text, the others
  // left to AppAssets::ensureLoaded once the first screen is painted.
  enum class Faces { all, textOnly };
  static void apply(QApplication& app, Faces faces = Faces::all);

  // The dark theme's palette and application style sheet.
  static QPalette darkPalette();
  static QString styleSheet();
  static QFont defaultFont();

  static ButtonStyle primaryButtonStyle();
  static ButtonStyle secondaryButtonStyle();
  static ButtonStyle textButtonStyle();
  static ButtonStyle authButtonStyle();

  static BoxDecoration cardDecoration();
  static BoxDecoration titleBarDecoration();
  static BoxDecoration logoDecoration();
  static BoxDecoration errorContainerDecoration();
  // The theme's card: surface fill, radius 16, elevation 4 with a black 30 % shadow.
  static BoxDecoration themeCardDecoration();

  static LinearGradientSpec accentGradient();
  static LinearGradientSpec surfaceGradient();
  static LinearGradientSpec logoGradient();
  static LinearGradientSpec pageBackgroundGradient();

  static InputDecorationTheme inputDecorationTheme();

  static constexpr int kIconSize = 20;  // icon theme
  static QColor iconColor() { return AppColors::secondaryText(); }
  static QColor dividerColor() { return AppColors::hairline(); }

  static int gridColumnCount(double width);
};
