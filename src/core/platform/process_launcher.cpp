/*
 * Launches programs through whichever ProcessLauncher is installed process-wide; the default hands
 * the program and its argument list to QProcess, and the recording one notes the request instead.
 */
#include "core/platform/process_launcher.h"

#include "core/base/process_wide.h"

#include <QProcess>

namespace {
ProcessWide<ProcessLauncher> processLauncherInstance{
    []() -> std::unique_ptr<ProcessLauncher> { return std::make_unique<QProcessLauncher>(); }};
}  // namespace

ProcessLauncher& ProcessLauncher::instance() { return processLauncherInstance.get(); }

void ProcessLauncher::setInstance(std::unique_ptr<ProcessLauncher> launcher) {
  processLauncherInstance.install(std::move(launcher));
}

bool QProcessLauncher::startDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

bool RecordingProcessLauncher::startDetached(const QString& program, const QStringList& arguments) {
  // The request is recorded even when succeed is false, so a simulated failure still shows what
  // was asked for.
  launches.append({program, arguments});
  return succeed;
}
