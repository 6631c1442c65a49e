#pragma once

// Stand-ins for the views that the player page hosts before they are
// built: each shows the arguments it was given as text, so the page's
// wiring can be seen and tested. The vocabulary panel's stand-in has its
// search field (the page's Space rule concerns it); the word panel's has a
// "Save" button that reports the word as saved.

#include "ui/player/player_slot_args.h"

#include <QWidget>

class QLineEdit;
class TextView;

class VocabularySearchPanelStandIn final : public QWidget {
  Q_OBJECT
 public:
  explicit VocabularySearchPanelStandIn(VocabularySearchPanelArgs args, QWidget* parent = nullptr);
  const VocabularySearchPanelArgs& args() const { return m_args; }
  QLineEdit* searchField() const { return m_search; }

 private:
  VocabularySearchPanelArgs m_args;
  QLineEdit* m_search;
};

class WordPanelStandIn final : public QWidget {
  Q_OBJECT
 public:
  explicit WordPanelStandIn(WordPanelArgs args, QWidget* parent = nullptr);
  const WordPanelArgs& args() const { return m_args; }
  // The arguments as the panel shows them, one per line.
  QString argumentText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  WordPanelArgs m_args;
};
