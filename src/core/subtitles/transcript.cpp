/*
 * Reads a transcript record from JSON and builds the map that ties line positions to context ids.
 * The payload is copied unread; its lines are parsed later.
 */
#include "core/subtitles/transcript.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/strict_json.h"

Transcript Transcript::fromJson(const Json& json) {
  Transcript transcript;
  transcript.id = strict::jsonText(json, "id").value_or(QString());
  // Read only to check its kind, as are the other calls here whose result is dropped.
  strict::jsonText(json, "video_id");
  transcript.language = strict::requiredText(json, "language");
  transcript.format = strict::requiredText(json, "format");
  // Without a payload the default empty object stays, which parses to no lines.
  if (const Json* payload = strict::object(json, "json_payload")) transcript.jsonPayload = *payload;
  strict::text(json, "alignment_status");
  strict::requiredText(json, "created_at");
  strict::text(json, "updated_at");
  if (const Json* contexts = strict::objectList(json, "contexts")) {
    transcript.contexts = QList<Json>(contexts->begin(), contexts->end());
  }
  return transcript;
}

QHash<QString, QString> Transcript::contextIdsByIndex() const {
  QHash<QString, QString> out;
  for (const Json& context : contexts) {
    if (!context.is_object()) throw FormatError(QStringLiteral("A subtitle context is not an object"));
    const auto index = context.find("subtitle_index");
    const auto id = context.find("id");
    if (index == context.end() || !index->is_number_integer()) {
      throw FormatError(QStringLiteral("A subtitle context has no whole subtitle_index"));
    }
    if (id == context.end() || !id->is_string()) {
      throw FormatError(QStringLiteral("A subtitle context has no text id"));
    }
    // The decimal key has to match the parser's zero-based position text, such as "7". A later
    // context with the same index replaces the earlier id.
    out.insert(QString::number(index->get<qint64>()), QString::fromStdString(id->get<std::string>()));
  }
  return out;
}
