// Opening the profile of a teacher with 2,000 top-level collections
// ("user_many_teacher" of the "community-many" scenario): the header and the
// visible cards built and painted, both reads included (first_frame_bench.h).
// The anchor lists the same 2,000 titles. Target: under 300 ms.
#include "community_state.h"
#include "first_frame_bench.h"
#include "ui/community/teacher_profile_screen.h"
#include "ui/kit/card_grid.h"

int main(int argc, char** argv) {
  return runFirstFrameBenchmarks(
      argc, argv,
      {.name = "BM_TeacherProfileFirstFrame2000",
       .scenario = [] { return scenarioEnv(dev::applyCommunityScenario, "community-many"); },
       .anchorTexts =
           [](TestEnv&) {
             return numberedTexts(QStringLiteral("Collection %1: English in everyday scenes"), 2000);
           },
       .open = [] { return openedGrid(new TeacherProfileScreen(QStringLiteral("user_many_teacher"))); },
       .shownState = QStringLiteral("page"),
       .rows = 2000});
}
