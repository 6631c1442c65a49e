#pragma once

// The Decks tab: the header with its two actions, the error card and the
// deck cards in a grid of one to three columns. Updated in place from the
// page's args so that the list's scroll position survives the page's rebuilds.

#include "core/decks/deck.h"
#include "ui/practice/practice_view_args.h"

#include <QWidget>

#include <functional>

class ColumnGrid;
class IconButton;
class PullToRefresh;
class QBoxLayout;
class QMenu;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

class DeckSummaryCard final : public QWidget {
  Q_OBJECT

 public:
  // `onReview` is empty when the deck has nothing due.
  DeckSummaryCard(const DeckDetail& deck, std::function<void()> onOpen, std::function<void()> onReview,
                  std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent = nullptr);

  // The "Edit" / "Delete" menu of a deck that is not a system deck (for
  // tests and screenshots); shown by the card's menu button.
  QMenu* buildMenu();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> m_onOpen;
  std::function<void()> m_onEdit;
  std::function<void()> m_onDelete;
  IconButton* m_menuButton = nullptr;
};

class ReviewDecksView final : public QWidget {
  Q_OBJECT

 public:
  explicit ReviewDecksView(QWidget* parent = nullptr);
  void setArgs(ReviewDecksViewArgs args);
  const ReviewDecksViewArgs& args() const { return m_args; }
  PullToRefresh* refresher() const { return m_refresh; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildHeader();
  void arrangeHeader();
  void rebuildBody();

  ReviewDecksViewArgs m_args;
  QStackedLayout* m_stack;
  QWidget* m_spinner;
  QScrollArea* m_scroll;
  PullToRefresh* m_refresh;
  QBoxLayout* m_header;
  QVBoxLayout* m_body;
  bool m_built = false;
};
