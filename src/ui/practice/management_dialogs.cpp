/*
 * Builds the practice page's alert dialogs and turns their untyped answers into typed ones. Each
 * dialog has a build function, which returns an AlertDialog without showing it, and a coroutine
 * that shows it, awaits a QVariant and converts that. The answer comes from an action's fixed
 * value, or from a closeAppDialog() call made by a choice row or the "Add" button. In the
 * add-cards dialog the list model holds the ticks, and its selectionChanged signal keeps the
 * button's count and enabled state in step.
 */
#include "ui/practice/management_dialogs.h"

#include "core/base/dialog_task.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/practice/management_widgets.h"
#include "ui/practice/practice_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace {

const QColor kDeleteRed(0xEF, 0x44, 0x44);
// Used both for the box and for the alert's content width, so change it here and the two stay
// equal.
constexpr int kAddCardsWidth = 560;
constexpr int kAddCardsHeight = 420;

QString addLabel(int count) { return QStringLiteral("Add ") + QString::number(count); }

// One option of a choice dialog: its icon and its text; a tap answers it.
class ChoiceRow final : public HoverClickWidget {
 public:
  explicit ChoiceRow(const PracticeChoiceOption& option) {
    setAccessibleName(option.text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(16);
    // This one icon is drawn in the primary colour, which sets its row apart from the others.
    const bool check = option.icon == QLatin1String("round/check");
    row->addWidget(new IconView(option.icon, check ? AppColors::primary() : AppColors::secondaryText(), 22));
    auto* text = new TextView(option.text, TextStyles::bodyLarge().primary());
    text->setMaxLines(1);
    row->addWidget(text, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // At rest the row paints no background of its own; keyboard focus gets the same highlight as
    // the pointer.
    if (!isHovered() && !hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::faintSurface());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
};

// Content of one size whatever it holds: the alert sizes its content by
// the content's size hint.
class FixedBox final : public QWidget {
 public:
  // The fixed size alone would not change the hint: with a layout installed, QWidget::sizeHint()
  // reports what the layout wants, which differs between the short message and the list.
  explicit FixedBox(QSize size) : m_size(size) { setFixedSize(size); }
  QSize sizeHint() const override { return m_size; }

 private:
  QSize m_size;
};

}  // namespace

AlertDialog* buildConfirmDialog(const PracticeConfirm& ask) {
  auto* text = new TextView(ask.text, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  text->setObjectName(QStringLiteral("confirm-text"));
  text->setWordWrap(true);
  // An empty confirmKey falls back to a general key, so the action has a key either way.
  AlertDialogAction yes{.key = ask.confirmKey.isEmpty() ? QStringLiteral("confirm-yes") : ask.confirmKey,
                        .label = ask.confirmLabel,
                        .value = true,
                        .isPrimary = true};
  if (ask.destructive) yes.background = kDeleteRed;
  auto* dialog = new AlertDialog({.title = ask.title,
                                  .content = text,
                                  .actions = {{.key = QStringLiteral("confirm-cancel"),
                                               .label = QStringLiteral("Cancel"),
                                               .value = false},
                                              yes},
                                  .contentWidth = 380});
  dialog->setObjectName(QStringLiteral("practice-confirm-dialog"));
  return dialog;
}

// The request is taken by value because a coroutine keeps its parameters in its own frame, where a
// reference could dangle across the wait. An invalid QVariant converts to false, so closing
// without an answer counts the same as Cancel.
DialogTask<bool> showConfirmDialog(QWidget* context, PracticeConfirm ask) {
  auto showing = showAlertDialog(context, buildConfirmDialog(ask));
  const QVariant answer = co_await showing;
  co_return answer.toBool();
}

AlertDialog* buildChoiceDialog(const PracticeChoice& choice) {
  ensurePracticeIcons();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("choice-options"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  for (const PracticeChoiceOption& option : choice.options) {
    auto* row = new ChoiceRow(option);
    row->setObjectName(QStringLiteral("choice-") + option.value);
    // Copied out of the option, since the click comes after this function has returned and
    // `choice` is only a reference.
    const QVariant value = option.value;
    QObject::connect(row, &HoverClickWidget::clicked, row, [row, value] { closeAppDialog(row, value); });
    column->addWidget(row);
  }
  auto* dialog = new AlertDialog({.title = choice.title, .content = content, .contentWidth = 380});
  dialog->setObjectName(QStringLiteral("practice-choice-dialog"));
  return dialog;
}

DialogTask<std::optional<QString>> showChoiceDialog(QWidget* context, PracticeChoice choice) {
  auto showing = showAlertDialog(context, buildChoiceDialog(choice));
  const QVariant answer = co_await showing;
  // Validity is tested, not emptiness: an option whose value is an empty string still counts as an
  // answer, because a QVariant holding an empty QString is valid.
  if (!answer.isValid()) co_return std::nullopt;
  co_return answer.toString();
}

AlertDialog* buildAddCardsDialog(QList<AddCardCandidate> candidates) {
  auto* content = new FixedBox(QSize(kAddCardsWidth, kAddCardsHeight));
  content->setObjectName(QStringLiteral("add-cards-content"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  // Stays null when there is no candidate. The press handler and the signal connection below both
  // test for that, and the "Add" button then remains disabled at "Add 0".
  AddCardsListModel* model = nullptr;
  if (candidates.isEmpty()) {
    auto* none = new TextView(QStringLiteral("Every practice card already has a direct connection."),
                              TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
    none->setObjectName(QStringLiteral("add-cards-none"));
    none->setWordWrap(true);
    column->addWidget(none, 0, Qt::AlignTop);
  } else {
    // Created without a parent; buildAddCardsList() makes the list view its owner.
    model = new AddCardsListModel(std::move(candidates));
    column->addWidget(buildAddCardsList(model));
  }
  auto* dialog = new AlertDialog({.title = QStringLiteral("Add practice cards"),
                                  .content = content,
                                  .actions = {{.key = QStringLiteral("add-cards-cancel"),
                                               .label = QStringLiteral("Cancel"),
                                               .value = false},
                                              {.key = QString::fromLatin1(kAddCardsKey),
                                               .label = addLabel(0),
                                               .onPressed =
                                                   [content, model] {
                                                     // The ids are read at the moment of the press, which
                                                     // a fixed action value could not do. The empty test
                                                     // keeps an empty list from being given as an answer.
                                                     if (model && !model->selectedIds().isEmpty())
                                                       closeAppDialog(content, model->selectedIds());
                                                   },
                                               .isPrimary = true,
                                               .enabled = false}},
                                  .contentWidth = kAddCardsWidth});
  dialog->setObjectName(QStringLiteral("add-cards-dialog"));
  if (model) {
    // The dialog is the connection's context, so the lambda cannot run after the dialog is
    // destroyed. Ticking two cards and unticking both shows "Add 1", "Add 2", "Add 1", "Add 0",
    // and the last step disables the button again.
    QObject::connect(model, &AddCardsListModel::selectionChanged, dialog, [dialog](int count) {
      StyledButton* add = dialog->actionButton(QString::fromLatin1(kAddCardsKey));
      add->setText(addLabel(count));
      add->setEnabled(count > 0);
    });
  }
  return dialog;
}

DialogTask<std::optional<QStringList>> showAddCardsDialog(QWidget* context,
                                                          QList<AddCardCandidate> candidates) {
  auto showing = showAlertDialog(context, buildAddCardsDialog(std::move(candidates)));
  const QVariant answer = co_await showing;
  // The type is checked instead of mere validity because Cancel answers with false, which is a
  // valid QVariant. Both that bool and an invalid answer end up as no result.
  if (answer.typeId() != QMetaType::QStringList) co_return std::nullopt;
  co_return answer.toStringList();
}
