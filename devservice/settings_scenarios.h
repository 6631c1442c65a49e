#pragma once
// Named states of the demo learner's decks and labels, for looking at the
// settings screen's decks and labels tab and measuring it: "settings-empty"
// (no deck; only the two system labels, connected to none) and
// "settings-many" (200 decks, the first a system deck; 2,000 labels, a third
// under two decks, a tenth under none, some naming only decks that do not
// exist, with colour texts of eight digits and unreadable ones among them).
#include <string>
namespace dev {
class DevService;
bool isSettingsScenario(const std::string& name);
// Replaces the demo learner's decks and labels with the scenario's; false
// for an unknown name. Runs after the demo data was seeded.
bool applySettingsScenario(DevService& service, const std::string& name);
}  // namespace dev
