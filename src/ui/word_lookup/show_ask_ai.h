#pragma once

// Asking an AI about a word, phrase or card front: the service's own AI in
// the Ask-AI dialog, or an external AI chat opened in the browser with the
// prompt in its URL and on the clipboard.

#include "core/base/dialog_task.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// `label`: the header of the card's label, or none. Completes when the
// dialog has closed, or once the browser was asked to open the chat.
DialogTask<void> showAskAi(QWidget* context, std::optional<QString> label, QString text);
