#pragma once

// What the development service publishes for the self-update: the manifest at
// "/downloads/current/update-manifest.json" and one installer file. By default
// it names the running application's own version and build, so the
// application sees no update; tests change the fields to offer one.

#include "dev_service.h"

#include <optional>
#include <string>

namespace dev {

struct UpdateFeed {
  static constexpr const char* kManifestPath = "/downloads/current/update-manifest.json";
  static constexpr const char* kInstallerPath = "/downloads/current/Quorvane-setup.exe";

  UpdateFeed();

  std::string version;
  long long build = 0;
  long long minimumBuild = 0;
  std::string channel = "production";
  std::string notes;
  std::string publishedAt = "2026-12-01T09:00:00Z";
  std::string installer;  // the installer's bytes
  // Published in place of the installer's own digest and size.
  std::optional<std::string> sha256;
  std::optional<long long> size;
  // Send the installer without a length (chunked).
  bool chunked = false;
  // Served as it is instead of the manifest built from the fields above.
  std::optional<Json> manifest;
};

// The manifest built from `feed`. Artifact addresses are always https: on a
// service without TLS the manifest is valid but its installer cannot be
// downloaded.
Json buildUpdateManifest(const DevService& service, const UpdateFeed& feed);
std::string sha256Hex(const std::string& bytes);

}  // namespace dev
