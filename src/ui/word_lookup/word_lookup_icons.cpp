#include "ui/word_lookup/word_lookup_icons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace. The word panel's Ask-AI
// button shares the Ask-AI dialog's robot.
static void initWordLookupIconResources() {
  Q_INIT_RESOURCE(word_lookup_icons);
  Q_INIT_RESOURCE(ask_ai_icons);
}

void ensureWordLookupIcons() {
  static const bool loaded = (initWordLookupIconResources(), true);
  Q_UNUSED(loaded);
}
