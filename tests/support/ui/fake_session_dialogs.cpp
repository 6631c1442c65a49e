/*
 * Stands in for the dialogs of a review session: seams() hands out callbacks that record what they
 * are given. A card modal is a coroutine suspended until modalClosed, while a deck dialog waits
 * only when holdDeckDialogs is set and a summary ends at once. The callbacks capture this object,
 * so it must outlive whatever holds them.
 */
#include "support/ui/fake_session_dialogs.h"

#include "core/base/async.h"

#include <QTimer>

#include <chrono>

ReviewSessionSeams FakeSessionDialogs::seams() {
  ReviewSessionSeams seams;
  seams.showCardModal = [this](ReviewCardArgs args, std::shared_ptr<SessionModalHandle> handle) {
    return showModal(std::move(args), std::move(handle));
  };
  seams.showToast = [this](const PracticeToast& toast) { toasts << toast; };
  seams.showDeckDialog = [this](DeckDetail deck) { return showDeck(std::move(deck)); };
  seams.showSummary = [this](ReviewSummary summary) { return showSummary(std::move(summary)); };
  seams.showManualCardEditor = [this](std::optional<ReviewCard> card, std::optional<DeckDetail> deck) {
    // Card c1 with deck d1 gives "editor:c1@d1"; with neither, the entry is "editor:@".
    calls << QStringLiteral("editor:%1@%2").arg(card ? card->id : QString(), deck ? deck->id : QString());
  };
  seams.deleteManualCard = [this](const ReviewCard& card) { calls << QStringLiteral("delete:") + card.id; };
  seams.relabelCard = [this](const ReviewCard& card, const DeckDetail& deck) {
    calls << QStringLiteral("relabel:%1@%2").arg(card.id, deck.id);
  };
  seams.addCardsToDeck = [this](const DeckDetail& deck) { calls << QStringLiteral("addCards:") + deck.id; };
  return seams;
}

QCoro::Task<void> FakeSessionDialogs::showModal(ReviewCardArgs args, std::shared_ptr<SessionModalHandle> handle) {
  modals << std::move(args);
  isOpen = true;
  // Its own modal only: one shown after it stays.
  const qsizetype index = modals.size() - 1;
  // After two modals, the first closer holds index 0 while the last index is 1, so it does
  // nothing; the second holds 1 and closes.
  handle->setCloser([this, index] {
    if (modals.size() - 1 == index) closeModal();
  });
  auto closing = awaitSignal(this, &FakeSessionDialogs::modalClosed, std::chrono::minutes(10));
  co_await closing;
}

void FakeSessionDialogs::closeModal() {
  if (!isOpen) return;
  // Cleared at once, so a second call before the timer fires does not emit the signal again.
  isOpen = false;
  // A real modal is gone only after its exit transition.
  QTimer::singleShot(0, this, [this] { Q_EMIT modalClosed(); });
}

void FakeSessionDialogs::closeDeckDialog() {
  // The flag stays set here; showDeck clears it when it resumes.
  if (isDeckDialogOpen) QTimer::singleShot(0, this, [this] { Q_EMIT deckDialogClosed(); });
}

Outcome<void> FakeSessionDialogs::grade(bool correct) {
  if (modals.isEmpty()) return {};
  // Grades the modal shown last, even if it has been closed since.
  return awaitTask(modals.last().onGrade(correct));
}

bool FakeSessionDialogs::waitForModal(int n) {
  // Closed modals count towards n, but the wait also needs one to be open now.
  return spinUntil([this, n] { return modals.size() >= n && isOpen; });
}

QStringList FakeSessionDialogs::positions() const {
  QStringList out;
  for (const ReviewCardArgs& args : modals) out << QStringLiteral("%1/%2").arg(args.position).arg(args.total);
  return out;
}

QCoro::Task<std::optional<DeckDialogChoice>> FakeSessionDialogs::showDeck(DeckDetail deck) {
  deckDialogs << std::move(deck);
  if (holdDeckDialogs) {
    isDeckDialogOpen = true;
    auto closing = awaitSignal(this, &FakeSessionDialogs::deckDialogClosed, std::chrono::minutes(10));
    co_await closing;
    isDeckDialogOpen = false;
  }
  // Choices are used up in order, one per dialog; with none left the dialog ends without a choice.
  if (choices.isEmpty()) co_return std::nullopt;
  co_return choices.takeFirst();
}

QCoro::Task<void> FakeSessionDialogs::showSummary(ReviewSummary summary) {
  summaries << std::move(summary);
  co_return;
}
