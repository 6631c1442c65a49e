#include "ui/app/app_practice_views.h"

#include "ui/player/video_surface.h"

QWidget* AppPracticeViews::createVideoPicture(VideoPlayerController* controller) {
  auto* surface = new VideoSurface;
  surface->setController(controller);
  return surface;
}
