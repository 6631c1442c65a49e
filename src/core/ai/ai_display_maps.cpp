/*
 * Copies selected parts of nested word details into two flat objects. Both outputs are reset
 * before anything is read, so neither may be the same object as `details`. A missing value is
 * stored as null under its key, which lets readers find the key either way.
 */
#include "core/ai/ai_display_maps.h"

#include "core/base/json.h"

namespace {

// The value under key of an object, or null.
Json valueOf(const Json& object, const char* key) {
  const Json* v = json::find(object, key);
  return v ? *v : Json();
}

}  // namespace

bool _safeDetails(const Json& details) {
  const Json* definition = json::find(details, "definition");
  const Json* translation = json::find(details, "translation");
  return definition && definition->is_object() && translation && translation->is_object();
}

void buildAiDisplayMaps(const Json& details, Json& definitionData, Json& translationData) {
  definitionData = Json::object();
  translationData = Json::object();
  // Must come before the lookups below: operator[] on a const object requires the key to exist.
  if (!_safeDetails(details)) return;
  const Json& definition = details["definition"];
  const Json& translation = details["translation"];

  for (const char* key : {"id", "detected_term", "expression_type"}) {
    definitionData[key] = valueOf(details, key);
    translationData[key] = valueOf(details, key);
  }

  definitionData["definition"] = valueOf(definition, "text");
  definitionData["definition_bold_terms"] = valueOf(definition, "bold_terms");
  Json context = Json::object();
  // Details that passed the schema always hold the sentence; stored ones
  // that do not simply show no sentence.
  const Json* sentence = json::find(translation, "sentence");
  if (sentence && sentence->is_object()) {
    context["sentence"] = valueOf(*sentence, "english");
    context["sentence_bold_terms"] = valueOf(*sentence, "english_bold_terms");
  }
  context["response"] = valueOf(definition, "meaning_in_context");
  context["response_bold_terms"] = valueOf(definition, "meaning_in_context_bold_terms");
  definitionData["context"] = std::move(context);
  // Starts as an array, so missing or malformed examples give an empty list here.
  Json examples = Json::array();
  if (const Json* list = json::find(details, "examples"); list && list->is_array()) {
    for (const Json& example : *list) {
      // A bad item is skipped alone and the others keep their order.
      if (!example.is_object()) continue;
      examples.push_back(
          Json{{"sentence", valueOf(example, "sentence")}, {"bold_terms", valueOf(example, "sentence_bold_terms")}});
    }
  }
  definitionData["examples"] = std::move(examples);

  // Runs after the shared keys are set, so a translation with its own "id" replaces the one from
  // the details. "examples" is set last and so replaces any in the translation; it is null when
  // the details have none.
  for (const auto& [key, value] : translation.items()) translationData[key] = value;
  translationData["examples"] = valueOf(details, "examples");
}
