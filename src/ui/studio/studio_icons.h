#pragma once

// Registers the icons of Creator Studio (their own resource file, which a
// static library would otherwise drop). Cheap after the first call.
void ensureStudioIcons();
