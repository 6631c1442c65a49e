#pragma once

// The dialogs and toasts of the practice page's review sessions as
// recorders, for tests of ReviewScreenViewModel without widgets: the card
// modal stays "open" until the session closes it or the test does, the deck
// dialog answers the choices queued for it, and the summary closes at once.

#include "support/core/await.h"
#include "ui/practice/review_session.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class FakeSessionDialogs final : public QObject {
  Q_OBJECT

 public:
  ReviewSessionSeams seams();

  // Grades the card shown as the card does: awaits its grade callback.
  Outcome<void> grade(bool correct);
  // Closes the shown modal otherwise than by a grade (its close button).
  void closeModal();
  // Waits until the n-th modal (counting from 1) is shown.
  bool waitForModal(int n);

  // "<position>/<total>" of every modal asked for, in order.
  QStringList positions() const;

  QList<ReviewCardArgs> modals;
  bool isOpen = false;
  QList<PracticeToast> toasts;
  QList<ReviewSummary> summaries;
  QList<DeckDetail> deckDialogs;
  // The answers of the next deck dialogs, oldest first; closed without a
  // choice when none is queued.
  QList<std::optional<DeckDialogChoice>> choices;
  // When set, a deck dialog stays open until closeDeckDialog().
  bool holdDeckDialogs = false;
  bool isDeckDialogOpen = false;
  void closeDeckDialog();
  // The management operations asked for: "editor:<card id>@<deck id>",
  // "delete:<card id>", "relabel:<card id>@<deck id>", "addCards:<deck id>".
  QStringList calls;

 Q_SIGNALS:
  void modalClosed();
  void deckDialogClosed();

 private:
  QCoro::Task<void> showModal(ReviewCardArgs args, std::shared_ptr<SessionModalHandle> handle);
  QCoro::Task<std::optional<DeckDialogChoice>> showDeck(DeckDetail deck);
  QCoro::Task<void> showSummary(ReviewSummary summary);
};
