#pragma once

// What passes between a video-player controller and its back end: the data
// source, the controller events, error values and the back end's failures.

#include "core/base/exceptions.h"

#include <QMap>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

using Duration = std::chrono::microseconds;

enum class DataSourceType { asset, network, file, contentUri };

struct DataSource {
  DataSourceType sourceType = DataSourceType::file;
  std::optional<QString> uri;
  QString asset;
  QMap<QString, QString> httpHeaders;
  // Sound only: the back end makes no picture (no video output, no GL).
  bool audioOnly = false;
};

struct DurationRange {
  Duration start{0};
  Duration end{0};
  bool operator==(const DurationRange&) const = default;
};

enum class VideoEventType {
  initialized,
  completed,
  bufferingUpdate,
  bufferingStart,
  bufferingEnd,
  isPlayingStateUpdate,
};

struct VideoEvent {
  VideoEventType eventType = VideoEventType::completed;
  Duration duration{0};                 // initialized
  QSizeF size;                          // initialized
  std::vector<DurationRange> buffered;  // bufferingUpdate
  bool isPlaying = false;               // isPlayingStateUpdate

  static VideoEvent initialized(Duration duration, QSizeF size);
  static VideoEvent completed();
  static VideoEvent bufferingUpdate(std::vector<DurationRange> ranges);
  static VideoEvent bufferingStart();
  static VideoEvent bufferingEnd();
  static VideoEvent playingState(bool playing);
};

QString videoEventTypeName(VideoEventType type);

// An error value on an event stream: the back end leaves the code empty and
// puts the player's text in the message.
struct VideoPlayerError {
  QString code;
  QString message;
};

// A call on a texture id that has no player (disposed or never made).
class StateError : public AppException {
 public:
  using AppException::AppException;
  static StateError playerNotFound(qint64 textureId);
};

// A call with an argument that cannot work, such as a source without a uri.
class ArgumentError : public AppException {
 public:
  using AppException::AppException;
};

// Initialisation of a controller failed; the message is the reason's text.
class VideoPlayerException : public AppException {
 public:
  using AppException::AppException;
};
