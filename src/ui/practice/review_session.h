#pragma once

// What a review session and the deck dialog of the practice page need
// without widgets: the review card's inputs, the session's counts and its
// summary texts, the grading toast, the deck dialog's rows and menu, and the
// seams through which ReviewScreenViewModel shows its dialogs (the page
// fills them with the real views; tests with recorders).

#include "core/base/dialog_task.h"
#include "core/base/json.h"
#include "core/decks/deck.h"
#include "core/review/review.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The review card's inputs, in the order the card takes them.
struct ReviewCardArgs {
  QString frontText;
  std::optional<QString> backText;
  bool isManual = false;
  std::optional<QString> labelHeader;
  bool isRetry = false;
  std::optional<SharedJson> video;
  std::optional<Json> sourceSentence;  // ReviewContext::toJson
  std::optional<double> timestamp;
  QString studyLanguage;
  QString translationLanguage;
  int position = 1;
  int total = 1;
  int box = 1;
  // Awaited by the card; called at most once at a time, true for right.
  std::function<QCoro::Task<void>(bool)> onGrade;
};

enum class PracticeToastKind { info, success, warning };

struct PracticeToast {
  QString text;
  PracticeToastKind kind = PracticeToastKind::info;
  std::chrono::milliseconds duration = std::chrono::seconds(3);
  bool operator==(const PracticeToast&) const = default;
};

// The grading toast for a grade that moved a card from `previousBox` to
// `newBox`: the first matching of wrong, moved up, mastered, otherwise.
PracticeToast bucketChangeFeedback(int previousBox, int newBox, bool correct);

// What the summary dialog shows.
struct ReviewSummary {
  QList<QPair<int, int>> boxCounts;  // box -> first-time grades, first-reached order
  int correct = 0;
  int incorrect = 0;
  int total = 0;

  // 0 below one card, else the rounded percentage (halves away from zero).
  int accuracy() const;
  // "<count> word" (+ "s" above one) " → " and the box's name.
  static QString progressLine(int box, int count);
};

// One entry of a deck card's actions menu; a value of none is an
// explanation that is never enabled.
struct DeckCardMenuEntry {
  QString label;
  std::optional<QString> value;
  bool enabled = true;
  bool operator==(const DeckCardMenuEntry&) const = default;
};

namespace deck_dialog {
inline constexpr const char* kPanelText =
    "Cards can be added directly. Connected label hints also include matching cards. Removing a direct "
    "connection does not delete a card or reset its progress.";
inline constexpr const char* kEmptyText = "No cards in this deck yet.";

// "<total> cards", "<due> due", then "Box <n>: <count>" for 1 to 5.
QStringList chips(const DeckDetail& deck);
// "<label header> · Due now" or "Scheduled" (without a header, just the state).
QString cardSubtitle(const ReviewCard& card, const QDateTime& now);
QList<DeckCardMenuEntry> cardMenu(const ReviewCard& card, const DeckDetail& deck);
}  // namespace deck_dialog

// What the deck dialog was closed with.
struct DeckDialogChoice {
  enum class Kind { createFlashcard, manageCards, review, cardAction };
  Kind kind = Kind::review;
  QString action;  // "label", "edit", "delete" or "remove" for a card action
  std::optional<ReviewCard> card;
};

// One session modal as its session sees it: whoever shows the modal says
// here how to close it, so that a session closes its own modal and no other.
class SessionModalHandle {
 public:
  void setCloser(std::function<void()> closer) { m_closer = std::move(closer); }
  // Closes the modal; nothing once it is gone or before it is shown.
  void close() const {
    if (m_closer) m_closer();
  }

 private:
  std::function<void()> m_closer;
};

struct ReviewSessionSeams {
  // Shows the session modal around the card built from `args` and gives
  // `handle` its closer; completes once the modal is gone, however it was
  // closed.
  std::function<DialogTask<void>(ReviewCardArgs, std::shared_ptr<SessionModalHandle> handle)> showCardModal;
  // The deck dialog; none when it was closed without a choice.
  std::function<DialogTask<std::optional<DeckDialogChoice>>(DeckDetail)> showDeckDialog;
  // The grading toasts and the grading failure.
  std::function<void(PracticeToast)> showToast;
  // Completes once the summary is closed.
  std::function<DialogTask<void>(ReviewSummary)> showSummary;
  // The card and deck operations that the deck dialog leads to.
  std::function<void(std::optional<ReviewCard>, std::optional<DeckDetail>)> showManualCardEditor;
  std::function<void(ReviewCard)> deleteManualCard;
  std::function<void(ReviewCard, DeckDetail)> relabelCard;
  std::function<void(DeckDetail)> addCardsToDeck;
};
