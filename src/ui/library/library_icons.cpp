#include "ui/library/library_icons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initLibraryIconResources() { Q_INIT_RESOURCE(library_icons); }

void ensureLibraryIcons() {
  static const bool loaded = (initLibraryIconResources(), true);
  Q_UNUSED(loaded);
}
