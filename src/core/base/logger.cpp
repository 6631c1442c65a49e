/*
 * Formats log messages with optional data and error details, then writes them out. The public
 * overloads all funnel into _log, which builds the line once and gives it either to an installed
 * sink or to standard output and, when that is a different file, to Qt's message log. The sink and
 * its mutex are shared by the whole process.
 */
#include "core/base/logger.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <chrono>
#include <cstdio>
#include <mutex>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

Q_LOGGING_CATEGORY(lcQuorvane, "Quorvane")

std::mutex& sinkMutex() {
  // Function-local statics are built on first use, so logging also works while other static
  // objects are still being constructed.
  static std::mutex m;
  return m;
}

AppLogger::Sink& sink() {
  static AppLogger::Sink s;
  return s;
}

// A readable form, not JSON: strings and keys carry no quotes, so {"a":"x","b":[1,2]} becomes {a:
// x, b: [1, 2]}. It recurses once per nesting level and cuts nothing; callers truncate the result.
QString shortText(const Json& value) {
  if (value.is_string()) return json::toQ(value.get<std::string>());
  if (value.is_object()) {
    QStringList parts;
    for (auto it = value.begin(); it != value.end(); ++it) {
      parts << json::toQ(it.key()) + QStringLiteral(": ") + shortText(it.value());
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
  }
  if (value.is_array()) {
    QStringList parts;
    for (const auto& item : value) parts << shortText(item);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
  }
  return json::text(value);
}

// Whether standard output and standard error are one open file: a terminal
// (as under scripts/run), or both sent to one file or pipe. Qt's message log
// then ends where the plain line already went.
bool outputAndErrorAreOneFile() {
#if defined(Q_OS_UNIX)
  struct stat out {};
  struct stat err {};
  // A failed fstat, as on a closed stream, counts as two files, so a line may be repeated but is
  // not held back.
  if (::fstat(STDOUT_FILENO, &out) != 0 || ::fstat(STDERR_FILENO, &err) != 0) return false;
  // Device and inode together identify an open file; an inode number alone can recur on another
  // device.
  return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
#else
  return false;
#endif
}

}  // namespace

QString AppLogger::levelTag(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return QStringLiteral("🐛 DEBUG");
    case LogLevel::info:
      return QStringLiteral("ℹ️  INFO");
    case LogLevel::warning:
      return QStringLiteral("⚠️  WARN");
    case LogLevel::error:
      return QStringLiteral("❌ ERROR");
  }
  return {};
}

QString AppLogger::_truncate(const QString& text, int limit) {
  if (text.size() <= limit) return text;
  // The dots come on top of the limit: a limit of 200 gives at most 203 characters.
  return text.left(limit) + QStringLiteral("...");
}

QString AppLogger::_formatJson(const Json& value) {
  // A list directly under a data key shows only its size, such as "List(3 items)"; a list deeper
  // inside an object is written out by shortText until the cut.
  if (value.is_array()) {
    return _truncate(QStringLiteral("List(") + QString::number(value.size()) + QStringLiteral(" items)"),
                     500);
  }
  return _truncate(shortText(value), 500);
}

// Writes one "key: value" line per entry. Needs an object, since iterator keys exist only there;
// formatLine checks this before the call.
QString AppLogger::_formatData(const Json& data) {
  try {
    QString out;
    for (auto it = data.begin(); it != data.end(); ++it) {
      const Json& v = it.value();
      QString text;
      if (v.is_object() || v.is_array()) {
        text = _formatJson(v);
      } else if (v.is_string()) {
        text = _truncate(json::toQ(v.get<std::string>()), 200);
      } else {
        text = json::text(v);
      }
      out += QStringLiteral("  ") + json::toQ(it.key()) + QStringLiteral(": ") + text + QLatin1Char('\n');
    }
    // Trimming removes the last line break and also the first entry's indent, so that entry
    // follows "Data: " directly while later ones stay indented by two spaces.
    return out.trimmed();
  } catch (...) {
    // A log call should not fail over its data, so an exception here falls back to the plain short
    // form.
    return shortText(data);
  }
}

