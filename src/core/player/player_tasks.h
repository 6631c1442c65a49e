#pragma once

// Tasks around a player that nobody awaits: its release once no view shows
// it, and the seeks, plays and pauses a clip fires and forgets.

#include <QString>

#include <QCoroTask>

#include <memory>

class VideoPlayerController;

namespace player_tasks {

// Keeps the player alive until its back-end player is gone, so no late
// report reaches a freed object; a failure is logged under `owner`.
QCoro::Task<void> disposeOwned(std::unique_ptr<VideoPlayerController> player, QString owner);

// Awaits one step of the player; its failure is logged as "<owner>: <what> failed".
QCoro::Task<void> logFailure(QCoro::Task<void> step, QString owner, QString what);

}  // namespace player_tasks
