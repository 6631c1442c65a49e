/*
 * Turns grades, session counts and deck data into the texts and menu entries of the practice
 * dialogs, without touching a widget. The functions keep no state, and box names come from
 * practice::_getBucketName, so the toast and the summary line name a box alike. The deck dialog's
 * part takes the time as an argument instead of reading a clock.
 */
#include "ui/practice/review_session.h"

#include "core/practice/leitner_boxes.h"

#include <cmath>

PracticeToast bucketChangeFeedback(int previousBox, int newBox, bool correct) {
  constexpr std::chrono::milliseconds kFeedback = std::chrono::seconds(2);
  const QString name = practice::_getBucketName(newBox);
  if (!correct) {
    return {QStringLiteral("Moved back to ") + name + QStringLiteral(". Keep practicing! 💪"),
            PracticeToastKind::warning, kFeedback};
  }
  // Has to come before the mastered case: a card rising from box 4 to 5 gets "Moved to", and
  // "Mastered!" is left for a right answer on a card that was in box 5 already.
  if (previousBox < newBox) {
    return {QStringLiteral("Great! Moved to ") + name + QStringLiteral(" 📈"), PracticeToastKind::success, kFeedback};
  }
  if (newBox == 5) return {QStringLiteral("Mastered! 🎉"), PracticeToastKind::info, kFeedback};
  return {QStringLiteral("Correct! ✓"), PracticeToastKind::success, kFeedback};
}

int ReviewSummary::accuracy() const {
  // An empty session would divide by zero below. With 2 of 3 correct, 66.67 becomes 67.
  if (total < 1) return 0;
  // lround takes halves away from zero.
  return static_cast<int>(std::lround(static_cast<double>(correct) / total * 100.0));
}

QString ReviewSummary::progressLine(int box, int count) {
  return QString::number(count) + QStringLiteral(" word") + (count > 1 ? QStringLiteral("s") : QString()) +
         QStringLiteral(" → ") + practice::_getBucketName(box);
}

namespace deck_dialog {

QStringList chips(const DeckDetail& deck) {
  QStringList out{QString::number(deck.total) + QStringLiteral(" cards"),
                  QString::number(deck.due) + QStringLiteral(" due")};
  // A box without an entry counts as 0, so the list has seven chips whatever the distribution
  // holds.
  for (int box = 1; box <= 5; ++box) {
    const auto it = deck.boxDistribution.find(box);
    const int count = it == deck.boxDistribution.end() ? 0 : it->second;
    out << QStringLiteral("Box %1: %2").arg(box).arg(count);
  }
  return out;
}

QString cardSubtitle(const ReviewCard& card, const QDateTime& now) {
  QStringList parts;
  if (card.labelHeader && !card.labelHeader->isEmpty()) parts << *card.labelHeader;
  parts << (card.isDueAt(now) ? QStringLiteral("Due now") : QStringLiteral("Scheduled"));
  return parts.join(QStringLiteral(" · "));
}

QList<DeckCardMenuEntry> cardMenu(const ReviewCard& card, const DeckDetail& deck) {
  QList<DeckCardMenuEntry> entries{
      {QStringLiteral("Change label"), QStringLiteral("label"), card.highlightId && !card.highlightId->isEmpty()}};
  if (card.isManual()) {
    entries.append({QStringLiteral("Edit flashcard"), QStringLiteral("edit"), true});
    entries.append({QStringLiteral("Delete flashcard"), QStringLiteral("delete"), true});
  }
  // Only a direct connection can be removed; for other cards the entry explains why they are here
  // and stays disabled.
  if (deck.directReviewIds.contains(card.id)) {
    entries.append({QStringLiteral("Remove direct connection"), QStringLiteral("remove"), true});
  } else {
    entries.append({QStringLiteral("Included by label hint"), std::nullopt, false});
  }
  return entries;
}

}  // namespace deck_dialog
