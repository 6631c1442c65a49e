/*
 * Converts a label between JSON and its struct, filling in defaults for absent fields when reading
 * and writing all five fields back.
 */
#include "core/labels/label.h"

#include "core/base/json.h"
#include "core/base/lenient_json.h"

LabelHint LabelHint::fromJson(const Json& json) {
  LabelHint label;
  label.id = lenient::text(json, "id").value_or(QString());
  label.header = lenient::text(json, "header").value_or(QString());
  label.color = lenient::text(json, "color").value_or(QString::fromLatin1(kDefaultColor));
  label.isSystem = json::boolOrNull(json, "is_system").value_or(false);
  // Anything but a list here leaves the label without decks instead of failing the read.
  if (const Json* ids = lenient::present(json, "deck_ids"); ids && ids->is_array()) {
    for (const Json& id : *ids) label.deckIds << json::text(id);
  }
  return label;
}

Json LabelHint::toJson() const {
  // Starts as an array so that a label without decks writes [] and not null.
  Json ids = Json::array();
  for (const auto& id : deckIds) ids.push_back(id.toStdString());
  return Json{{"id", id.toStdString()},
              {"header", header.toStdString()},
              {"color", color.toStdString()},
              {"is_system", isSystem},
              {"deck_ids", std::move(ids)}};
}
