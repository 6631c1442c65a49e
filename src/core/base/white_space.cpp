/*
 * Scans the text once, holding the start of the current word, or -1 between words, and copies each
 * word at its end.
 */
#include "core/base/white_space.h"

QStringList splitAtWhiteSpace(QStringView text) {
  QStringList words;
  qsizetype start = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (isWhiteSpace(text[i])) {
      if (start >= 0) words << text.sliced(start, i - start).toString();
      start = -1;
    } else if (start < 0) {
      start = i;
    }
  }
  if (start >= 0) words << text.sliced(start).toString();
  return words;
}
