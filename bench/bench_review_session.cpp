// A review session of 500 cards on the practice page, offline: the
// learner's 10,000 cards ("practice-many") in the offline state, the
// service's review and deck calls failing (503), the word cards' stored
// details and dictionary entries answered by the in-process service, the
// dialog transitions and the card's cross-fade at 0. Each card is shown,
// turned and graded "I know it" through the session modal; `p95_ms` is the 95th
// percentile, over the cards, of the time from the grade press to the next
// card taking input. The anchor is a bare loop of ReviewRepository::answer
// over the same 500 cards and store in the same run; `vs_repository_loop`
// is the session's whole time over the loop's. Targets: p95_ms under 100,
// vs_repository_loop at most 1.5.
#include "core/auth/auth_provider.h"
#include "core/review/leitner_scheduler.h"
#include "core/review/review_repository.h"
#include "practice_scenarios.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/styled_button.h"
#include "ui/practice/review_card_content.h"
#include "ui/practice/review_screen.h"
#include "ui/practice/review_screen_view_model.h"
#include "view_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kCards = 500;

struct World {
  World() : env(TestEnv::signedIn()) {
    env->clock().set(QDateTime::currentDateTimeUtc());
    dev::applyPracticeScenario(env->service(), "practice-many");
    awaitTask(AuthProvider::instance().loadUser());
    userId = QString::fromStdString(env->userId());
    const ReviewRepository repository;
    const QList<ReviewCard> cards = awaitTask(repository.refreshCards(userId)).get();
    due = dueReviewCards(cards, env->clock().now()).mid(0, kCards);
    // The review and deck calls fail as a service out of reach leaves them
    // (the grades stay pending); the word cards' stored details and
    // dictionary entries are answered.
    env->service().addFault({.pathRegex = "/api/v1/(reviews|decks|ai-cards).*", .status = 503});
    ModalRoute::setTransitionTimesForTesting(0, 0);
    ReviewCardContent::setFadeDurationForTesting(0);
  }
  std::unique_ptr<TestEnv> env;
  QString userId;
  QList<ReviewCard> due;
};

// CPU time of the calling thread: the GUI thread's own work, which other
// builds on the machine disturb less than the wall time.
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The grades sent so far (refused here): each grade starts a sync attempt,
// which runs only when the event loop does.
double gradePosts(World& w) {
  return static_cast<double>(w.env->service().requestsTo("POST", "/api/v1/reviews/.*").size());
}

World& world() {
  static World w;
  return w;
}

ReviewCardContent* shownCard(ReviewScreen* screen) {
  QWidget* modal = screen->sessionModal();
  auto* card = modal ? modal->findChild<ReviewCardContent*>() : nullptr;
  return card && card->isVisible() && !card->viewModel()->isGrading() ? card : nullptr;
}

void BM_ReviewSession500Offline(benchmark::State& state) {
  World& w = world();
  if (w.due.size() < kCards) {
    state.SkipWithError("fewer than 500 due cards");
    return;
  }
  for (auto _ : state) {
    KitWindow window;
    auto* screen = new ReviewScreen(&w.env->clock());
    window.setPage(screen);
    window.show();
    spinUntil([&] { return !screen->viewModel()->isCardsLoading() && !screen->viewModel()->isDecksLoading(); });

    std::vector<double> latencies;
    const double sessionPostsStart = gradePosts(w);
    QElapsedTimer session;
    session.start();
    const double sessionCpuStart = threadCpuSeconds();
    screen->viewModel()->launch(screen->viewModel()->_showReviewCards(w.due), QStringLiteral("bench"));
    ReviewCardContent* previous = nullptr;
    for (int i = 0; i < kCards; ++i) {
      ReviewCardContent* card = nullptr;
      spinUntil([&] { return (card = shownCard(screen)) != nullptr && card != previous; }, std::chrono::seconds(10));
      if (!card) {
        state.SkipWithError("the next card did not show");
        return;
      }
      card->viewModel()->_flipCard();
      QElapsedTimer press;
      press.start();
      card->viewModel()->_grade(true);
      previous = card;
      if (i + 1 < kCards) {
        spinUntil([&] { return shownCard(screen) && shownCard(screen) != previous; }, std::chrono::seconds(10));
        latencies.push_back(press.nsecsElapsed() / 1e6);
      }
    }
    const double sessionSeconds = session.nsecsElapsed() / 1e9;
    const double sessionCpu = threadCpuSeconds() - sessionCpuStart;
    const double sessionPosts = gradePosts(w) - sessionPostsStart;
    state.SetIterationTime(sessionSeconds);
    std::sort(latencies.begin(), latencies.end());
    state.counters["p95_ms"] = latencies.empty() ? 0 : latencies[latencies.size() * 95 / 100];

    const double loopPostsStart = gradePosts(w);
    QElapsedTimer loop;
    loop.start();
    const double loopCpuStart = threadCpuSeconds();
    const ReviewRepository repository(std::nullopt, nullptr, &w.env->clock());
    for (const ReviewCard& card : w.due) awaitTask(repository.answer(card, true, 1000, w.userId));
    const double loopSeconds = loop.nsecsElapsed() / 1e9;
    const double loopCpu = threadCpuSeconds() - loopCpuStart;
    const double loopPosts = gradePosts(w) - loopPostsStart;
    state.counters["vs_repository_loop"] = sessionSeconds / loopSeconds;
    state.counters["loop_ms"] = loopSeconds * 1e3;
    // The same ratio over the GUI thread's CPU time (fsync waits and a busy
    // machine left out).
    state.counters["cpu_vs_repository_loop"] = sessionCpu / loopCpu;
    state.counters["session_cpu_ms_per_card"] = sessionCpu * 1e3 / kCards;
    // The sync attempts that reached the service during each: work the
    // session pays for and the loop, whose answers never yield, does not.
    state.counters["session_sync_posts"] = sessionPosts;
    state.counters["loop_sync_posts"] = loopPosts;
  }
}
BENCHMARK(BM_ReviewSession500Offline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
