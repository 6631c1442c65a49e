// The deck and card changes of ReviewScreenViewModel.

#include "core/base/async.h"
#include "core/base/edit_merge.h"
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/practice/practice_card_updates.h"
#include "ui/practice/deck_editor_model.h"
#include "ui/practice/manual_flashcard_dialog_model.h"
#include "ui/practice/review_screen_view_model.h"

#include <exception>
#include <utility>
#include <vector>

namespace practice_management {

// Builds the rows of the label picker. Each row's id is what the picker answers with, and
// sendChosenLabel turns kNoReviewLabel back into no label at all. The check icon marks the card's
// present label; a card whose label is not among the given labels shows no checked row.
PracticeChoice relabelChoice(const ReviewCard& card, const Json& labels) {
  PracticeChoice choice;
  choice.title = QStringLiteral("Change label for ") + card.frontText;
  choice.options.append({QString::fromLatin1(kNoReviewLabel), QStringLiteral("No label"),
                         card.labelId ? QStringLiteral("round/label_off") : QStringLiteral("round/check")});
  // Labels that are not an object, null included, leave the "No label" row as the one choice.
  if (!labels.is_object()) return choice;
  for (auto it = labels.begin(); it != labels.end(); ++it) {
    const QString id = json::toQ(it.key());
    const Json* header = it.value().is_object() ? json::find(it.value(), "header") : nullptr;
    const QString text = header && !header->is_null() ? json::text(*header) : QStringLiteral("Unnamed label");
    // An empty labelId equals no id, so an unlabelled card has its check on the "No label" row
    // alone.
    const bool own = card.labelId == id;
    choice.options.append({id, text, own ? QStringLiteral("round/check") : QStringLiteral("round/label")});
  }
  return choice;
}

// Offers the cards that are not linked to the deck directly; one that the deck holds only through
// its label stays on offer and says so. With deck cards a and b, of which a is linked directly,
// and a, b and c given, the result is b, marked as included by label hint, and c.
QList<AddCardCandidate> addCardCandidates(const QList<ReviewCard>& cards, const DeckDetail& deck) {
  QSet<QString> inDeck;
  for (const ReviewCard& card : deck.cards) inDeck.insert(card.id);
  QList<AddCardCandidate> candidates;
  candidates.reserve(cards.size());
  for (const ReviewCard& card : cards) {
    if (deck.directReviewIds.count(card.id)) continue;
    QStringList parts;
    if (inDeck.contains(card.id)) parts << QStringLiteral("Included by label hint");
    // An empty header is left out, or the joined line would show two separators with nothing
    // between them.
    if (card.labelHeader && !card.labelHeader->isEmpty()) parts << *card.labelHeader;
    parts << QStringLiteral("Box ") + QString::number(card.bucket);
    // A card held by its label, with the header "Verbs" and in box 2, reads "Included by label
    // hint · Verbs · Box 2".
    candidates.append({card.id, card.frontText, parts.join(QStringLiteral(" · "))});
  }
  return candidates;
}

}  // namespace practice_management

// Works on copies of the page's cards and decks and puts both back before one changed() signal, so
// that listeners never see new cards beside old decks. If the computation throws, the page's lists
// stay as they were, and saveManualCard falls back to a reload.
void ReviewScreenViewModel::_upsertCardInView(const ReviewCard& card, const QSet<QString>& deckIds) {
  practice::PracticeLists lists =
      practice::upsertCardInLists({m_cards._allCards(), m_decks}, card, deckIds, now());
  m_cards._setCards(lists.cards);
  m_decks = std::move(lists.decks);
  Q_EMIT changed();
}

// The counterpart of _upsertCardInView for a deleted card: both lists are replaced first, then one
// signal goes out. It changes the view alone; the service and the offline state are handled by
// sendDeleteManualCard before this runs.
void ReviewScreenViewModel::_removeCardFromView(const QString& cardId) {
  practice::PracticeLists lists =
      practice::removeCardFromLists({m_cards._allCards(), m_decks}, cardId, now());
  m_cards._setCards(lists.cards);
  m_decks = std::move(lists.decks);
  Q_EMIT changed();
}

// Each change asks through its dialog, whose answer comes once the dialog
// has faded out; the page may be gone by then. The writes run on copies of
// the services and touch nothing of the page, so that a change confirmed is
// sent whole either way; what follows a write needs the page.

