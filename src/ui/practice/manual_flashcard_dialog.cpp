/*
 * Shows the form that creates or edits a flashcard and returns its draft. The constructor fills
 * the fields from ManualFlashcardDialogModel and connects them, so that text edits, the label and
 * the deck ticks reach the model as they happen. Saving validates the fields, asks the model for a
 * draft and closes the dialog with it. showManualFlashcardDialog() waits for that value and hands
 * it on. "Ask AI" runs as a separate task and leaves the form's contents as they are.
 */
#include "ui/practice/manual_flashcard_dialog.h"

#include "core/base/dialog_task.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/language_dropdown.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/practice/management_widgets.h"
#include "ui/practice/practice_embedded_views.h"
#include "ui/practice/practice_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr double kWidth = 520;
constexpr double kFormHeightFactor = 0.72;
// The header, the actions and the body's padding around the form.
constexpr double kChromeHeight = 160;
// Label names longer than the drop-down are cut with an ellipsis.
constexpr int kLabelTextWidth = 400;

// A free function because its result goes to the base class constructor, before any member of the
// dialog exists. The child is an empty widget here; the dialog's constructor fetches it with
// child() and fills it.
AppDialog::Params dialogParams(bool isEdit, double windowHeight) {
  ensurePracticeIcons();
  AppDialog::Params params;
  params.title = isEdit ? QStringLiteral("Edit flashcard") : QStringLiteral("Create flashcard");
  params.icon = QStringLiteral("round/add_card");
  params.child = new QWidget;
  params.mode = AppDialogMode::autoMode;
  params.dismissible = true;
  params.scrollable = true;
  params.width = kWidth;
  // A window height of 1000 allows 0.72 * 1000 + 160 = 880. With a height of 0 or less the limit
  // is left at its default.
  if (windowHeight > 0) params.maxHeight = kFormHeightFactor * windowHeight + kChromeHeight;
  return params;
}

// Shortens only the text that is shown. The ids stay whole, since chooseLabel() passes the chosen
// one to the model. The measuring font is bodyLarge, so a cut is exact only where the text is
// drawn in that font.
QList<DropdownEntry> dropdownEntries(const ManualFlashcardDialogModel& model) {
  const QFontMetrics metrics(TextStyles::bodyLarge().font());
  QList<DropdownEntry> entries;
  for (const auto& entry : model.labelEntries()) {
    entries.append({entry.id, metrics.elidedText(entry.text, Qt::ElideRight, kLabelTextWidth)});
  }
  return entries;
}

}  // namespace

// Reading card.has_value() in the base initializer is sound even though `card` is moved from
// afterwards: base classes are initialized before members, whatever the order in which they are
// written.
ManualFlashcardDialog::ManualFlashcardDialog(std::optional<ReviewCard> card, QList<DeckDetail> decks,
                                             Json labels, std::optional<QString> deckToTick,
                                             double windowHeight, QWidget* parent)
    : AppDialog(dialogParams(card.has_value(), windowHeight), parent),
      m_model(std::move(card), std::move(decks), std::move(labels), std::move(deckToTick)) {
  setObjectName(QStringLiteral("manual-flashcard-dialog"));
  QWidget* form = child();
  form->setObjectName(QStringLiteral("manual-card-form"));
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_front = new TextBar({.label = QStringLiteral("Prompt / front"),
                         .maxLength = 1000,
                         .hint = QStringLiteral("What do you want to remember?"),
                         .autofocus = true,
                         .minLines = 1,
                         .maxLines = 3,
                         .multilineKeyboard = true,
                         .capitalizeSentences = true,
                         .alignLabelWithHint = true,
                         .validator =
                             [](const QString& value) {
                               return practice::validateManualFlashcardText(value, QStringLiteral("prompt"));
                             },
                         .viewId = QStringLiteral("manual-card-front")});
  // Set before the connection is made, so the initial text is not written back to the model as if
  // it were an edit. The answer field below follows the same order.
  m_front->setText(m_model.frontText);
  connect(m_front, &TextBar::textChanged, this, [this](const QString& text) { m_model.frontText = text; });
  column->addWidget(m_front);
  column->addSpacing(12);

  m_label = new LanguageDropdown(QStringLiteral("Label"), QString(), QString(), dropdownEntries(m_model));
  m_label->setObjectName(QStringLiteral("manual-card-label"));
  m_label->supportingLine()->hide();
  // Shows the model's current label before chosen() is connected, so filling the form cannot run
  // chooseLabel().
  m_label->setValue(m_model.selectedLabel());
  connect(m_label, &LanguageDropdown::chosen, this, &ManualFlashcardDialog::chooseLabel);
  column->addWidget(m_label);

  m_askAi = new StyledButton(AppTheme::textButtonStyle(), QStringLiteral("Ask AI"));
  m_askAi->setObjectName(QStringLiteral("ask-ai"));
  m_askAi->setIconName(QStringLiteral("round/smart_toy"), 18);
  m_askAi->setEnabled(m_model.canAskAi());
  // The click starts a coroutine and returns at once; m_tasks takes the task, since a plain slot
  // has nothing to await it with.
  connect(m_askAi, &QAbstractButton::clicked, this,
          [this] { m_tasks.launch(_askAi(), QStringLiteral("ask AI")); });
  column->addWidget(m_askAi, 0, Qt::AlignRight);
  column->addSpacing(12);

  m_back = new TextBar({.label = QStringLiteral("Answer / back"),
                        .maxLength = 4000,
                        .hint = QStringLiteral("The answer shown after you flip the card"),
                        .minLines = 3,
                        .maxLines = 6,
                        .multilineKeyboard = true,
                        .capitalizeSentences = true,
                        .alignLabelWithHint = true,
                        .validator =
                            [](const QString& value) {
                              return practice::validateManualFlashcardText(value, QStringLiteral("answer"));
                            },
                        .viewId = QStringLiteral("manual-card-back")});
  m_back->setText(m_model.backText);
  connect(m_back, &TextBar::textChanged, this, [this](const QString& text) { m_model.backText = text; });
  column->addWidget(m_back);

  // Without this section the ticks cannot be changed here, and the model's own deck state is what
  // submit() works from.
  if (m_model.showsDecks()) {
    column->addSpacing(18);
    column->addWidget(buildDecks());
  }

  // Cancel closes without passing a value, while saving goes through _submit(), which can refuse
  // and leave the dialog open.
  setActions({{.key = QStringLiteral("cancel-manual-card"),
               .label = QStringLiteral("Cancel"),
               .onPressed = [this] { closeAppDialog(this); }},
              {.key = QStringLiteral("save-manual-card"),
               .label = m_model.submitLabel(),
               .icon = QStringLiteral("round/check"),
               .onPressed = [this] { _submit(); },
               .isPrimary = true}});
}

