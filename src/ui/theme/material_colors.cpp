#include "ui/theme/material_colors.h"

#include <QHash>

std::optional<QColor> partOfSpeechColor(const std::optional<QString>& upos) {
  // The primary (500) shades of the palette names.
  static const QHash<QString, QRgb> table = {
      {QStringLiteral("NOUN"), 0xFF9C27B0},  // purple
      {QStringLiteral("VERB"), 0xFFFF9800},  // orange
      {QStringLiteral("ADJ"), 0xFF4CAF50},   // green
      {QStringLiteral("ADV"), 0xFF009688},   // teal
      {QStringLiteral("PRON"), 0xFFE91E63},  // pink
      {QStringLiteral("DET"), 0xFF607D8B},   // blue grey
      {QStringLiteral("ADP"), 0xFF3F51B5},   // indigo
      {QStringLiteral("CONJ"), 0xFF795548},  // brown
      {QStringLiteral("NUM"), 0xFFFFC107},   // amber
      {QStringLiteral("PART"), 0xFF00BCD4},  // cyan
      {QStringLiteral("INTJ"), 0xFFF44336},  // red
  };
  if (!upos) return std::nullopt;
  const auto it = table.constFind(*upos);
  if (it == table.cend()) return std::nullopt;
  return QColor::fromRgb(*it);
}
