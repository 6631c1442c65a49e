#pragma once

// The suggestions view of the Flashcards tab as far as it stands: it takes
// exactly what the page hands it (practice_view_args.h) and, until it is
// built, shows its heading above the views the page places under it.

#include "ui/practice/practice_view_args.h"

#include <QWidget>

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
