/*
 * Reads optional text fields from JSON, keeping absent apart from wrong: labelHeaderOf finds the
 * label, then leaves its header to highlightText.
 */
#include "core/subtitles/highlight_fields.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"

std::optional<QString> highlightText(const Json& mark, const char* key) {
  const auto it = mark.find(key);
  if (it == mark.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw FormatError(QStringLiteral("%1 is not text").arg(QLatin1String(key)));
  return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> labelHeaderOf(const Json& labels, const std::optional<QString>& labelId) {
  if (!labelId || !labels.is_object()) return std::nullopt;
  const auto label = labels.find(labelId->toStdString());
  // A cached entry that is not an object counts as no label, without an error.
  if (label == labels.end() || !label->is_object()) return std::nullopt;
  return highlightText(*label, "header");
}