// Returns the section without a parent; adding it to the form's layout gives it one. With no decks
// the heading and the explanation stay, and a single message row takes the place of the ticks.
QWidget* ManualFlashcardDialog::buildDecks() {
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("manual-card-decks"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(new TextView(QStringLiteral("Decks (optional)"), TextStyles::titleSmall().primary()));
  auto* explanation =
      new TextView(QStringLiteral("Choose any decks that should include this flashcard directly."),
                   TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  explanation->setWordWrap(true);
  column->addWidget(explanation);
  column->addSpacing(4);
  if (m_model.decks().isEmpty()) {
    auto* none = new QWidget;
    none->setObjectName(QStringLiteral("manual-card-no-decks"));
    auto* row = new QHBoxLayout(none);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    row->addWidget(new IconView(QStringLiteral("round/inbox"), AppColors::secondaryText(), 20));
    row->addWidget(new TextView(QStringLiteral("No decks available"),
                                TextStyles::bodyMedium().withColor(AppColors::secondaryText())),
                   1);
    column->addWidget(none);
    return section;
  }
  for (const DeckDetail& deck : m_model.decks()) {
    auto* tick = new TickRow(deck.name);
    tick->setObjectName(QStringLiteral("manual-card-deck-") + deck.id);
    tick->setChecked(m_model.isDeckTicked(deck.id));
    // Copied for the lambda, which runs long after the loop's reference has gone.
    const QString id = deck.id;
    // The button has already flipped its own check mark when clicked() arrives. The model is
    // toggled next and the mark is then set from it, so the model has the last word. setChecked()
    // does not emit clicked(), so this cannot call itself again.
    connect(tick, &QAbstractButton::clicked, this, [this, tick, id] {
      m_model.toggleDeck(id);
      tick->setChecked(m_model.isDeckTicked(id));
    });
    column->addWidget(tick);
  }
  return section;
}

// Reads the label back from the model instead of showing `labelId` directly, so the drop-down
// matches what will be submitted. Whether AI can be asked is worked out again here, as the
// button's state is otherwise set only at construction.
void ManualFlashcardDialog::chooseLabel(const QString& labelId) {
  m_model.setSelectedLabel(labelId);
  m_label->setValue(m_model.selectedLabel());
  m_askAi->setEnabled(m_model.canAskAi());
}

// Passes this dialog as the context of the view it opens, and drops whatever the await yields.
QCoro::Task<void> ManualFlashcardDialog::_askAi() {
  // The front as it stands, untrimmed; nothing of the answer flows back.
  auto asking = m_tasks.viewOnly(
      PracticeEmbeddedViews::instance().showAskAi(this, m_model.askAiHeader(), m_model.frontText));
  co_await asking;
}

void ManualFlashcardDialog::_submit() {
  // Every field shows its message, not only the first that fails.
  if (!AppForm::validate(child())) return;
  // A second gate after the field validators: without a draft from the model the dialog stays open
  // with its contents kept.
  const ManualFlashcardDialogModel::Submission submission = m_model.submit();
  if (!submission.draft) return;
  // The type packed here must be the one named in the showAppDialog() call below, which is how the
  // draft is recovered from the QVariant.
  closeAppDialog(this, QVariant::fromValue(*submission.draft));
}

// The optional in the result separates a saved draft from a close without one. The arguments are
// taken by value and moved on into the dialog, so nothing here refers to the caller's data while
// the coroutine is suspended. The window height is read once, as the dialog is built.
DialogTask<std::optional<practice::ManualFlashcardDraft>> showManualFlashcardDialog(
    QWidget* context, std::optional<ReviewCard> card, QList<DeckDetail> decks, Json labels,
    std::optional<QString> deckToTick) {
  auto* dialog = new ManualFlashcardDialog(std::move(card), std::move(decks), std::move(labels),
                                           std::move(deckToTick), windowHeightOf(context));
  auto showing = showAppDialog<practice::ManualFlashcardDraft>(context, dialog);
  const std::optional<practice::ManualFlashcardDraft> draft = co_await showing;
  co_return draft;
}
