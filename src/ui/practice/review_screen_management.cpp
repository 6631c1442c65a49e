// The deck and card changes of ReviewScreenViewModel.

#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "core/practice/practice_card_updates.h"
#include "ui/practice/review_screen_view_model.h"

#include <exception>
#include <utility>

void ReviewScreenViewModel::_upsertCardInView(const ReviewCard& card, const QSet<QString>& deckIds) {
  practice::PracticeLists lists =
      practice::upsertCardInLists({m_cards._allCards(), m_decks}, card, deckIds, now());
  m_cards._setCards(lists.cards);
  m_decks = std::move(lists.decks);
  Q_EMIT changed();
}

void ReviewScreenViewModel::_removeCardFromView(const QString& cardId) {
  practice::PracticeLists lists = practice::removeCardFromLists({m_cards._allCards(), m_decks}, cardId, now());
  m_cards._setCards(lists.cards);
  m_decks = std::move(lists.decks);
  Q_EMIT changed();
}

QCoro::Task<void> ReviewScreenViewModel::_showManualCardEditor(std::optional<ReviewCard> card,
                                                               std::optional<DeckDetail> deck) {
  if (!m_management.showManualFlashcardDialog) co_return;
  const std::optional<QString> deckToTick = deck ? std::optional<QString>(deck->id) : std::nullopt;
  auto dialog = m_tasks.guarded(m_management.showManualFlashcardDialog(card, m_decks, m_labels, deckToTick));
  const std::optional<practice::ManualFlashcardDraft> draft = co_await dialog;
  if (!draft) co_return;
  const std::optional<QString> userId = signedInUserId();
  if (!userId) {
    _showDashboardError(QStringLiteral("Sign in to save flashcards."));
    co_return;
  }
  const bool isNew = !card;
  setSaving(true);
  // The save runs to its end on copies of the services: once started, the
  // service and the offline state keep the card even if the page goes.
  const TaskScope::Alive alive = m_tasks.alive();
  const ReviewService service = m_service;
  const ReviewRepository repository = m_repository;
  std::optional<ReviewCard> saved;
  try {
    if (isNew) {
      auto creating = service.createManualCard(draft->frontText, draft->backText, draft->labelId, draft->deckIds);
      saved = co_await creating;
    } else {
      auto updating = service.updateManualCard(card->id, draft->frontText, draft->backText, draft->labelId);
      saved = co_await updating;
    }
  } catch (const std::exception& e) {
    if (alive) {
      _showDashboardError((isNew ? QStringLiteral("Could not create flashcard: ")
                                 : QStringLiteral("Could not update flashcard: ")) +
                          exceptionText(e));
      setSaving(false);
    }
    co_return;
  }
  // From here on the service holds the card. A later failure is no failed
  // save: reported as one, a retry would store the card a second time.
  bool inStep = true;
  try {
    auto storing = repository.upsertCard(*userId, *saved);
    co_await storing;
  } catch (const std::exception& e) {
    AppLogger::error(QStringLiteral("Could not keep a saved flashcard in the offline state"), e);
    inStep = false;
  }
  if (!alive) co_return;
  try {
    _upsertCardInView(*saved, QSet<QString>(draft->deckIds.cbegin(), draft->deckIds.cend()));
  } catch (const std::exception& e) {
    AppLogger::error(QStringLiteral("Could not show a saved flashcard"), e);
    inStep = false;
  }
  _showDashboardError(isNew ? QStringLiteral("Flashcard created.") : QStringLiteral("Flashcard updated."));
  if (!inStep) launch(_loadAllReviews(), QStringLiteral("load cards"));
  launch(_loadDecks(), QStringLiteral("load decks"));
  launch(_loadInsights(1), QStringLiteral("load insights"));
  setSaving(false);
}

QCoro::Task<void> ReviewScreenViewModel::_deleteManualCard(ReviewCard card) {
  if (!card.isManual() || !m_management.confirm) co_return;
  PracticeConfirm ask;
  ask.title = QStringLiteral("Delete flashcard?");
  ask.text = QLatin1Char('"') + card.frontText + QStringLiteral("\" and its review progress will be permanently deleted.");
  ask.confirmLabel = QStringLiteral("Delete");
  ask.confirmKey = QStringLiteral("confirm-delete-manual-card");
  ask.destructive = true;
  auto asking = m_tasks.guarded(m_management.confirm(ask));
  if (!co_await asking) co_return;
  const std::optional<QString> userId = signedInUserId();
  if (!userId) co_return;
  setSaving(true);
  const TaskScope::Alive alive = m_tasks.alive();
  const ReviewService service = m_service;
  const ReviewRepository repository = m_repository;
  try {
    auto deleting = service.deleteManualCard(card.id);
    co_await deleting;
    auto removing = repository.removeCard(*userId, card.id);
    co_await removing;
  } catch (const std::exception& e) {
    if (alive) {
      _showDashboardError(QStringLiteral("Could not delete flashcard: ") + exceptionText(e));
      setSaving(false);
    }
    co_return;
  }
  if (!alive) co_return;
  _removeCardFromView(card.id);
  _showDashboardError(QStringLiteral("Flashcard deleted."));
  launch(_loadDecks(), QStringLiteral("load decks"));
  launch(_loadInsights(1), QStringLiteral("load insights"));
  setSaving(false);
}
