#pragma once

// The alert dialogs of the practice page's deck and card changes: the yes
// or no confirmation, the choice among options (the card's label), and
// "Add practice cards" with its checkable list. A tap outside or Escape
// closes each without an answer.

#include "core/base/dialog_task.h"
#include "ui/practice/practice_management.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

class AlertDialog;
class QWidget;

AlertDialog* buildConfirmDialog(const PracticeConfirm& ask);
DialogTask<bool> showConfirmDialog(QWidget* context, PracticeConfirm ask);

AlertDialog* buildChoiceDialog(const PracticeChoice& choice);
DialogTask<std::optional<QString>> showChoiceDialog(QWidget* context, PracticeChoice choice);

inline constexpr const char* kAddCardsKey = "add-cards-confirm";
// 560 x 420 of content: the message when there is no candidate, else the
// list; "Add <count>" enabled only above 0.
AlertDialog* buildAddCardsDialog(QList<AddCardCandidate> candidates);
// The ids ticked, in the order ticked, on "Add"; none otherwise.
DialogTask<std::optional<QStringList>> showAddCardsDialog(QWidget* context,
                                                          QList<AddCardCandidate> candidates);
