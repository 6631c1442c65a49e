/*
 * Looks up a name and a colour for a box number in two independent pairs of functions, without any
 * state.
 */
#include "core/practice/leitner_boxes.h"

namespace practice {

QString _getBucketName(int box) {
  switch (box) {
    case 1:
      return QStringLiteral("Level 1 (1 day)");
    case 2:
      return QStringLiteral("Level 2 (3 days)");
    case 3:
      return QStringLiteral("Level 3 (7 days)");
    case 4:
      return QStringLiteral("Level 4 (14 days)");
    case 5:
      return QStringLiteral("Mastered (30 days)");
    default:
      return QStringLiteral("Unknown");
  }
}

quint32 _getBucketColor(int box) {
  switch (box) {
    case 1:
      return 0xFFFFA726;
    case 2:
      return 0xFFFDD835;
    case 3:
      return 0xFF9CCC65;
    case 4:
      return 0xFF66BB6A;
    case 5:
      return 0xFF42A5F5;
    default:
      return kEmptyBoxColor;
  }
}

QString practiceBoxName(int box) {
  // Box 5 alone is set apart, and other numbers are not checked: 0 gives "Box 0", where
  // _getBucketName gives "Unknown".
  if (box == 5) return QStringLiteral("Mastered");
  return QStringLiteral("Box ") + QString::number(box);
}

quint32 practiceBoxColor(int box, bool hasCards) {
  // Tested before the number, so that a box without cards is grey whichever it is: box 3 then
  // gives kEmptyBoxColor, not 0xFF8BC34A.
  if (!hasCards) return kEmptyBoxColor;
  switch (box) {
    case 1:
      return 0xFFFF9800;
    case 2:
      return 0xFFFFC107;
    case 3:
      return 0xFF8BC34A;
    case 4:
      return 0xFF4CAF50;
    case 5:
      return 0xFF2196F3;
    default:
      return kEmptyBoxColor;
  }
}

}  // namespace practice
