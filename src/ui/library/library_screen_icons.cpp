/*
 * Registers the screen's own icons and the general library icons on the first call; later calls do
 * nothing.
 */
#include "ui/library/library_screen_icons.h"

#include "ui/library/library_icons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initLibraryScreenIconResources() { Q_INIT_RESOURCE(library_screen_icons); }

void ensureLibraryScreenIcons() {
  static const bool loaded = (initLibraryScreenIconResources(), ensureLibraryIcons(), true);
  Q_UNUSED(loaded);
}
