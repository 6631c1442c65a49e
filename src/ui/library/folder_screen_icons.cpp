/*
 * Registers the folder screen's icons and then the library screen's, both within one static
 * initialiser that runs on the first call.
 */
#include "ui/library/folder_screen_icons.h"

#include "ui/library/library_screen_icons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initFolderScreenIconResources() { Q_INIT_RESOURCE(folder_screen_icons); }

void ensureFolderScreenIcons() {
  static const bool loaded = (initFolderScreenIconResources(), ensureLibraryScreenIcons(), true);
  Q_UNUSED(loaded);
}
