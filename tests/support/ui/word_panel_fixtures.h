#pragma once

// A click in the first demo video's third line, "The plane will take off in
// ten minutes.", as the player hands it to the word panel: its context id,
// the word's index and, inside "take off" (tokens 3 and 4), the expression.

#include "core/base/json.h"
#include "core/labels/label_service.h"
#include "dev_service.h"
#include "label_state.h"
#include "support/core/await.h"
#include "ui/word_lookup/word_panel_state.h"

#include <string>
#include <utility>
#include <vector>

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

// Gives the demo learner exactly these labels (header, colour), in this
// order, and reads them into the label cache, which the sign-in filled.
inline bool replaceDemoLabels(dev::DevService& service,
                              const std::vector<std::pair<std::string, std::string>>& labels) {
  {
    auto guard = service.lock();
    auto& state = service.module<dev::LabelState>();
    state.labelsOf("user_demo").clear();
    for (const auto& [header, color] : labels) state.add(service, "user_demo", header, color);
  }
  return awaitTask(LabelService().getLabels(true)).ok();
}

}  // namespace word_panel_fixtures
