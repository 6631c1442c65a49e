/*
 * Fetches the transcripts of a video and turns the payload of one of them into subtitle lines. A
 * "subtitles" payload is read object by object, with context ids written in on the way; a "raw"
 * payload is SRT text that has its line ends unified, is split at blank lines and is read cue by
 * cue. The block, cue and time helpers work on views into one unified string, which must outlive
 * them. A failed fetch is raised to the awaiting caller, while a failed parse ends in a warning
 * and an empty or shorter list.
 */
#include "core/subtitles/subtitle_service.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/config/api_endpoints.h"
#include "core/net/api_client.h"
#include "core/net/service_failure.h"

#include <QStringView>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace {

// White space as Unicode defines it, and the byte-order mark.
inline bool isBlank(char16_t c) {
  if (c == u' ' || (c >= u'\t' && c <= u'\r')) return true;
  // The first test has settled the ASCII range. U+FEFF is a format character in Unicode and not a
  // space, hence its own test below.
  if (c < 0x80) return false;
  return c == 0xFEFF || QChar(c).isSpace();
}

QStringView trimmed(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text[begin].unicode())) ++begin;
  while (end > begin && isBlank(text[end - 1].unicode())) --end;
  return text.sliced(begin, end - begin);
}

// Reads up to `count` units from `p` without a bounds check, so the caller must know they exist.
// On false, `value` holds only the digits before the bad one.
inline bool digitsAt(const char16_t* p, int count, int& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    if (p[i] < u'0' || p[i] > u'9') return false;
    value = value * 10 + (p[i] - u'0');
  }
  return true;
}

// "HH:MM:SS,mmm" or with a point, exactly these digit counts, at `p`; the
// parts taken at face value (a minute of 75 is 75 minutes).
constexpr qsizetype kTimeChars = 12;
bool timeAt(const char16_t* p, double& seconds) {
  int hours, minutes, secs, millis;
  // "01:02:03,456" gives 3,723,456 ms and so 3723.456 seconds. On false, `seconds` is left as it
  // was.
  if (!digitsAt(p, 2, hours) || p[2] != u':' || !digitsAt(p + 3, 2, minutes) || p[5] != u':' ||
      !digitsAt(p + 6, 2, secs) || (p[8] != u',' && p[8] != u'.') || !digitsAt(p + 9, 3, millis)) {
    return false;
  }
  // Whole milliseconds first: 4 + 560 / 1000.0 is 4.5600000000000005, past
  // the 4560 / 1000.0 that a position of 4,560 ms reads as.
  const qint64 ms = ((qint64{hours} * 60 + minutes) * 60 + secs) * 1000 + millis;
  seconds = static_cast<double>(ms) / 1000.0;
  return true;
}

// The first "start --> end" anywhere in the line, white space allowed
// around the arrow.
std::optional<std::pair<double, double>> findTimes(QStringView line) {
  const auto* text = reinterpret_cast<const char16_t*>(line.utf16());
  const qsizetype n = line.size();
  // The shortest match is two times and a bare arrow, 27 units, so the bound also keeps the first
  // timeAt inside the line. A failed try moves one unit on, which passes over text before the
  // times.
  for (qsizetype at = 0; at + 2 * kTimeChars + 3 <= n; ++at) {
    double start = 0;
    if (!timeAt(text + at, start)) continue;
    qsizetype i = at + kTimeChars;
    while (i < n && isBlank(text[i])) ++i;
    if (i + 3 > n || text[i] != u'-' || text[i + 1] != u'-' || text[i + 2] != u'>') continue;
    i += 3;
    while (i < n && isBlank(text[i])) ++i;
    double end = 0;
    // White space around the arrow may have used up the room the loop bound left, so the 12 units
    // of the end time are checked again.
    if (i + kTimeChars > n || !timeAt(text + i, end)) continue;
    return std::pair{start, end};
  }
  return std::nullopt;
}

// CRLF and a lone CR (old Mac files) made LF, so that every later step sees
// one kind of line end and no text keeps a carriage return.
QString withLineFeeds(const QString& text) {
  const qsizetype firstReturn = text.indexOf(u'\r');
  if (firstReturn < 0) return text;
  // A replacement never adds characters, so the input's size is enough and the unused tail is cut
  // at the end: "a\r\nb\rc" fills 5 of 6 places.
  QString out(text.size(), Qt::Uninitialized);
  const QChar* from = text.constData();
  const QChar* const end = from + text.size();
  QChar* to = out.data();
  to = std::copy(from, from + firstReturn, to);
  from += firstReturn;
  while (from != end) {
    if (*from != u'\r') {
      *to++ = *from++;
      continue;
    }
    *to++ = u'\n';
    ++from;
    // Without this skip a CRLF would become two feeds and look like a blank line between blocks.
    if (from != end && *from == u'\n') ++from;
  }
  out.truncate(to - out.constData());
  return out;
}

