#pragma once

// Cards proposed by an external AI client, waiting for the learner's decision,
// and the connection links through which such clients reach the service.

#include "core/base/json_fwd.h"

#include <QDateTime>
#include <QString>

#include <optional>

struct AISuggestedCard {
  QString id;
  QString frontText;
  QString backText;
  QString suggestedDeckName;
  QString source = QStringLiteral("mcp");
  std::optional<QString> examples;

  static AISuggestedCard fromJson(const Json& json);
};

// One MCP connection link. `mcpUrl` is a credential: it arrives only with the
// answer to creating the link, is shown to the learner that one time, and is
// never logged.
struct MCPLinkToken {
  QString id;
  QString label;
  std::optional<QDateTime> lastUsedAt;
  // What QDateTime cannot hold of the last use: the microseconds beyond its
  // milliseconds (0 to 999), read from the fraction's fourth to sixth digits.
  int lastUsedAtMicros = 0;
  std::optional<QDateTime> revokedAt;
  std::optional<QString> mcpUrl;

  static MCPLinkToken fromJson(const Json& json);
};
