#pragma once

// Where the review card plugs into the session modal. The slot builds the
// card from its inputs; until the real card exists, a stand-in takes its
// place: the front, a turn to the back and back again, and the two grade
// buttons, with Escape closing the modal. The application's wiring (or a
// test) replaces the builder; reset() brings the stand-in back.

#include "core/base/async.h"
#include "ui/practice/review_session.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class StyledButton;
class TextView;

struct ReviewCardSlot {
  std::function<QWidget*(const ReviewCardArgs&)> build;

  static ReviewCardSlot& instance();
  static void reset();
};

class ReviewCardStandIn final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReviewCardStandIn)

 public:
  explicit ReviewCardStandIn(ReviewCardArgs args, QWidget* parent = nullptr);

  const ReviewCardArgs& args() const { return m_args; }
  bool isFlipped() const { return m_flipped; }
  bool isGrading() const { return m_grading; }
  void flip();
  // Hands the answer to the session once at a time, only from the back.
  void grade(bool correct);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<void> handOver(bool correct);
  void sync();

  ReviewCardArgs m_args;
  bool m_flipped = false;
  bool m_grading = false;
  TextView* m_back = nullptr;
  StyledButton* m_turn = nullptr;
  StyledButton* m_turnBack = nullptr;
  StyledButton* m_wrong = nullptr;
  StyledButton* m_right = nullptr;
  TaskScope m_tasks{QStringLiteral("Review card")};
};
