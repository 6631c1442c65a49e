#pragma once

// The state of one review card without widgets: which side shows, the grade
// being handed to the session, the drag distance, the stored AI details and
// the dictionary entry of a word card, and the card's size and layout rules.
// ReviewCardContent draws it and rebuilds on changed().

#include "core/ai/ai_service.h"
#include "core/base/async.h"
#include "core/base/json.h"
#include "core/dictionary/dictionary_service.h"
#include "ui/practice/review_session.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ReviewCardClip;

// The four intents of the card's keys; each stands alone, without fields.
struct CloseDialogIntent {};
struct FlipCardIntent {};
struct GradeIncorrectIntent {};
struct GradeCorrectIntent {};

enum class ReviewCardFooterLayout {
  oneRow,      // "Back to word", then the grade buttons sharing the rest
  twoLines,    // "Back to word" above the grade buttons side by side
  stacked,     // "Back to word", "Need practice", "I know it" one under the other
};

struct ReviewCardBoxPill {
  QString name;
  QColor color;
  bool operator==(const ReviewCardBoxPill&) const = default;
};

class ReviewCardViewModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReviewCardViewModel)

 public:
  static constexpr double kDragFlipDistance = 120;
  static constexpr int kSmallWindowWidth = 400;
  static constexpr int kOneRowFooterWidth = 460;
  static constexpr int kSideBySideGradeWidth = 320;

  // `clip`: a word card's source clip; none for a manual card.
  ReviewCardViewModel(ReviewCardArgs args, std::unique_ptr<ReviewCardClip> clip, QObject* parent = nullptr);
  ~ReviewCardViewModel() override;

  const ReviewCardArgs& args() const { return m_args; }
  ReviewCardClip* clip() const { return m_clip.get(); }
  bool isFlipped() const { return m_flipped; }
  bool isGrading() const { return m_grading; }
  double dragDistance() const { return m_dragDistance; }
  const std::optional<Json>& storedDetails() const { return m_details; }
  const std::optional<DictionaryLookupResult>& dictionaryEntry() const { return m_dictionaryEntry; }
  const std::optional<QString>& dictionaryFailure() const { return m_dictionaryFailure; }
  int requestCounter() const { return m_requestCounter; }
  // Anything for the details view to show.
  bool hasWordDetails() const { return m_details || m_dictionaryEntry || m_dictionaryFailure; }
  // A word card whose video was read and which has a time stamp.
  bool hasClip() const;

  // The context sent with the stored details: the sentence's "text"; none
  // without a sentence.
  std::optional<QString> detailsContext() const;
  // The sentence's "text" as the banner shows it ("" when missing).
  QString sentenceText() const;

  // Start: a word card reads its video and loads its stored details.
  void initState();
  // Starts a details-then-dictionary load; older answers are dropped.
  void _loadStoredDetails();
  void _flipCard();
  // Hands `answer` to the session; nothing on the front or while grading.
  void _grade(bool answer);
  // Stops what the card started; the clip's players go last.
  void dispose();

  void handle(CloseDialogIntent) const;
  void handle(FlipCardIntent) { _flipCard(); }
  void handle(GradeIncorrectIntent) { _grade(false); }
  void handle(GradeCorrectIntent) { _grade(true); }

  // A horizontal drag over the body (compact windows only).
  void dragStart() { m_dragDistance = 0; }
  void dragUpdate(double dx) { m_dragDistance += dx; }
  // Turns the card when the drag went further than 120 either way.
  void dragEnd();

  // How the clip's load waits for the back to be drawn; the view sets it.
  void setAfterNextFrame(std::function<void(std::function<void()>)> afterNextFrame) {
    m_afterNextFrame = std::move(afterNextFrame);
  }
  // What Escape does (the view closes its dialog); the clip's move to the
  // full player closes it the same way.
  void setCloseDialog(std::function<void()> close);

  // The front text's size for its length in code points and the window's width.
  static int frontTextSize(const QString& text, double windowWidth);
  static bool isSmallWindow(double windowWidth) { return windowWidth < kSmallWindowWidth; }
  static ReviewCardFooterLayout footerLayout(double footerWidth);
  // Position over total; 0 below a total of 1.
  static double progress(int position, int total);
  static ReviewCardBoxPill boxPill(int box);
  static QColor _getBucketColor(int box);

 Q_SIGNALS:
  // Any state change: the view rebuilds what it shows.
  void changed();
  // The side changed (after changed()).
  void flipped(bool toBack);
  // The stored details, the dictionary entry or its failure changed.
  void detailsChanged();

 private:
  QCoro::Task<void> loadStoredDetails(int request);
  QCoro::Task<void> handOver(bool answer);
  bool isCurrent(int request) const { return !m_disposed && request == m_requestCounter; }

  ReviewCardArgs m_args;
  std::unique_ptr<ReviewCardClip> m_clip;
  bool m_flipped = false;
  bool m_grading = false;
  bool m_disposed = false;
  double m_dragDistance = 0;
  std::optional<Json> m_details;
  std::optional<DictionaryLookupResult> m_dictionaryEntry;
  std::optional<QString> m_dictionaryFailure;
  int m_requestCounter = 0;
  AiService m_aiService;
  DictionaryService m_dictionaryService;
  std::function<void(std::function<void()>)> m_afterNextFrame;
  std::function<void()> m_closeDialog;
  TaskScope m_tasks{QStringLiteral("Review card")};
};
