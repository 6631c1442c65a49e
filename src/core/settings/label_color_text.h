#pragma once

// How a label's colour travels to and from the service as text, and the
// palette a label's colour is chosen from. Colours are 0xAARRGGBB numbers,
// as LabelColors holds them.

#include <QList>
#include <QString>
#include <QtGlobal>

struct LabelColorText {
  // "#" and six upper-case hexadecimal digits of red, green and blue; the
  // alpha byte is dropped.
  static QString _colorToHex(quint32 argb);
  // Read as deckLabelColor reads it, so that this screen and the practice
  // decks draw a label alike: always opaque, the accent blue when unreadable.
  static quint32 _colorFromHex(const QString& text);
  // The twelve colours offered for a label; the first is the colour of a new
  // label and of an unreadable text.
  static const QList<quint32>& palette();
  // The view identifier of a palette swatch: "label-color-" and the 32-bit
  // value in decimal.
  static QString swatchName(quint32 argb);
};
