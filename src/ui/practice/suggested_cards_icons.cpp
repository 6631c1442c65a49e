/*
 * Registers the view's icon resource and then loads the practice icons, both inside a static
 * local's one-time initializer.
 */
#include "ui/practice/suggested_cards_icons.h"

#include "ui/practice/practice_icons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initSuggestedCardsIconResources() { Q_INIT_RESOURCE(suggested_cards_icons); }

void ensureSuggestedCardsIcons() {
  static const bool loaded = (initSuggestedCardsIconResources(), ensurePracticeIcons(), true);
  Q_UNUSED(loaded);
}
