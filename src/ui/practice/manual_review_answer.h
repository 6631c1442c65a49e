#pragma once

// The answer of a manual flashcard on the back of the review card: the
// learner's Markdown on a dark, slightly transparent panel, selectable.

#include "ui/kit/decorated_box.h"

class MarkdownText;
class QVBoxLayout;

class ManualReviewAnswer final : public DecoratedBox {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ManualReviewAnswer)

 public:
  static constexpr int kPadding = 18;
  static constexpr int kNarrowPadding = 14;
  static constexpr int kNarrowWidth = 360;

  explicit ManualReviewAnswer(const QString& text, QWidget* parent = nullptr);

  MarkdownText* markdown() const { return m_markdown; }
  // The inner spacing for the width the box gets.
  static int paddingFor(int width) { return width < kNarrowWidth ? kNarrowPadding : kPadding; }
  int padding() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QVBoxLayout* m_layout;
  MarkdownText* m_markdown;
};
