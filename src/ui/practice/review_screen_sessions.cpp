// The review sessions and the deck dialog of ReviewScreenViewModel.

#include "core/auth/auth_provider.h"
#include "core/auth/user.h"
#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "core/practice/practice_cards.h"
#include "core/review/leitner_scheduler.h"
#include "core/review/review_session.h"
#include "ui/practice/review_screen_view_model.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

// What the cards of one session share: the first-time grades stored so far,
// and the ids of the cards that the offline state held as it began.
struct ReviewScreenViewModel::SessionRun {
  int recorded = 0;
  QSet<QString> storedIds;
};

// One card on view: its entry, the moment it was asked for (the response
// time counts from there), its own modal, and what its grade decided.
struct ReviewScreenViewModel::SessionModal {
  SessionModal(ReviewSessionEntry shownEntry, std::shared_ptr<SessionRun> sessionRun)
      : entry(std::move(shownEntry)), run(std::move(sessionRun)) {
    shown.start();
  }
  ReviewSessionEntry entry;
  std::shared_ptr<SessionRun> run;
  std::shared_ptr<SessionModalHandle> handle = std::make_shared<SessionModalHandle>();
  QElapsedTimer shown;
  bool open = true;
  bool grading = false;
  std::optional<SessionGrade> outcome;
};

namespace {

QCoro::Task<void> nothingToDo() { co_return; }

}  // namespace

void ReviewScreenViewModel::toast(const PracticeToast& shown) const {
  if (m_seams.showToast) m_seams.showToast(shown);
}

QCoro::Task<void> ReviewScreenViewModel::_openDeck(DeckDetail deck) {
  // Never over a session: its grades and the dialog's changes would cross.
  if (isSessionActive()) co_return;
  // Nor over another deck dialog (a double click on a deck): the lower one
  // would keep the deck as it was, and acting on it would fail.
  std::optional<OneAtATime::Turn> turn = m_deckOpenings.tryStart();
  if (!turn) co_return;
  std::optional<DeckDetail> fresh;
  try {
    auto fetch = m_tasks.guarded(m_deckService.getDeck(deck.id));
    DeckDetail fetched = co_await fetch;
    if (const std::optional<QString> userId = signedInUserId()) {
      auto readCache = m_tasks.guarded(m_repository.getCachedCards(*userId));
      const QList<ReviewCard> cached = co_await readCache;
      fetched = practice::_mergeDeckWithCachedCards(fetched, practice::CachedCardIndex(cached), now());
    }
    fresh = std::move(fetched);
  } catch (const std::exception& e) {
    _showDashboardError(QStringLiteral("Could not open deck: ") + exceptionText(e));
    co_return;
  }
  // A session may have started while the deck was fetched.
  if (!m_seams.showDeckDialog || isSessionActive()) co_return;
  // The dialog answers once it has faded out: a card removed from the deck
  // there is removed also when the page closed meanwhile. `turn` lives in
  // this frame, which waits for the answer.
  auto following = TaskScope::afterDialog<std::optional<DeckDialogChoice>>(
      m_tasks.alive(), m_seams.showDeckDialog(*fresh),
      [this, &turn, deck = *fresh](DeckDialogChoice choice) {
        // The dialog has closed: what the choice leads to may open a deck again.
        turn->finish();
        return followDeckChoice(deck, std::move(choice));
      },
      [decks = m_deckService, deckId = fresh->id](DeckDialogChoice choice) {
        const bool removal = choice.kind == DeckDialogChoice::Kind::cardAction &&
                             choice.action == QLatin1String("remove") && choice.card;
        return removal ? sendRemoval(decks, deckId, choice.card->id) : nothingToDo();
      });
  co_await following;
}

QCoro::Task<void> ReviewScreenViewModel::sendRemoval(DeckService decks, QString deckId, QString cardId) {
  auto removing = decks.removeReview(std::move(deckId), std::move(cardId));
  co_await removing;
}

QCoro::Task<void> ReviewScreenViewModel::followDeckChoice(DeckDetail deck, DeckDialogChoice choice) {
  switch (choice.kind) {
    case DeckDialogChoice::Kind::createFlashcard:
      if (m_seams.showManualCardEditor) m_seams.showManualCardEditor(std::nullopt, deck);
      co_return;
    case DeckDialogChoice::Kind::manageCards:
      if (m_seams.addCardsToDeck) m_seams.addCardsToDeck(deck);
      co_return;
    case DeckDialogChoice::Kind::review: {
      auto starting = _startDeck(std::move(deck));
      co_await starting;
      co_return;
    }
    case DeckDialogChoice::Kind::cardAction:
      break;
  }
  if (!choice.card) co_return;
  const ReviewCard& card = *choice.card;
  if (choice.action == QLatin1String("edit")) {
    if (m_seams.showManualCardEditor) m_seams.showManualCardEditor(card, std::nullopt);
  } else if (choice.action == QLatin1String("delete")) {
    if (m_seams.deleteManualCard) m_seams.deleteManualCard(card);
  } else if (choice.action == QLatin1String("label")) {
    if (m_seams.relabelCard) m_seams.relabelCard(card, deck);
  } else if (choice.action == QLatin1String("remove")) {
    auto removing = removeDirectConnection(std::move(deck), card);
    co_await removing;
  }
}

