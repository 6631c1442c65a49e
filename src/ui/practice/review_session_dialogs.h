#pragma once

// The views of a review session: the modal that holds one review card, the
// summary dialog with its stat rows, and the toast of a grade.

#include "core/base/dialog_task.h"
#include "ui/practice/review_session.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class AlertDialog;
class AppDialog;

// The session modal around the card that ReviewCardSlot builds: "Review
// session", "Card <position> of <total>", its close button, no footer, not
// closed by a click outside. Shown by showReviewSessionModal.
AppDialog* buildReviewSessionModal(const QWidget* context, const ReviewCardArgs& args);
// Shows the modal and completes once it is gone; `shown` points at it
// meanwhile, and `handle` (when given) closes this modal and no other.
DialogTask<void> showReviewSessionModal(QWidget* context, ReviewCardArgs args, QPointer<QWidget>* shown,
                                        std::shared_ptr<SessionModalHandle> handle = nullptr);

// One row of the summary: icon (grey without a colour), label, value.
QWidget* _buildStatRow(const QString& label, const QString& value, const QString& icon,
                       std::optional<QColor> color = std::nullopt);
AlertDialog* buildReviewSummaryDialog(const ReviewSummary& summary);

// The toast of the practice page, in the overlay of `context`.
void showPracticeToast(QWidget* context, const PracticeToast& toast);
