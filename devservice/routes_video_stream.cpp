// GET /videos/<id>/stream: the media file registered for a video, with byte
// ranges, for whoever may read the video. Tests register files, redirects
// and a body that stops half-way; the demo clips are generated with ffmpeg
// the first time they are asked for.
#include <httplib.h>
#include "dev_service.h"
#include "library_state.h"
#include "video_stream_state.h"

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

using dev::DevService;
using dev::VideoStreamState;

namespace {

std::string readFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string contentTypeFor(const std::string& path) {
  const auto dot = path.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  if (ext == "mp4" || ext == "m4v") return "video/mp4";
  if (ext == "mkv") return "video/x-matroska";
  if (ext == "webm") return "video/webm";
  if (ext == "wav") return "audio/wav";
  return "application/octet-stream";
}

// Runs ffmpeg with arguments (no shell); true when it made the file.
bool runFfmpeg(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("ffmpeg"));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    std::freopen("/dev/null", "w", stderr);
    std::freopen("/dev/null", "w", stdout);
    execvp("ffmpeg", argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The demo clip of an id, generated once; empty when ffmpeg is missing. The
// tone runs as long as the picture of the clip's source.
std::string demoClipFor(VideoStreamState& state, const std::string& id) {
  auto clip = state.demoClips.find(id);
  if (clip == state.demoClips.end()) return {};
  if (state.demoFolder.empty()) {
    auto folder =
        std::filesystem::temp_directory_path() / ("quorvane-demo-media-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    state.demoFolder = folder.string();
  }
  const std::string out = state.demoFolder + "/" + id + ".mp4";
  const bool made = runFfmpeg(
      {"-hide_banner", "-loglevel",  "error",     "-y",       "-f",       "lavfi",
       "-i",           clip->second, "-f",        "lavfi",    "-i",       "sine=frequency=330",
       "-c:v",         "libx264",    "-preset",   "veryfast", "-pix_fmt", "yuv420p",
       "-c:a",         "aac",        "-shortest", out});
  if (!made) {
    std::cerr << "devservice: ffmpeg could not make the demo clip of " << id << "; the stream is skipped\n";
    state.demoClips.erase(clip);
    return {};
  }
  state.files[id] = out;
  return out;
}

}  // namespace

DEVSERVICE_ROUTES(video_stream) {
  service.route(
      "GET", R"(/videos/([^/]+)/stream)", [&service](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1];
        bool isPublic = false;
        {
          auto guard = service.lock();
          isPublic = service.module<VideoStreamState>().publicIds.count(id) > 0;
        }
        if (!isPublic) {
          auto guard = service.lock();
          const dev::User* user = service.requireUser(req, res);
          if (!user) return;
          // A lesson streams to whoever may read it, as GET /videos/<id>
          // answers; files of other ids (test fixtures, demo clips) to any
          // signed-in user.
          auto& library = service.module<dev::LibraryState>();
          if (library.findVideo(id) && !library.videoReadableBy(id, *user)) {
            DevService::sendDetail(res, 404, "Video not found");
            return;
          }
        }
        std::string path;
        std::string redirect;
        bool stopHalfWay = false;
        {
          auto guard = service.lock();
          auto& state = service.module<VideoStreamState>();
          if (auto it = state.redirects.find(id); it != state.redirects.end()) redirect = it->second;
          if (auto it = state.files.find(id); it != state.files.end()) path = it->second;
          if (path.empty() && redirect.empty()) path = demoClipFor(state, id);
          stopHalfWay = state.stopHalfWay.count(id) > 0;
        }
        if (!redirect.empty()) {
          res.set_redirect(redirect, 302);
          return;
        }
        bool ok = false;
        const std::string data = path.empty() ? std::string() : readFile(path, ok);
        if (!ok) {
          DevService::sendDetail(res, 404, "Video not found");
          return;
        }
        res.set_header("Accept-Ranges", "bytes");
        if (stopHalfWay) {
          auto body = std::make_shared<std::string>(data);
          res.set_content_provider(body->size(), contentTypeFor(path).c_str(),
                                   [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (offset >= body->size() / 2) return false;  // the connection drops
                                     const size_t chunk = std::min(length, body->size() / 2 - offset);
                                     sink.write(body->data() + offset, chunk);
                                     return true;
                                   });
          return;
        }
        res.set_content(data, contentTypeFor(path).c_str());
      });
}

DEVSERVICE_SEED(video_stream_demo) {
  auto guard = service.lock();
  auto& state = service.module<VideoStreamState>();
  state.demoClips["demo-stream-1"] = "testsrc2=s=640x360:r=25:d=8";
  state.demoClips["demo-stream-2"] = "smptebars=s=640x360:r=25:d=8";
}
