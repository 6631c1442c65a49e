#pragma once

// The parts of the review card: the status strip, the two sides, the
// context banner and the footer with its grade buttons.

#include "ui/practice/review_card_view_model.h"

#include <QWidget>

class StyledButton;
class QScrollArea;

// A 5-px rounded bar over a track of white at 8 %.
class ReviewProgressBar final : public QWidget {
  Q_OBJECT

 public:
  ReviewProgressBar(double value, const QColor& color, QWidget* parent = nullptr);
  double value() const { return m_value; }
  QColor color() const { return m_color; }
  QSize sizeHint() const override { return {100, 5}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double m_value;
  QColor m_color;
};

// The progress bar and, 8 below, the box pill, the label chip and the
// retry chip in wrapping rows.
QWidget* _buildSessionStatus(const ReviewCardArgs& args);

// The front in its scroll area; `windowWidth` decides the small sizes.
QScrollArea* _buildFrontContent(const ReviewCardArgs& args, double windowWidth);
// A framed box with the subtitles symbol and the sentence in italics.
QWidget* _buildContextBanner(const QString& sentence);

// The back's column; the details view is placed by the card (it changes
// as the details arrive).
class ReviewCardBack final : public QWidget {
  Q_OBJECT

 public:
  ReviewCardBack(ReviewCardViewModel* model, QWidget* parent = nullptr);

  QScrollArea* scrollArea() const { return m_scroll; }
  QWidget* detailsView() const { return m_details; }
  // Builds the details view again from the model.
  void refreshDetails();

 private:
  ReviewCardViewModel* m_model;
  QScrollArea* m_scroll;
  class QVBoxLayout* m_column;
  QWidget* m_details = nullptr;
  QWidget* m_detailsGap = nullptr;
};

StyledButton* _buildGradeButton(bool answer);

// "Show answer" / "Show context" on the front; "Back to word" and the
// grade buttons on the back, arranged for the width the footer gets.
class ReviewCardFooter final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRowGap = 12;
  static constexpr int kLineGap = 8;

  ReviewCardFooter(bool isManual, QWidget* parent = nullptr);

  void setSide(bool back);
  void setGrading(bool grading);
  ReviewCardFooterLayout arrangement() const { return ReviewCardViewModel::footerLayout(width()); }

  StyledButton* showAnswerButton() const { return m_show; }
  StyledButton* backToWordButton() const { return m_backToWord; }
  StyledButton* incorrectButton() const { return m_incorrect; }
  StyledButton* correctButton() const { return m_correct; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void flipRequested();
  void gradeRequested(bool answer);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Places the buttons in `width`; the height they take.
  int arrange(int width, bool apply) const;

  bool m_back = false;
  StyledButton* m_show;
  StyledButton* m_backToWord;
  StyledButton* m_incorrect;
  StyledButton* m_correct;
};
