// Opening the folder screen on a folder of 200 subfolders and 1,800 videos
// (the "folder-many" scenario): the three reads, the filters, counts and
// breadcrumb, the visible cards built and painted (first_frame_bench.h). The
// anchor lists 2,000 titles. Target: under 300 ms.
#include "first_frame_bench.h"
#include "library_scenarios.h"
#include "ui/kit/card_grid.h"
#include "ui/library/folder_detail_screen.h"

#include <optional>

int main(int argc, char** argv) {
  return runFirstFrameBenchmarks(
      argc, argv,
      {.name = "BM_FolderScreenFirstFrame",
       .scenario = [] { return scenarioEnv(dev::applyLibraryScenario, "folder-many"); },
       .anchorTexts = [](TestEnv&) { return numberedTexts(QStringLiteral("Video %1"), 2000, 4); },
       .open = [] { return openedGrid(new FolderDetailScreen(QStringLiteral("many-root"), std::nullopt)); },
       .shownState = QStringLiteral("content"),
       .rows = 2000});
}
