// Opening the feed on 2,000 posts in one answer (the "community-many"
// scenario): the read, the visible cards built and painted
// (first_frame_bench.h). The anchor lists 2,000 titles. Target: under 300 ms.
#include "community_state.h"
#include "first_frame_bench.h"
#include "ui/community/feed_screen.h"
#include "ui/kit/card_grid.h"

int main(int argc, char** argv) {
  return runFirstFrameBenchmarks(
      argc, argv,
      {.name = "BM_FeedFirstFrame2000",
       .scenario = [] { return scenarioEnv(dev::applyCommunityScenario, "community-many"); },
       .anchorTexts =
           [](TestEnv&) {
             return numberedTexts(QStringLiteral("Lesson %1: a scene from everyday life"), 2000);
           },
       .open = [] { return openedGrid(new FeedScreen); },
       .shownState = QStringLiteral("grid"),
       .rows = 2004});  // the scenario's 2,000 posts and the demo teacher's four
}
