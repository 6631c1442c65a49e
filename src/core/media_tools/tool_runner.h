#pragma once

// Runs a command-line tool found on the search path: arguments as a list,
// never a shell; standard input closed; standard output and error read
// completely and decoded as UTF-8. There is no time-out in the ordinary
// sense, but a run still going after the time limit (a hung tool, a dead
// network share) is killed so that no caller waits for ever.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

struct ToolResult {
  int exitCode = -1;
  QString standardOutput;
  QString standardError;
};

class ToolRunner final {
 public:
  // Throws AppException when the tool cannot be started (not on the search
  // path, say) or was stopped at the time limit; an exit code other than 0
  // is a result, not a failure.
  static QCoro::Task<ToolResult> run(QString program, QStringList arguments);

  static constexpr std::chrono::milliseconds kDefaultTimeLimit = std::chrono::minutes(30);
  // Tests shorten the limit; a zero or negative value restores the default.
  static void setTimeLimitForTesting(std::chrono::milliseconds limit);
};

// Standard output lines of the media operations and the services that use
// them (progress lines without a log level). Tests capture them instead.
namespace media_console {
void print(const QString& line);
using Sink = void (*)(const QString& line);
void setSinkForTesting(Sink sink);
}  // namespace media_console
