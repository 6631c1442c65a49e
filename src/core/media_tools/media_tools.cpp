/*
 * Runs ffprobe and ffmpeg through ToolRunner and turns exit codes, output text and written files
 * into a duration, a luma or the path of a picture. Video thumbnails start from the duration,
 * since it bounds the time to seek to; the frame goes to a fresh temporary path, which is handed
 * on only when the file exists. Nothing here deletes a picture afterwards, so that is left to
 * whoever receives the path.
 */
#include "core/media_tools/media_tools.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/media_tools/media_input.h"
#include "core/media_tools/tool_runner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <exception>

namespace media_tools_detail {

// Bounds the search for a frame that is not black, where each second costs an ffmpeg run: the loop
// ends at 59, however long the video is.
constexpr int kMaxProbeSecond = 60;
// Scales until the shorter side is 512 and cuts the overhang, so nothing is stretched: 1920 by
// 1080 becomes about 910 by 512, then its central square.
const QString kSquareFilter =
    QStringLiteral("scale=512:512:force_original_aspect_ratio=increase,crop=512:512");

QString seconds(double value) { return QString::number(value, 'f', 2); }

void print(const QString& line) { media_console::print(line); }

}  // namespace media_tools_detail

using media_detail::cutStderr;
using media_detail::localInput;
using media_detail::parseJsonObject;
using namespace media_tools_detail;

QString uniqueTemporaryPath(const QString& prefix, const QString& suffix) {
  static std::atomic<qint64> lastStamp{0};
  qint64 stamp = QDateTime::currentMSecsSinceEpoch();
  qint64 previous = lastStamp.load();
  // A failed exchange loads the newer stamp into previous, so the next round goes past it. Two
  // calls within millisecond 1000 get 1000 and 1001, and a clock set back still yields a rising
  // stamp.
  do {
    stamp = std::max(stamp, previous + 1);
  } while (!lastStamp.compare_exchange_weak(previous, stamp));
  return QDir::tempPath() + QLatin1Char('/') + prefix + QString::number(stamp) + suffix;
}

QCoro::Task<double> MediaTools::getVideoDuration(QString file) {
  print(QStringLiteral("⏱️ Extracting video duration using FFprobe..."));
  print(QStringLiteral("   Video file: ") + file);
  ToolResult result;
  try {
    const QString input = localInput(file);
    auto run = ToolRunner::run(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("json"), input});
    result = co_await run;
  } catch (...) {
    print(QStringLiteral("❌ Error extracting video duration: ") + exceptionText(std::current_exception()));
    co_return 0.0;
  }
  if (result.exitCode != 0 || result.standardOutput.isEmpty()) {
    print(QStringLiteral("⚠️ FFprobe failed to extract duration (exit code: %1)").arg(result.exitCode));
    if (!result.standardError.isEmpty())
      print(QStringLiteral("   Stderr: ") + cutStderr(result.standardError));
    co_return 0.0;
  }
  try {
    const Json output = parseJsonObject(result.standardOutput);
    const auto format = output.find("format");
    if (format == output.end() || !format->is_object()) co_return 0.0;
    const auto duration = format->find("duration");
    // ffprobe writes the duration as a JSON string such as "12.480000". A missing or non-string
    // value ends as 0.0, which the thumbnail methods take for unknown.
    if (duration == format->end() || !duration->is_string()) co_return 0.0;
    bool ok = false;
    double value = QString::fromStdString(duration->get<std::string>()).toDouble(&ok);
    if (!ok) value = 0.0;
    print(QStringLiteral("✅ Duration extracted: ") + seconds(value) + QStringLiteral(" seconds"));
    co_return value;
  } catch (...) {
    print(QStringLiteral("❌ Error parsing FFprobe duration output: ") +
          exceptionText(std::current_exception()));
  }
  co_return 0.0;
}

QCoro::Task<std::optional<QString>> MediaTools::extractThumbnail(QString file) {
  auto probe = getVideoDuration(file);
  const double duration = co_await probe;
  auto extract = _extractThumbnailWithDuration(file, duration);
  co_return co_await extract;
}

