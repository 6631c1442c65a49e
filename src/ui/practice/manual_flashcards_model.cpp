/*
 * Filters the cards by a query and serves the visible ones to a view through roles. The list model
 * knows nothing of the query: its owner filters first and passes the result to setCards().
 * Subtitles and keys are put together on each request, so nothing derived is stored.
 */
#include "ui/practice/manual_flashcards_model.h"

#include "core/platform/clock.h"

#include <utility>

namespace manual_cards {

QList<ReviewCard> _visibleCards(const QList<ReviewCard>& cards, const QString& query) {
  // toLower is Unicode and independent of the locale.
  const QString q = query.trimmed().toLower();
  // A query of spaces alone counts as empty too, since it is trimmed first.
  if (q.isEmpty()) return cards;
  QList<ReviewCard> out;
  for (const ReviewCard& card : cards) {
    if (card.frontText.toLower().contains(q) || card.backText.value_or(QString()).toLower().contains(q))
      out.push_back(card);
  }
  return out;
}

QString noMatchText(const QString& query) {
  return QStringLiteral("No flashcards match \"") + query.trimmed() + QStringLiteral("\".");
}

QString cardSubtitle(const ReviewCard& card, const QDateTime& now) {
  const QString due = card.isDueAt(now) ? QStringLiteral("Due now") : QStringLiteral("Scheduled");
  if (!card.labelHeader) return due;
  return *card.labelHeader + QStringLiteral(" · ") + due;
}

}  // namespace manual_cards

ManualCardsListModel::ManualCardsListModel(QObject* parent) : QAbstractListModel(parent) {}

void ManualCardsListModel::setCards(QList<ReviewCard> cards) {
  beginResetModel();
  m_cards = std::move(cards);
  endResetModel();
}

int ManualCardsListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a row has no children, so a valid parent has 0 rows.
  return parent.isValid() ? 0 : static_cast<int>(m_cards.size());
}

QVariant ManualCardsListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_cards.size()) return {};
  const ReviewCard& card = m_cards.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return card.frontText;
    case keyRole:
      return QString(QStringLiteral("manual-card-") + card.id);
    case subtitleRole:
      // The clock is read on each call, so a card can turn from Scheduled to Due now at the next
      // repaint, without a change to the model.
      return manual_cards::cardSubtitle(card, Clock::instance().now());
    case boxRole:
      return card.bucket;
    default:
      return {};
  }
}

QHash<int, QByteArray> ManualCardsListModel::roleNames() const {
  return {{Qt::DisplayRole, "front"}, {keyRole, "key"}, {subtitleRole, "subtitle"}, {boxRole, "box"}};
}