QCoro::Task<void> ReviewScreenViewModel::_showManualCardEditor(std::optional<ReviewCard> card,
                                                               std::optional<DeckDetail> deck) {
  // Without a dialog installed there is no answer to wait for, and the call ends with nothing
  // changed.
  if (!m_management.showManualFlashcardDialog) co_return;
  const std::optional<QString> deckToTick = deck ? std::optional<QString>(deck->id) : std::nullopt;
  // The page's labels may not have arrived yet, or failed with nothing
  // cached, while the card shows its label from the offline state: the
  // dialog is given the card's own label too, or an edit that fixes a typo
  // would clear it and take the card out of the decks that hold it by it.
  Json labels = m_labels;
  // The copy of the labels is extended, not m_labels. Null labels become an object on the first
  // insertion: a card with label l1 and header "Verbs" then gives the dialog one entry, l1, with
  // that header. A label without a header gets a null one, not a missing one.
  if (card && card->labelId && !labels.contains(json::toStd(*card->labelId))) {
    labels[json::toStd(*card->labelId)] =
        Json{{"header", card->labelHeader ? Json(json::toStd(*card->labelHeader)) : Json(nullptr)}};
  }
  using Draft = practice::ManualFlashcardDraft;
  // The first continuation serves a living page and reads the held ids when the answer comes. The
  // second must not touch `this`, so its services and held ids are copied now, while the page
  // certainly exists.
  auto saving = TaskScope::afterDialog<std::optional<Draft>>(
      m_tasks.alive(), m_management.showManualFlashcardDialog(card, m_decks, std::move(labels), deckToTick),
      [this, card](Draft draft) { return saveManualCard(card, std::move(draft)); },
      [service = m_service, repository = m_repository, card, held = heldIdsOf(m_cards._allCards())](Draft draft) {
        return sendManualCardAlone(service, repository, card, std::move(draft), held);
      });
  co_await saving;
}

// Sends one new or edited card and then keeps it in the offline state. It uses nothing of the
// page, and takes its arguments by value because the coroutine can outlive its caller. A failure
// of the service's read or write reaches the caller as an exception; a failure to store the card
// offline is reported through SavedCard::stored.
QCoro::Task<ReviewScreenViewModel::SavedCard> ReviewScreenViewModel::sendManualCard(
    ReviewService service, ReviewRepository repository, QString userId, std::optional<ReviewCard> opened,
    practice::ManualFlashcardDraft draft, HeldIds held) {
  std::optional<ReviewCard> card;
  if (!opened) {
    // The chosen decks and the held ids go out only with a new card; an update below sends the two
    // texts and the label.
    auto creating =
        service.createManualCard(draft.frontText, draft.backText, draft.labelId, draft.deckIds, std::move(held));
    card = co_await creating;
  } else {
    // The request replaces the prompt, the answer and the label together:
    // it starts from the card as the service holds it now, so that what
    // another device changed since the page read it stays, and only what
    // the learner changed in the dialog moves.
    auto reading = service.getAllReviews();
    // If this read fails, the save ends before anything is written.
    const Json all = co_await reading;
    // Three versions meet here: the card as opened, the learner's draft and the service's card of
    // now. If the learner corrects the front "helo" to "hello" and leaves the back at "A", while
    // the service's back has become "B", the request carries "hello" and "B".
    const practice::ManualFlashcardDraft before = ManualFlashcardDialogModel::opened(*opened);
    // Starting from the draft covers a card that the service's list does not contain: the loop
    // then changes nothing and the draft is sent as it stands.
    practice::ManualFlashcardDraft sent = draft;
    for (const ReviewCard& held : ReviewRepository::_cardsFromResponse(all)) {
      if (held.id != opened->id) continue;
      const practice::ManualFlashcardDraft now = ManualFlashcardDialogModel::opened(held);
      sent.frontText = editedOr(before.frontText, draft.frontText, now.frontText);
      sent.backText = editedOr(before.backText, draft.backText, now.backText);
      sent.labelId = editedOr(before.labelId, draft.labelId, now.labelId);
      break;
    }
    auto updating = service.updateManualCard(opened->id, sent.frontText, sent.backText, sent.labelId);
    card = co_await updating;
  }
  // From here on the service holds the card. A later failure is no failed
  // save: reported as one, a retry would store the card a second time.
  SavedCard saved{std::move(*card), true};
  try {
    // The page shows the card as stored: a grade of it still on its way
    // keeps it in the box it moved it to, which the service's copy lacks.
    auto storing = repository.upsertCard(userId, saved.card);
    // Assigned only on success, so that after a failure the result still carries the service's
    // copy of the card.
    saved.card = co_await storing;
  } catch (const std::exception& e) {
    AppLogger::error(QStringLiteral("Could not keep a saved flashcard in the offline state"), e);
    saved.stored = false;
  }
  co_return saved;
}

