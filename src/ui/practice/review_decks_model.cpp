/*
 * Turns widths into the tab's shape: 1000 gives three columns, each (1000 - 32) / 3 = 322.67 wide.
 */
#include "ui/practice/review_decks_model.h"

namespace decks {

int deckColumns(int width) {
  if (width >= 980) return 3;
  if (width >= 620) return 2;
  return 1;
}

double deckCardWidth(int width, int columns) { return (width - (columns - 1) * 16.0) / columns; }

bool headerInOneRow(int width) { return width >= 620; }

}  // namespace decks
