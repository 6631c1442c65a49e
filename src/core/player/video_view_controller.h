#pragma once

// The settings of the picture of a video controller: which controller, its
// aspect ratio once initialised, no looping, no start of its own and no
// controls of its own (the controls overlay is used instead). It starts
// nothing, so a video stays paused after loading until the user plays it.

#include "core/player/video_player_controller.h"

#include <QPointer>

struct VideoViewController {
  explicit VideoViewController(VideoPlayerController* controller)
      : controller(controller), aspectRatio(controller ? controller->value().aspectRatio() : 1.0) {}

  QPointer<VideoPlayerController> controller;
  double aspectRatio = 1.0;
  bool looping = false;
  bool autoPlay = false;
  bool showControls = false;
};
