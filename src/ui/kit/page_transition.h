#pragma once

// The page transition of the dark theme: a new page fades in while it moves
// up from a quarter of its height below its place. The router plays it on
// pages that are shown with a transition.

class QWidget;

inline constexpr int kPageTransitionMs = 300;

// Plays the transition on a page already placed at its final geometry. The
// page's opacity effect is removed when it ends.
void playFadeUpwardsTransition(QWidget* page);