// The route for an answer that comes after the page has gone. The user is looked up at that
// moment, and nothing is sent if nobody is signed in. The saved card is dropped, as there is no
// view to put it in.
QCoro::Task<void> ReviewScreenViewModel::sendManualCardAlone(ReviewService service,
                                                             ReviewRepository repository,
                                                             std::optional<ReviewCard> opened,
                                                             practice::ManualFlashcardDraft draft,
                                                             HeldIds held) {
  const std::optional<QString> userId = signedInUserId();
  if (!userId) co_return;
  auto sending = sendManualCard(std::move(service), std::move(repository), *userId, std::move(opened),
                                std::move(draft), std::move(held));
  co_await sending;
}

// The route for a living page: saves under the saving barrier, puts the card in the view and
// starts the reloads. The sign-in check comes before setSaving(true), so its early return has
// nothing to undo; the failure exit and the normal end each lift the barrier.
QCoro::Task<void> ReviewScreenViewModel::saveManualCard(std::optional<ReviewCard> opened,
                                                        practice::ManualFlashcardDraft draft) {
  const std::optional<QString> userId = signedInUserId();
  if (!userId) {
    _showDashboardError(QStringLiteral("Sign in to save flashcards."));
    co_return;
  }
  const bool isNew = !opened;
  setSaving(true);
  std::optional<SavedCard> saved;
  try {
    // The draft is copied, not moved, because its deck ids are needed again for the view.
    auto sending = m_tasks.guarded(
        sendManualCard(m_service, m_repository, *userId, opened, draft, heldIdsOf(m_cards._allCards())));
    saved = co_await sending;
  } catch (const std::exception& e) {
    _showDashboardError((isNew ? QStringLiteral("Could not create flashcard: ")
                               : QStringLiteral("Could not update flashcard: ")) +
                        exceptionText(e));
    setSaving(false);
    co_return;
  }
  // Stays true only if the card was both stored offline and shown. Otherwise the page may lack it,
  // and the full card load below makes up for that; the learner is still told that the save
  // worked, since the service has the card.
  bool inStep = saved->stored;
  try {
    _upsertCardInView(saved->card, QSet<QString>(draft.deckIds.cbegin(), draft.deckIds.cend()));
  } catch (const std::exception& e) {
    AppLogger::error(QStringLiteral("Could not show a saved flashcard"), e);
    inStep = false;
  }
  // Despite its name, this call also carries the messages of success.
  _showDashboardError(isNew ? QStringLiteral("Flashcard created.") : QStringLiteral("Flashcard updated."));
  if (!inStep) launch(_loadAllReviews(), QStringLiteral("load cards"));
  // Launched, not awaited: the barrier lifts without waiting for the reloads.
  launch(_loadDecks(), QStringLiteral("load decks"));
  launch(_loadInsights(1), QStringLiteral("load insights"));
  setSaving(false);
}

// Deletes manual cards only; a card of another kind is ignored without a message.
QCoro::Task<void> ReviewScreenViewModel::_deleteManualCard(ReviewCard card) {
  if (!card.isManual() || !m_management.confirm) co_return;
  PracticeConfirm ask;
  ask.title = QStringLiteral("Delete flashcard?");
  ask.text = QLatin1Char('"') + card.frontText +
             QStringLiteral("\" and its review progress will be permanently deleted.");
  ask.confirmLabel = QStringLiteral("Delete");
  ask.confirmKey = QStringLiteral("confirm-delete-manual-card");
  ask.destructive = true;
  // Both continuations ignore their bool, so they rely on afterDialog running them for a confirmed
  // answer alone. Only the card's id is kept for them.
  auto deleting = TaskScope::afterDialog<bool>(
      m_tasks.alive(), m_management.confirm(ask), [this, id = card.id](bool) { return removeManualCard(id); },
      [service = m_service, repository = m_repository, id = card.id](bool) {
        return sendDeleteManualCardAlone(service, repository, id);
      });
  co_await deleting;
}

