/*
 * Builds the values of the dark theme, installs them on the application and paints box
 * decorations. apply() loads fonts, then sets style, palette, font and style sheet, in that order.
 * The style, decoration and gradient getters keep no state: they combine AppColors and TextStyles
 * into plain values that callers may alter freely. A decoration reaches the screen through
 * BoxDecoration::paint, which resolves its gradient against the box and chooses between two ways
 * of drawing that should look the same.
 */
#include "ui/theme/app_theme.h"

#include "ui/theme/app_assets.h"
#include "ui/theme/responsive.h"
#include "ui/theme/row_bands.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QToolTip>

#include <algorithm>

// Places each end at the centre plus the alignment times half the box's size. In a 100 x 50 box at
// the origin, (-1, 0) lands on (0, 25) and (1, 1) on (100, 50).
QLinearGradient LinearGradientSpec::at(const QRectF& rect) const {
  const QPointF c = rect.center();
  const qreal hw = rect.width() / 2;
  const qreal hh = rect.height() / 2;
  QLinearGradient g(QPointF(c.x() + begin.x() * hw, c.y() + begin.y() * hh),
                    QPointF(c.x() + end.x() * hw, c.y() + end.y() * hh));
  g.setStops(stops);
  return g;
}

qreal BoxDecoration::shadowMargin() const {
  qreal margin = 0;
  for (const auto& s : shadows) {
    // One margin serves all four sides, so the larger offset counts in either direction: an extent
    // of 10 with offset (0, 2) needs 12. Shadows overlap rather than add up, hence the maximum and
    // not a sum.
    margin = std::max(margin, shadowExtent(s) + std::max(std::abs(s.offset.x()), std::abs(s.offset.y())));
  }
  return std::ceil(margin);
}

void BoxDecoration::paint(QPainter& painter, const QRectF& rect) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Shadows come first so that the box covers them. They are drawn under the box as well, so they
  // show through a translucent fill.
  for (const auto& s : shadows) paintBoxShadow(painter, rect, radius, s);
  QPainterPath shape;
  shape.addRoundedRect(rect, radius, radius);
  // Draws the complete box, corners included. It serves both branches below, so a change here must
  // be matched in the rectangle version passed to paintTallBox.
  const auto whole = [&] {
    painter.setPen(Qt::NoPen);
    if (color.isValid() && color.alpha() > 0) painter.fillPath(shape, color);
    if (gradient) painter.fillPath(shape, gradient->at(rect));
    if (!border.isNone()) {
      // The stroke lies inside the box, as a box border does.
      const qreal inset = border.width / 2;
      QPen pen(border.color, border.width);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      // Radius of the stroke's centre line: radius 12 with a border of width 2 gives 11, so the
      // outer edge keeps the box's own rounding.
      const qreal r = std::max<qreal>(0, radius - inset);
      painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), r, r);
    }
  };
  // A box on whole pixels with a plain fill and a border of whole pixels is
  // straight between its corners: those rows are whole-pixel rectangles.
  const QRect pixels = rect.toRect();
  // The cast drops fractions: a width of 1.5 becomes 1, fails the comparison on the next line and
  // sends the box down the general path.
  const int borderWidth = border.isNone() ? 0 : static_cast<int>(border.width);
  // A gradient rules the shortcut out because its rows cannot be filled with one plain colour.
  const bool straight = QRectF(pixels) == rect && !gradient && (border.isNone() || border.width == borderWidth);
  if (!straight) {
    paintInRowBands(painter, rect.toAlignedRect(), whole);
  } else {
    // The bands get plain rectangles, so they must hold no part of a rounded corner. The radius is
    // rounded up and two rows are added: radius 16 gives 18.
    paintTallBox(painter, pixels, static_cast<int>(std::ceil(radius)) + 2, whole, [&](const QRect& band) {
      if (color.isValid() && color.alpha() > 0) painter.fillRect(band, color);
      if (borderWidth > 0) {
        // The sides go over the fill, as the stroke does in the complete box, so a translucent
        // border blends with the fill in both versions.
        painter.fillRect(QRect(band.left(), band.top(), borderWidth, band.height()), border.color);
        // QRect::right() is the last pixel inside, hence the + 1: in a band 100 wide from 0, a
        // border of 1 starts at 99.
        painter.fillRect(QRect(band.right() + 1 - borderWidth, band.top(), borderWidth, band.height()), border.color);
      }
    });
  }
  // Drawn last, over fill and border, as a full-width rectangle that ignores the radius. The title
  // bar, which uses it, has square corners.
  if (!bottomBorder.isNone()) {
    painter.setPen(Qt::NoPen);
    painter.fillRect(
        QRectF(rect.left(), rect.bottom() - bottomBorder.width, rect.width(), bottomBorder.width),
        bottomBorder.color);
  }
  painter.restore();
}

