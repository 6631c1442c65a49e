#pragma once

// One subtitle track of a video as the service holds it, read by type.

#include "core/base/json.h"

#include <QHash>
#include <QList>
#include <QString>

struct Transcript {
  QString id;  // empty when the service sent none
  QString language;
  QString format;
  // {"subtitles": [line objects]} or {"raw": SRT text}. Not const: turning
  // the transcript into lines writes each line's context id back into it.
  Json jsonPayload = Json::object();
  // One object per analysed line: "id", "subtitle_index", "tokens", "token_to_mwe".
  QList<Json> contexts;

  // "language", "format" and "created_at" are required; a value of another
  // kind under any key read fails with a FormatError.
  static Transcript fromJson(const Json& json);

  // "subtitle_index" in decimal -> "id", over the contexts, as the line
  // parser takes them; a context of another shape throws a FormatError.
  QHash<QString, QString> contextIdsByIndex() const;
};
