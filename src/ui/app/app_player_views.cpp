/*
 * Puts a factory for the word panel into the player's slot; each call converts the player's
 * arguments to the panel's own struct and returns a new panel.
 */
#include "ui/app/app_player_views.h"

#include "ui/player/player_slots.h"
#include "ui/word_lookup/word_panel.h"

namespace {

WordPanelArguments wordPanelArguments(const WordPanelArgs& args) {
  // Designated initializers must follow the order in which WordPanelArguments declares its fields.
  return WordPanelArguments{.word = args.word,
                            .sentence = args.sentence,
                            .videoId = args.videoId,
                            .subtitleId = args.subtitleId,
                            .subtitleContextId = args.subtitleContextId,
                            .wordIndex = args.wordIndex,
                            .tokenIndex = args.tokenIndex,
                            .tokens = args.tokens,
                            .tokenToMwe = args.tokenToMwe,
                            .onSaved = args.onSaved};
}

}  // namespace

void installAppPlayerViews() {
  PlayerSlots::instance().wordPanel = [](const WordPanelArgs& args) -> QWidget* {
    return new WordPanel(wordPanelArguments(args));
  };
}
