/*
 * Wraps player operations so that a std::exception ends in the log instead of in a task nobody
 * awaits. The player passed to disposeOwned must not be null; the coroutine's own parameter holds
 * it until its disposal has finished or failed.
 */
#include "core/player/player_tasks.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/player/video_player_controller.h"

#include <exception>
#include <utility>

namespace player_tasks {

QCoro::Task<void> disposeOwned(std::unique_ptr<VideoPlayerController> player, QString owner) {
  try {
    auto disposing = player->dispose();
    co_await disposing;
  } catch (const std::exception& error) {
    AppLogger::error(owner + QStringLiteral(": dispose failed"), error);
  }
}

QCoro::Task<void> logFailure(QCoro::Task<void> step, QString owner, QString what) {
  try {
    co_await step;
  } catch (const std::exception& error) {
    AppLogger::warning(owner + QStringLiteral(": ") + what + QStringLiteral(" failed"),
                       Json{{"error", exceptionText(error).toStdString()}});
  }
}

}  // namespace player_tasks
