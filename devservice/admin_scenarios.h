#pragma once

// Named states of the administration queues, for looking at the admin
// console and measuring it: "admin-empty" (nothing pending) and "admin-many"
// (10,000 accounts of every role with varied quotas and AI usage, 300
// pending videos, 300 pending posts and 100 teacher applications).

#include <string>

namespace dev {

class DevService;

bool isAdminScenario(const std::string& name);
// Applies the scenario after the demo data was seeded; false for an unknown name.
bool applyAdminScenario(DevService& service, const std::string& name);

}  // namespace dev
