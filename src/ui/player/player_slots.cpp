#include "ui/player/player_slots.h"

#include "ui/player/player_stand_ins.h"

namespace {

PlayerSlots standIns() {
  PlayerSlots slots;
  slots.subtitlePanel = [](const SubtitlePanelArgs& args) -> QWidget* {
    return new SubtitlePanelStandIn(args);
  };
  slots.vocabularySearchPanel = [](const VocabularySearchPanelArgs& args) -> QWidget* {
    return new VocabularySearchPanelStandIn(args);
  };
  slots.wordPanel = [](const WordPanelArgs& args) -> QWidget* { return new WordPanelStandIn(args); };
  // No shadowing overlay until shadowing practice exists (it is never on).
  slots.shadowingOverlay = [](const ShadowingOverlayArgs&) -> QWidget* { return nullptr; };
  return slots;
}

}  // namespace

PlayerSlots& PlayerSlots::instance() {
  static PlayerSlots slots = standIns();
  return slots;
}

void PlayerSlots::reset() { instance() = standIns(); }
