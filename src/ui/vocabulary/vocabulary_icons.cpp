#include "ui/vocabulary/vocabulary_icons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initVocabularyIconResources() { Q_INIT_RESOURCE(vocabulary_icons); }

void ensureVocabularyIcons() {
  static const bool loaded = (initVocabularyIconResources(), true);
  Q_UNUSED(loaded);
}
