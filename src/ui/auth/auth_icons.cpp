#include "ui/auth/auth_icons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initAuthIconResources() { Q_INIT_RESOURCE(auth_icons); }

void ensureAuthIcons() {
  static const bool loaded = (initAuthIconResources(), true);
  Q_UNUSED(loaded);
}
