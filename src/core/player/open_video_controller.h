#pragma once

// Where a library video plays from, as one road for every view that plays
// one: a local video opens its workspace file, any other the stream that
// VideoService resolves, with the bearer token only when that stream is on
// the service's own origin (the controller keeps it from redirects elsewhere).

#include "core/library/video.h"
#include "core/player/video_player_controller.h"

#include <QCoroTask>

#include <memory>

// A controller over the video's source, not yet initialised. Fails with a
// PlainError "Failed to resolve video file path" (no workspace folder) or
// "Local video file not found: <path>", or with the service's failure.
QCoro::Task<std::unique_ptr<VideoPlayerController>> openVideoController(Video video);
