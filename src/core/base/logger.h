#pragma once

// The one log line format of the application, written to standard output and
// to Qt's message log (once, when standard error is the same file as
// standard output). Never pass a token, password, one-time code or
// connection link here: log that one exists, not its value.

#include "core/base/json_fwd.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

enum class LogLevel { debug, info, warning, error };

class AppLogger {
 public:
  // Overloads rather than a default `data = Json()`, which would need the whole
  // JSON library in every file that logs.
  static void debug(const QString& message);
  static void debug(const QString& message, const Json& data);
  static void info(const QString& message);
  static void info(const QString& message, const Json& data);
  static void warning(const QString& message);
  static void warning(const QString& message, const Json& data);
  static void error(const QString& message, const std::optional<QString>& error = std::nullopt,
                    const std::optional<QString>& stackTrace = std::nullopt);
  static void error(const QString& message, const std::optional<QString>& error,
                    const std::optional<QString>& stackTrace, const Json& data);
  static void error(const QString& message, const std::exception& error);
  static void error(const QString& message, const std::exception& error, const Json& data);

  // The whole line as it is written, for a given time stamp text.
  static QString formatLine(LogLevel level, const QString& message, const Json& data,
                            const std::optional<QString>& error, const std::optional<QString>& stackTrace,
                            const QString& timestamp);
  static QString _formatData(const Json& data);
  static QString _formatJson(const Json& value);
  static QString _truncate(const QString& text, int limit);
  // Local time, ISO-8601 without zone; microseconds only when not zero.
  static QString timestampNow();
  static QString levelTag(LogLevel level);

  // Tests capture lines here instead of reading standard output.
  using Sink = std::function<void(LogLevel, const QString&)>;
  static void setSinkForTesting(Sink sink);

 private:
  static void _log(LogLevel level, const QString& message, const Json& data,
                   const std::optional<QString>& error, const std::optional<QString>& stackTrace);
};
