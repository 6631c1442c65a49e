#pragma once

// Registers the icons of the player page (their own resource file, which a
// static library would otherwise drop). Cheap after the first call.
void ensurePlayerIcons();