// Blocks of the text: the pieces between blank-line separators, a line feed,
// any run of white space, and the last line feed of that run.
template <typename Visit>
void forEachBlock(QStringView text, Visit visit) {
  const qsizetype n = text.size();
  qsizetype blockStart = 0;
  qsizetype i = 0;
  while (i < n) {
    i = text.indexOf(u'\n', i);
    if (i < 0) break;
    qsizetype j = i + 1;
    // Stays -1 when the feed at `i` only ends a line inside the block. In "a\n \n\nb" the run
    // after the first feed has its last feed at 4, so "a" is visited and the next block starts at
    // 5.
    qsizetype lastFeed = -1;
    while (j < n && isBlank(text[j].unicode())) {
      if (text[j] == u'\n') lastFeed = j;
      ++j;
    }
    if (lastFeed < 0) {
      i = j;
      continue;
    }
    visit(text.sliced(blockStart, i - blockStart));
    blockStart = lastFeed + 1;
    i = lastFeed + 1;
  }
  // The last piece has no separator behind it and is visited even when empty, so a visitor must
  // cope with an empty block.
  visit(text.sliced(blockStart));
}

// The number line is not read; the time line is the second; the text is
// everything after it, trimmed.
std::optional<SubtitleLine> readCue(QStringView block) {
  const qsizetype firstFeed = block.indexOf(u'\n');
  if (firstFeed < 0) return std::nullopt;
  const qsizetype secondFeed = block.indexOf(u'\n', firstFeed + 1);
  const QStringView timeLine =
      secondFeed < 0 ? block.sliced(firstFeed + 1) : block.sliced(firstFeed + 1, secondFeed - firstFeed - 1);
  const auto times = findTimes(timeLine);
  if (!times) return std::nullopt;
  SubtitleLine line;
  line.start = times->first;
  line.end = times->second;
  // A cue of two lines is kept, with empty text.
  if (secondFeed >= 0) line.text = trimmed(block.sliced(secondFeed + 1)).toString();
  return line;
}

// The caller has checked that the key is there, so the lookup inserts nothing. An item that fails
// to read ends the whole list, yet ids already written into earlier items stay in the payload.
QList<SubtitleLine> linesOfPayloadList(Json& payload, const QHash<QString, QString>& indexToContextId) {
  Json& list = payload["subtitles"];
  if (list.is_null()) return {};
  json::expectList(list, "\"subtitles\"");
  QList<SubtitleLine> lines;
  lines.reserve(static_cast<qsizetype>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) {
    Json& item = list[i];
    json::expectObject(item, "a subtitle line");
    // Positions count from 0, so the first item looks up "0". The id goes in before the item is
    // read, replacing one it already had.
    auto mapped = indexToContextId.constFind(QString::number(i));
    if (mapped != indexToContextId.constEnd()) item["subtitle_context_id"] = json::toStd(*mapped);
    lines << SubtitleLine::fromJson(item);
  }
  return lines;
}

}  // namespace

QCoro::Task<QList<Transcript>> SubtitleService::getVideoTranscripts(QString videoId) const {
  std::exception_ptr failure;
  try {
    auto request = ApiClient::instance().get(ApiEndpoints::videoSubtitles(videoId));
    const ApiResponse response = co_await request;
    QList<Transcript> transcripts;
    for (const Json& item : json::expectList(response.data, "the transcripts")) {
      transcripts << Transcript::fromJson(json::expectObject(item, "a transcript"));
    }
    AppLogger::debug(QStringLiteral("SubtitleService: Fetched transcripts"),
                     Json{{"video_id", json::toStd(videoId)}, {"count", transcripts.size()}});
    co_return transcripts;
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("SubtitleService: Failed to get transcripts"),
                      QStringLiteral("Failed to get transcripts: "),
                      Json{{"video_id", json::toStd(videoId)}});
}

QList<SubtitleLine> SubtitleService::parseSubtitleLines(Transcript& transcript,
                                                        const QHash<QString, QString>& indexToContextId) {
  Json& payload = transcript.jsonPayload;
  try {
    // "subtitles" wins over "raw" when both are there, even if it is null. A payload with neither
    // gives no lines and no warning.
    if (payload.is_object() && payload.contains("subtitles")) {
      return linesOfPayloadList(payload, indexToContextId);
    }
    if (payload.is_object() && payload.contains("raw")) {
      const Json& raw = payload["raw"];
      if (!raw.is_string()) {
        throw FormatError(
            QStringLiteral("Expected text for \"raw\", got %1").arg(QLatin1String(raw.type_name())));
      }
      const std::string& bytes = raw.get_ref<const std::string&>();
      // Lines from SRT text get no context id, as the map is not passed on.
      return _parseSRT(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("SubtitleService: Error parsing subtitle lines"),
                       Json{{"error", json::toStd(exceptionText(error))}});
  }
  return {};
}

QList<SubtitleLine> SubtitleService::_parseSRT(const QString& text) {
  QList<SubtitleLine> lines;
  qint64 nextId = 1;
  const QString unified = withLineFeeds(text);
  forEachBlock(trimmed(unified), [&](QStringView rawBlock) {
    try {
      // A separator ends at its last feed, so spaces that indent the next block still stand in
      // front of it.
      const QStringView block = trimmed(rawBlock);
      if (block.isEmpty()) return;
      std::optional<SubtitleLine> line = readCue(block);
      if (!line) return;
      // Numbered only after a successful read, so a skipped block leaves no gap: if the second of
      // three is bad, the ids are 1 and 2.
      line->id = nextId++;
      lines << std::move(*line);
    } catch (const std::exception& error) {
      AppLogger::warning(QStringLiteral("SubtitleService: Error parsing SRT block"),
                         Json{{"error", json::toStd(exceptionText(error))}});
    }
  });
  return lines;
}
