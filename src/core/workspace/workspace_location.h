#pragma once

// Where each account's workspace folder is. The files in a workspace folder
// belong to one account's library: another account working in it would send
// those files to the recycle bin at its sync and copy its own registrations
// in. So every account keeps its own folder, and no account may choose a
// folder that is, contains or lies inside another account's folder on this
// computer.
//
// The folders live in one preference, a JSON object from account id to
// path. The single "workspace_folder_path" of earlier versions, with the
// owner recorded beside it, is still read: it is the folder of the account
// that owns it until that account chooses again.

#include <QString>

#include <optional>

namespace workspace_location {

// The folder `accountId` chose, or none: for an account that chose none,
// for no account (an empty id), and for a folder nobody owns yet.
std::optional<QString> folderOf(const QString& accountId);

// Makes `path` the folder of `accountId`; the other accounts' folders stay
// as they are. Folders are compared as the file system resolves them (a
// link to another account's folder is that folder). Throws
// std::runtime_error when there is no account, when the folder is, contains
// or lies inside another account's folder, when the stored folders cannot
// be read, or when the store refuses; the previous choice then stays.
void choose(const QString& accountId, const QString& path);

// At sign-in: a folder chosen before owners were recorded becomes the
// folder of the account signing in, the first after the update. Never
// fails; a refused write is logged and leaves the folder without owner.
void adoptUnowned(const QString& accountId);

}  // namespace workspace_location
