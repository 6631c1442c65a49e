// Opening the AI suggestions on 500 pending suggestions ("practice-many":
// Markdown backs, every other one with examples): the read and the visible
// tiles built and painted (first_frame_bench.h). The anchor lists the 500
// fronts. Target: under 300 ms.
#include "core/ai_cards/ai_card_service.h"
#include "first_frame_bench.h"
#include "practice_scenarios.h"
#include "ui/practice/suggested_cards_view.h"
#include "ui/practice/suggested_cards_view_model.h"

int main(int argc, char** argv) {
  return runFirstFrameBenchmarks(
      argc, argv,
      {.name = "BM_SuggestedCardsOpen500",
       .scenario = [] { return scenarioEnv(dev::applyPracticeScenario, "practice-many"); },
       .anchorTexts =
           [](TestEnv&) {
             const auto listed = awaitTask(AICardService().listCards());
             QStringList fronts;
             for (const AISuggestedCard& card : listed.get()) fronts << card.frontText;
             return fronts;
           },
       .open =
           [] {
             auto* view = new SuggestedCardsView;
             return OpenedScreen{
                 view,
                 [view] { return view->viewModel()->isLoading() ? QStringLiteral("loading") : QString(); },
                 [view] { return int(view->viewModel()->cards().size()); },
                 [view] { return view->builtTileCount(); }};
           },
       .shownState = QString(),
       .rows = 500});
}
