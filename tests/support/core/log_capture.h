#pragma once

// Captures the application's log lines for the life of the object, without
// their time stamp: "[LEVEL] Quorvane: message ...".

#include "core/base/logger.h"

#include <QStringList>

struct LogCapture {
  QStringList lines;
  LogCapture() {
    AppLogger::setSinkForTesting([this](LogLevel, const QString& line) { lines << line.section("] ", 1); });
  }
  ~LogCapture() { AppLogger::setSinkForTesting({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
};
