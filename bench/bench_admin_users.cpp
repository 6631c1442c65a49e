// Opening the admin console on 10,000 accounts (the "admin-many" scenario of
// the in-process development service, the administrator signed in),
// offscreen at 1280 x 800, the "User quotas" tab current: from constructing
// the screen to the first painted frame that shows its rows (the three
// reads over loopback HTTP, the records, the visible cards built and
// painted). The anchor (`BM_BareListView`) builds a bare QListView over the
// same 10,000 usernames and paints it once; the counter `vs_bare_list` is
// our time divided by the anchor's in the same run. Target: under 400 ms.
#include "admin_scenarios.h"
#include "core/auth/auth_provider.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/admin/admin_screen.h"
#include "ui/admin/admin_screen_view_model.h"
#include "ui/admin/lazy_card_list.h"
#include "view_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr QSize kWindow(1280, 800);

struct World {
  World() : env(std::make_unique<TestEnv>()) {
    dev::applyAdminScenario(env->service(), "admin-many");
    env->signIn(dev::DevService::adminEmail());
    awaitTask(AuthProvider::instance().loadUser());
  }
  std::unique_ptr<TestEnv> env;
};

World& world() {
  static World w;
  return w;
}

QStringList usernames() {
  QStringList out;
  for (dev::User* user : world().env->service().users())
    out << QString::fromStdString(user->profile.value("username", std::string()));
  return out;
}

double anchorSeconds = 0;

void BM_BareListView(benchmark::State& state) {
  const QStringList names = usernames();
  QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    {
      QWidget window;
      window.resize(kWindow);
      auto* list = new QListView(&window);
      list->resize(kWindow);
      auto* model = new QStringListModel(names, list);
      list->setModel(model);
      window.render(&frame);
      const double seconds = timer.nsecsElapsed() / 1e9;
      state.SetIterationTime(seconds);
      total += seconds;
    }
  }
  anchorSeconds = total / double(state.iterations());
}
BENCHMARK(BM_BareListView)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_AdminUsersFirstFrame10000(benchmark::State& state) {
  world();
  KitWindow window(kWindow);
  QImage frame(kWindow * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  int built = 0;
  int rows = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto* screen = new AdminScreen;
    screen->setCurrentTab(2);
    window.setPage(screen);
    window.show();
    const bool filled = spinUntil(
        [&] { return screen->tabState(2) == QLatin1String("list") && screen->list(2)->builtCount() > 0; },
        std::chrono::seconds(30));
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    built = screen->list(2)->builtCount();
    rows = screen->list(2)->count();
    if (!filled || rows != 10000) {
      static std::string why;
      why = QStringLiteral("the accounts did not show: %1, %2 of %3 built")
                .arg(screen->tabState(2))
                .arg(built)
                .arg(rows)
                .toStdString();
      state.SkipWithError(why.c_str());
      break;
    }
    window.setPage(new QWidget);
  }
  const double mean = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["cards_built"] = built;
  if (anchorSeconds > 0) state.counters["vs_bare_list"] = mean / anchorSeconds;
}
BENCHMARK(BM_AdminUsersFirstFrame10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
