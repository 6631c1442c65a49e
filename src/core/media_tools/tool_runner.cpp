/*
 * Starts a command-line tool as a child process from a coroutine, awaits its start and its end,
 * and gives back the exit code with both output streams. The time limit sits in an atomic that is
 * read once per run. Console lines take a separate path: to a sink function when one is set,
 * otherwise to standard output.
 */
#include "core/media_tools/tool_runner.h"

#include "core/base/exceptions.h"

#include <QByteArray>
#include <QCoroProcess>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

std::atomic<qint64> timeLimitMs{ToolRunner::kDefaultTimeLimit.count()};
std::atomic<media_console::Sink> consoleSink{nullptr};

}  // namespace

void ToolRunner::setTimeLimitForTesting(std::chrono::milliseconds limit) {
  timeLimitMs = limit.count() > 0 ? limit.count() : kDefaultTimeLimit.count();
}

QCoro::Task<ToolResult> ToolRunner::run(QString program, QStringList arguments) {
  const QString executable = QStandardPaths::findExecutable(program);
  if (executable.isEmpty()) throw AppException(program + QStringLiteral(" was not found on the search path"));
  auto process = std::make_unique<QProcess>();
  // ffmpeg reads commands from standard input while it runs.
  process->setStandardInputFile(QProcess::nullDevice());
  // One reading serves the whole run, so a limit changed meanwhile does not affect it and the
  // error message names the limit that applied. Start and finish each get the full limit: with
  // 1000 ms a run may last nearly 2000 ms.
  const std::chrono::milliseconds limit(timeLimitMs.load());
  auto start = qCoro(*process).start(executable, arguments, QIODevice::ReadOnly, limit);
  if (!co_await start) {
    throw AppException(program + QStringLiteral(" could not be started: ") + process->errorString());
  }
  auto finish = qCoro(*process).waitForFinished(limit);
  if (!co_await finish) {
    // kill() only asks for the end. The wait lets the process go before the QProcess is destroyed,
    // since destroying a running one blocks the thread.
    process->kill();
    auto killed = qCoro(*process).waitForFinished(std::chrono::seconds(10));
    co_await killed;
    throw AppException(program +
                       QStringLiteral(" did not finish within %1 ms and was stopped").arg(limit.count()));
  }
  ToolResult result;
  // After a crash the exit code has no meaning, so -1 stands for it.
  result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
  result.standardOutput = QString::fromUtf8(process->readAllStandardOutput());
  result.standardError = QString::fromUtf8(process->readAllStandardError());
  co_return result;
}

namespace media_console {

void print(const QString& line) {
  if (const Sink sink = consoleSink.load()) {
    sink(line);
    return;
  }
  const QByteArray utf8 = line.toUtf8() + '\n';
  std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
  std::fflush(stdout);
}

void setSinkForTesting(Sink sink) { consoleSink = sink; }

}  // namespace media_console
