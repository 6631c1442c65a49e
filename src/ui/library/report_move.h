#pragma once

// The move step of the library's screens: the service's answer becomes the
// screen's notice, and a move that went through reloads the screen.

#include "core/base/exceptions.h"
#include "core/library/library_writes.h"
#include "ui/library/my_library_view_model.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

using LibraryNotify = std::function<void(const QString&, LibraryNoticeKind)>;

// Awaits `step`, a move on the service. A failure gives `failurePrefix` and
// the error as an error notice; a success reloads, then gives `successText`,
// or says that the video's file did not follow it. True when the move went
// through.
template <typename Step>
QCoro::Task<bool> reportMove(Step step, QString failurePrefix, QString successText, LibraryNotify notify,
                             std::function<void()> reload) {
  MoveOutcome outcome = MoveOutcome::moved;
  try {
    outcome = co_await step;
  } catch (const std::exception& e) {
    notify(failurePrefix + exceptionText(e), LibraryNoticeKind::error);
    co_return false;
  }
  reload();
  if (outcome == MoveOutcome::fileStayed) {
    notify(QStringLiteral("Video moved, but its file stayed where it was"), LibraryNoticeKind::info);
  } else {
    notify(successText, LibraryNoticeKind::success);
  }
  co_return true;
}
