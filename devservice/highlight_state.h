#pragma once

// The words users marked in subtitle lines, as the service keeps them: per
// mark its owner and the highlight object the routes answer with, in the
// order they were saved.

#include "dev_service.h"

#include <string>
#include <vector>

namespace dev {

struct HighlightState {
  struct Highlight {
    std::string userId;
    Json json;
  };
  std::vector<Highlight> highlights;

  Json* find(const std::string& userId, const std::string& id) {
    for (auto& h : highlights) {
      if (h.userId == userId && h.json.value("id", std::string()) == id) return &h.json;
    }
    return nullptr;
  }
};

}  // namespace dev
