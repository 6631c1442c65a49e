// Building the decks and labels tab of the settings screen from lists already
// in hand: the "settings-many" scenario of the in-process development service
// (200 decks, 2,000 labels, a tenth of them under no deck), loaded once into
// the view-model; each run builds the tab's page, offscreen at 1280 x 800, to
// its first painted frame. Decks start folded and build their rows when first
// opened; the open node of labels without a deck builds only the rows in
// reach of the view. The anchor (`BM_BareListView`) builds a bare QListView
// over the 2,000 label headers and paints it once; the counter `vs_bare_list`
// is our time divided by the anchor's in the same run. Target: under 300 ms.
#include "settings_scenarios.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/settings/deck_label_tree.h"
#include "ui/settings/decks_labels_page.h"
#include "ui/settings/label_settings_view_model.h"
#include "view_bench_main.h"
#include "view_timing.h"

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
  World() : env(TestEnv::signedIn()) {
    dev::applySettingsScenario(env->service(), "settings-many");
    vm = std::make_unique<LabelSettingsViewModel>(2);
    vm->start();
    spinUntil([this] { return !vm->isDecksAndLabelsLoading(); }, std::chrono::seconds(60));
  }
  std::unique_ptr<TestEnv> env;
  std::unique_ptr<LabelSettingsViewModel> vm;
};

World& world() {
  static World w;
  return w;
}

double anchorSeconds = 0;

void BM_BareListView(benchmark::State& state) {
  QStringList headers;
  for (const LabelHint& label : world().vm->labels()) headers << label.header;
  anchorSeconds = timeBareListView(state, kWindow, headers);
}
BENCHMARK(BM_BareListView)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_DecksLabelsTab2000(benchmark::State& state) {
  LabelSettingsViewModel* vm = world().vm.get();
  if (vm->labels().size() != 2000 || vm->decks().size() != 200) {
    state.SkipWithError("the settings-many lists did not load");
    return;
  }
  KitWindow window(kWindow);
  window.show();
  QImage frame(kWindow * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  int rows = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto* page = new DecksLabelsPage(vm);
    window.setPage(page);
    QCoreApplication::processEvents();
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    if (!page->tree() || page->tree()->nodes().size() != 201) {
      state.SkipWithError("the tree was not built");
      break;
    }
    rows = int(page->tree()->findChildren<LabelTreeRow*>().size());
    window.setPage(new QWidget);
    QCoreApplication::processEvents();
  }
  const double mean = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["rows_built"] = rows;
  if (anchorSeconds > 0) state.counters["vs_bare_list"] = mean / anchorSeconds;
}
BENCHMARK(BM_DecksLabelsTab2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
