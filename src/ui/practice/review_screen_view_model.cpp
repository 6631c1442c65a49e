/*
 * Fetches what the practice page shows and applies it to the members its getters read, announcing
 * each applied change through changed(). A load first takes a ticket from its section's TaskScope,
 * then awaits every answer through that ticket, and stores results after the answers they depend
 * on are in. The underscore wrappers run these loads under m_tasks, the scope of the page as a
 * whole, and the refreshes combine several wrappers. A failed cards, decks or insights load sets
 * an error text and leaves the data already shown in place.
 */
#include "ui/practice/review_screen_view_model.h"

#include "core/auth/auth_provider.h"
#include "core/auth/user.h"
#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "core/platform/clock.h"

#include <algorithm>

#include <exception>
#include <utility>
#include <vector>

// Read afresh by each load that needs it and returned as a copy, so one load works with one id
// even if the sign-in state changes while it waits. None means nobody is signed in.
std::optional<QString> ReviewScreenViewModel::signedInUserId() {
  const std::optional<User>& user = AuthProvider::instance().user();
  if (!user) return std::nullopt;
  return user->id;
}

// Valid indexes are 0 to kLength - 1, so 3 is ignored. Choosing the tab already shown emits
// nothing, which lets a listener of indexChanged call back here without looping.
void PracticeTabController::animateTo(int index) {
  if (index < 0 || index >= kLength || index == m_index) return;
  m_index = index;
  Q_EMIT indexChanged(index);
}

// Members are initialised in their declaration order, m_repository before m_service, so zone is
// copied for the repository's ReviewService and moved only at its last use. Swapping those two
// declarations would hand the repository a moved-from zone. m_tabs is freed as a QObject child of
// this object.
ReviewScreenViewModel::ReviewScreenViewModel(const Clock* clock, std::optional<QTimeZone> zone, QObject* parent)
    : QObject(parent),
      m_clock(clock),
      m_repository(ReviewService(clock, zone), nullptr, clock),
      m_service(clock, std::move(zone)),
      m_tabs(new PracticeTabController(this)) {}

ReviewScreenViewModel::~ReviewScreenViewModel() = default;

// The clock is a borrowed pointer, so one passed in must outlive this object; null falls back to
// the process clock.
QDateTime ReviewScreenViewModel::now() const { return (m_clock ? *m_clock : Clock::instance()).now(); }

void ReviewScreenViewModel::start() {
  launch(_loadAllReviews(), QStringLiteral("load cards"));
  launch(_loadLabels(), QStringLiteral("load labels"));
  launch(_loadDecks(), QStringLiteral("load decks"));
  launch(_loadInsights(1), QStringLiteral("load insights"));
  launch(_loadPendingAiCards(), QStringLiteral("load pending AI cards"));
}

QList<ReviewCard> ReviewScreenViewModel::manualCards() const {
  QList<ReviewCard> manual;
  for (const ReviewCard& card : _allCards()) {
    if (card.isManual()) manual.append(card);
  }
  return manual;
}

// Emits even when the id is unchanged, and does not check it against m_decks; the next applied
// deck load drops an id that is not listed.
void ReviewScreenViewModel::setSelectedDeckId(std::optional<QString> deckId) {
  m_selectedDeckId = std::move(deckId);
  Q_EMIT changed();
}

void ReviewScreenViewModel::setSaving(bool saving) {
  if (m_saving == saving) return;
  m_saving = saving;
  Q_EMIT changed();
}

QCoro::Task<void> ReviewScreenViewModel::_loadAllReviews() {
  return m_tasks.finishUnlessGone(loadAllReviews());
}
QCoro::Task<void> ReviewScreenViewModel::_loadCachedCards() {
  return m_tasks.finishUnlessGone(loadCachedCards());
}
QCoro::Task<void> ReviewScreenViewModel::_loadLabels() { return m_tasks.finishUnlessGone(loadLabels()); }
QCoro::Task<void> ReviewScreenViewModel::_loadDecks() { return m_tasks.finishUnlessGone(loadDecks()); }
QCoro::Task<void> ReviewScreenViewModel::_loadInsights(int page) {
  return m_tasks.finishUnlessGone(loadInsights(page));
}
QCoro::Task<void> ReviewScreenViewModel::_loadPendingAiCards() {
  return m_tasks.finishUnlessGone(loadPendingAiCards());
}

