#include "core/platform/process_launcher.h"

#include <QProcess>

namespace {
std::unique_ptr<ProcessLauncher>& current() {
  static std::unique_ptr<ProcessLauncher> launcher = std::make_unique<QProcessLauncher>();
  return launcher;
}
}  // namespace

ProcessLauncher& ProcessLauncher::instance() { return *current(); }

void ProcessLauncher::setInstance(std::unique_ptr<ProcessLauncher> launcher) {
  current() = launcher ? std::move(launcher) : std::make_unique<QProcessLauncher>();
}

bool QProcessLauncher::startDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

bool RecordingProcessLauncher::startDetached(const QString& program, const QStringList& arguments) {
  launches.append({program, arguments});
  return succeed;
}
