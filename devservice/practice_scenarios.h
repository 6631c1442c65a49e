#pragma once
// Named states of the demo learner's practice data, for looking at the
// practice page and measuring it: "practice-empty" (no cards, decks,
// history or suggestions) and "practice-many" (10,000 cards, 8,000 from
// words and 2,000 written by hand, over the five boxes with about 600 due;
// 40 labels; 20 decks of about 100 cards, the first a system deck, half fed
// by labels; a year of history at 20 grades a day; 500 pending suggestions)
// and "practice-review-card" (six due cards, one of each kind the review
// card shows differently: stored AI details, none stored, a sentence of "",
// no sentence, a word the dictionary lacks, and a manual card whose answer
// is Markdown).
#include <string>
namespace dev {
class DevService;
bool isPracticeScenario(const std::string& name);
// Replaces the demo learner's practice data with the scenario's; false for
// an unknown name. Runs after the demo data was seeded.
bool applyPracticeScenario(DevService& service, const std::string& name);
}  // namespace dev