// Shows the offline cards first, then replaces them with the refreshed ones. Both steps share one
// ticket, so a newer cards load replaces them together.
QCoro::Task<void> ReviewScreenViewModel::loadAllReviews() {
  // Taken before the sign-in check, so that even a signed-out call replaces a load still running
  // for an earlier user.
  const TaskScope::Load load = m_cardsLoads.startLoad();
  const std::optional<QString> userId = signedInUserId();
  if (!userId) {
    m_cardsLoading = false;
    Q_EMIT changed();
    co_return;
  }
  try {
    auto cachedStep = showCachedCards(load, *userId);
    // Awaited to its end before the refresh starts; side by side, the older cached cards could
    // overwrite the merged ones.
    co_await cachedStep;
    auto refresh = TaskScope::latest(load, m_repository.refreshCards(*userId));
    const QList<ReviewCard> merged = co_await refresh;
    // Counted after the refresh, and nothing is stored until both answers are in, so cards and
    // count change under one signal.
    auto readFailed = TaskScope::latest(load, m_repository.getFailedEventCount(*userId));
    const int failed = co_await readFailed;
    _setCards(merged);
    m_cardsLoading = false;
    m_cardsError.reset();
    m_failedEventCount = failed;
    Q_EMIT changed();
  } catch (const std::exception&) {
    m_cardsLoading = false;
    m_cardsError = QString::fromLatin1(kCardsError);
    Q_EMIT changed();
  }
}

// The id is taken by value because the coroutine may outlive the caller's argument. Failures pass
// to the caller, which decides whether they show.
QCoro::Task<void> ReviewScreenViewModel::showCachedCards(TaskScope::Load load, QString userId) {
  auto readCache = TaskScope::latest(load, m_repository.getCachedCards(userId));
  const QList<ReviewCard> cached = co_await readCache;
  // With nothing cached the loading flag stays set, so the page does not look empty while the
  // refresh is still running.
  if (cached.isEmpty()) co_return;
  auto readFailed = TaskScope::latest(load, m_repository.getFailedEventCount(userId));
  const int failed = co_await readFailed;
  _setCards(cached);
  m_cardsLoading = false;
  m_failedEventCount = failed;
  Q_EMIT changed();
}

QCoro::Task<void> ReviewScreenViewModel::loadCachedCards() {
  const TaskScope::Load load = m_cardsLoads.startLoad();
  const std::optional<QString> userId = signedInUserId();
  if (!userId) co_return;
  try {
    auto cachedStep = showCachedCards(load, *userId);
    co_await cachedStep;
  } catch (const std::exception& e) {
    // The reload that follows shows the cards, or the error.
    AppLogger::warning(QStringLiteral("Could not read the offline review state"),
                       Json{{"error", exceptionText(e).toStdString()}});
  }
}

// This section has no loading flag or error text; the labels shown stay until the new ones replace
// them.
QCoro::Task<void> ReviewScreenViewModel::loadLabels() {
  const TaskScope::Load load = m_labelsLoads.startLoad();
  // Never raises: a failed fetch answers the labels cached before, or none.
  auto read = TaskScope::latest(load, m_labelService.getLabels(true));
  Json labels = co_await read;
  m_labels = std::move(labels);
  Q_EMIT changed();
}

// Runs in steps: send pending grades, list the decks, fetch each deck's details, then merge in the
// offline cards. Signed out, the first step is skipped and the merge gets an empty card index.
QCoro::Task<void> ReviewScreenViewModel::loadDecks() {
  const TaskScope::Load load = m_decksLoads.startLoad();
  m_decksLoading = true;
  Q_EMIT changed();
  try {
    const std::optional<QString> userId = signedInUserId();
    // The decks are read after the pending grades have reached the service.
    if (userId) {
      auto sync = TaskScope::latest(load, m_repository.syncPending(*userId));
      co_await sync;
    }
    auto list = TaskScope::latest(load, m_deckService.listDecks());
    const QList<Deck> decks = co_await list;
    std::vector<QCoro::Task<DeckDetail>> fetches;
    fetches.reserve(static_cast<std::size_t>(decks.size()));
    // QCoro tasks start when called, so the detail requests overlap instead of running one after
    // another.
    for (const Deck& deck : decks) fetches.push_back(m_deckService.getDeck(deck.id));
    auto all = TaskScope::latest(load, whenAll(std::move(fetches)));
    const std::vector<DeckDetail> details = co_await all;
    QList<ReviewCard> cached;
    if (userId) {
      // Read after the deck details have arrived, so the merge uses the offline state as it stands
      // then, not as it was before the requests.
      auto readCache = TaskScope::latest(load, m_repository.getCachedCards(*userId));
      cached = co_await readCache;
    }
    const practice::CachedCardIndex index(cached);
    // Taken once, so that all decks are merged against the same moment.
    const QDateTime at = now();
    QList<DeckDetail> merged;
    merged.reserve(static_cast<qsizetype>(details.size()));
    for (const DeckDetail& deck : details) merged.append(practice::_mergeDeckWithCachedCards(deck, index, at));
    applyDecks(std::move(merged));
  } catch (const std::exception&) {
    m_decksError = QString::fromLatin1(kDecksError);
    m_decksLoading = false;
    Q_EMIT changed();
  }
}

