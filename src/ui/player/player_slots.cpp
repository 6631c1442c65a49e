/*
 * Holds the one shared table of functions with which the player page builds its hosted views. The
 * table is filled on first use. Each default builder returns a new widget without a parent, so the
 * caller has to give it an owner.
 */
#include "ui/player/player_slots.h"

#include "ui/player/player_stand_ins.h"
#include "ui/player/shadowing_overlay.h"
#include "ui/player/subtitle_panel.h"

namespace {

// The real views where they exist, stand-ins for those still to come.
PlayerSlots defaults() {
  PlayerSlots slots;
  slots.subtitlePanel = [](const SubtitlePanelArgs& args) -> QWidget* { return new SubtitlePanel(args); };
  slots.vocabularySearchPanel = [](const VocabularySearchPanelArgs& args) -> QWidget* {
    return new VocabularySearchPanelStandIn(args);
  };
  // Does nothing, yet keeps the slot callable: an empty std::function would throw.
  slots.vocabularyLines = [](QWidget*, const QList<SubtitleLine>&) {};
  slots.wordPanel = [](const WordPanelArgs& args) -> QWidget* { return new WordPanelStandIn(args); };
  slots.shadowingOverlay = [](const ShadowingOverlayArgs& args) -> QWidget* {
    return new ShadowingOverlay(args.phase, args.line, args.takeCount, args.hasTake, args.onRecord,
                                args.onNext, args.onPlayMyVoice, args.onReplayOriginal, args.onExit,
                                args.onStopEarly, args.isPlayingVoice, args.hasPrevious, args.onPrevious);
  };
  return slots;
}

}  // namespace

PlayerSlots& PlayerSlots::instance() {
  static PlayerSlots slots = defaults();
  return slots;
}

// Assigns into the same object, so references from instance() stay valid.
void PlayerSlots::reset() { instance() = defaults(); }
