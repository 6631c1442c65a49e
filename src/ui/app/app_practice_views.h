#pragma once

// The practice screens' embedded views as the application has them now:
// the video picture is the player's surface and Ask AI is the word-lookup
// feature's; the word-details view is still the stand-in.

#include "ui/practice/practice_embedded_views.h"

class AppPracticeViews final : public StandInPracticeViews {
 public:
  QWidget* createVideoPicture(VideoPlayerController* controller) override;
  QCoro::Task<void> showAskAi(QWidget* context, std::optional<QString> labelHeader, QString text) override;
};
