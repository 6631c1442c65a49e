#pragma once

// The edit forms of folders, collections, videos and lessons send the record
// whole: PUT /folders/{id} and PUT /videos/{id} replace every field their body
// carries. A form is filled from a list read when its screen loaded, so a
// field the user did not touch may have changed on another device since.
// These sends read the record just before the write and take from the form
// only what the user changed in it (what the form opened with against what
// it closed with); everything else is sent as the service holds it now.

#include "core/library/teacher_folder.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video.h"
#include "core/library/video_service.h"

#include <QCoroTask>
#include <QString>

// `opened` and `edited` are built by the same rule from the form as it
// opened and as it closed; the thumbnail is the edited one's.
FolderUpdate mergeFolderEdit(const FolderUpdate& opened, const FolderUpdate& edited, const TeacherFolder& current);
VideoUpdate mergeVideoEdit(const VideoUpdate& opened, const VideoUpdate& edited, const Video& current);

// Read, merge, write; every failure passes to the caller, and a failed read
// writes nothing.
QCoro::Task<TeacherFolder> sendFolderEdit(TeacherFolderService folders, QString folderId, FolderUpdate opened,
                                          FolderUpdate edited);
QCoro::Task<Video> sendVideoEdit(VideoService videos, VideoUpdate opened, VideoUpdate edited);
