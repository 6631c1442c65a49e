#pragma once

// The list of the manual flashcards section: the filter by the query and a
// list model of the visible cards. QtCore only, tested without widgets.

#include "core/review/review.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace manual_cards {

// The cards whose front or back text holds the trimmed query, both in lower
// case (a plain substring test); every card for an empty query.
QList<ReviewCard> _visibleCards(const QList<ReviewCard>& cards, const QString& query);
// "No flashcards match "<trimmed query>"."
QString noMatchText(const QString& query);
// "<label header> · Due now|Scheduled", or only the second part.
QString cardSubtitle(const ReviewCard& card, const QDateTime& now);

}  // namespace manual_cards

class ManualCardsListModel final : public QAbstractListModel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ManualCardsListModel)

 public:
  enum Role {
    keyRole = Qt::UserRole + 1,  // "manual-card-<id>"
    subtitleRole,
    boxRole,
  };

  explicit ManualCardsListModel(QObject* parent = nullptr);

  // Replaces the cards; the view is told of every row at once.
  void setCards(QList<ReviewCard> cards);
  const QList<ReviewCard>& cards() const { return m_cards; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  QList<ReviewCard> m_cards;
};
