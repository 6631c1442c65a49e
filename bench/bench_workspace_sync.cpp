// The workspace sync plan for 5,000 video files in 500 directories against
// a bare recursive QDirIterator listing of the same tree. The library (5,000
// videos in 500 folders, 50 top-level folders of 9 subfolders each) is served
// by the in-process development service; most files lie where their video
// belongs, 150 lie in another folder's directory, 150 carry ids of no video,
// and 150 videos have no file. The counter vs_walk (our time divided by the
// walk's) of BM_AnalyzeAgainstWalk is the figure kept in the README, with
// ours_ms against the target of 1 s.
#include "core/base/logger.h"
#include "core/workspace/workspace_location.h"
#include "core/workspace/workspace_scan.h"
#include "core/workspace/workspace_service.h"
#include "core/workspace/workspace_sync_planner.h"
#include "dev_service.h"
#include "library_state.h"
#include "support/core/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr int kTopFolders = 50;
constexpr int kSubfolders = 9;
constexpr int kVideosPerFolder = 10;

std::string videoId(int n) {
  char id[32];
  std::snprintf(id, sizeof id, "v%07d-video", n);
  return id;
}

void touch(const QString& path) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write("x");
}

// The account whose workspace folder is analysed.
const QString kAccount = QStringLiteral("bench-account");

struct Fixture {
  Fixture() : env(TestEnv::signedIn()) {
    root = env->tempPath() + QStringLiteral("/workspace");
    QDir().mkpath(root);
    workspace_location::choose(kAccount, root);
    auto lock = env->service().lock();
    auto& state = env->service().module<dev::LibraryState>();
    const std::string user = env->userId();
    std::erase_if(state.videos, [&user](const dev::Json& v) { return v.value("owner_id", "") == user; });
    std::erase_if(state.folders, [&user](const auto& f) { return f.ownerId == user; });
    QStringList directories;
    for (int top = 0; top < kTopFolders; ++top) {
      const std::string topId = "bench-t" + std::to_string(top);
      const QString topTitle = QStringLiteral("Course %1").arg(top);
      addFolder(state, user, topId, "", topTitle);
      directories << topTitle;
      for (int sub = 0; sub < kSubfolders; ++sub) {
        const std::string subId = topId + "-s" + std::to_string(sub);
        const QString subTitle = QStringLiteral("Unit %1").arg(sub);
        addFolder(state, user, subId, topId, subTitle);
        directories << topTitle + QLatin1Char('/') + subTitle;
      }
    }
    for (const QString& directory : std::as_const(directories))
      QDir().mkpath(root + QLatin1Char('/') + directory);
    int n = 0;
    for (qsizetype d = 0; d < directories.size(); ++d) {
      const std::string folderId = state.folders[static_cast<std::size_t>(d)].id;
      for (int i = 0; i < kVideosPerFolder; ++i, ++n) {
        const std::string id = videoId(n);
        const QString name =
            QStringLiteral("[%1]_Clip %2.mp4").arg(QString::fromStdString(id.substr(0, 8))).arg(n);
        const QString reference = directories[d] + QLatin1Char('/') + name;
        state.videos.push_back(dev::Json{{"id", id},
                                         {"owner_id", user},
                                         {"folder_id", folderId},
                                         {"type", "local"},
                                         {"title", "Clip " + std::to_string(n)},
                                         {"storage_ref", reference.toStdString()}});
        if (n % 100 < 3) continue;  // no file: a copy
        // In a neighbouring folder's directory: a move.
        const QString directory = n % 100 < 6 ? directories[(d + 1) % directories.size()] : directories[d];
        touch(root + QLatin1Char('/') + directory + QLatin1Char('/') + name);
      }
    }
    for (int stray = 0; stray < 150; ++stray) {
      touch(root + QLatin1Char('/') + directories[stray * 2] +
            QStringLiteral("/[s%1]_stray.mp4").arg(stray, 7, 10, QLatin1Char('0')));
    }
  }