// A compact 64 x 40 minimum becomes 56 x 32. The clamp keeps a minimum below 8 from turning
// negative.
QSizeF ButtonStyle::effectiveMinimumSize() const {
  if (!compact) return minimumSize;
  return QSizeF(std::max<qreal>(0, minimumSize.width() - 8), std::max<qreal>(0, minimumSize.height() - 8));
}

QPalette AppTheme::darkPalette() {
  using namespace AppColors;
  QPalette p;
  const QColor disabledText = withOpacity(white(), 0.38);
  p.setColor(QPalette::Window, schemeBackground());
  p.setColor(QPalette::WindowText, white());
  p.setColor(QPalette::Base, surface());
  p.setColor(QPalette::AlternateBase, deepSurface());
  p.setColor(QPalette::Text, white());
  p.setColor(QPalette::Button, surface());
  p.setColor(QPalette::ButtonText, white());
  p.setColor(QPalette::BrightText, white());
  p.setColor(QPalette::Highlight, withOpacity(primary(), 0.30));
  p.setColor(QPalette::HighlightedText, white());
  p.setColor(QPalette::Link, primary());
  p.setColor(QPalette::LinkVisited, accent());
  p.setColor(QPalette::PlaceholderText, mutedText());
  p.setColor(QPalette::ToolTipBase, tooltipSurface());
  p.setColor(QPalette::ToolTipText, white());
  p.setColor(QPalette::Light, withOpacity(white(), 0.18));
  p.setColor(QPalette::Midlight, withOpacity(white(), 0.14));
  p.setColor(QPalette::Mid, hairline());
  p.setColor(QPalette::Dark, deepSurface());
  p.setColor(QPalette::Shadow, black());
  // Must follow the calls above: setColor without a group writes all groups and would overwrite
  // these disabled colours.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, disabledText);
  }
  return p;
}

// The colours here are literals that repeat AppColors: 99,102,241 is primary(), #252932
// tooltipSurface() and #1A1D29 surface(). A change there has to be made here too.
QString AppTheme::styleSheet() {
  // Kept to what palette and painting cannot express: thin dark scroll bars,
  // selection colours of editors and the fallback tool tip.
  return QStringLiteral(
      "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
      "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }"
      "QScrollBar::handle { background: rgba(255,255,255,0.18); border-radius: 3px; }"
      "QScrollBar::handle:vertical { min-height: 32px; }"
      "QScrollBar::handle:horizontal { min-width: 32px; }"
      "QScrollBar::handle:hover { background: rgba(255,255,255,0.30); }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
      "QLineEdit, QPlainTextEdit, QTextEdit { selection-background-color: rgba(99,102,241,0.30);"
      " selection-color: white; }"
      "QToolTip { background: #252932; color: white; border: 1px solid rgba(255,255,255,0.10);"
      " border-radius: 8px; padding: 8px 16px; }"
      "QMenu { background: #1A1D29; color: white; border: 1px solid rgba(255,255,255,0.10); }"
      "QMenu::item:selected { background: rgba(255,255,255,0.08); }");
}

QFont AppTheme::defaultFont() { return TextStyles::bodyMedium().font(); }

