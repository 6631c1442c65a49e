#pragma once

// "My flashcards" on the Flashcards tab: a search box, the button that opens
// the editor, and the manual cards in a list view (one delegate paints every
// row, so thousands of cards build nothing per card). The query lives here
// and survives the page's updates; everything else comes from the args.

#include "ui/practice/practice_view_args.h"

#include <QWidget>

class ExpandableSearchField;
class ManualCardsListModel;
class QBoxLayout;
class QListView;
class QMenu;
class QStackedWidget;
class TextView;

class ManualFlashcardsSection final : public QWidget {
  Q_OBJECT

 public:
  explicit ManualFlashcardsSection(QWidget* parent = nullptr);
  void setArgs(ManualFlashcardsSectionArgs args);
  const ManualFlashcardsSectionArgs& args() const { return m_args; }

  QString query() const { return m_query; }
  QListView* list() const { return m_list; }
  // The "Flashcard actions" menu of a visible row (for tests and screenshots).
  QMenu* buildMenu(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setQuery(const QString& query);
  void refreshBody();
  void arrangeHeader();

  ManualFlashcardsSectionArgs m_args;
  QString m_query;
  ManualCardsListModel* m_model;
  QBoxLayout* m_titleRow;
  QWidget* m_header;
  ExpandableSearchField* m_search;
  QWidget* m_create;
  QStackedWidget* m_body;
  QWidget* m_empty;
  QListView* m_list;
  QWidget* m_noMatch;
  TextView* m_noMatchText;
  bool m_wide = true;
};
