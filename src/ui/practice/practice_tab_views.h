#pragma once

// The views of the practice page's tabs, as far as they stand: each takes
// exactly what the page hands it (practice_view_args.h) and is given it
// again on every change of the page. Until the Today, insights, decks,
// suggestions and manual-card views are built, these show their inputs as
// plain text and offer the actions that later views will offer.

#include "ui/practice/practice_view_args.h"

#include <QWidget>

class QVBoxLayout;

class ManualFlashcardsSection final : public QWidget {
  Q_OBJECT

 public:
  explicit ManualFlashcardsSection(QWidget* parent = nullptr);
  void setArgs(ManualFlashcardsSectionArgs args);
  const ManualFlashcardsSectionArgs& args() const { return m_args; }

 private:
  void rebuild();

  ManualFlashcardsSectionArgs m_args;
  QVBoxLayout* m_column;
};

// Loads its own suggestions once built; the page hands it its count
// callback and the views shown below its list.
class SuggestedCardsView final : public QWidget {
  Q_OBJECT

 public:
  explicit SuggestedCardsView(SuggestedCardsViewArgs args, QWidget* parent = nullptr);
  const SuggestedCardsViewArgs& args() const { return m_args; }

 private:
  SuggestedCardsViewArgs m_args;
};
