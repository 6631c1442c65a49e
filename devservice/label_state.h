#pragma once

// Each user's labels as the service stores them: JSON objects with "id",
// "header", "color", "is_system" and "deck_ids", in creation order. The deck
// routes read and write "deck_ids" here for the links between decks and labels.

#include "dev_service.h"

#include <map>
#include <string>
#include <vector>

namespace dev {

struct LabelState {
  std::map<std::string, std::vector<Json>> byUser;  // user id -> labels

  std::vector<Json>& labelsOf(const std::string& userId) { return byUser[userId]; }

  Json* find(const std::string& userId, const std::string& labelId) {
    for (auto& label : byUser[userId]) {
      if (label.value("id", std::string()) == labelId) return &label;
    }
    return nullptr;
  }

  Json& add(DevService& service, const std::string& userId, const std::string& header,
            const std::string& color, bool isSystem = false) {
    auto& labels = byUser[userId];
    labels.push_back(Json{{"id", service.newId("label")},
                          {"header", header},
                          {"color", color},
                          {"is_system", isSystem},
                          {"deck_ids", Json::array()}});
    return labels.back();
  }
};

}  // namespace dev
