/*
 * Builds the widgets of a review session from plain data and shows them: the modal around one
 * card, the summary dialog and the grading toast. showReviewSessionModal builds the modal, hands
 * out a pointer to it and a closer, and only then shows it and waits for its end. The summary is
 * put together from stat rows, followed by one line per box that received grades. Nothing here
 * counts or grades; the numbers arrive ready in ReviewCardArgs and ReviewSummary.
 */
#include "ui/practice/review_session_dialogs.h"

#include "core/base/dialog_task.h"
#include "core/practice/leitner_boxes.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/practice/practice_icons.h"
#include "ui/practice/review_card_slot.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kSummaryGreen(0x4C, 0xAF, 0x50);
const QColor kSummaryRed(0xF4, 0x43, 0x36);
const QColor kSummaryBlue(0x21, 0x96, 0xF3);
const QColor kSummaryAmber(0xFF, 0xC1, 0x07);

// fromRgba keeps the alpha byte of the colour, which the QColor constructor taking a QRgb would
// ignore.
QColor sessionBoxColor(int box) { return QColor::fromRgba(practice::_getBucketColor(box)); }

// The box number on its colour at 20 %.
QWidget* boxSquare(int box) {
  // Only this copy is faded. The number asks for the colour again and so stays at full strength on
  // the pale square.
  QColor fill = sessionBoxColor(box);
  fill.setAlphaF(0.2);
  auto* square = new DecoratedBox(BoxDecoration{.radius = 4, .color = fill});
  square->setFixedSize(24, 24);
  auto* layout = new QHBoxLayout(square);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* number = new TextView(QString::number(box),
                              TextStyles::bodySmall().withSize(12).bold().withColor(sessionBoxColor(box)));
  number->setAlignment(Qt::AlignCenter);
  layout->addWidget(number, 0, Qt::AlignCenter);
  return square;
}

QWidget* summaryDivider() {
  auto* line = new DecoratedBox(BoxDecoration{.color = AppColors::hairline()});
  line->setFixedHeight(1);
  return line;
}

}  // namespace

AppDialog* buildReviewSessionModal(const QWidget* context, const ReviewCardArgs& args) {
  ensurePracticeIcons();
  QWidget* card = ReviewCardSlot::instance().build(args);
  const double windowHeight = windowHeightOf(context);
  AppDialog::Params params;
  params.title = QStringLiteral("Review session");
  params.subtitle = QStringLiteral("Card %1 of %2").arg(args.position).arg(args.total);
  params.icon = QStringLiteral("round/filter_none");
  params.child = card;
  params.mode = AppDialogMode::autoMode;
  params.dismissible = true;  // the header's close button
  params.scrollable = false;
  params.width = 600;
  // The modal takes at most 92 % of the window's height and never more than 760: a window of 700
  // gives 644, one of 1000 gives 760. Without a usable height the limit is 760, since a maximum of
  // 0 would leave no room for the card.
  params.maxHeight = windowHeight > 0 ? std::min(760.0, 0.92 * windowHeight) : 760.0;
  auto* dialog = new AppDialog(std::move(params));
  dialog->setObjectName(QStringLiteral("review-session-modal"));
  return dialog;
}

// A coroutine: `args` and `handle` are taken by value, so its frame owns them while it is
// suspended. `context` and `shown` are plain pointers and must be valid when the body uses them.
DialogTask<void> showReviewSessionModal(QWidget* context, ReviewCardArgs args, QPointer<QWidget>* shown,
                                        std::shared_ptr<SessionModalHandle> handle) {
  AppDialog* dialog = buildReviewSessionModal(context, args);
  *shown = dialog;
  // The closer is in place before the modal is shown, so the session can close it from the first
  // moment on.
  if (handle) {
    // The QPointer turns null when the dialog is destroyed, so a late close() on a handle that is
    // still held does nothing. The closer does not keep the dialog alive either.
    handle->setCloser([own = QPointer<QWidget>(dialog)] {
      if (own) closeAppDialog(own);
    });
  }
  // A click outside never ends a session.
  auto showing = showAppDialog(context, dialog, false);
  // Suspends until the modal is gone; whoever awaits this task goes on only then.
  co_await showing;
}

