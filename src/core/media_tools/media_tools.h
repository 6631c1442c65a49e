#pragma once

// The operations on a local video or image file that go through the FFmpeg
// command-line tools: duration, thumbnails, subtitle tracks and their
// extraction as text. None of them raises: each reports failure by its
// result and by console lines. A tool runs only on an existing local
// regular file, named by its absolute path, so that no text can read as an
// option or a protocol.

#include "core/base/json_fwd.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class MediaTools final {
 public:
  // Seconds; 0.0 when the duration cannot be read.
  static QCoro::Task<double> getVideoDuration(QString file);
  // A JPEG of a random frame, or none.
  static QCoro::Task<std::optional<QString>> extractThumbnail(QString file);
  static QCoro::Task<std::optional<QString>> _extractThumbnailWithDuration(QString file, double duration);
  // A 512 by 512 JPEG of the first frame within the first minute that is
  // not black, else of the middle frame; a random-frame thumbnail of the
  // video's own size when the duration cannot be read.
  static QCoro::Task<std::optional<QString>> extractFirstNonBlackThumbnail(QString file);
  // Average luma (0 to 255) of the frame at `seconds`, or none.
  static QCoro::Task<std::optional<double>> _frameAverageLuma(QString file, double seconds);
  static QCoro::Task<std::optional<QString>> _extractThumbnailAt(QString file, double seconds);
  // A 512 by 512 JPEG of an image, or of a video's first frame, or none.
  static QCoro::Task<std::optional<QString>> prepareSquareThumbnail(QString file);
  // One record per subtitle track: "index", "codec", "codec_long_name",
  // "language", "title".
  static QCoro::Task<QList<Json>> detectSubtitleTracks(QString file);
  // Track `trackNumber` of detectSubtitleTracks as text: "subtitle_extracted"
  // true with "subtitle_data" and "subtitle_format", or false with "error".
  static QCoro::Task<Json> extractSubtitleLocally(int trackNumber, QString file);
  // Codecs of picture subtitles (any case), which cannot become text.
  static bool isImageBasedSubtitleCodec(const QString& codec);

  // A frame whose average luma is at most this counts as black: limited-range
  // black measures 16, plus a margin of 15.
  static constexpr double kBlackLumaLimit = 31.0;
};

// A temporary file path "<temp>/<prefix><ms><suffix>" whose millisecond
// stamp no other call in this process has used.
QString uniqueTemporaryPath(const QString& prefix, const QString& suffix);
