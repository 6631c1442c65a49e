// A word card's clip while it plays: one position report of the player
// through both of its listeners, the clip's repeat rule and the subtitle
// strip's line lookup, over a transcript of 2,000 lines loaded from the
// development service. The clip line is the last line, so the strip's
// lookup walks the whole list on every report (its worst case). The target
// is under 0.1 ms a report (the per-frame budget is 1 ms).
#include "core/base/json.h"
#include "core/library/library_workspace.h"
#include "core/player/video_player_backend.h"
#include "support/core/await.h"
#include "support/core/fake_video_backend.h"
#include "support/core/test_env.h"
#include "support/ui/player_fixtures.h"
#include "ui/practice/review_clip_model.h"
#include "ui/practice/small_subtitle_strip_model.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kLines = 2000;
constexpr double kLineSeconds = 3.0;

struct Rig {
  Rig() : env(TestEnv::signedIn()), backend(FakeVideoBackend::install()) {
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    backend.plainBehaviour = true;
    backend.initializeOnCreate = std::make_pair(Duration(qint64(kLines * kLineSeconds * 1e6)), QSizeF(640, 360));
    ReviewClipModel::setConsoleSinkForTesting([](const QString&) {});
    player_fixtures::PlayerData data{env->service(), env->userId(), env->tempPath()};
    data.addLocalVideo("vid-bench");
    std::vector<player_fixtures::Cue> cues;
    cues.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
      cues.push_back({i * kLineSeconds, i * kLineSeconds + kLineSeconds - 0.5,
                      "we should pick up on the small things as well " + std::to_string(i)});
    }
    data.addSrt("vid-bench", cues);
    Json record;
    {
      auto guard = env->service().lock();
      record = env->service().module<dev::LibraryState>().videos.back();
    }
    model = std::make_unique<ReviewClipModel>(SharedJson(record), lastLineStart() + 0.5);
    model->_initializeVideoData();
    model->startLoad();
    spinUntil([this] { return model->isClipActive(); }, 20s);
    strip = std::make_unique<SmallSubtitleStripModel>(model->player(), model->lines(), QStringLiteral("small"));
    strip->start();
  }
  ~Rig() {
    strip.reset();
    model.reset();
    ReviewClipModel::setConsoleSinkForTesting({});
    LibraryWorkspace::setInstance(nullptr);
    VideoPlayerController::resetTestSeams();
  }
  static double lastLineStart() { return (kLines - 1) * kLineSeconds; }
  void report(qint64 us) {
    VideoPlayerController* player = model->player();
    backend.pushPosition(player->textureId(), Duration(us));
    if (player->value().position != Duration(us)) QCoreApplication::processEvents();
  }

  std::unique_ptr<TestEnv> env;
  FakeVideoBackend& backend;
  std::unique_ptr<ReviewClipModel> model;
  std::unique_ptr<SmallSubtitleStripModel> strip;
};

void BM_ClipTick2000(benchmark::State& state) {
  Rig rig;
  if (!rig.model->isClipActive() || rig.model->lines().size() != kLines) {
    state.SkipWithError("the clip did not start over its 2,000 lines");
    return;
  }
  const auto start = qint64(Rig::lastLineStart() * 1e6);
  qint64 at = start;
  for (auto _ : state) {
    // Reports 16 ms apart inside the last line, before its end.
    at = at >= start + 2'000'000 ? start : at + 16'000;
    rig.report(at);
  }
  if (!rig.strip->currentLine() || rig.strip->currentLine()->id != rig.model->lines().back().id)
    state.SkipWithError("the strip did not show the last line");
  if (rig.model->playCount() != 0 || !rig.model->isClipActive()) state.SkipWithError("the clip counted a play");
}
BENCHMARK(BM_ClipTick2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  VideoPlayerBackend::resetForTesting();
  return 0;
}