void AppTheme::apply(QApplication& app, Faces faces) {
  if (faces == Faces::all)
    AppAssets::ensureLoaded();
  else
    AppAssets::ensureTextFacesLoaded();
  // create() returns null for a style it does not know, and the current style then stays. The
  // application takes ownership of the new one.
  if (auto* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  const QPalette palette = darkPalette();
  app.setPalette(palette);
  // Tool tips keep a palette of their own, which the application's does not replace.
  QToolTip::setPalette(palette);
  app.setFont(defaultFont());
  app.setStyleSheet(styleSheet());
}

ButtonStyle AppTheme::primaryButtonStyle() {
  ButtonStyle s;
  s.kind = ButtonStyle::Kind::filled;
  s.background = AppColors::primary();
  s.foreground = AppColors::white();
  s.padding = {24, 14};
  s.minimumSize = {64, 40};
  s.radius = 14;
  s.textStyle = TextStyles::labelLarge();
  return s;
}

ButtonStyle AppTheme::secondaryButtonStyle() {
  ButtonStyle s;
  s.kind = ButtonStyle::Kind::outlined;
  s.background = AppColors::withOpacity(AppColors::white(), 0.04);
  s.foreground = AppColors::white();
  s.outline = AppColors::withOpacity(AppColors::white(), 0.18);
  s.padding = {18, 14};
  s.minimumSize = {64, 40};
  s.radius = 14;
  s.textStyle = TextStyles::labelLarge();
  // Compact, so the effective minimum is 56 x 32, against 64 x 40 for the primary button.
  s.compact = true;
  return s;
}

ButtonStyle AppTheme::textButtonStyle() {
  ButtonStyle s;
  s.kind = ButtonStyle::Kind::text;
  s.foreground = AppColors::secondaryText();
  s.padding = {12, 8};
  s.minimumSize = {64, 40};
  s.radius = -1;
  s.textStyle = TextStyles::labelLarge().withWeight(400);
  s.compact = true;
  return s;
}

ButtonStyle AppTheme::authButtonStyle() {
  // Starts from the primary style, so changes to its colours, padding or minimum size carry over;
  // the radius and the text's size and weight are its own.
  ButtonStyle s = primaryButtonStyle();
  s.radius = 8;
  s.textStyle = s.textStyle.withSize(16).withWeight(700);
  return s;
}

LinearGradientSpec AppTheme::accentGradient() {
  return {{-1, 0}, {1, 0}, {{0.0, AppColors::primary()}, {1.0, AppColors::accent()}}};
}

LinearGradientSpec AppTheme::surfaceGradient() {
  return {{-1, -1}, {1, 1}, {{0.0, AppColors::surface()}, {1.0, AppColors::deepSurface()}}};
}

LinearGradientSpec AppTheme::logoGradient() {
  return {{-1, 0}, {1, 0}, {{0.0, AppColors::logoStart()}, {1.0, AppColors::logoEnd()}}};
}

LinearGradientSpec AppTheme::pageBackgroundGradient() {
  using AppColors::rgb;
  return {{-1, -1},
          {1, 1},
          {{0.0, rgb(0xFF0E0719)},
           {0.25, rgb(0xFF0F0C1F)},
           {0.45, rgb(0xFF080A18)},
           {0.65, rgb(0xFF0D101C)},
           {0.85, rgb(0xFF120B24)},
           {1.0, rgb(0xFF080611)}}};
}

BoxDecoration AppTheme::cardDecoration() {
  BoxDecoration d;
  d.radius = 20;
  // With a gradient set, paint() takes its general path, not the plain rectangles.
  d.gradient = surfaceGradient();
  return d;
}

BoxDecoration AppTheme::titleBarDecoration() {
  BoxDecoration d;
  d.gradient = surfaceGradient();
  d.bottomBorder = {AppColors::hairline(), 1};
  // The shadow falls 2 pixels down and reaches outside the box, so the painting view has to leave
  // shadowMargin() around it.
  d.shadows.push_back({AppColors::withOpacity(AppColors::black(), 0.30), {0, 2}, 8, 0});
  return d;
}

BoxDecoration AppTheme::logoDecoration() {
  BoxDecoration d;
  // Qt limits a corner radius to half the side, so a square of up to 80 becomes a circle.
  d.radius = 40;
  d.gradient = logoGradient();
  return d;
}

BoxDecoration AppTheme::errorContainerDecoration() {
  BoxDecoration d;
  d.radius = 8;
  // The fill is translucent, so the final tint depends on what lies behind the box.
  d.color = AppColors::withOpacity(AppColors::error(), 0.10);
  d.border = {AppColors::withOpacity(AppColors::error(), 0.50), 1};
  return d;
}

BoxDecoration AppTheme::themeCardDecoration() {
  BoxDecoration d;
  d.radius = 16;
  d.color = AppColors::surface();
  d.shadows.push_back({AppColors::withOpacity(AppColors::black(), 0.30), {0, 2}, 8, 0});
  return d;
}

InputDecorationTheme AppTheme::inputDecorationTheme() {
  InputDecorationTheme t;
  t.fill = AppColors::surface();
  t.padding = 16;
  t.radius = 12;
  t.enabledBorder = {AppColors::hairline(), 1};
  t.focusedBorder = {AppColors::primary(), 2};
  t.errorBorder = {AppColors::error(), 1};
  t.focusedErrorBorder = {AppColors::error(), 2};
  t.labelStyle = TextStyles::bodyMedium().withColor(AppColors::secondaryText());
  // Derived from labelStyle, which therefore has to be set first; the floating label keeps its
  // colour and changes the size.
  t.floatingLabelStyle = t.labelStyle.withSize(12);
  t.hintStyle = TextStyles::bodySmall().withColor(AppColors::mutedText());
  t.inputStyle = TextStyles::bodyLarge();
  t.errorStyle = TextStyles::bodySmall().withColor(AppColors::error());
  return t;
}

// The leading :: reaches the free function. Without it the name would find this member, which
// would call itself without end.
int AppTheme::gridColumnCount(double width) { return ::gridColumnCount(width); }
