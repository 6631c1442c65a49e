// Opening the admin console on 10,000 accounts (the "admin-many" scenario,
// the administrator signed in) with the "User quotas" tab current: the three
// reads, the records, the visible cards built and painted
// (first_frame_bench.h). The anchor lists the same 10,000 usernames.
// Target: under 400 ms.
#include "admin_scenarios.h"
#include "first_frame_bench.h"
#include "ui/admin/admin_screen.h"
#include "ui/admin/lazy_card_list.h"

namespace {

constexpr int kQuotasTab = 2;

}  // namespace

int main(int argc, char** argv) {
  return runFirstFrameBenchmarks(
      argc, argv,
      {.name = "BM_AdminUsersFirstFrame10000",
       .scenario =
           [] { return scenarioEnv(dev::applyAdminScenario, "admin-many", dev::DevService::adminEmail()); },
       .anchorTexts =
           [](TestEnv& env) {
             QStringList usernames;
             for (dev::User* user : env.service().users())
               usernames << QString::fromStdString(user->profile.value("username", std::string()));
             return usernames;
           },
       .open =
           [] {
             auto* screen = new AdminScreen;
             screen->setCurrentTab(kQuotasTab);
             return OpenedScreen{screen, [screen] { return screen->tabState(kQuotasTab); },
                                 [screen] { return screen->list(kQuotasTab)->count(); },
                                 [screen] { return screen->list(kQuotasTab)->builtCount(); }};
           },
       .shownState = QStringLiteral("list"),
       .rows = 10000,
       .patience = std::chrono::seconds(30)});
}
