#pragma once

// The media files that GET /videos/<id>/stream serves, and the stream faults
// that tests ask for.

#include <map>
#include <set>
#include <string>

namespace dev {

struct VideoStreamState {
  std::map<std::string, std::string> files;      // video id -> media file path
  std::map<std::string, std::string> redirects;  // video id -> absolute target URL
  std::set<std::string> stopHalfWay;             // ids whose body stops in the middle
  std::set<std::string> publicIds;               // served without a token (a signed link elsewhere)
  // Demo ids whose clip is generated with ffmpeg on first request.
  std::map<std::string, std::string> demoClips;  // video id -> ffmpeg lavfi video source
  std::string demoFolder;
};

}  // namespace dev
