// Opening the library screen on 2,000 top-level folders and 5,000 videos
// (the "library-many" scenario): both reads, the counts, the visible cards
// built and painted (first_frame_bench.h). The anchor lists the same 2,000
// titles. Target: under 300 ms.
#include "first_frame_bench.h"
#include "library_scenarios.h"
#include "ui/kit/card_grid.h"
#include "ui/library/my_library_screen.h"

int main(int argc, char** argv) {
  return runFirstFrameBenchmarks(
      argc, argv,
      {.name = "BM_LibraryScreenFirstFrame",
       .scenario = [] { return scenarioEnv(dev::applyLibraryScenario, "library-many"); },
       .anchorTexts = [](TestEnv&) { return numberedTexts(QStringLiteral("Folder %1"), 2000, 4); },
       .open = [] { return openedGrid(new MyLibraryScreen); },
       .shownState = QStringLiteral("content"),
       .rows = 2000});
}
