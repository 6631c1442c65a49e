#pragma once

// The page of "/review/suggested": the AI suggestions alone, in the page
// frame with a back button and the breadcrumb Practice › AI Suggestions.

#include <QWidget>

class SuggestedCardsView;

class SuggestedCardsScreen final : public QWidget {
  Q_OBJECT

 public:
  explicit SuggestedCardsScreen(QWidget* parent = nullptr);

  SuggestedCardsView* view() const { return m_view; }

 private:
  SuggestedCardsView* m_view;
};
