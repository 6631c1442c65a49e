/*
 * Builds the event values that a back end hands to its controller, and the texts for event types
 * and for a player that is not found. Each factory starts from a default VideoEvent, sets the type
 * and then just the fields that this type carries, so a completed event, for example, has a zero
 * duration and an empty buffered list. Code that receives an event must therefore look at
 * eventType before it reads the other fields.
 */
#include "core/player/video_player_types.h"

VideoEvent VideoEvent::initialized(Duration duration, QSizeF size) {
  VideoEvent event;
  event.eventType = VideoEventType::initialized;
  event.duration = duration;
  event.size = size;
  return event;
}

VideoEvent VideoEvent::completed() {
  VideoEvent event;
  event.eventType = VideoEventType::completed;
  return event;
}

VideoEvent VideoEvent::bufferingUpdate(std::vector<DurationRange> ranges) {
  VideoEvent event;
  event.eventType = VideoEventType::bufferingUpdate;
  event.buffered = std::move(ranges);
  return event;
}

VideoEvent VideoEvent::bufferingStart() {
  VideoEvent event;
  event.eventType = VideoEventType::bufferingStart;
  return event;
}

VideoEvent VideoEvent::bufferingEnd() {
  VideoEvent event;
  event.eventType = VideoEventType::bufferingEnd;
  return event;
}

VideoEvent VideoEvent::playingState(bool playing) {
  VideoEvent event;
  event.eventType = VideoEventType::isPlayingStateUpdate;
  event.isPlaying = playing;
  return event;
}

QString videoEventTypeName(VideoEventType type) {
  switch (type) {
    case VideoEventType::initialized:
      return QStringLiteral("initialized");
    case VideoEventType::completed:
      return QStringLiteral("completed");
    case VideoEventType::bufferingUpdate:
      return QStringLiteral("bufferingUpdate");
    case VideoEventType::bufferingStart:
      return QStringLiteral("bufferingStart");
    case VideoEventType::bufferingEnd:
      return QStringLiteral("bufferingEnd");
    case VideoEventType::isPlayingStateUpdate:
      return QStringLiteral("isPlayingStateUpdate");
  }
  // Reached by a value that matches no enumerator, such as one cast from an integer. The switch
  // has no default label, so a compiler can warn when a new enumerator lacks a case.
  return QStringLiteral("unknown");
}

StateError StateError::playerNotFound(qint64 textureId) {
  return StateError(
      QStringLiteral("VideoPlayer for textureId %1 is not found, Check if its disposed.").arg(textureId));
}
