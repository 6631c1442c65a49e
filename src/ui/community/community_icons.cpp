#include "ui/community/community_icons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initCommunityIconResources() { Q_INIT_RESOURCE(community_icons); }

void ensureCommunityIcons() {
  static const bool loaded = (initCommunityIconResources(), true);
  Q_UNUSED(loaded);
}
