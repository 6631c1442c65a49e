#pragma once

// The lesson posts of the feed as the service keeps them: a new post waits
// for an administrator ("moderation_status" "pending"); an approved one is
// shown in the feed, a rejected one keeps its "rejection_reason".

#include "dev_service.h"

#include <string>
#include <vector>

namespace dev {

struct PostState {
  std::vector<Json> posts;  // the service's post objects, in creation order

  Json* find(const std::string& id) {
    for (auto& post : posts) {
      if (post.value("id", std::string()) == id) return &post;
    }
    return nullptr;
  }
};

}  // namespace dev