// The service goes first: if it refuses, the exception leaves the offline copy in place, and the
// card does not vanish here while the service still holds it.
QCoro::Task<void> ReviewScreenViewModel::sendDeleteManualCard(ReviewService service,
                                                              ReviewRepository repository, QString userId,
                                                              QString cardId) {
  auto deleting = service.deleteManualCard(cardId);
  co_await deleting;
  auto removing = repository.removeCard(userId, cardId);
  co_await removing;
}

QCoro::Task<void> ReviewScreenViewModel::sendDeleteManualCardAlone(ReviewService service,
                                                                   ReviewRepository repository,
                                                                   QString cardId) {
  const std::optional<QString> userId = signedInUserId();
  if (!userId) co_return;
  auto deleting = sendDeleteManualCard(std::move(service), std::move(repository), *userId, std::move(cardId));
  co_await deleting;
}

QCoro::Task<void> ReviewScreenViewModel::removeManualCard(QString cardId) {
  const std::optional<QString> userId = signedInUserId();
  if (!userId) co_return;
  setSaving(true);
  try {
    auto deleting = m_tasks.guarded(sendDeleteManualCard(m_service, m_repository, *userId, cardId));
    co_await deleting;
  } catch (const std::exception& e) {
    _showDashboardError(QStringLiteral("Could not delete flashcard: ") + exceptionText(e));
    setSaving(false);
    co_return;
  }
  // runSession checks this set before it shows each card, so a session already running drops the
  // deleted card from its queue. The id goes in only after the deletion went through; a failed one
  // leaves the card reviewable.
  m_deletedCardIds.insert(cardId);
  _removeCardFromView(cardId);
  _showDashboardError(QStringLiteral("Flashcard deleted."));
  launch(_loadDecks(), QStringLiteral("load decks"));
  launch(_loadInsights(1), QStringLiteral("load insights"));
  setSaving(false);
}

QCoro::Task<void> ReviewScreenViewModel::_showDeckEditor(std::optional<DeckDetail> deck) {
  if (!m_management.showDeckEditor) co_return;
  // Keeps the Deck part of the detail, which holds what sendDeck compares the edit with. An empty
  // value means a new deck.
  const std::optional<Deck> opened = deck ? std::optional<Deck>(*deck) : std::nullopt;
  // Both continuations send through sendDeck; with the page alive, afterDeckWrite adds the reload
  // and the error message around it.
  auto saving = TaskScope::afterDialog<std::optional<DeckEditorResult>>(
      m_tasks.alive(), m_management.showDeckEditor(deck, m_labels),
      [this, opened, held = heldIdsOf(m_decks)](DeckEditorResult result) {
        return afterDeckWrite(sendDeck(m_deckService, opened, std::move(result), held), std::nullopt,
                              QStringLiteral("Could not save deck: "));
      },
      [decks = m_deckService, opened, held = heldIdsOf(m_decks)](DeckEditorResult result) {
        return sendDeck(decks, opened, std::move(result), held);
      });
  co_await saving;
}

// Creates the deck if none was opened, else merges the edit into the service's present deck. The
// held ids serve the creation only.
QCoro::Task<void> ReviewScreenViewModel::sendDeck(DeckService decks, std::optional<Deck> opened,
                                                  DeckEditorResult result, HeldIds held) {
  if (opened) {
    // The request replaces the deck's name, description and labels: it
    // starts from the deck as the service holds it now, so that a label
    // linked since the page read it (on another device, or from Settings)
    // stays, and only what the learner changed in the editor moves.
    auto reading = decks.getDeck(opened->id);
    const DeckDetail held = co_await reading;
    const DeckEditorResult before = DeckEditorModel::opened(*opened);
    const DeckEditorResult now = DeckEditorModel::opened(held);
    // If the editor opened with labels a and b, the learner left a and c, and the service now has
    // a, b and d, then a, c and d are sent: b was taken out, c was added, and d came from
    // elsewhere.
    auto updating = decks.updateDeck(opened->id, editedOr(before.name, result.name, held.name),
                                     editedOr(before.description, result.description, now.description),
                                     listAfterEdit(now.labelIds, before.labelIds, result.labelIds));
    co_await updating;
  } else {
    auto creating = decks.createDeck(result.name, result.description, result.labelIds, std::move(held));
    co_await creating;
  }
}

