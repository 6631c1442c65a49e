#pragma once

// A video's transcripts from the service, and the lines of one transcript:
// the service's own line objects, or SRT text parsed here.

#include "core/subtitles/subtitle_line.h"
#include "core/subtitles/transcript.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

// Holds nothing but the shared ApiClient.
class SubtitleService {
 public:
  // In the service's order. An ApiException passes; any other failure (an
  // answer of the wrong shape, a transcript that fails to read) is logged
  // and raised as a NetworkException "Failed to get transcripts: ...".
  QCoro::Task<QList<Transcript>> getVideoTranscripts(QString videoId) const;

  // The transcript's lines in the payload's order (not sorted). Lines of a
  // "subtitles" payload get the context id mapped to their position (decimal
  // text), written into the transcript's payload as well, so it keeps them.
  // Never fails: a payload that cannot be read gives no lines and a warning.
  static QList<SubtitleLine> parseSubtitleLines(Transcript& transcript,
                                                const QHash<QString, QString>& indexToContextId);

 private:
  static QList<SubtitleLine> _parseSRT(const QString& text);
};
