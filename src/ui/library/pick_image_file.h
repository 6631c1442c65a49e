#pragma once

// The image pick of the library's media dialogs: a failure of the picker is
// shown on the dialog, and only a file that is there counts.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

// The path of the picked image file; none when the user cancelled, the
// picker failed (said on `context` while it exists) or the path names no file.
QCoro::Task<std::optional<QString>> pickImageFile(QPointer<QWidget> context);
