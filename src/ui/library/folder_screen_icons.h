#pragma once

// Registers the icons of the folder screen (their own resource file, which
// a static library would otherwise drop), with those of the library screen.
// Cheap after the first call.
void ensureFolderScreenIcons();
