/*
 * Holds the one back end that all controllers in the process share. instance() hands it out,
 * putting a placeholder in when there is none; install() swaps in a real one, and initOnce()
 * starts its init() a single time.
 */
#include "core/player/video_player_backend.h"

#include "core/base/logger.h"
#include "core/base/process_wide.h"

namespace {

// A controller made before start-up installed a back end fails clearly
// instead of crashing.
class MissingBackend final : public VideoPlayerBackend {
 public:
  QCoro::Task<void> init() override { co_return; }
  QCoro::Task<qint64> create(DataSource) override {
    throw StateError(QStringLiteral("No video player back end is installed"));
    // Never reached, but it makes this a coroutine: the error then arrives when the task is
    // awaited, not from the call itself.
    co_return 0;
  }
  std::shared_ptr<VideoEventStream> videoEventsFor(qint64 textureId) override {
    throw StateError::playerNotFound(textureId);
  }
  QCoro::Task<void> dispose(qint64) override { co_return; }
  QCoro::Task<void> play(qint64) override { co_return; }
  QCoro::Task<void> pause(qint64) override { co_return; }
  QCoro::Task<void> setVolume(qint64, double) override { co_return; }
  QCoro::Task<void> seekTo(qint64, Duration) override { co_return; }
  QCoro::Task<void> setPlaybackSpeed(qint64, double) override { co_return; }
  QCoro::Task<void> setLooping(qint64, bool) override { co_return; }
  QCoro::Task<Duration> getPosition(qint64) override { co_return Duration{0}; }
  QPointer<QObject> buildView(qint64 textureId) override { throw StateError::playerNotFound(textureId); }
};

struct Registry {
  std::unique_ptr<VideoPlayerBackend> backend;
  bool initCalled = false;
};

ProcessWide<Registry> g_registry([] { return std::make_unique<Registry>(); });

// initOnce() does not wait for this task, so a failure is logged here; no caller would see it.
QCoro::Task<void> runInit(VideoPlayerBackend* backend) {
  try {
    auto initializing = backend->init();
    co_await initializing;
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("VideoPlayerBackend: init failed"), error);
  }
}

}  // namespace

VideoPlayerBackend::~VideoPlayerBackend() = default;

VideoPlayerBackend& VideoPlayerBackend::instance() {
  auto& registry = g_registry.get();
  if (!registry.backend) registry.backend = std::make_unique<MissingBackend>();
  return *registry.backend;
}

bool VideoPlayerBackend::isInstalled() {
  const auto* registry = g_registry.peek();
  // The placeholder does not count, so an earlier instance() call leaves the answer false.
  return registry && registry->backend && !dynamic_cast<MissingBackend*>(registry->backend.get());
}

void VideoPlayerBackend::install(std::unique_ptr<VideoPlayerBackend> backend) {
  if (!backend) throw ArgumentError(QStringLiteral("A video player back end is required"));
  auto& registry = g_registry.get();
  // Destroys the previous back end, so references from instance() end here. Clearing the flag lets
  // the next initOnce() reach the new one.
  registry.backend = std::move(backend);
  registry.initCalled = false;
}

void VideoPlayerBackend::resetForTesting() { g_registry.reset(); }

void VideoPlayerBackend::initOnce() {
  auto& registry = g_registry.get();
  if (registry.initCalled) return;
  // Set before the start, so a call made from within init() does not start it again. A failed
  // init() is not repeated either.
  registry.initCalled = true;
  runInit(&instance());
}
