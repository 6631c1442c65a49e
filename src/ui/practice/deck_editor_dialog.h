#pragma once

// "Create deck" / "Edit deck": the name, the description and the connected
// label hints of a deck, over DeckEditorModel. Only a valid form closes it,
// with the DeckEditorResult; it saves nothing itself.

#include "core/base/dialog_task.h"
#include "core/base/json.h"
#include "core/decks/deck.h"
#include "ui/kit/app_dialog.h"
#include "ui/practice/deck_editor_model.h"

#include <QCoroTask>
#include <QMetaType>

#include <optional>

class TextBar;

Q_DECLARE_METATYPE(DeckEditorResult)

class DeckEditorDialog final : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DeckEditorDialog)

 public:
  DeckEditorDialog(std::optional<DeckDetail> deck, Json labels, QWidget* parent = nullptr);

  const DeckEditorModel& model() const { return m_model; }
  TextBar* nameField() const { return m_name; }
  TextBar* descriptionField() const { return m_description; }
  void submit();

 private:
  QWidget* buildLabels();

  DeckEditorModel m_model;
  TextBar* m_name = nullptr;
  TextBar* m_description = nullptr;
};

// Completes once the dialog is gone: the result, or none without one.
DialogTask<std::optional<DeckEditorResult>> showDeckEditorDialog(QWidget* context,
                                                                 std::optional<DeckDetail> deck, Json labels);
