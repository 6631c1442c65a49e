#pragma once

// The user's AI usage, read from GET "/ai/usage". Of its counts the client
// shows only the output tokens.

#include "core/base/json_fwd.h"

#include <QString>

class AiUsageSummary {
 public:
  // Every count must be a number (cut toward zero), absent or null; any
  // other kind fails the read with a FormatError.
  static AiUsageSummary fromJson(const Json& json);

  qint64 outputTokens() const { return m_outputTokens; }

  // Digits grouped by three from the right with ",": 1234567 -> "1,234,567";
  // a negative number keeps its "-" before the groups.
  static QString formatCount(qint64 count);

 private:
  qint64 m_outputTokens = 0;
};
