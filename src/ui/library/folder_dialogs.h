#pragma once

// The dialogs of the library screen's folders: "Create New Folder" and
// "Edit Folder" (thumbnail, title and description), and the confirmation of
// "Delete Folder".

#include "core/base/dialog_task.h"
#include "core/library/teacher_folder.h"
#include "ui/library/my_library_view_model.h"

#include <QCoroTask>

#include <optional>

class QWidget;

// The form as it was confirmed; none when the dialog was cancelled or
// dismissed. With `editing` the fields start from that folder and its
// stored thumbnail shows until an image is picked.
DialogTask<std::optional<FolderForm>> showFolderDialog(QWidget* context,
                                                       std::optional<TeacherFolder> editing);

// "Delete Folder": true only for the red "Delete".
DialogTask<bool> confirmDeleteFolder(QWidget* context, QString title);

// The confirmation's text for a folder's title.
QString deleteFolderMessage(const QString& title);
