// The installer's SHA-256 check against `sha256sum` on the same file. Both
// read a 256 MiB file that is already in the page cache; the ratio counter
// of BM_Sha256AgainstSha256sum is the figure kept in the README.
#include "core/base/file_sha256.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>

namespace {

struct InstallerFile {
  InstallerFile() {
    path = dir.filePath(QStringLiteral("Quorvane-99-setup.exe"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i) {
      QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
      file.write(block);
    }
    file.close();
    sha256HexOfFile(path);  // warm the page cache
  }
  QTemporaryDir dir;
  QString path;
};

InstallerFile& installer() {
  static InstallerFile file;
  return file;
}

qint64 timeOurs() {
  QElapsedTimer timer;
  timer.start();
  benchmark::DoNotOptimize(sha256HexOfFile(installer().path));
  return timer.nsecsElapsed();
}

qint64 timeSha256sum() {
  QElapsedTimer timer;
  timer.start();
  QProcess tool;
  tool.start(QStringLiteral("sha256sum"), {installer().path});
  tool.waitForFinished(-1);
  benchmark::DoNotOptimize(tool.readAllStandardOutput());
  return timer.nsecsElapsed();
}

void BM_Sha256OfInstaller(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sha256HexOfFile(installer().path));
  state.SetBytesProcessed(state.iterations() * 256LL * 1024 * 1024);
}
BENCHMARK(BM_Sha256OfInstaller)->Unit(benchmark::kMillisecond);

void BM_Sha256sumTool(benchmark::State& state) {
  for (auto _ : state) timeSha256sum();
  state.SetBytesProcessed(state.iterations() * 256LL * 1024 * 1024);
}
BENCHMARK(BM_Sha256sumTool)->UseRealTime()->Unit(benchmark::kMillisecond);

// Alternates the two so that both see the same machine load; the best of
// each decides the ratio.
void BM_Sha256AgainstSha256sum(benchmark::State& state) {
  qint64 ours = std::numeric_limits<qint64>::max();
  qint64 tool = std::numeric_limits<qint64>::max();
  for (auto _ : state) {
    ours = std::min(ours, timeOurs());
    tool = std::min(tool, timeSha256sum());
  }
  state.counters["ours_ms"] = static_cast<double>(ours) / 1e6;
  state.counters["sha256sum_ms"] = static_cast<double>(tool) / 1e6;
  state.counters["ratio"] = static_cast<double>(ours) / static_cast<double>(tool);
}
BENCHMARK(BM_Sha256AgainstSha256sum)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  installer();  // written and cached before any timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
