/*
 * Builds one fixed JSON object from literals, afresh on each call, so a caller can change its own
 * copy without affecting another's.
 */
#pragma once

// A word-details answer that passes every check of the schema, for the AI
// tests and the benchmark.

#include "core/base/json.h"

inline Json validWordDetails() {
  Json examples = Json::array();
  // The counter keeps the three examples distinct, from "They broke the ice 1." to "They broke the
  // ice 3.", in both languages.
  for (int i = 1; i <= 3; ++i) {
    // The bold term is the inflected form, "broke the ice", because it has to match the sentence's
    // wording rather than detected_term.
    examples.push_back(Json{{"sentence", "They broke the ice " + std::to_string(i) + "."},
                            {"sentence_bold_terms", Json::array({"broke the ice"})},
                            {"translation", "یخ را شکستند " + std::to_string(i)},
                            {"translation_bold_terms", Json::array()}});
  }
  // Each bold term given occurs verbatim in its own text, as "relaxed" does in the definition;
  // edit both together.
  return Json{{"detected_term", "break the ice"},
              {"expression_type", "idiom"},
              {"definition", Json{{"text", "To make people feel relaxed."},
                                  {"bold_terms", Json::array({"relaxed"})},
                                  {"meaning_in_context", ""},
                                  {"meaning_in_context_bold_terms", Json::array()}}},
              {"translation", Json{{"word", "یخ را شکستن"},
                                   {"word_bold_terms", Json::array()},
                                   {"sentence", Json{{"english", "Let me break the ice."},
                                                     {"english_bold_terms", Json::array({"break the ice"})},
                                                     {"translation", "بگذار یخ را بشکنم."},
                                                     {"translation_bold_terms", Json::array()}}}}},
              {"examples", examples}};
}
