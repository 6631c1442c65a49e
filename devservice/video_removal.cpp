/*
 * Takes the service lock once and clears the same ids out of each module in turn, so code that
 * holds this lock never meets a video half removed.
 */
#include "video_removal.h"

#include "community_state.h"
#include "library_state.h"
#include "transcript_state.h"
#include "video_stream_state.h"

namespace dev {

void removeVideos(DevService& service, const std::set<std::string>& videoIds) {
  auto guard = service.lock();
  std::erase_if(service.module<LibraryState>().videos,
                [&](const Json& video) { return videoIds.count(video.value("id", std::string())) > 0; });
  service.module<CommunityState>().removePostsOf(videoIds);
  auto& streams = service.module<VideoStreamState>();
  auto& transcripts = service.module<TranscriptState>().byVideo;
  for (const auto& id : videoIds) {
    streams.forget(id);
    // Erasing by key does nothing for ids without an entry.
    streams.demoClips.erase(id);
    transcripts.erase(id);
  }
}

}  // namespace dev
