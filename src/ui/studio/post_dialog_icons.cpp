#include "ui/studio/post_dialog_icons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initPostDialogIconResources() { Q_INIT_RESOURCE(post_dialog_icons); }

void ensurePostDialogIcons() {
  static const bool loaded = (initPostDialogIconResources(), true);
  Q_UNUSED(loaded);
}
