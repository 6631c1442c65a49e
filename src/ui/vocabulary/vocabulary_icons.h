#pragma once

// Registers the icons of the vocabulary panels (their own resource file,
// which a static library would otherwise drop). Cheap after the first call.
void ensureVocabularyIcons();
