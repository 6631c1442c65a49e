#pragma once

// The media files that GET /videos/<id>/stream serves, and the stream faults
// that tests ask for. Lessons that teachers upload are kept as files of
// their own in a folder that goes with the service.

#include <map>
#include <set>
#include <string>

namespace dev {

struct VideoStreamState {
  VideoStreamState() = default;
  VideoStreamState(const VideoStreamState&) = delete;
  VideoStreamState& operator=(const VideoStreamState&) = delete;
  ~VideoStreamState();

  // Keeps `bytes` as the stream of `id`; false when they could not be written.
  bool storeUpload(const std::string& id, const std::string& bytes);
  // Drops the stream of `id`, deleting the file of an upload.
  void forget(const std::string& id);

  std::map<std::string, std::string> files;      // video id -> media file path
  std::map<std::string, std::string> redirects;  // video id -> absolute target URL
  std::set<std::string> stopHalfWay;             // ids whose body stops in the middle
  std::set<std::string> publicIds;               // served without a token (a signed link elsewhere)
  // Demo ids whose clip is generated with ffmpeg on first request.
  std::map<std::string, std::string> demoClips;  // video id -> ffmpeg lavfi video source
  std::string demoFolder;
  std::string uploadFolder;  // made at the first upload
};

}  // namespace dev
