/*
 * Shows a form for creating or editing a deck and hands back the entered result. The fields are
 * filled from a DeckEditorModel and write each change straight back to it, so the model holds the
 * current state and the widgets are not read again on saving. Enter in the name field and the save
 * button both lead to submit(), which closes the dialog with the model's result.
 * showDeckEditorDialog() wraps this in a coroutine that waits for that result.
 */
#include "ui/practice/deck_editor_dialog.h"

#include "core/base/dialog_task.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_view.h"
#include "ui/practice/management_widgets.h"
#include "ui/practice/practice_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QVBoxLayout>

#include <utility>

namespace {

// A free function, because the base class needs its parameters before the dialog's own members
// exist. The child is an empty widget here; the constructor fetches it again with child() and
// fills it.
AppDialog::Params dialogParams(bool isEdit) {
  ensurePracticeIcons();
  AppDialog::Params params;
  params.title = isEdit ? QStringLiteral("Edit deck") : QStringLiteral("Create deck");
  params.icon = QStringLiteral("round/style");
  params.child = new QWidget;
  params.dismissible = true;
  params.scrollable = true;
  params.width = 460;
  return params;
}

}  // namespace

// The base class is initialised before m_model, so has_value() is read while the deck is still in
// place, before it is moved into the model.
DeckEditorDialog::DeckEditorDialog(std::optional<DeckDetail> deck, Json labels, QWidget* parent)
    : AppDialog(dialogParams(deck.has_value()), parent), m_model(std::move(deck), std::move(labels)) {
  setObjectName(QStringLiteral("deck-editor-dialog"));
  QWidget* form = child();
  form->setObjectName(QStringLiteral("deck-editor-form"));
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  m_name =
      new TextBar({.label = QStringLiteral("Name"),
                   .maxLength = 100,
                   .autofocus = true,
                   .maxLines = 1,
                   .validator = [](const QString& value) { return DeckEditorModel::validateName(value); },
                   .viewId = QStringLiteral("deck-name")});
  // Set before textChanged is connected, so filling in the initial text does not write back into
  // the model.
  m_name->setText(m_model.name);
  connect(m_name, &TextBar::textChanged, this, [this](const QString& text) { m_model.name = text; });
  connect(m_name, &TextBar::submitted, this, &DeckEditorDialog::submit);
  column->addWidget(m_name);

  m_description = new TextBar({.label = QStringLiteral("Description (optional)"),
                               .maxLength = 2000,
                               .minLines = 1,
                               .maxLines = 3,
                               .viewId = QStringLiteral("deck-description")});
  m_description->setText(m_model.description);
  connect(m_description, &TextBar::textChanged, this,
          [this](const QString& text) { m_model.description = text; });
  column->addWidget(m_description);

  column->addWidget(
      new TextView(QStringLiteral("Connected label hints"), TextStyles::titleSmall().primary()));
  column->addWidget(buildLabels());
  auto* note = new TextView(
      QStringLiteral(
          "Cards can be added directly. Cards with a connected label are also included as a helpful "
          "shortcut."),
      TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  note->setObjectName(QStringLiteral("deck-editor-note"));
  note->setWordWrap(true);
  column->addWidget(note);

  setActions({{.key = QStringLiteral("cancel-deck-editor"),
               .label = QStringLiteral("Cancel"),
               .onPressed = [this] { closeAppDialog(this); }},
              {.key = QStringLiteral("save-deck"),
               .label = m_model.submitLabel(),
               .icon = QStringLiteral("round/check"),
               .onPressed = [this] { submit(); },
               .isPrimary = true}});
}

// Needs m_model to be set up, as it picks between a plain notice and one checkable chip for each
// label the model offers.
QWidget* DeckEditorDialog::buildLabels() {
  if (!m_model.hasLabels()) {
    auto* none = new TextView(QStringLiteral("No labels are available yet."),
                              TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
    none->setObjectName(QStringLiteral("deck-editor-no-labels"));
    return none;
  }
  auto* chips = new QWidget;
  chips->setObjectName(QStringLiteral("deck-editor-labels"));
  auto* flow = new FlowLayout(chips, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const DeckEditorModel::Chip& chip : m_model.chips()) {
    auto* button = new LabelHintChip(chip.text);
    button->setObjectName(QStringLiteral("deck-label-") + chip.id);
    button->setChecked(chip.selected);
    const QString id = chip.id;
    // The model decides what is selected: the click toggles the label there, and the button then
    // takes its state from the model, whatever the click did to it. setChecked() does not emit
    // clicked, so this cannot loop. The id is copied because the chip it came from does not
    // outlive the loop.
    connect(button, &QAbstractButton::clicked, this, [this, button, id] {
      m_model.toggleLabel(id);
      button->setChecked(m_model.selectedLabelIds().contains(id));
    });
    flow->addWidget(button);
  }
  return chips;
}

// Two gates stand before closing: the form's field validators, then the model, which may return no
// result. If either refuses, the dialog stays open with the input kept.
void DeckEditorDialog::submit() {
  if (!AppForm::validate(child())) return;
  const std::optional<DeckEditorResult> result = m_model.submit();
  // Wrapped as a DeckEditorResult, the same type showAppDialog() is asked for below; the two must
  // change together.
  if (result) closeAppDialog(this, QVariant::fromValue(*result));
}

// Deck and labels are taken by value, so the coroutine owns its copies and does not depend on the
// caller's objects while it is suspended. The result is empty when the dialog closes without one.
DialogTask<std::optional<DeckEditorResult>> showDeckEditorDialog(QWidget* context,
                                                                 std::optional<DeckDetail> deck,
                                                                 Json labels) {
  auto showing =
      showAppDialog<DeckEditorResult>(context, new DeckEditorDialog(std::move(deck), std::move(labels)));
  const std::optional<DeckEditorResult> result = co_await showing;
  co_return result;
}
