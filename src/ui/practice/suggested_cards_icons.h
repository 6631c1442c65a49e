#pragma once

// Loads the icons of the AI suggestions view and the links dialog (and the
// practice page's, which they share) once per process.
void ensureSuggestedCardsIcons();