QCoro::Task<void> ReviewScreenViewModel::removeDirectConnection(DeckDetail deck, ReviewCard card) {
  std::optional<DeckDetail> again;
  try {
    auto removing = m_tasks.guarded(sendRemoval(m_deckService, deck.id, card.id));
    co_await removing;
    auto reloading = m_tasks.guarded(_loadDecks());
    co_await reloading;
    auto fetch = m_tasks.guarded(m_deckService.getDeck(deck.id));
    again = co_await fetch;
  } catch (const std::exception& e) {
    _showDashboardError(QStringLiteral("Could not remove card: ") + exceptionText(e));
    co_return;
  }
  auto reopening = _openDeck(std::move(*again));
  co_await reopening;
}

QCoro::Task<void> ReviewScreenViewModel::_startDeck(DeckDetail deck) {
  const std::optional<OneAtATime::Turn> claim = m_sessions.tryStart();
  if (!claim) co_return;
  QList<ReviewCard> due;
  try {
    const std::optional<QString> userId = signedInUserId();
    if (userId) {
      auto sync = m_tasks.guarded(m_repository.syncPending(*userId));
      co_await sync;
    }
    auto fetch = m_tasks.guarded(m_deckService.getDueQueue(deck.id));
    const QList<ReviewCard> queue = co_await fetch;
    QList<ReviewCard> cached;
    if (userId) {
      auto readCache = m_tasks.guarded(m_repository.getCachedCards(*userId));
      cached = co_await readCache;
    }
    const practice::CachedCardIndex index(cached);
    QList<ReviewCard> cards;
    cards.reserve(queue.size());
    for (const ReviewCard& card : queue) {
      const ReviewCard* stored = index.find(card.id);
      if (stored && stored->stateVersion >= card.stateVersion) {
        cards.append(*stored);
        continue;
      }
      // Graded on another device since this one stored it: grading the
      // stale copy would send a stale expected version, which the service
      // refuses, and the learner's grade would be set aside.
      if (stored && userId) {
        // A grade of it still waiting here keeps the stored place.
        auto storing = m_tasks.guarded(m_repository.upsertCard(*userId, card));
        const ReviewCard kept = co_await storing;
        cards.append(kept);
        continue;
      }
      cards.append(card);
    }
    due = dueReviewCards(cards, now());
  } catch (const std::exception& e) {
    _showDashboardError(QStringLiteral("Could not start deck review: ") + exceptionText(e));
    co_return;
  }
  if (due.isEmpty()) {
    _showDashboardError(QStringLiteral("This deck has no cards due right now."));
    auto reloading = m_tasks.guarded(_loadDecks());
    co_await reloading;
    co_return;
  }
  auto session = runSession(std::move(due));
  co_await session;
}

QCoro::Task<void> ReviewScreenViewModel::_showReviewCards(QList<ReviewCard> cards) {
  const std::optional<OneAtATime::Turn> claim = m_sessions.tryStart();
  if (!claim) co_return;
  auto session = runSession(std::move(cards));
  co_await session;
}

QCoro::Task<void> ReviewScreenViewModel::runSession(QList<ReviewCard> cards) {
  ReviewSessionQueue queue(cards, now());
  if (queue.isComplete()) co_return;
  ReviewSummary summary;
  auto run = std::make_shared<SessionRun>();
  if (const std::optional<QString> userId = signedInUserId()) {
    auto readCache = m_tasks.guarded(m_repository.getCachedCards(*userId));
    const QList<ReviewCard> stored = co_await readCache;
    for (const ReviewCard& card : stored) run->storedIds.insert(card.id);
  }
  while (const ReviewSessionEntry* current = queue.current()) {
    if (m_deletedCardIds.contains(current->card.id)) {
      queue.dropCurrent();
      continue;
    }
    const ReviewSessionEntry entry = *current;
    auto showing = m_tasks.viewOnly(
        _showReviewCardModal(entry, queue.cursor() + 1, static_cast<int>(queue.entries().size()), run));
    const std::optional<SessionGrade> grade = co_await showing;
    if (!grade) {
      // Closed before its end: no further card and no summary, but the
      // grades given so far must show on the page, or the cards would stand
      // due in their old boxes and a second review would grade them twice.
      if (run->recorded > 0)
        launch(_refreshAfterReviewSession(), QStringLiteral("refresh after review session"));
      co_return;
    }
    if (grade->removed) {
      queue.dropCurrent();
      continue;
    }
    if (!entry.isRetry) {
      ++(grade->correct ? summary.correct : summary.incorrect);
      auto it = std::find_if(summary.boxCounts.begin(), summary.boxCounts.end(),
                             [&grade](const QPair<int, int>& count) { return count.first == grade->box; });
      if (it == summary.boxCounts.end())
        summary.boxCounts.append({grade->box, 1});
      else
        ++it->second;
    }
    queue.recordGrade(grade->correct);
  }
  summary.total = queue.primaryTotal();
  launch(_refreshAfterReviewSession(), QStringLiteral("refresh after review session"));
  if (!m_seams.showSummary) co_return;
  auto showing = m_tasks.viewOnly(m_seams.showSummary(summary));
  co_await showing;
}

