/*
 * Runs each service write first and touches the move clipboard only after the awaited call has
 * returned, so a write that throws leaves the cut item as it was. Services, ids and lists are
 * taken by value because the coroutine may outlive its caller's arguments.
 */
#include "core/library/library_writes.h"

QCoro::Task<TeacherFolder> createFolderKeepingCut(TeacherFolderService folders, NewFolder folder,
                                                  HeldIds held) {
  auto create = folders.createFolder(folder, std::move(held));
  TeacherFolder created = co_await create;
  // The service's answer names where the folder went; the request's parent
  // stands in for an answer that leaves it out.
  const std::optional<QString> parent =
      normalizedFolderId(created.parentFolderId) ? created.parentFolderId : folder.parentFolderId;
  MoveClipboardController::instance().blockNewFolder(created.id, parent);
  co_return created;
}

QCoro::Task<void> deleteFolderKeepingCut(TeacherFolderService folders, QString folderId,
                                         QList<TeacherFolder> knownFolders) {
  auto remove = folders.deleteFolder(folderId);
  co_await remove;
  MoveClipboardController::instance().forgetDeleted(MoveClipboardItemType::folder, folderId, knownFolders);
}

QCoro::Task<void> deleteVideoKeepingCut(VideoService videos, QString videoId) {
  auto remove = videos.deleteVideo(videoId);
  co_await remove;
  // The list may be empty here, since forgetDeleted() looks at it only when a folder was deleted.
  MoveClipboardController::instance().forgetDeleted(MoveClipboardItemType::video, videoId, {});
}

QCoro::Task<MoveOutcome> moveKeepingCut(TeacherFolderService folders, VideoService videos,
                                        MoveClipboardItemType type, QString id,
                                        std::optional<QString> target) {
  MoveOutcome outcome = MoveOutcome::moved;
  if (type == MoveClipboardItemType::folder) {
    auto move = folders.moveFolder(id, target);
    co_await move;
  } else {
    auto move = videos.updateVideoFolder(target, id);
    const VideoFolderMove moved = co_await move;
    // A file left behind does not undo the move: the item is still released from the clipboard
    // below, and the caller learns of the file through the outcome.
    if (moved.fileStayed) outcome = MoveOutcome::fileStayed;
  }
  MoveClipboardController::instance().clearIfCut(type, id);
  co_return outcome;
}
