#include "core/subtitles/transcript.h"

#include "core/subtitles/typed_json.h"

using typed_json::optList;
using typed_json::optObject;
using typed_json::optText;
using typed_json::optTextForm;
using typed_json::requiredText;

Transcript Transcript::fromJson(const Json& json) {
  Transcript transcript;
  transcript.id = optTextForm(json, "id").value_or(QString());
  optTextForm(json, "video_id");
  transcript.language = requiredText(json, "language");
  transcript.format = requiredText(json, "format");
  if (const Json* payload = optObject(json, "json_payload")) transcript.jsonPayload = *payload;
  optText(json, "alignment_status");
  requiredText(json, "created_at");
  optText(json, "updated_at");
  if (const Json* contexts = optList(json, "contexts")) {
    transcript.contexts.reserve(static_cast<qsizetype>(contexts->size()));
    for (const Json& item : *contexts)
      transcript.contexts << json::expectObject(item, "a transcript context");
  }
  return transcript;
}
