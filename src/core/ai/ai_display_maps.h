#pragma once

// The flattened objects that the AI views (the stored details view and the
// word panel) draw from: one definition object and one translation object,
// built from stored or fresh word details. The details are not validated
// here; anything of an unexpected kind is left out rather than failing.

#include "core/base/json_fwd.h"

// Usable details: an object whose "definition" and "translation" are both
// objects.
bool _safeDetails(const Json& details);

// `definitionData`: "id", "detected_term", "expression_type", "definition",
// "definition_bold_terms", "context" ("sentence" and "sentence_bold_terms"
// only when the translation holds a "sentence" object; "response",
// "response_bold_terms") and "examples" (the object items, as "sentence" and
// "bold_terms"). `translationData`: "id", "detected_term", "expression_type",
// every key of "translation", then "examples" as given. Both are empty
// objects for unusable details.
void buildAiDisplayMaps(const Json& details, Json& definitionData, Json& translationData);
