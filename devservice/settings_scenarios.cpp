/*
 * Puts one user's decks and labels into one of two fixed states, all under a single service lock.
 * The old decks go first; then the labels are either cut down to the system ones or cleared and
 * built anew together with new decks. Titles, colours and the choice of decks for a label follow
 * from the loop index alone, so repeated runs give the same picture.
 */
#include "settings_scenarios.h"

#include "deck_state.h"
#include "dev_service.h"
#include "label_state.h"

#include <algorithm>
#include <cstdio>

namespace dev {

namespace {

constexpr int kSettingsDecks = 200;
constexpr int kSettingsLabels = 2000;

std::string settingsNumbered(const char* prefix, int n) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s %04d", prefix, n);
  return buffer;
}

void clearSettingsDecks(DevService& service, const std::string& userId) {
  auto& decks = service.module<DeckState>().decks;
  decks.erase(std::remove_if(decks.begin(), decks.end(), [&](const auto& d) { return d.userId == userId; }),
              decks.end());
}

// Every so often an eight-digit text (alpha first) or one that cannot be read.
std::string settingsColorText(int i) {
  static const char* const kSettingsPalette[] = {"#448AFF", "#69F0AE", "#FFAB40", "#E040FB",
                                                 "#FF5252", "#64FFDA", "#FF4081", "#FFD740",
                                                 "#18FFFF", "#536DFE", "#EEFF41", "#795548"};
  if (i % 40 == 5) return i % 80 == 5 ? "teal" : "#zz";
  // Adding 1 to the literal skips its "#": i = 3 gives "#80E040FB". An index of the form 25k + 3
  // never meets one of the form 40k + 5, so the order of these two tests does not matter.
  if (i % 25 == 3) return std::string("#80") + (kSettingsPalette[i % 12] + 1);
  return kSettingsPalette[i % 12];
}

void addSettingsMany(DevService& service, const std::string& userId) {
  std::vector<std::string> deckIds;
  for (int d = 0; d < kSettingsDecks; ++d) {
    std::optional<std::string> description;
    if (d % 2 == 0) description = "A deck of the many-labels scenario";
    deckIds.push_back(service.module<DeckState>()
                          .add(service, userId, settingsNumbered("Deck", d + 1), description, d == 0)
                          .id);
  }
  auto& state = service.module<LabelState>();
  for (int i = 0; i < kSettingsLabels; ++i) {
    Json& label = state.add(service, userId, settingsNumbered("Label", i + 1), settingsColorText(i), i < 2);
    Json& decks = label["deck_ids"];
    const auto deck = [&](int n) { return deckIds[static_cast<std::size_t>(n % kSettingsDecks)]; };
    if (i % 10 == 0) continue;  // a tenth under no deck
    // Tested before the modulo 3 branch, because 7 % 3 == 1 and label 7 would otherwise get two
    // real decks.
    if (i % 50 == 7) {
      decks.push_back("deck_missing_" + std::to_string(i));  // only decks that do not exist
    } else if (i % 3 == 1) {
      decks.push_back(deck(i));
      // The second deck lies 1 to 7 places on, wrapping at 200, so it always differs from the
      // first: i = 199 gives indices 199 and 3.
      decks.push_back(deck(i + 1 + i % 7));
    } else {
      decks.push_back(deck(i));
    }
  }
}

}  // namespace

bool isSettingsScenario(const std::string& name) {
  return name == "settings-empty" || name == "settings-many";
}

bool applySettingsScenario(DevService& service, const std::string& name) {
  if (!isSettingsScenario(name)) return false;
  auto guard = service.lock();
  User* demo = service.findUserByEmail(DevService::demoEmail());
  if (!demo) return false;
  clearSettingsDecks(service, demo->id);
  auto& labels = service.module<LabelState>().labelsOf(demo->id);
  if (name == "settings-empty") {
    labels.erase(std::remove_if(labels.begin(), labels.end(),
                                [](const Json& l) { return !l.value("is_system", false); }),
                 labels.end());
    for (Json& label : labels) label["deck_ids"] = Json::array();
  } else {
    // System labels go too, since the first two labels added below are system ones again.
    labels.clear();
    addSettingsMany(service, demo->id);
  }
  return true;
}

}  // namespace dev
