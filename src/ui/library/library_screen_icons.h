#pragma once

// Registers the icons of the library screen (their own resource file, which
// a static library would otherwise drop). Cheap after the first call.
void ensureLibraryScreenIcons();