QCoro::Task<std::optional<QString>> MediaTools::_extractThumbnailWithDuration(QString file, double duration) {
  print(QStringLiteral("🖼️ Extracting thumbnail from video using FFmpeg..."));
  print(QStringLiteral("   Video file: ") + file);
  try {
    const QString output = uniqueTemporaryPath(QStringLiteral("thumbnail_"), QStringLiteral(".jpg"));
    double at = 1.0;
    // Draws a point between 10 and 90 percent, then keeps half a second from both ends: for 3 s
    // the drawn range 0.3 to 2.7 becomes 0.5 to 2.5. Requiring more than 2 s also keeps the lower
    // bound below the upper one, as std::clamp demands.
    if (duration > 2.0) {
      at = duration * (0.1 + 0.8 * QRandomGenerator::global()->generateDouble());
      at = std::clamp(at, 0.5, duration - 0.5);
    } else if (duration > 0.0) {
      // A clip of up to 2 s gives its middle, so 1.2 s seeks to 0.6; with a duration of 0.0 the
      // preset 1.0 stays.
      at = duration / 2.0;
    }
    print(QStringLiteral("   Extracting random frame at %1s (of %2s total)")
              .arg(seconds(at), seconds(duration)));
    const QString input = localInput(file);
    auto run = ToolRunner::run(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-ss"), seconds(at), QStringLiteral("-i"), input, QStringLiteral("-vframes"),
         QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("5"), QStringLiteral("-an"),
         QStringLiteral("-vsync"), QStringLiteral("0"), QStringLiteral("-y"), output});
    const ToolResult result = co_await run;
    if (result.exitCode != 0) {
      print(QStringLiteral("❌ FFmpeg thumbnail extraction failed (exit code: %1)").arg(result.exitCode));
      if (!result.standardError.isEmpty())
        print(QStringLiteral("   Stderr: ") + cutStderr(result.standardError));
      co_return std::nullopt;
    }
    const QFileInfo info(output);
    // ffmpeg can exit with 0 and write no frame, for instance when the seek goes past the end, so
    // the file itself is checked.
    if (!info.exists()) {
      print(QStringLiteral("⚠️ Thumbnail file not created"));
      co_return std::nullopt;
    }
    print(QStringLiteral("✅ Thumbnail extracted successfully (%1 KB)")
              .arg(QString::number(static_cast<double>(info.size()) / 1024.0, 'f', 2)));
    co_return output;
  } catch (...) {
    print(QStringLiteral("❌ Error extracting thumbnail: ") + exceptionText(std::current_exception()));
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> MediaTools::extractFirstNonBlackThumbnail(QString file) {
  auto probe = getVideoDuration(file);
  const double duration = co_await probe;
  // Without a duration the search has no end; the fallback probes once more and, failing again,
  // takes the frame at second 1.
  if (duration <= 0.0) {
    auto fallback = extractThumbnail(file);
    co_return co_await fallback;
  }
  const double limit = std::min(duration, static_cast<double>(kMaxProbeSecond));
  // Stops half a second before the limit: 10 s tries seconds 1 to 9, 100 s tries 1 to 59, and 1.5
  // s tries none and goes straight to the middle at 0.75.
  for (int second = 1; second < limit - 0.5; ++second) {
    auto measure = _frameAverageLuma(file, second);
    const auto luma = co_await measure;
    // An unmeasured frame is passed over like a black one; exactly 31.0 still counts as black.
    if (!luma || *luma <= kBlackLumaLimit) continue;
    auto extract = _extractThumbnailAt(file, second);
    // A bright frame that cannot be written does not end the search; the next second is tried.
    if (auto path = co_await extract) co_return path;
  }
  // Taken without a luma check, so this picture may be black.
  auto middle = _extractThumbnailAt(file, duration / 2.0);
  co_return co_await middle;
}

QCoro::Task<std::optional<double>> MediaTools::_frameAverageLuma(QString file, double at) {
  try {
    const QString input = localInput(file);
    // signalstats computes the luma and metadata=print puts it in the log at info level, so a
    // quieter -v option would leave nothing to match. The null output writes no file.
    auto run = ToolRunner::run(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-ss"), seconds(at), QStringLiteral("-i"), input, QStringLiteral("-frames:v"),
         QStringLiteral("1"), QStringLiteral("-vf"), QStringLiteral("signalstats,metadata=print"),
         QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    const ToolResult result = co_await run;
    static const QRegularExpression yavg(QStringLiteral("YAVG=(\\d+(?:\\.\\d+)?)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The line break keeps the end of one stream and the start of the other from joining into a
    // false match. The exit code is not consulted, since a missing value already means none.
    const auto match = yavg.match(result.standardOutput + QLatin1Char('\n') + result.standardError);
    if (!match.hasMatch()) co_return std::nullopt;
    co_return std::clamp(match.captured(1).toDouble(), 0.0, 255.0);
  } catch (...) {
    print(QStringLiteral("❌ Error measuring frame luma: ") + exceptionText(std::current_exception()));
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> MediaTools::_extractThumbnailAt(QString file, double at) {
  try {
    const QString output = uniqueTemporaryPath(QStringLiteral("video_thumb_"), QStringLiteral(".jpg"));
    const QString input = localInput(file);
    auto run =
        ToolRunner::run(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-ss"), seconds(at), QStringLiteral("-i"), input,
                         QStringLiteral("-vframes"), QStringLiteral("1"), QStringLiteral("-vf"),
                         kSquareFilter, QStringLiteral("-q:v"), QStringLiteral("5"), QStringLiteral("-an"),
                         QStringLiteral("-vsync"), QStringLiteral("0"), QStringLiteral("-y"), output});
    const ToolResult result = co_await run;
    if (result.exitCode == 0 && QFileInfo::exists(output)) co_return output;
    co_return std::nullopt;
  } catch (...) {
    print(QStringLiteral("❌ Error extracting thumbnail frame: ") + exceptionText(std::current_exception()));
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> MediaTools::prepareSquareThumbnail(QString file) {
  try {
    const QString output = uniqueTemporaryPath(QStringLiteral("thumb_square_"), QStringLiteral(".jpg"));
    const QString input = localInput(file);
    // With no -ss the first frame is used, and -frames:v 1 stops a video after it.
    auto run = ToolRunner::run(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-i"), input, QStringLiteral("-vf"), kSquareFilter,
                                QStringLiteral("-q:v"), QStringLiteral("5"), QStringLiteral("-frames:v"),
                                QStringLiteral("1"), QStringLiteral("-y"), output});
    const ToolResult result = co_await run;
    if (result.exitCode != 0) {
      print(QStringLiteral("❌ Square thumbnail processing failed (exit %1): ").arg(result.exitCode) +
            cutStderr(result.standardError));
      co_return std::nullopt;
    }
    if (QFileInfo::exists(output)) co_return output;
    co_return std::nullopt;
  } catch (...) {
    print(QStringLiteral("❌ Error preparing square thumbnail: ") + exceptionText(std::current_exception()));
  }
  co_return std::nullopt;
}
