/*
 * Converts a label between JSON and LabelHint, forgiving about missing texts but strict about the
 * type of "is_system".
 */
#include "models/label.h"

#include "core/exceptions.h"
#include "utils/lenient_json.h"

LabelHint LabelHint::fromJson(const Json& json) {
  LabelHint label;
  label.id = lenient::text(json, "id").value_or(QString());
  label.header = lenient::text(json, "header").value_or(QString());
  label.color = lenient::text(json, "color").value_or(QString::fromLatin1(kDefaultColor));
  // A missing flag leaves the default of isSystem, while a present value such as "yes" fails the
  // whole label.
  if (const Json* flag = lenient::present(json, "is_system")) {
    if (!flag->is_boolean()) throw FormatError(QStringLiteral("Label \"is_system\" must be a boolean"));
    label.isSystem = flag->get<bool>();
  }
  // Anything but a list is ignored rather than refused, which leaves deckIds empty.
  if (const Json* ids = lenient::present(json, "deck_ids"); ids && ids->is_array()) {
    for (const Json& id : *ids) label.deckIds << json::text(id);
  }
  return label;
}

Json LabelHint::toJson() const {
  Json ids = Json::array();
  for (const auto& id : deckIds) ids.push_back(id.toStdString());
  return Json{{"id", id.toStdString()},
              {"header", header.toStdString()},
              {"color", color.toStdString()},
              {"is_system", isSystem},
              {"deck_ids", std::move(ids)}};
}
