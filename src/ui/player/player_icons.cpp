#include "ui/player/player_icons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initPlayerIconResources() { Q_INIT_RESOURCE(player_icons); }

void ensurePlayerIcons() {
  static const bool loaded = (initPlayerIconResources(), true);
  Q_UNUSED(loaded);
}
