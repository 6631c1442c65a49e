/*
 * Writes uploaded media into a temporary folder and records each path in the files map. The first
 * storeUpload makes the folder, named after the process id and a counter, and the destructor
 * removes it with its content.
 */
#include "video_stream_state.h"

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace dev {

namespace {
// Services of one process (tests start several) each get a folder.
std::atomic<int> nextUploadFolder{1};
}  // namespace

VideoStreamState::~VideoStreamState() {
  if (uploadFolder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(uploadFolder, ignored);
}

bool VideoStreamState::storeUpload(const std::string& id, const std::string& bytes) {
  std::error_code error;
  if (uploadFolder.empty()) {
    const auto folder =
        std::filesystem::temp_directory_path(error) /
        ("quorvane-lessons-" + std::to_string(getpid()) + "-" + std::to_string(nextUploadFolder++));
    if (error || !std::filesystem::create_directories(folder, error)) {
      std::cerr << "devservice: no folder for uploaded lessons: " << error.message() << "\n";
      return false;
    }
    uploadFolder = folder.string();
  }
  const std::string path = uploadFolder + "/" + id + ".mp4";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check below also sees a write that fails only then, as on a
  // full disk.
  out.close();
  if (!out) {
    std::filesystem::remove(path, error);
    return false;
  }
  files[id] = path;
  return true;
}

void VideoStreamState::forget(const std::string& id) {
  auto file = files.find(id);
  if (file == files.end()) return;
  // Only a file under the upload folder is deleted; for other paths just the map entry goes.
  if (!uploadFolder.empty() && file->second.rfind(uploadFolder + "/", 0) == 0) {
    std::error_code ignored;
    std::filesystem::remove(file->second, ignored);
  }
  files.erase(file);
}

}  // namespace dev