  static void addFolder(dev::LibraryState& state, const std::string& user, const std::string& id,
                        const std::string& parent, const QString& title) {
    dev::LibraryState::Folder folder;
    folder.id = id;
    folder.ownerId = user;
    folder.parentId = parent;
    folder.title = title.toStdString();
    folder.createdAt = dev::DevService::nowIso();
    state.folders.push_back(folder);
  }

  std::unique_ptr<TestEnv> env;
  QString root;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Runs the event loop until the analysis ends, without a polling interval.
QCoro::Task<void> analyzeInto(WorkspaceSyncResult* out, QEventLoop* loop) {
  const WorkspaceService workspace(kAccount);
  auto analysis = workspace.analyzeWorkspaceSync();
  *out = co_await analysis;
  loop->quit();
}

WorkspaceSyncResult lastPlan;

qint64 timeOurs() {
  QElapsedTimer timer;
  timer.start();
  QEventLoop loop;
  auto task = analyzeInto(&lastPlan, &loop);
  loop.exec();
  return timer.nsecsElapsed();
}

qint64 timeWalk() {
  QElapsedTimer timer;
  timer.start();
  QDirIterator it(fixture().root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  int entries = 0;
  while (it.hasNext()) {
    it.next();
    ++entries;
  }
  benchmark::DoNotOptimize(entries);
  return timer.nsecsElapsed();
}

// Alternates the two so that both see the same machine load; the best of
// each decides the ratio.
void BM_AnalyzeAgainstWalk(benchmark::State& state) {
  qint64 ours = std::numeric_limits<qint64>::max();
  qint64 walk = std::numeric_limits<qint64>::max();
  for (auto _ : state) {
    ours = std::min(ours, timeOurs());
    walk = std::min(walk, timeWalk());
  }
  state.counters["ours_ms"] = static_cast<double>(ours) / 1e6;
  state.counters["walk_ms"] = static_cast<double>(walk) / 1e6;
  state.counters["vs_walk"] = static_cast<double>(ours) / static_cast<double>(walk);
  state.counters["copy"] = static_cast<double>(lastPlan.videosToCopy.size());
  state.counters["move"] = static_cast<double>(lastPlan.videosToMove.size());
  state.counters["delete"] = static_cast<double>(lastPlan.videosToDelete.size());
}
BENCHMARK(BM_AnalyzeAgainstWalk)->Iterations(7)->Unit(benchmark::kMillisecond);

// The parts: the service's answer read, the scan, and the comparison alone.
QCoro::Task<void> fetchInto(WorkspaceSyncData* out, QEventLoop* loop) {
  const WorkspaceService workspace(kAccount);
  auto read = workspace.getWorkspaceSyncData();
  *out = co_await read;
  loop->quit();
}

void BM_ReadSyncData(benchmark::State& state) {
  WorkspaceSyncData data;
  for (auto _ : state) {
    QEventLoop loop;
    auto task = fetchInto(&data, &loop);
    loop.exec();
  }
  state.counters["videos"] = static_cast<double>(data.videos.size());
}
BENCHMARK(BM_ReadSyncData)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Scan(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(workspace_scan::scanWorkspaceTree(fixture().root));
}
BENCHMARK(BM_Scan)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Compare(benchmark::State& state) {
  WorkspaceSyncData data;
  {
    QEventLoop loop;
    auto task = fetchInto(&data, &loop);
    loop.exec();
  }
  const WorkspaceTree tree = workspace_scan::scanWorkspaceTree(fixture().root);
  for (auto _ : state) benchmark::DoNotOptimize(workspace_sync_planner::analyze(fixture().root, data, tree));
}
BENCHMARK(BM_Compare)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  AppLogger::setSinkForTesting([](LogLevel, const QString&) {});  // a debug line per directory
  fixture();                                                      // built before any timing
  timeWalk();                                                     // the tree in the cache
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
