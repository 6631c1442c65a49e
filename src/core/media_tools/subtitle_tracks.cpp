// Subtitle tracks of a video: finding them with ffprobe and extracting one
// as text with ffmpeg.
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/media_tools/media_input.h"
#include "core/media_tools/media_tools.h"
#include "core/media_tools/tool_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <exception>
#include <string>

namespace subtitle_tracks_detail {

constexpr qsizetype kRawOutputCut = 500;

// A missing key and a value that is not a string both give an empty text, so one isEmpty test
// covers them and odd tool output does not throw here.
QString textOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

Json trackRecord(const Json& stream) {
  if (!stream.is_object()) throw AppException(QStringLiteral("A stream is not a JSON object"));
  Json tags = Json::object();
  if (const auto it = stream.find("tags"); it != stream.end() && it->is_object()) tags = *it;
  // Falls from "language" to "LANGUAGE" to "Unknown", and an empty title falls to the result: tags
  // with only LANGUAGE=eng give eng for both, no tags give Unknown for both.
  QString language = textOf(tags, "language");
  if (language.isEmpty()) language = textOf(tags, "LANGUAGE");
  if (language.isEmpty()) language = QStringLiteral("Unknown");
  QString title = textOf(tags, "title");
  if (title.isEmpty()) title = language;
  const auto index = stream.find("index");
  Json record = Json::object();
  // This is the stream's number in the whole file, which extraction later maps by, not its place
  // among the subtitles: after one video and one audio stream the first subtitle has 2. A stream
  // without a whole number here gets -1.
  record["index"] = index != stream.end() && index->is_number_integer() ? index->get<int>() : -1;
  record["codec"] = textOf(stream, "codec_name").toStdString();
  record["codec_long_name"] = textOf(stream, "codec_long_name").toStdString();
  record["language"] = language.toStdString();
  record["title"] = title.toStdString();
  return record;
}

QString describe(const Json& track) {
  // The two texts go in with one arg call, which replaces both places at once; chained calls would
  // also replace a %3 that came in with the codec name.
  return QStringLiteral("index=%1, codec=%2, language=%3")
      .arg(track["index"].get<int>())
      .arg(text(track["codec"]), text(track["language"]));
}

// The "streams" list of an ffprobe answer; an absent list is empty.
Json streamsOf(const Json& output) {
  const auto it = output.find("streams");
  // null is treated like an absent list; any other type that is no array throws and reaches the
  // callers' catch blocks.
  if (it == output.end() || it->is_null()) return Json::array();
  if (!it->is_array()) throw AppException(QStringLiteral("\"streams\" is not a list"));
  return *it;
}

QString keysOf(const Json& object) {
  QStringList keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys << QString::fromStdString(it.key());
  return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Method 1: only the subtitle streams, with the entries the records need.
QList<Json> tracksFromMethod1(const ToolResult& result) {
  QList<Json> tracks;
  // A failed or silent run gives no tracks without an error, which sends detectSubtitleTracks on
  // to its second method.
  if (result.exitCode != 0 || result.standardOutput.isEmpty()) return tracks;
  try {
    const Json output = media_detail::parseJsonObject(result.standardOutput);
    const Json streams = streamsOf(output);
    if (streams.empty()) {
      media_console::print(QStringLiteral("   No streams in JSON output"));
      media_console::print(QStringLiteral("   JSON keys: ") + keysOf(output));
      return tracks;
    }
    for (const Json& stream : streams) {
      tracks << trackRecord(stream);
      media_console::print(QStringLiteral("   Found track: ") + describe(tracks.back()));
    }
  } catch (...) {
    // Drops the tracks read before the error. Callers address a track by its place in the list, so
    // a partial list would pass for the full one; an empty one leads to the second method.
    tracks.clear();
    media_console::print(QStringLiteral("❌ Error parsing FFprobe JSON output: ") +
                         exceptionText(std::current_exception()));
    media_console::print(QStringLiteral("   Raw output (first 500 chars): ") +
                         result.standardOutput.left(kRawOutputCut));
  }
  return tracks;
}

// Works on the answer that lists every stream, so video and audio are sorted out by codec_type
// here; the tracks keep the order of the answer.
QList<Json> tracksFromMethod2(const ToolResult& result) {
  QList<Json> tracks;
  if (result.exitCode != 0 || result.standardOutput.isEmpty()) return tracks;
  try {
    // streamsOf returns a copy, and the loop keeps that copy alive. A reference into the parsed
    // object would dangle before C++23, because that temporary is gone when the first round
    // starts.
    for (const Json& stream : streamsOf(media_detail::parseJsonObject(result.standardOutput))) {
      // Without this test an entry that is no object would have no codec_type and be skipped
      // silently; here it voids the whole answer.
      if (!stream.is_object()) throw AppException(QStringLiteral("A stream is not a JSON object"));
      if (textOf(stream, "codec_type") != QLatin1String("subtitle")) continue;
      tracks << trackRecord(stream);
      media_console::print(QStringLiteral("   Found subtitle track: ") + describe(tracks.back()));
    }
  } catch (...) {
    tracks.clear();
    media_console::print(QStringLiteral("❌ Error parsing all streams output: ") +
                         exceptionText(std::current_exception()));
  }
  return tracks;
}

Json failure(const QString& error) {
  return Json{{"subtitle_extracted", false}, {"error", error.toStdString()}};
}

QString readUtf8File(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("Cannot read ") + path);
  const QByteArray bytes = file.readAll();
  // Stateless makes the decoder take the bytes as the whole text, so a character cut off at the
  // end counts as an error instead of waiting for more input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  QString result = decoder(bytes);
  if (decoder.hasError()) throw AppException(QStringLiteral("The subtitle file is not valid UTF-8"));
  return result;
}

QString extractionFailure(const ToolResult& result, int streamIndex, int trackNumber) {
  const QString diagnostic = result.standardError.isEmpty() ? result.standardOutput : result.standardError;
  const QStringList noStream = {QStringLiteral("matches no streams"),
                                QStringLiteral("Stream map"),
                                QStringLiteral("Invalid stream index"),
                                QStringLiteral("No such stream"),
                                QStringLiteral("Stream #0:") + QString::number(streamIndex),
                                QStringLiteral("does not exist")};
  for (const QString& needle : noStream) {
    if (diagnostic.contains(needle)) {
      return QStringLiteral("Video does not have subtitle stream at index %1 (track index %2)")
          .arg(streamIndex)
          .arg(trackNumber);
    }
  }
  return QStringLiteral("Failed to extract subtitles. Exit code: %1").arg(result.exitCode);
}

}  // namespace subtitle_tracks_detail