QString AppLogger::timestampNow() {
  const auto now = std::chrono::system_clock::now();
  // QDateTime holds milliseconds only, so the clock is read once in microseconds and split:
  // 1234567 gives 1234 ms for the date and 567 to append, and the fraction reads ".234567". With a
  // remainder of 0 it stays at three digits. The time is local and carries no offset.
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000);
  QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  const int microPart = static_cast<int>(micros % 1000);
  if (microPart != 0) text += QStringLiteral("%1").arg(microPart, 3, 10, QLatin1Char('0'));
  return text;
}

QString AppLogger::formatLine(LogLevel level, const QString& message, const Json& data,
                              const std::optional<QString>& error, const std::optional<QString>& stackTrace,
                              const QString& timestamp) {
  QString line = QLatin1Char('[') + timestamp + QStringLiteral("] [") + levelTag(level) +
                 QStringLiteral("] Quorvane: ") + message;
  // Overloads without data pass a null Json, which fails this test, so no data block appears; an
  // empty object is left out as well.
  if (data.is_object() && !data.empty()) {
    line += QStringLiteral("\n📦 Data: ") + _formatData(data);
  }
  if (error) {
    line += QStringLiteral("\n❌ Error: ") + *error;
    // A stack trace is printed only together with an error; without one it is dropped.
    if (stackTrace) line += QStringLiteral("\n📚 StackTrace: ") + *stackTrace;
  }
  return line;
}

void AppLogger::_log(LogLevel level, const QString& message, const Json& data,
                     const std::optional<QString>& error, const std::optional<QString>& stackTrace) {
  const QString line = formatLine(level, message, data, error, stackTrace, timestampNow());
  {
    // The lock is held while the sink runs, so setSinkForTesting cannot swap it in mid-call. A
    // sink must therefore not log or set a sink itself: the mutex is not recursive.
    std::lock_guard lock(sinkMutex());
    if (sink()) {
      sink()(level, line);
      // An installed sink replaces both outputs, and it gets the line without a closing line
      // break.
      return;
    }
  }
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  // Qt's message log writes to standard error, where the line is already on
  // the screen when both streams are one terminal: it would show twice.
  if (outputAndErrorAreOneFile()) return;
  switch (level) {
    case LogLevel::debug:
      // noquote() keeps Qt from putting the line in quotes and escaping its line breaks, which
      // would spoil multi-line entries.
      qCDebug(lcQuorvane).noquote() << line;
      break;
    case LogLevel::info:
      qCInfo(lcQuorvane).noquote() << line;
      break;
    case LogLevel::warning:
      qCWarning(lcQuorvane).noquote() << line;
      break;
    case LogLevel::error:
      qCCritical(lcQuorvane).noquote() << line;
      break;
  }
}

// Affects the whole process until the next call; an empty sink brings back the normal output.
void AppLogger::setSinkForTesting(Sink s) {
  std::lock_guard lock(sinkMutex());
  sink() = std::move(s);
}

void AppLogger::debug(const QString& message) { _log(LogLevel::debug, message, Json(), {}, {}); }
void AppLogger::info(const QString& message) { _log(LogLevel::info, message, Json(), {}, {}); }
void AppLogger::warning(const QString& message) { _log(LogLevel::warning, message, Json(), {}, {}); }
void AppLogger::error(const QString& message, const std::optional<QString>& error,
                      const std::optional<QString>& stackTrace) {
  _log(LogLevel::error, message, Json(), error, stackTrace);
}
void AppLogger::error(const QString& message, const std::exception& error) {
  // exceptionText is used instead of what(), so a FormatException keeps its prefix in the log. No
  // stack trace is available from an exception object here.
  _log(LogLevel::error, message, Json(), exceptionText(error), {});
}
void AppLogger::debug(const QString& message, const Json& data) {
  _log(LogLevel::debug, message, data, {}, {});
}
void AppLogger::info(const QString& message, const Json& data) {
  _log(LogLevel::info, message, data, {}, {});
}
void AppLogger::warning(const QString& message, const Json& data) {
  _log(LogLevel::warning, message, data, {}, {});
}
void AppLogger::error(const QString& message, const std::optional<QString>& error,
                      const std::optional<QString>& stackTrace, const Json& data) {
  _log(LogLevel::error, message, data, error, stackTrace);
}
void AppLogger::error(const QString& message, const std::exception& error, const Json& data) {
  _log(LogLevel::error, message, data, exceptionText(error), {});
}
