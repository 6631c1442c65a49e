#pragma once

// The practice screens' embedded views as the application has them now:
// the video picture is the player's surface; the word-lookup views are
// still the stand-ins until that feature installs its own.

#include "ui/practice/practice_embedded_views.h"

class AppPracticeViews final : public StandInPracticeViews {
 public:
  QWidget* createVideoPicture(VideoPlayerController* controller) override;
};
