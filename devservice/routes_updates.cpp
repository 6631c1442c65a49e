// The self-update's manifest and installer, served from the server root.
#include <httplib.h>
#include "update_feed.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace dev {

namespace {
std::string generatedInstaller() {
  // Stands in for an installer: the start of a Windows program, then filler.
  std::string bytes = "MZ development installer\n";
  // Reserving the final size keeps the loop below from reallocating as it adds one byte at a time.
  bytes.reserve(256 * 1024);
  // The loop ends on the total size, header included, so the result is exactly 262,144 bytes. The
  // letters step by seven: i = 0, 1, 2, 3, 4 gives a, h, o, v, c. Nothing here is random, so the
  // size and hash are the same on every run.
  for (std::size_t i = 0; bytes.size() < 256 * 1024; ++i)
    bytes.push_back(static_cast<char>('a' + (i * 7) % 26));
  return bytes;
}
}  // namespace

UpdateFeed::UpdateFeed()
    : version(QUORVANE_VERSION), build(QUORVANE_BUILD_NUMBER), installer(generatedInstaller()) {}

// Gives 64 lower-case hex digits. The bytes are taken by length, so zero bytes inside the content
// count towards the digest.
std::string sha256Hex(const std::string& bytes) {
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256);
  return digest.toHex().toStdString();
}

Json buildUpdateManifest(const DevService& service, const UpdateFeed& feed) {
  const std::string host = service.baseUrl().substr(service.baseUrl().find("://") + 3);
  Json artifact;
  artifact["url"] = "https://" + host + UpdateFeed::kInstallerPath;
  // A hash or size set on the feed wins over the computed one, so a manifest can be made to
  // disagree with the installer that is served.
  artifact["sha256"] = feed.sha256.value_or(sha256Hex(feed.installer));
  artifact["size"] = feed.size.value_or(static_cast<long long>(feed.installer.size()));
  Json manifest;
  manifest["schemaVersion"] = 1;
  manifest["channel"] = feed.channel;
  manifest["version"] = feed.version;
  manifest["build"] = feed.build;
  manifest["minimumBuild"] = feed.minimumBuild;
  manifest["publishedAt"] = feed.publishedAt;
  manifest["notes"] = feed.notes;
  manifest["artifacts"] = Json{{"windows-x64", artifact}};
  return manifest;
}

}  // namespace dev

DEVSERVICE_ROUTES(updates) {
  service.route("GET", "!/downloads/current/update-manifest\\.json",
                [&service](const httplib::Request&, httplib::Response& res) {
                  auto guard = service.lock();
                  const auto& feed = service.module<dev::UpdateFeed>();
                  // A manifest set on the feed is sent as it stands, in place of the one built
                  // from the feed's fields.
                  dev::DevService::sendJson(res, 200,
                                            feed.manifest.value_or(dev::buildUpdateManifest(service, feed)));
                });
  service.route("GET", "!/downloads/current/Quorvane-setup\\.exe",
                [&service](const httplib::Request&, httplib::Response& res) {
                  auto guard = service.lock();
                  const auto& feed = service.module<dev::UpdateFeed>();
                  if (!feed.chunked) {
                    res.set_content(feed.installer, "application/octet-stream");
                    return;
                  }
                  // The provider runs after this handler has returned and the lock is released, so
                  // it owns a copy of the bytes that a later change to the feed cannot touch.
                  auto bytes = std::make_shared<std::string>(feed.installer);
                  res.set_chunked_content_provider(
                      "application/octet-stream", [bytes](size_t offset, httplib::DataSink& sink) {
                        if (offset >= bytes->size()) {
                          sink.done();
                          return true;
                        }
                        // Sends at most 16 KiB a call; the generated installer takes 16 calls, and
                        // the next one, at the end offset, finishes the body.
                        const size_t length = std::min<size_t>(16 * 1024, bytes->size() - offset);
                        return sink.write(bytes->data() + offset, length);
                      });
                });
}
