#pragma once

// The two dialogs of the admin console: the optional reason of a rejection,
// and an account's video quota with its unit.

#include "core/admin/admin_user_quota.h"
#include "core/base/dialog_task.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// "Reject submission": the reason with spaces trimmed (possibly empty) after
// "Reject"; none after "Cancel", the close button or any other dismissal.
DialogTask<std::optional<QString>> askForRejectionReason(QWidget* context);

// "Video quota for <username>": the quota in bytes after a "Save" that the
// quota rule accepts; a refused text shows its notice and keeps the dialog
// open. None when the dialog is dismissed.
DialogTask<std::optional<qint64>> askForQuota(QWidget* context, AdminUserQuota account);
