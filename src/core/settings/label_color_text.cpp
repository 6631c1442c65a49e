#include "core/settings/label_color_text.h"

#include "core/labels/label_service.h"

QString LabelColorText::_colorToHex(quint32 argb) {
  return QLatin1Char('#') + QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

quint32 LabelColorText::_colorFromHex(const QString& text) { return deckLabelColor(text); }

const QList<quint32>& LabelColorText::palette() {
  static const QList<quint32> colors = {
      0xFF448AFF,  // blue accent
      0xFF69F0AE,  // green accent
      0xFFFFAB40,  // orange accent
      0xFFE040FB,  // purple accent
      0xFFFF5252,  // red accent
      0xFF64FFDA,  // teal accent
      0xFFFF4081,  // pink accent
      0xFFFFD740,  // amber accent
      0xFF18FFFF,  // cyan accent
      0xFF536DFE,  // indigo accent
      0xFFEEFF41,  // lime accent
      0xFF795548,  // brown
  };
  return colors;
}

QString LabelColorText::swatchName(quint32 argb) {
  return QStringLiteral("label-color-") + QString::number(argb);
}