QCoro::Task<void> ReviewScreenViewModel::sendDeleteDeck(DeckService decks, QString deckId) {
  auto deleting = decks.deleteDeck(deckId);
  co_await deleting;
}

// Follows a deck write with the page's own upkeep. A QCoro::Task starts running when it is
// created, so the write is already under way when it arrives here; its exception surfaces at the
// co_await inside the try and is shown with the caller's prefix.
QCoro::Task<void> ReviewScreenViewModel::afterDeckWrite(QCoro::Task<void> write,
                                                        std::optional<QString> deletedId,
                                                        QString errorPrefix) {
  try {
    auto writing = m_tasks.guarded(std::move(write));
    co_await writing;
    // The selection is cleared before the reload, so that the reload does not run with a deleted
    // deck selected. The test of deletedId matters: after a save it is empty, and two empty
    // optionals would compare equal.
    if (deletedId && m_selectedDeckId == deletedId) setSelectedDeckId(std::nullopt);
    auto reloading = m_tasks.guarded(_loadDecks());
    co_await reloading;
  } catch (const std::exception& e) {
    _showDashboardError(errorPrefix + exceptionText(e));
  }
}

// System decks cannot be deleted from here. The id is passed on twice, once for the request and
// once to clear the selection.
QCoro::Task<void> ReviewScreenViewModel::_deleteDeck(DeckDetail deck) {
  if (deck.isSystem || !m_management.confirm) co_return;
  PracticeConfirm ask;
  ask.title = QStringLiteral("Delete ") + deck.name + QLatin1Char('?');
  ask.text = QStringLiteral(
      "The deck will be removed. Its cards and review progress will stay in your shared practice "
      "collection.");
  ask.confirmLabel = QStringLiteral("Delete");
  ask.confirmKey = QStringLiteral("confirm-delete-deck");
  ask.destructive = true;
  auto deleting = TaskScope::afterDialog<bool>(
      m_tasks.alive(), m_management.confirm(ask),
      [this, id = deck.id](bool) {
        return afterDeckWrite(sendDeleteDeck(m_deckService, id), id,
                              QStringLiteral("Could not delete deck: "));
      },
      [decks = m_deckService, id = deck.id](bool) { return sendDeleteDeck(decks, id); });
  co_await deleting;
}

namespace {

// The label and card choices of the deck dialog hand on a close without an
// answer too: the page then opens the deck's dialog again.
template <typename T>
DialogTask<std::optional<std::optional<T>>> closedEitherWay(DialogTask<std::optional<T>> dialog) {
  const std::optional<T> answer = co_await dialog;
  // The outer optional is set in both cases, which makes afterDialog run its continuation; the
  // inner one tells them apart. A close gives a set outer value holding an empty one, and a choice
  // of l1 gives a set outer value holding l1.
  co_return std::optional<std::optional<T>>(answer);
}

}  // namespace

// The deck travels along so that its dialog can be opened again afterwards, whether or not a label
// was chosen. Without the page, only the label change itself is sent.
QCoro::Task<void> ReviewScreenViewModel::_relabelCard(ReviewCard card, DeckDetail deck) {
  if (!m_management.choose) co_return;
  auto relabelling = TaskScope::afterDialog<std::optional<std::optional<QString>>>(
      m_tasks.alive(),
      closedEitherWay(m_management.choose(practice_management::relabelChoice(card, m_labels))),
      [this, card, deck](std::optional<QString> answer) { return relabelChosen(card, deck, answer); },
      [highlights = m_highlightService, highlightId = card.highlightId](std::optional<QString> answer) {
        return sendChosenLabel(highlights, highlightId, answer);
      });
  co_await relabelling;
}

// The label belongs to the source highlight, so the change goes through the highlight service. A
// closed picker or a card without a highlight sends nothing.
QCoro::Task<void> ReviewScreenViewModel::sendChosenLabel(HighlightService highlights,
                                                         std::optional<QString> highlightId,
                                                         std::optional<QString> answer) {
  if (!answer || !highlightId) co_return;
  // An empty label id here means that the label is to be cleared, unlike an empty answer, which
  // means that the picker was closed.
  const std::optional<QString> labelId =
      *answer == QLatin1String(practice_management::kNoReviewLabel) ? std::nullopt : answer;
  auto updating = highlights.updateLabel(*highlightId, labelId);
  co_await updating;
}

