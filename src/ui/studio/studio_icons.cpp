#include "ui/studio/studio_icons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initStudioIconResources() { Q_INIT_RESOURCE(studio_icons); }

void ensureStudioIcons() {
  static const bool loaded = (initStudioIconResources(), true);
  Q_UNUSED(loaded);
}
