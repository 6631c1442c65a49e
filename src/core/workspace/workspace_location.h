#pragma once

// Where the workspace folder is, and which account chose it. The location
// is one preference of the computer, while the files in the folder belong
// to one account's library: an account that did not choose the folder has
// no workspace, or its sync would send the other account's files to the
// recycle bin and its registrations would copy files into the other
// account's folder. The owner is kept beside the location, as the label
// cache keeps its own.

#include <QString>

#include <optional>

namespace workspace_location {

// The folder `accountId` chose, or none: for another account, for no
// account (an empty id), and for a folder nobody owns yet.
std::optional<QString> folderOf(const QString& accountId);

// Makes `path` the folder of `accountId`. Throws std::runtime_error when
// there is no account or the store refuses; the previous choice then stays.
void choose(const QString& accountId, const QString& path);

// At sign-in: a folder chosen before owners were recorded becomes the
// folder of the account signing in, the first after the update. Never
// fails; a refused write is logged and leaves the folder without owner.
void adoptUnowned(const QString& accountId);

}  // namespace workspace_location