QCoro::Task<void> ReviewScreenViewModel::relabelChosen(ReviewCard card, DeckDetail deck,
                                                       std::optional<QString> answer) {
  if (!answer) {
    // _openDeck gives up its turn before it follows a choice, so the deck's dialog can open again
    // here.
    auto reopening = _openDeck(std::move(deck));
    co_await reopening;
    co_return;
  }
  // sendChosenLabel would return without a word for such a card, and the steps below would then
  // pass for a successful change.
  if (!card.highlightId) {
    _showDashboardError(QStringLiteral("This card is missing its source highlight."));
    co_return;
  }
  // Held outside the try so that the deck is reopened after it: an exception from the reopening is
  // not reported as a failed label change.
  std::optional<DeckDetail> again;
  try {
    auto updating = m_tasks.guarded(sendChosenLabel(m_highlightService, card.highlightId, answer));
    co_await updating;
    // A label can decide which decks hold a card, so the cards and the decks are both loaded again
    // before the deck is fetched and reopened.
    std::vector<QCoro::Task<void>> loads;
    loads.push_back(_loadAllReviews());
    loads.push_back(_loadDecks());
    auto reloading = m_tasks.guarded(whenAll(std::move(loads)));
    co_await reloading;
    auto fetch = m_tasks.guarded(m_deckService.getDeck(deck.id));
    again = co_await fetch;
  } catch (const std::exception& e) {
    _showDashboardError(QStringLiteral("Could not change card label: ") + exceptionText(e));
    co_return;
  }
  auto reopening = _openDeck(std::move(*again));
  co_await reopening;
}

QCoro::Task<void> ReviewScreenViewModel::_addCardsToDeck(DeckDetail deck) {
  if (!m_management.chooseCardsToAdd) co_return;
  auto adding = TaskScope::afterDialog<std::optional<std::optional<QStringList>>>(
      m_tasks.alive(),
      closedEitherWay(
          m_management.chooseCardsToAdd(practice_management::addCardCandidates(_allCards(), deck))),
      [this, deck](std::optional<QStringList> chosen) { return addChosenCards(deck, chosen); },
      [decks = m_deckService, deckId = deck.id](std::optional<QStringList> chosen) {
        // A closed picker becomes an empty list, for which sendAdditions sends nothing.
        return sendAdditions(decks, deckId, chosen.value_or(QStringList()));
      });
  co_await adding;
}

// Sends one request for each card and waits for them together. The bool results are not looked at;
// a failure counts only if it arrives as an exception.
QCoro::Task<void> ReviewScreenViewModel::sendAdditions(DeckService decks, QString deckId,
                                                       QStringList cardIds) {
  if (cardIds.isEmpty()) co_return;
  std::vector<QCoro::Task<bool>> additions;
  additions.reserve(static_cast<std::size_t>(cardIds.size()));
  for (const QString& cardId : cardIds) additions.push_back(decks.addReview(deckId, cardId));
  auto adding = whenAll(std::move(additions));
  co_await adding;
}

// Closing the picker and confirming it with nothing chosen come to the same: the deck is shown
// again without a write or a reload.
QCoro::Task<void> ReviewScreenViewModel::addChosenCards(DeckDetail deck, std::optional<QStringList> chosen) {
  if (!chosen || chosen->isEmpty()) {
    auto reopening = _openDeck(std::move(deck));
    co_await reopening;
    co_return;
  }
  try {
    auto adding = m_tasks.guarded(sendAdditions(m_deckService, deck.id, *chosen));
    co_await adding;
  } catch (const std::exception& e) {
    _showDashboardError(QStringLiteral("Could not add cards: ") + exceptionText(e));
    // The additions that went through stay on the service: without a reload
    // the deck's counts would leave them out.
    launch(_loadDecks(), QStringLiteral("load decks"));
    co_return;
  }
  // Kept apart from the additions above, whose failure starts a reload. By now the cards are
  // added, and what can fail is the reload or the fetch itself, so no further load is launched.
  std::optional<DeckDetail> again;
  try {
    auto reloading = m_tasks.guarded(_loadDecks());
    co_await reloading;
    auto fetch = m_tasks.guarded(m_deckService.getDeck(deck.id));
    again = co_await fetch;
  } catch (const std::exception& e) {
    _showDashboardError(QStringLiteral("Could not add cards: ") + exceptionText(e));
    co_return;
  }
  auto reopening = _openDeck(std::move(*again));
  co_await reopening;
}