using media_detail::cutStderr;
using media_detail::localInput;
using namespace subtitle_tracks_detail;

bool MediaTools::isImageBasedSubtitleCodec(const QString& codec) {
  static const QStringList codecs = {QStringLiteral("dvd_subtitle"), QStringLiteral("hdmv_pgs_subtitle"),
                                     QStringLiteral("pgs"), QStringLiteral("dvb_subtitle")};
  // The list has to stay in lower case, since the codec is lowered before the lookup;
  // HDMV_PGS_SUBTITLE matches.
  return codecs.contains(codec.toLower());
}

// Asks ffprobe twice at most: first for subtitle streams alone, then, when that yields no record,
// for all streams, to be filtered here. The first non-empty list wins, and the two are not merged.
QCoro::Task<QList<Json>> MediaTools::detectSubtitleTracks(QString file) {
  media_console::print(QStringLiteral("🔍 Detecting subtitle tracks using system FFprobe..."));
  media_console::print(QStringLiteral("   Video file: ") + file);
  try {
    const QString input = localInput(file);
    // ffprobe 5.1 refuses "tags:language,title" ("No match for section"):
    // the tags are asked for as a section of their own.
    auto first =
        ToolRunner::run(QStringLiteral("ffprobe"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                         QStringLiteral("s"), QStringLiteral("-show_entries"),
                         QStringLiteral("stream=index,codec_name,codec_long_name:stream_tags=language,title"),
                         QStringLiteral("-of"), QStringLiteral("json"), input});
    const ToolResult method1 = co_await first;
    media_console::print(QStringLiteral("   Method 1 - Exit code: %1").arg(method1.exitCode));
    media_console::print(QStringLiteral("   Output length: %1").arg(method1.standardOutput.size()));
    if (!method1.standardError.isEmpty())
      media_console::print(QStringLiteral("   Stderr: ") + cutStderr(method1.standardError));
    QList<Json> tracks = tracksFromMethod1(method1);
    if (!tracks.isEmpty()) {
      media_console::print(QStringLiteral("✅ Found %1 subtitle track(s)").arg(tracks.size()));
      co_return tracks;
    }

    media_console::print(QStringLiteral("   Trying method 2: Get all streams..."));
    // -show_streams prints the full stream fields, among them the codec_type that
    // tracksFromMethod2 filters by and the first query did not ask for.
    auto second =
        ToolRunner::run(QStringLiteral("ffprobe"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                         QStringLiteral("-of"), QStringLiteral("json"), input});
    const ToolResult method2 = co_await second;
    tracks = tracksFromMethod2(method2);
    if (!tracks.isEmpty()) {
      media_console::print(QStringLiteral("✅ Found %1 subtitle track(s) using method 2").arg(tracks.size()));
      co_return tracks;
    }
    media_console::print(QStringLiteral("ℹ️ No subtitle tracks detected in video using either method"));
    media_console::print(QStringLiteral("   Note: Video may have subtitles but FFprobe cannot detect them."));
    media_console::print(QStringLiteral("   Will attempt direct extraction anyway."));
  } catch (...) {
    media_console::print(QStringLiteral("❌ Error detecting subtitle tracks: ") +
                         exceptionText(std::current_exception()));
  }
  // Stands for both a file without subtitles and a failed detection; only the console lines tell
  // them apart.
  co_return QList<Json>();
}

