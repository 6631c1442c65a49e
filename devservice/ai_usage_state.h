#pragma once

// The AI use of every account, counted by the AI routes and listed by the
// administration routes.

#include <map>
#include <string>

namespace dev {

struct AiUsageState {
  struct Usage {
    long requests = 0;
    long inputTokens = 0;
    long outputTokens = 0;
    long cacheHits = 0;
  };
  std::map<std::string, Usage> usage;  // by user id
};

}  // namespace dev
