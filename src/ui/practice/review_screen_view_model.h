#pragma once

// The state and the loads of the practice page ("/review"), without
// widgets: the cards by Leitner box (shown from the offline state first,
// then refreshed), the labels, the decks merged with the offline cards, the
// statistics and one page of history, the selected deck of the Today tab,
// each section's error and loading flag, the saving flag of a flashcard
// change, the number of refused grades and of pending AI suggestions, and
// the tab shown. Every applied result emits changed() once; notices go out
// through noticeRequested().
//
// It also runs the review sessions and the deck dialog: a deck opened
// afresh, a deck's due cards started, one session card by card with its
// grading toasts and summary, and the refresh after it. The dialogs and the
// toasts are reached through ReviewSessionSeams.
//
// Each section (cards, decks, insights, labels, pending count) applies only
// its newest load: an older load that answers later changes nothing, though
// it still runs to its end (the repository finishes its work).

#include "core/ai_cards/ai_card_service.h"
#include "core/base/async.h"
#include "core/base/json.h"
#include "core/decks/deck.h"
#include "core/decks/deck_service.h"
#include "core/labels/label_service.h"
#include "core/practice/practice_cards.h"
#include "core/review/review.h"
#include "core/review/review_repository.h"
#include "core/review/review_service.h"
#include "core/subtitles/highlight_service.h"
#include "ui/practice/practice_management.h"
#include "ui/practice/review_session.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <memory>
#include <optional>

class Clock;
struct ReviewSessionEntry;

// The page's three tabs: which one is shown. Changed by a tap on the strip,
// the keyboard or code; everything that shows a tab follows indexChanged.
class PracticeTabController final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PracticeTabController)

 public:
  static constexpr int kLength = 3;

  explicit PracticeTabController(QObject* parent = nullptr) : QObject(parent) {}
  int index() const { return m_index; }
  int length() const { return kLength; }
  // Out-of-range indexes are ignored.
  void animateTo(int index);

 Q_SIGNALS:
  void indexChanged(int index);

 private:
  int m_index = 0;
};

class ReviewScreenViewModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReviewScreenViewModel)

 public:
  static constexpr const char* kCardsError = "Could not refresh practice items.";
  static constexpr const char* kDecksError = "Could not load decks.";
  static constexpr const char* kInsightsError = "Could not load review insights.";

  // `clock` and `zone`: the statistics' time zone offset and "due now"
  // (process clock and system zone by default).
  explicit ReviewScreenViewModel(const Clock* clock = nullptr, std::optional<QTimeZone> zone = std::nullopt,
                                 QObject* parent = nullptr);
  ~ReviewScreenViewModel() override;

  // Starts the five loads in their order, none awaited.
  void start();

  PracticeTabController* _tabController() const { return m_tabs; }

  QList<ReviewCard> _allCards() const { return m_cards._allCards(); }
  int _getTotalReviews() const { return m_cards._getTotalReviews(); }
  void _setCards(const QList<ReviewCard>& cards) { m_cards._setCards(cards); }
  const practice::CardBoxes& cardBoxes() const { return m_cards; }
  // The manual cards of _allCards, in that order.
  QList<ReviewCard> manualCards() const;

  // Label id -> label object, in the label cache's order.
  const Json& labels() const { return m_labels; }
  const QList<DeckDetail>& decks() const { return m_decks; }
  const std::optional<ReviewStats>& stats() const { return m_stats; }
  const std::optional<ReviewHistoryPage>& historyPage() const { return m_historyPage; }
  // The history page shown, 1 when none is.
  int shownHistoryPage() const { return m_historyPage ? m_historyPage->page : 1; }
  const std::optional<QString>& selectedDeckId() const { return m_selectedDeckId; }
  void setSelectedDeckId(std::optional<QString> deckId);

  const std::optional<QString>& cardsError() const { return m_cardsError; }
  const std::optional<QString>& decksError() const { return m_decksError; }
  const std::optional<QString>& insightsError() const { return m_insightsError; }
  bool isCardsLoading() const { return m_cardsLoading; }
  bool isDecksLoading() const { return m_decksLoading; }
  bool isInsightsLoading() const { return m_insightsLoading; }
  bool isSaving() const { return m_saving; }
  void setSaving(bool saving);
  int failedEventCount() const { return m_failedEventCount; }
  int pendingAiCount() const { return m_pendingAiCount; }

  // The loads. Each completes when its work is done; one replaced by a newer
  // load of its section completes without applying anything.
  QCoro::Task<void> _loadAllReviews();
  QCoro::Task<void> _loadLabels();
  QCoro::Task<void> _loadDecks();
  QCoro::Task<void> _loadInsights(int page = 1);
  QCoro::Task<void> _loadPendingAiCards();
  // All five at once (the history page shown); completes when all have.
  QCoro::Task<void> _refreshDashboard();
  // Cards and insights at once; completes when both have.
  QCoro::Task<void> _refreshTodayTab();
  // The suggestions view's count: a drop reloads the cards and the decks.
  void _onAiPendingChanged(int count);
  void _showDashboardError(const QString& message);

  // Review sessions and the deck dialog. Each runs to its end (or until
  // the page is gone); failures end as notices. One review at a time: from
  // a start until its session has ended (summary included), a further
  // start does nothing, asks nothing of the service and shows nothing, and
  // the deck dialog is not opened. One deck at a time: from an opening
  // until its dialog has closed, a further opening does nothing.
  void setSessionSeams(ReviewSessionSeams seams) { m_seams = std::move(seams); }
  QCoro::Task<void> _openDeck(DeckDetail deck);
  QCoro::Task<void> _startDeck(DeckDetail deck);
  // Completes when the session has ended (after its summary, if it had one).
  QCoro::Task<void> _showReviewCards(QList<ReviewCard> cards);
  // A session is starting (waiting for its queue) or running.
  bool isSessionActive() const { return m_sessions.busy(); }
  void _showBucketChangeFeedback(int previousBox, int newBox, bool correct);
  QCoro::Task<void> _refreshAfterReviewSession();

  // Deck and card changes. Each runs to its end; failures end as notices.
  // A change confirmed in its dialog is sent even when the page goes while
  // the dialog fades out, and a flashcard change that the service has taken
  // is kept by the offline state too; only what follows needs the page.
  void setManagementSeams(PracticeManagementSeams seams) { m_management = std::move(seams); }
  QCoro::Task<void> _showManualCardEditor(std::optional<ReviewCard> card = std::nullopt,
                                          std::optional<DeckDetail> deck = std::nullopt);
  QCoro::Task<void> _deleteManualCard(ReviewCard card);
  QCoro::Task<void> _showDeckEditor(std::optional<DeckDetail> deck = std::nullopt);
  QCoro::Task<void> _deleteDeck(DeckDetail deck);
  // From the deck dialog, which has closed: it opens again afterwards.
  QCoro::Task<void> _relabelCard(ReviewCard card, DeckDetail deck);
  QCoro::Task<void> _addCardsToDeck(DeckDetail deck);
  // The page's lists after a flashcard change, before the reloads answer;
  // each emits changed() once.
  void _upsertCardInView(const ReviewCard& card, const QSet<QString>& deckIds);
  void _removeCardFromView(const QString& cardId);

  // Runs a task of the page for as long as the page lives.
  void launch(QCoro::Task<void> task, const QString& what) { m_tasks.launch(std::move(task), what); }

  // The services made with the page, for the operations of the page.
  const ReviewRepository& repository() const { return m_repository; }
  const ReviewService& reviewService() const { return m_service; }
  DeckService& deckService() { return m_deckService; }
  const LabelService& labelService() const { return m_labelService; }
  const HighlightService& highlightService() const { return m_highlightService; }
  AICardService& aiCardService() { return m_aiCardService; }
  QDateTime now() const;

 Q_SIGNALS:
  void changed();
  // A notice for the page to show (info, 3 seconds).
  void noticeRequested(const QString& message);

 private:
  QCoro::Task<void> loadAllReviews();
  // The cached step of the cards load: the offline state's cards and the
  // failed count, when it holds any cards.
  QCoro::Task<void> showCachedCards(TaskScope::Load load, QString userId);
  // That step alone, as a load of the cards section of its own (it
  // replaces a cards load under way; a failure is only logged).
  QCoro::Task<void> loadCachedCards();
  QCoro::Task<void> _loadCachedCards();
  QCoro::Task<void> loadLabels();
  QCoro::Task<void> loadDecks();
  QCoro::Task<void> loadInsights(int page);
  QCoro::Task<void> loadPendingAiCards();
  void applyDecks(QList<DeckDetail> decks);
  static std::optional<QString> signedInUserId();

  struct SessionModal;
  struct SessionRun;
  // The grade that closed the modal (answer, box the card now stands in),
  // or none when it was closed otherwise. `removed`: the card was deleted
  // while it was on view, and nothing was graded.
  struct SessionGrade {
    bool correct = false;
    int box = 1;
    bool removed = false;
  };
  // The session itself, once it may start.
  QCoro::Task<void> runSession(QList<ReviewCard> cards);
  DialogTask<std::optional<SessionGrade>> _showReviewCardModal(ReviewSessionEntry entry, int position,
                                                               int total, std::shared_ptr<SessionRun> run);
  QCoro::Task<void> gradeEntry(std::shared_ptr<SessionModal> modal, bool correct);
  QCoro::Task<void> followDeckChoice(DeckDetail deck, DeckDialogChoice choice);
  QCoro::Task<void> removeDirectConnection(DeckDetail deck, ReviewCard card);
  void toast(const PracticeToast& shown) const;

  // The writes of the deck and flashcard changes, on copies of the services:
  // they touch nothing of the page, so that a change once confirmed is sent
  // whole. The ..Alone ones are for a page gone while the dialog closed.
  struct SavedCard {
    // As the offline state holds it; as the service answered it when it
    // could not be stored.
    ReviewCard card;
    bool stored = true;  // the offline state holds it too
  };
  // The service first, then the offline state; throws only when the service
  // refuses.
  // `opened`: the card as the edit dialog opened on it; none for a new card.
  // `held`: the cards the page held before, none of them a card made now.
  static QCoro::Task<SavedCard> sendManualCard(ReviewService service, ReviewRepository repository,
                                               QString userId, std::optional<ReviewCard> opened,
                                               practice::ManualFlashcardDraft draft, HeldIds held);
  static QCoro::Task<void> sendManualCardAlone(ReviewService service, ReviewRepository repository,
                                               std::optional<ReviewCard> opened,
                                               practice::ManualFlashcardDraft draft, HeldIds held);
  static QCoro::Task<void> sendDeleteManualCard(ReviewService service, ReviewRepository repository,
                                                QString userId, QString cardId);
  static QCoro::Task<void> sendDeleteManualCardAlone(ReviewService service, ReviewRepository repository,
                                                     QString cardId);
  // `opened`: the deck as the editor opened on it; none for a new deck.
  static QCoro::Task<void> sendDeck(DeckService decks, std::optional<Deck> opened, DeckEditorResult result,
                                    HeldIds held);
  static QCoro::Task<void> sendDeleteDeck(DeckService decks, QString deckId);
  // Nothing without an answer or a highlight.
  static QCoro::Task<void> sendChosenLabel(HighlightService highlights, std::optional<QString> highlightId,
                                           std::optional<QString> answer);
  // A card's direct connection to the deck, from the deck dialog.
  static QCoro::Task<void> sendRemoval(DeckService decks, QString deckId, QString cardId);
  // The additions side by side; fails once all have answered.
  static QCoro::Task<void> sendAdditions(DeckService decks, QString deckId, QStringList cardIds);
  // The same writes with the page there, then what the page shows of them.
  QCoro::Task<void> saveManualCard(std::optional<ReviewCard> opened, practice::ManualFlashcardDraft draft);
  QCoro::Task<void> removeManualCard(QString cardId);
  // None: closed without a choice, and the deck's dialog opens again.
  QCoro::Task<void> relabelChosen(ReviewCard card, DeckDetail deck, std::optional<QString> answer);
  QCoro::Task<void> addChosenCards(DeckDetail deck, std::optional<QStringList> chosen);
  // `deletedId`: the deck the write deletes, unselected once it is gone.
  QCoro::Task<void> afterDeckWrite(QCoro::Task<void> write, std::optional<QString> deletedId,
                                   QString errorPrefix);

  const Clock* m_clock;
  ReviewRepository m_repository;
  ReviewService m_service;
  DeckService m_deckService;
  LabelService m_labelService;
  HighlightService m_highlightService;
  AICardService m_aiCardService;
  PracticeTabController* m_tabs;

  practice::CardBoxes m_cards;
  Json m_labels = Json::object();
  QList<DeckDetail> m_decks;
  std::optional<ReviewStats> m_stats;
  std::optional<ReviewHistoryPage> m_historyPage;
  std::optional<QString> m_selectedDeckId;
  std::optional<QString> m_cardsError;
  std::optional<QString> m_decksError;
  std::optional<QString> m_insightsError;
  bool m_cardsLoading = true;
  bool m_decksLoading = true;
  bool m_insightsLoading = true;
  bool m_saving = false;
  int m_failedEventCount = 0;
  int m_pendingAiCount = 0;
  ReviewSessionSeams m_seams;
  PracticeManagementSeams m_management;
  // A review from its start until its session has ended.
  OneAtATime m_sessions;
  // A deck from its opening until its dialog has closed.
  OneAtATime m_deckOpenings;
  // Cards this page deleted: a session still holding one skips it.
  QSet<QString> m_deletedCardIds;

  // One scope per section: a load replaces only the loads of its section.
  TaskScope m_cardsLoads{QStringLiteral("ReviewScreen cards")};
  TaskScope m_decksLoads{QStringLiteral("ReviewScreen decks")};
  TaskScope m_insightsLoads{QStringLiteral("ReviewScreen insights")};
  TaskScope m_labelsLoads{QStringLiteral("ReviewScreen labels")};
  TaskScope m_pendingLoads{QStringLiteral("ReviewScreen pending count")};
  TaskScope m_tasks{QStringLiteral("ReviewScreen")};
};