// The selection is checked against the new list before the signal, so listeners do not see a
// selected id without its deck. With "b" selected and a new list of "a" and "c", the selection is
// cleared.
void ReviewScreenViewModel::applyDecks(QList<DeckDetail> decks) {
  m_decks = std::move(decks);
  m_decksError.reset();
  m_decksLoading = false;
  if (m_selectedDeckId) {
    const bool listed = std::any_of(m_decks.cbegin(), m_decks.cend(),
                                    [this](const DeckDetail& deck) { return deck.id == *m_selectedDeckId; });
    if (!listed) m_selectedDeckId.reset();
  }
  Q_EMIT changed();
}

// Statistics and history are applied together or not at all. If the statistics fail and the
// history arrives, both keep their former values and the error is shown.
QCoro::Task<void> ReviewScreenViewModel::loadInsights(int page) {
  const TaskScope::Load load = m_insightsLoads.startLoad();
  m_insightsLoading = true;
  Q_EMIT changed();
  // Both requests are under way before either answer is awaited.
  QCoro::Task<ReviewStats> statsRequest = m_service.getTypedReviewStats();
  QCoro::Task<ReviewHistoryPage> historyRequest = m_service.getReviewHistory(page);
  std::optional<ReviewStats> stats;
  // Holds the failure past its handler, since C++ does not allow co_await inside a catch block.
  std::exception_ptr statsFailure;
  try {
    auto statsStep = TaskScope::latest(load, std::move(statsRequest));
    stats = co_await statsStep;
  } catch (const std::exception&) {
    // The history's answer is still awaited; the failure decides afterwards.
    statsFailure = std::current_exception();
  }
  try {
    auto historyStep = TaskScope::latest(load, std::move(historyRequest));
    ReviewHistoryPage history = co_await historyStep;
    // Must come before the assignments below, or a new history page would appear beside old
    // statistics.
    if (statsFailure) std::rethrow_exception(statsFailure);
    m_stats = std::move(stats);
    m_historyPage = std::move(history);
    m_insightsError.reset();
    m_insightsLoading = false;
    Q_EMIT changed();
  } catch (const std::exception&) {
    m_insightsError = QString::fromLatin1(kInsightsError);
    m_insightsLoading = false;
    Q_EMIT changed();
  }
}

QCoro::Task<void> ReviewScreenViewModel::loadPendingAiCards() {
  const TaskScope::Load load = m_pendingLoads.startLoad();
  try {
    auto count = TaskScope::latest(load, m_aiCardService.countPending());
    const int pending = co_await count;
    m_pendingAiCount = pending;
    Q_EMIT changed();
  } catch (const std::exception&) {
    // The badge keeps the count shown so far.
  }
}

QCoro::Task<void> ReviewScreenViewModel::_refreshDashboard() {
  std::vector<QCoro::Task<void>> loads;
  loads.push_back(_loadAllReviews());
  loads.push_back(_loadLabels());
  loads.push_back(_loadDecks());
  // Reloads the page the user is on: with page 3 shown it asks for 3 again, whereas start() asks
  // for 1.
  loads.push_back(_loadInsights(shownHistoryPage()));
  loads.push_back(_loadPendingAiCards());
  auto all = whenAll(std::move(loads));
  co_await all;
}

// Leaves labels, decks and the pending count as they are.
QCoro::Task<void> ReviewScreenViewModel::_refreshTodayTab() {
  std::vector<QCoro::Task<void>> loads;
  loads.push_back(_loadAllReviews());
  loads.push_back(_loadInsights(shownHistoryPage()));
  auto all = whenAll(std::move(loads));
  co_await all;
}

void ReviewScreenViewModel::_onAiPendingChanged(int count) {
  // Compared before m_pendingAiCount is overwritten below. Going from 5 to 3 reloads, while going
  // from 3 to 5 only updates the number.
  if (count < m_pendingAiCount) {
    launch(_loadAllReviews(), QStringLiteral("load cards"));
    launch(_loadDecks(), QStringLiteral("load decks"));
  }
  // The view's fresh count outranks a count request still under way.
  m_pendingLoads.startLoad();
  m_pendingAiCount = count;
  Q_EMIT changed();
}

void ReviewScreenViewModel::_showDashboardError(const QString& message) { Q_EMIT noticeRequested(message); }
