#pragma once

// The shapes of the Decks tab. QtCore only, tested without widgets.

namespace decks {

// Cards a row for the list's width: three from 980, two from 620, else one.
int deckColumns(int width);
// One card's width for that many a row, 16 apart.
double deckCardWidth(int width, int columns);
// Whether the header's buttons stand beside its text.
bool headerInOneRow(int width);

}  // namespace decks