// Detects the tracks anew to turn trackNumber, a place in that list, into the stream index that
// ffmpeg maps by; then it converts into a temporary file, reads that back and removes it. Failures
// come back as a record, not as an exception.
QCoro::Task<Json> MediaTools::extractSubtitleLocally(int trackNumber, QString file) {
  media_console::print(QStringLiteral("📝 Extracting subtitle locally using system FFmpeg..."));
  media_console::print(QStringLiteral("   Video file: ") + file);
  media_console::print(QStringLiteral("   Track index: %1").arg(trackNumber));
  media_console::print(QStringLiteral("   Detecting subtitle tracks to find actual stream index..."));
  try {
    auto detect = detectSubtitleTracks(file);
    const QList<Json> tracks = co_await detect;
    // Comes before the range checks, so a file without tracks gets this message whatever the
    // number is.
    if (tracks.isEmpty()) co_return failure(QStringLiteral("No subtitle tracks detected in video file"));
    // Thrown, not returned: the catch block below prints the message and makes the failure record
    // from it.
    if (trackNumber < 0)
      throw AppException(QStringLiteral("Track index must not be negative: %1").arg(trackNumber));
    if (trackNumber >= tracks.size()) {
      co_return failure(QStringLiteral("Track index %1 is out of range. Found %2 track(s).")
                            .arg(trackNumber)
                            .arg(tracks.size()));
    }
    const Json& track = tracks.at(trackNumber);
    const int streamIndex = track["index"].get<int>();
    const QString codec = text(track["codec"]);
    media_console::print(QStringLiteral("   Found stream index: %1 (from track %2 of %3)")
                             .arg(streamIndex)
                             .arg(trackNumber)
                             .arg(tracks.size()));
    media_console::print(QStringLiteral("   Codec: ") + codec);
    // Has to come before the run: ffmpeg does not convert picture subtitles to text, and its exit
    // code alone would not tell the caller why.
    if (MediaTools::isImageBasedSubtitleCodec(codec)) {
      media_console::print(QStringLiteral("⚠️ Detected image-based subtitle codec: ") + codec);
      media_console::print(
          QStringLiteral("   Image-based subtitles (VOBSUB/PGS) cannot be directly converted to text."));
      media_console::print(
          QStringLiteral("   These require OCR (Optical Character Recognition) to extract text."));
      co_return failure(
          QStringLiteral("Image-based subtitle format (") + codec +
          QStringLiteral(") detected. These subtitles cannot be directly extracted as text. They "
                         "require OCR processing which is not supported in this version."));
    }
    const QString lowerCodec = codec.toLower();
    // Only ass and ssa keep their name; any other codec, such as mov_text, webvtt or subrip, is
    // asked for as srt. The one text serves as file suffix, as ffmpeg's -f value and, in capitals,
    // as subtitle_format.
    const QString format = lowerCodec == QLatin1String("ass")   ? QStringLiteral("ass")
                           : lowerCodec == QLatin1String("ssa") ? QStringLiteral("ssa")
                                                                : QStringLiteral("srt");
    const QString output = uniqueTemporaryPath(QStringLiteral("subtitle_"), QLatin1Char('.') + format);
    media_console::print(QStringLiteral("   Extracting with format: ") + format);
    const QString input = localInput(file);
    // 0 is the first input file and the number its stream as counted over all streams, so stream 2
    // becomes 0:2.
    const QString map = QStringLiteral("0:") + QString::number(streamIndex);
    auto run = ToolRunner::run(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-i"), input, QStringLiteral("-map"), map,
                                QStringLiteral("-f"), format, QStringLiteral("-y"), output});
    const ToolResult result = co_await run;
    // Prints both outputs uncut, unlike the shortened standard error elsewhere, since the returned
    // text keeps only the exit code or the two numbers.
    if (result.exitCode != 0) {
      media_console::print(
          QStringLiteral("❌ FFmpeg extraction failed (exit code: %1)").arg(result.exitCode));
      media_console::print(
          QStringLiteral("   Command: ffmpeg -i \"%1\" -map %2 -f %3 -y %4").arg(input, map, format, output));
      if (!result.standardError.isEmpty()) {
        media_console::print(QStringLiteral("   Full Stderr:"));
        media_console::print(result.standardError);
      }
      if (!result.standardOutput.isEmpty()) {
        media_console::print(QStringLiteral("   Full Stdout:"));
        media_console::print(result.standardOutput);
      }
      co_return failure(extractionFailure(result, streamIndex, trackNumber));
    }
    if (!QFileInfo::exists(output)) {
      media_console::print(QStringLiteral("⚠️ Subtitle file not created (video may not have subtitles)"));
      co_return failure(
          QStringLiteral("Subtitle file was not created. Video may not have embedded subtitles."));
    }
    QString data;
    // The inner block removes the temporary file on a read or decoding error too; the bare throw
    // hands the same exception to the outer catch, which turns it into the failure record.
    try {
      data = readUtf8File(output);
    } catch (...) {
      QFile::remove(output);
      throw;
    }
    media_console::print(
        QStringLiteral("✅ Subtitle extracted successfully (%1 characters)").arg(data.size()));
    // The text is in memory by now, so the file has served its purpose; thumbnails differ in that
    // their path is the result.
    QFile::remove(output);
    co_return Json{{"subtitle_extracted", true},
                   {"subtitle_data", data.toStdString()},
                   {"subtitle_format", format.toUpper().toStdString()}};
  } catch (...) {
    const QString error = exceptionText(std::current_exception());
    media_console::print(QStringLiteral("❌ Error extracting subtitle locally: ") + error);
    co_return failure(error);
  }
}
