#pragma once

// A click in the first demo video's third line, "The plane will take off in
// ten minutes.", as the player hands it to the word panel: its context id,
// the word's index and, inside "take off" (tokens 3 and 4), the expression.

#include "core/base/json.h"
#include "ui/word_lookup/word_panel_state.h"

namespace word_panel_fixtures {

inline const QString kTakeOffLine = QStringLiteral("The plane will take off in ten minutes.");

inline WordPanelArguments demoLineClick(const QString& word, qint64 index, bool inTakeOff) {
  WordPanelArguments args;
  args.word = word;
  args.sentence = kTakeOffLine;
  args.videoId = QStringLiteral("demo0001-video");
  args.subtitleContextId = QStringLiteral("ctx_demo_3");
  args.wordIndex = index;
  args.tokenIndex = index;
  if (inTakeOff) {
    const Json expression{{"text", "take off"},
                          {"mwe_type", "phrasal_verb"},
                          {"token_indices", {3, 4}},
                          {"canonical_text", "take off"}};
    args.tokenToMwe = MweMap::fromEntries({{3, expression}, {4, expression}});
  }
  return args;
}

inline WordPanelArguments takeOffClick() { return demoLineClick(QStringLiteral("take"), 3, true); }

}  // namespace word_panel_fixtures
