#pragma once
// Each user's pending AI-suggested cards and MCP connection links, as the
// service keeps them. Route modules reach it with
// service.module<AiCardState>() while holding service.lock().
#include "dev_service.h"

#include <optional>
#include <string>
#include <vector>

namespace dev {

struct AiCardState {
  struct Card {
    std::string userId;
    Json json;  // the card as the service answers it
  };
  struct Link {
    std::string id;
    std::string userId;
    std::string label;
    std::string secret;
    std::string createdAt;
    std::optional<std::string> lastUsedAt;
    std::optional<std::string> revokedAt;
  };
  std::vector<Card> cards;
  std::vector<Link> links;

  Card* find(const std::string& userId, const std::string& id) {
    for (auto& c : cards) {
      if (c.userId == userId && c.json.value("id", std::string()) == id) return &c;
    }
    return nullptr;
  }
};

}  // namespace dev
