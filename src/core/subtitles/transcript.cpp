#include "core/subtitles/transcript.h"

#include "core/base/json.h"
#include "core/base/strict_json.h"

Transcript Transcript::fromJson(const Json& json) {
  Transcript transcript;
  transcript.id = strict::jsonText(json, "id").value_or(QString());
  strict::jsonText(json, "video_id");
  transcript.language = strict::requiredText(json, "language");
  transcript.format = strict::requiredText(json, "format");
  if (const Json* payload = strict::object(json, "json_payload")) transcript.jsonPayload = *payload;
  strict::text(json, "alignment_status");
  strict::requiredText(json, "created_at");
  strict::text(json, "updated_at");
  if (const Json* contexts = strict::objectList(json, "contexts")) {
    transcript.contexts = QList<Json>(contexts->begin(), contexts->end());
  }
  return transcript;
}
