#include "ui/practice/practice_icons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initPracticeIconResources() { Q_INIT_RESOURCE(practice_icons); }

void ensurePracticeIcons() {
  static const bool loaded = (initPracticeIconResources(), true);
  Q_UNUSED(loaded);
}
