#pragma once

// The practice screens' embedded views as the application has them now:
// the video picture is the player's surface and the word details the
// stored AI details view; the Ask-AI flow is still the stand-in.

#include "ui/practice/practice_embedded_views.h"

class AppPracticeViews final : public StandInPracticeViews {
 public:
  QWidget* createWordDetailsView(const WordDetailsViewArgs& args) override;
  QWidget* createVideoPicture(VideoPlayerController* controller) override;
};
