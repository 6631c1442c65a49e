#pragma once

// The colours of the dark theme. Screens take every colour from here or from
// AppTheme, never from literals of their own.

#include <QColor>

namespace AppColors {

inline QColor rgb(QRgb value) { return QColor::fromRgb(value); }

// A colour at the given opacity (0 to 1).
inline QColor withOpacity(QColor color, qreal opacity) {
  color.setAlphaF(opacity);
  return color;
}

// `top` laid over the opaque `bottom`, as a fill drawn twice would look.
QColor blend(const QColor& top, const QColor& bottom);

inline QColor primary() { return rgb(0xFF6366F1); }  // indigo
inline QColor accent() { return rgb(0xFF8B5CF6); }   // violet
inline QColor error() { return rgb(0xFFEF4444); }    // red
inline QColor warning() { return rgb(0xFFF59E0B); }  // amber
inline QColor success() { return rgb(0xFF10B981); }  // green
inline QColor info() { return rgb(0xFF3B82F6); }     // blue
inline QColor surface() { return rgb(0xFF1A1D29); }
inline QColor deepSurface() { return rgb(0xFF151822); }
inline QColor schemeBackground() { return rgb(0xFF121212); }
inline QColor secondaryText() { return rgb(0xFF9CA3AF); }  // grey
inline QColor mutedText() { return rgb(0xFF6B7280); }
inline QColor tooltipSurface() { return rgb(0xFF252932); }
// The practice tabs' deck icon and their captions under counts.
inline QColor deckBlue() { return rgb(0xFF2196F3); }
inline QColor captionGrey() { return rgb(0xFF757575); }
inline QColor logoStart() { return rgb(0xFF2196F3); }
inline QColor logoEnd() { return rgb(0xFF9C27B0); }
inline QColor white() { return rgb(0xFFFFFFFF); }
inline QColor black() { return rgb(0xFF000000); }

// White at 10 %: outlines, dividers and the borders of the kit.
inline QColor hairline() { return withOpacity(white(), 0.10); }

// Material roles of the dark scheme that the practice screens name.
inline QColor tertiaryContainer() { return rgb(0xFF2E2A4F); }
inline QColor errorContainer() { return rgb(0xFF3B1D24); }
inline QColor onErrorContainer() { return rgb(0xFFF2B8B5); }
inline QColor primaryContainer() { return rgb(0xFF312E81); }
inline QColor disabled() { return mutedText(); }
// White at 4 %: the faint fill of unselected chips and empty tiles.
inline QColor faintSurface() { return withOpacity(white(), 0.04); }

// The AI views: the muted green of translation text beside its bold terms.
inline QColor translationMuted() { return rgb(0xFF86A093); }

// The player's vocabulary panels (side panel, compact area, full-screen sheet).
inline QColor playerPanel() { return rgb(0xFF0A0D14); }

// The red of a running microphone take (shadowing practice).
inline QColor recording() { return rgb(0xFFE53935); }

// The material accents that mark states in the community screens.
inline QColor redAccent() { return rgb(0xFFFF5252); }
inline QColor orangeAccent() { return rgb(0xFFFFAB40); }
inline QColor blueAccent() { return rgb(0xFF448AFF); }
inline QColor greenAccent() { return rgb(0xFF69F0AE); }
inline QColor amberAccent() { return rgb(0xFFFFD740); }
// The gradient behind a lesson post's picture, top to bottom.
inline QColor postMediaTop() { return rgb(0xFF343B55); }
inline QColor postMediaBottom() { return rgb(0xFF171A25); }
// The diagonal gradient of a teacher's profile header, top left to bottom right.
inline QColor profileHeaderStart() { return rgb(0xFF20264A); }
inline QColor profileHeaderEnd() { return postMediaBottom(); }
// The ground of a collection or lesson without a picture.
inline QColor collectionPlaceholder() { return rgb(0xFF262B3C); }

}  // namespace AppColors
