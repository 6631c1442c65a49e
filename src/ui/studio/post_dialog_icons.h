#pragma once

// Registers the icons of the lesson posting dialog (a resource file of their
// own); safe to call more than once.
void ensurePostDialogIcons();
