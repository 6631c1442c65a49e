#pragma once

// The player page's views that other features build, as the application
// has them: the word panel of a clicked word is the word-lookup feature's.
// The player's own tests keep the stand-ins of its slots.

// Fills PlayerSlots with the application's views.
void installAppPlayerViews();
