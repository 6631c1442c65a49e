#pragma once

// "Create flashcard" / "Edit flashcard": the dialog in which a learner
// writes a flashcard by hand, over ManualFlashcardDialogModel. It saves
// nothing; it closes with the draft for its caller to save.

#include "core/base/async.h"
#include "core/base/json.h"
#include "core/decks/deck.h"
#include "core/practice/manual_flashcard_draft.h"
#include "core/review/review.h"
#include "ui/kit/app_dialog.h"
#include "ui/practice/manual_flashcard_dialog_model.h"

#include <QCoroTask>
#include <QMetaType>

#include <optional>

class LanguageDropdown;
class StyledButton;
class TextBar;

Q_DECLARE_METATYPE(practice::ManualFlashcardDraft)

class ManualFlashcardDialog final : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ManualFlashcardDialog)

 public:
  // `windowHeight`: the form is at most 0.72 of it (0: no cap).
  ManualFlashcardDialog(std::optional<ReviewCard> card, QList<DeckDetail> decks, Json labels,
                        std::optional<QString> deckToTick, double windowHeight, QWidget* parent = nullptr);

  const ManualFlashcardDialogModel& model() const { return m_model; }
  TextBar* frontField() const { return m_front; }
  TextBar* backField() const { return m_back; }
  LanguageDropdown* labelChoice() const { return m_label; }
  StyledButton* askAiButton() const { return m_askAi; }

  // What the primary action runs: every field shows its message, and only
  // a valid form closes, with the draft.
  void _submit();

 private:
  QWidget* buildDecks();
  void chooseLabel(const QString& labelId);
  QCoro::Task<void> _askAi();

  ManualFlashcardDialogModel m_model;
  TextBar* m_front = nullptr;
  TextBar* m_back = nullptr;
  LanguageDropdown* m_label = nullptr;
  StyledButton* m_askAi = nullptr;
  TaskScope m_tasks{QStringLiteral("ManualFlashcardDialog")};
};

// Opens the dialog over `context`; completes once it is gone, with the
// draft, or none when it was closed without submitting.
DialogTask<std::optional<practice::ManualFlashcardDraft>> showManualFlashcardDialog(
    QWidget* context, std::optional<ReviewCard> card, QList<DeckDetail> decks, Json labels,
    std::optional<QString> deckToTick);