DialogTask<std::optional<ReviewScreenViewModel::SessionGrade>> ReviewScreenViewModel::_showReviewCardModal(
    ReviewSessionEntry entry, int position, int total, std::shared_ptr<SessionRun> run) {
  auto modal = std::make_shared<SessionModal>(entry, std::move(run));
  const std::optional<User>& user = AuthProvider::instance().user();
  const ReviewCard& card = entry.card;
  ReviewCardArgs args;
  args.frontText = card.frontText;
  args.backText = card.backText;
  args.isManual = card.isManual();
  args.labelHeader = card.labelHeader;
  args.isRetry = entry.isRetry;
  args.video = card.video;
  if (card.subtitleContext) args.sourceSentence = card.subtitleContext->toJson();
  args.timestamp = card.timestamp;
  args.studyLanguage = user && !user->studyLanguage.isEmpty() ? user->studyLanguage : QStringLiteral("en");
  args.translationLanguage =
      user && !user->translationLanguage.isEmpty() ? user->translationLanguage : QStringLiteral("fa");
  args.position = position;
  args.total = total;
  args.box = card.bucket;
  // The card may outlive the page in the overlay: it then grades nothing.
  args.onGrade = [self = QPointer<ReviewScreenViewModel>(this), modal](bool correct) {
    return self ? self->gradeEntry(modal, correct) : nothingToDo();
  };
  if (!m_seams.showCardModal) co_return std::nullopt;
  auto showing = m_seams.showCardModal(std::move(args), modal->handle);
  co_await showing;
  modal->open = false;
  co_return modal->outcome;
}

QCoro::Task<void> ReviewScreenViewModel::gradeEntry(std::shared_ptr<SessionModal> modal, bool correct) {
  if (modal->grading || !modal->open || modal->outcome) co_return;
  const TaskScope::Alive alive = m_tasks.alive();
  int newBox = modal->entry.card.bucket;
  if (!modal->entry.isRetry) {
    const std::optional<QString> userId = signedInUserId();
    if (!userId) co_return;
    modal->grading = true;
    try {
      const ReviewCard& card = modal->entry.card;
      const qint64 elapsed = modal->shown.elapsed();
      // A card that the offline state held when the session began and no
      // longer holds was deleted: grading it would store it again, and its
      // grade would be refused.
      std::optional<ReviewGradeEvent> event;
      if (modal->run->storedIds.contains(card.id)) {
        auto answering = m_repository.answerIfStored(card, correct, elapsed, *userId);
        event = co_await answering;
      } else {
        auto answering = m_repository.answer(card, correct, elapsed, *userId);
        event = co_await answering;
      }
      if (!event) {
        modal->grading = false;
        if (!alive || !modal->open) co_return;
        modal->outcome = SessionGrade{correct, newBox, true};
        modal->handle->close();
        co_return;
      }
      ++modal->run->recorded;
      // The page is gone: the grade is stored and will be sent; nothing to show.
      if (!alive) co_return;
      // What was recorded: the stored card, which may stand elsewhere than
      // the session's copy of it.
      newBox = event->localBucket;
      _showBucketChangeFeedback(event->previousBucket, event->localBucket, correct);
    } catch (const std::exception& e) {
      modal->grading = false;
      if (!alive) co_return;
      toast({QStringLiteral("Failed to grade practice item: ") + exceptionText(e)});
      co_return;
    }
    modal->grading = false;
  }
  if (!modal->open) co_return;
  modal->outcome = SessionGrade{correct, newBox};
  modal->handle->close();
}

void ReviewScreenViewModel::_showBucketChangeFeedback(int previousBox, int newBox, bool correct) {
  toast(bucketChangeFeedback(previousBox, newBox, correct));
}

QCoro::Task<void> ReviewScreenViewModel::_refreshAfterReviewSession() {
  // The session's grades are in the offline state already: shown at once,
  // the page never offers a graded card as due while the grades are sent
  // (which can take as long as the service takes to answer).
  auto cached = _loadCachedCards();
  co_await cached;
  if (const std::optional<QString> userId = signedInUserId()) {
    try {
      auto sync = m_tasks.guarded(m_repository.syncPending(*userId));
      co_await sync;
    } catch (const std::exception& e) {
      // Offline or refused: the loads still show the offline state.
      AppLogger::warning(QStringLiteral("Review sync before the refresh failed"),
                         Json{{"error", exceptionText(e).toStdString()}});
    }
  }
  std::vector<QCoro::Task<void>> loads;
  loads.push_back(_loadAllReviews());
  loads.push_back(_loadDecks());
  loads.push_back(_loadInsights(1));
  auto all = whenAll(std::move(loads));
  co_await all;
}
