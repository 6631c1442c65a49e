#pragma once

// The practice screens' embedded views as the application has them now:
// the video picture is the player's surface, the word details the stored
// AI details view and Ask AI the word-lookup feature's.

#include "core/base/dialog_task.h"
#include "ui/practice/practice_embedded_views.h"

class AppPracticeViews final : public StandInPracticeViews {
 public:
  QWidget* createWordDetailsView(const WordDetailsViewArgs& args) override;
  QWidget* createVideoPicture(VideoPlayerController* controller) override;
  DialogTask<void> showAskAi(QWidget* context, std::optional<QString> labelHeader, QString text) override;
};