QWidget* _buildStatRow(const QString& label, const QString& value, const QString& icon,
                       std::optional<QColor> color) {
  // The widgets are created without a parent; joining the layout makes them children of the row,
  // which then deletes them.
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("stat-row"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(new IconView(icon, color.value_or(AppColors::secondaryText()), 20));
  auto* name = new TextView(label, TextStyles::bodyMedium().withSize(14).primary());
  name->setObjectName(QStringLiteral("stat-label"));
  // The stretch gives the label all spare width and pushes the value to the right edge, so the
  // values of stacked rows line up.
  layout->addWidget(name, 1);
  TextStyle valueStyle = TextStyles::bodyMedium().withSize(16).bold();
  // One optional colour decides two things: with it, icon and value share the tint; without it,
  // the icon is in the secondary text colour and the value in the primary one.
  valueStyle = color ? valueStyle.withColor(*color) : valueStyle.primary();
  auto* shownValue = new TextView(value, valueStyle);
  shownValue->setObjectName(QStringLiteral("stat-value"));
  layout->addWidget(shownValue);
  return row;
}

AlertDialog* buildReviewSummaryDialog(const ReviewSummary& summary) {
  ensurePracticeIcons();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("review-summary"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(_buildStatRow(QStringLiteral("Total Practiced"),
                                  QString::number(summary.total) + QStringLiteral(" words"),
                                  QStringLiteral("round/quiz")));
  column->addWidget(_buildStatRow(QStringLiteral("Correct"), QString::number(summary.correct),
                                  QStringLiteral("round/check_circle"), kSummaryGreen));
  column->addWidget(_buildStatRow(QStringLiteral("Incorrect"), QString::number(summary.incorrect),
                                  QStringLiteral("round/cancel"), kSummaryRed));
  column->addWidget(_buildStatRow(QStringLiteral("Accuracy"),
                                  QString::number(summary.accuracy()) + QStringLiteral("%"),
                                  QStringLiteral("round/trending_up"), kSummaryBlue));
  // Without any counted grade the divider and the heading are left out too, so no empty section
  // appears.
  if (!summary.boxCounts.isEmpty()) {
    column->addWidget(summaryDivider());
    auto* heading = new TextView(QStringLiteral("Words Progress:"),
                                 TextStyles::bodyMedium().withSize(16).bold().primary());
    column->addWidget(heading);
    // The lines keep the order of boxCounts, in which boxes were first reached, so box 3 may stand
    // above box 1.
    for (const auto& [box, count] : summary.boxCounts) {
      auto* line = new QWidget;
      line->setObjectName(QStringLiteral("progress-line"));
      auto* layout = new QHBoxLayout(line);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(8);
      layout->addWidget(boxSquare(box));
      auto* text = new TextView(ReviewSummary::progressLine(box, count), TextStyles::bodyMedium().primary());
      text->setObjectName(QStringLiteral("progress-text"));
      layout->addWidget(text, 1);
      column->addWidget(line);
    }
  }
  auto* dialog = new AlertDialog(
      {.title = QStringLiteral("Practice Session Complete!"),
       .icon = QStringLiteral("round/celebration"),
       .iconColor = kSummaryAmber,
       .content = content,
       .actions = {{.key = QStringLiteral("review-summary-done"), .label = QStringLiteral("Done")}},
       .contentWidth = 360});
  return dialog;
}

void showPracticeToast(QWidget* context, const PracticeToast& toast) {
  // Info is the starting value, so a kind that is neither success nor warning is shown as info.
  GlassNotificationType type = GlassNotificationType::info;
  if (toast.kind == PracticeToastKind::success) type = GlassNotificationType::success;
  if (toast.kind == PracticeToastKind::warning) type = GlassNotificationType::warning;
  GlassNotification::show(context, toast.text, {.type = type, .duration = toast.duration});
}
