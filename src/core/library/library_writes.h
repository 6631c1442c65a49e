#pragma once

// The library's confirmed writes that change what the move clipboard may
// hold, shared by the library screens and Creator Studio. Each is a free
// coroutine over a copy of its service (services are plain values), so it
// runs to its end, the clipboard step included, whatever becomes of the
// screen that asked; the screen awaits it once through its scope, and only
// its own redraw and notices are skipped when it is gone.

#include "core/library/move_clipboard.h"
#include "core/library/teacher_folder.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video_service.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Creates the folder (looked up among those not `held` when its answer is
// lost); one made below a cut folder may not take it either.
QCoro::Task<TeacherFolder> createFolderKeepingCut(TeacherFolderService folders, NewFolder folder,
                                                  HeldIds held);
// Deletes the folder; a cut item it held (itself or anything below it among
// `knownFolders`) is no longer held.
QCoro::Task<void> deleteFolderKeepingCut(TeacherFolderService folders, QString folderId,
                                         QList<TeacherFolder> knownFolders);
// Deletes the video; when it was the cut item, it is no longer held.
QCoro::Task<void> deleteVideoKeepingCut(VideoService videos, QString videoId);
// How a move that went through on the service ended: a video's file in the
// workspace may have stayed where it was.
enum class MoveOutcome { moved, fileStayed };

// Moves an item into `target` (none: the top level), by a paste or a drop;
// once it is moved it is no longer held when it was the cut one, while a
// newer cut made meanwhile stays.
QCoro::Task<MoveOutcome> moveKeepingCut(TeacherFolderService folders, VideoService videos,
                                        MoveClipboardItemType type, QString id,
                                        std::optional<QString> target);
