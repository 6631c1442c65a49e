// Copying a registered video into the workspace against `cp` of the same
// file. Both copy a 1 GiB file of random data that is already in the page
// cache, into a workspace folder on the same file system; the counter vs_cp
// (cp's time divided by ours) of BM_CopyAgainstCp is the figure kept in the
// README.
#include "core/base/logger.h"
#include "core/platform/key_value_store.h"
#include "core/workspace/workspace_location.h"
#include "core/workspace/workspace_service.h"
#include "support/core/await.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

constexpr int kMiB = 1 << 20;
constexpr int kFileMiB = 1024;
const QString kAccount = QStringLiteral("bench-account");

struct Fixture {
  Fixture() {
    source = dir.filePath(QStringLiteral("source.mp4"));
    workspace = dir.filePath(QStringLiteral("workspace"));
    QDir().mkpath(workspace);
    KeyValueStore::setInstance(
        std::make_unique<SettingsKeyValueStore>(dir.filePath(QStringLiteral("prefs.ini"))));
    workspace_location::choose(kAccount, workspace);
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly)) return;
    QByteArray block(kMiB, Qt::Uninitialized);
    for (int i = 0; i < kFileMiB; ++i) {
      QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
      file.write(block);
    }
    file.close();
    warm();
  }
  // Reads the source once so both copies start from the page cache.
  void warm() const {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) return;
    while (!file.read(16 * kMiB).isEmpty()) {
    }
  }
  QTemporaryDir dir;
  QString source;
  QString workspace;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

qint64 timeOurs() {
  const WorkspaceService workspace(kAccount);
  QElapsedTimer timer;
  timer.start();
  auto copied = awaitTask(workspace.copyVideoToWorkspace(std::nullopt, fixture().source,
                                                         QStringLiteral("benchvid"), QStringLiteral("Clip")),
                          std::chrono::minutes(5));
  const qint64 elapsed = timer.nsecsElapsed();
  benchmark::DoNotOptimize(copied.value);
  QFile::remove(QDir(fixture().workspace).filePath(QStringLiteral("[benchvid]_Clip.mp4")));
  return elapsed;
}

qint64 timeCp() {
  const QString target = QDir(fixture().workspace).filePath(QStringLiteral("cp-copy.mp4"));
  QElapsedTimer timer;
  timer.start();
  QProcess cp;
  cp.start(QStringLiteral("cp"), {fixture().source, target});
  cp.waitForFinished(-1);
  const qint64 elapsed = timer.nsecsElapsed();
  QFile::remove(target);
  return elapsed;
}

// Alternates the two so that both see the same machine load; the best of
// each decides the ratio.
void BM_CopyAgainstCp(benchmark::State& state) {
  qint64 ours = std::numeric_limits<qint64>::max();
  qint64 cp = std::numeric_limits<qint64>::max();
  for (auto _ : state) {
    ours = std::min(ours, timeOurs());
    cp = std::min(cp, timeCp());
  }
  state.counters["ours_ms"] = static_cast<double>(ours) / 1e6;
  state.counters["cp_ms"] = static_cast<double>(cp) / 1e6;
  state.counters["vs_cp"] = static_cast<double>(cp) / static_cast<double>(ours);
}
BENCHMARK(BM_CopyAgainstCp)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  AppLogger::setSinkForTesting([](LogLevel, const QString&) {});  // one info line per copy
  fixture();                                                      // written and cached before any timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
