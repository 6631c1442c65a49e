#pragma once

// The deck dialog of the practice page: the deck's description, the panel
// on direct connections, its label chips and counts, and its cards (one row
// each, in model/view, so a deck of thousands opens at once) with each
// card's actions menu. It closes with a value that deckDialogChoice reads.

#include "ui/practice/review_session.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QListView>
#include <QVariant>

#include <optional>

class AlertDialog;
class QMenu;

class DeckCardListModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { SubtitleRole = Qt::UserRole + 1, BoxRole };

  DeckCardListModel(QList<ReviewCard> cards, QDateTime now, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const ReviewCard& card(int row) const { return m_cards.at(row); }

 private:
  QList<ReviewCard> m_cards;
  QDateTime m_now;
};

// The card rows. A press on a row's menu button opens its actions menu; a
// choice closes the dialog with "card:<value>:<row>".
class DeckCardList final : public QListView {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 60;
  static constexpr int kMenuWidth = 44;

  explicit DeckCardList(const DeckDetail& deck, QDateTime now, QWidget* parent = nullptr);
  DeckCardListModel* cardModel() const { return m_model; }
  // The actions menu of a row, shown at its button (owned by the list).
  QMenu* openMenu(int row);
  QMenu* shownMenu() const { return m_menu; }
  QSize sizeHint() const override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  bool onMenuButton(const QPoint& viewportPos) const;

  DeckDetail m_deck;
  DeckCardListModel* m_model;
  QMenu* m_menu = nullptr;
};

// Builds the dialog for the deck as the page merged it, at `now`.
AlertDialog* buildDeckDialog(const DeckDetail& deck, const QDateTime& now);
// What a value that the dialog closed with asks for; none for a close.
std::optional<DeckDialogChoice> deckDialogChoice(const QVariant& value, const DeckDetail& deck);
