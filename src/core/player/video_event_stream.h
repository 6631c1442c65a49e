#pragma once

// The event stream of one texture id: a single listener (the controller),
// items kept in order until it listens, closed when the id is disposed.
// Beside the controller events and error values it carries the reports that
// the controller's value mirrors continuously (position, volume and speed)
// and the landing of a seek, in order with the player's other reports.

#include "core/player/video_player_types.h"

#include <deque>
#include <functional>
#include <variant>

class VideoEventStream final {
 public:
  struct Listener {
    std::function<void(const VideoEvent&)> onEvent;
    std::function<void(const VideoPlayerError&)> onError;
    std::function<void(Duration)> onPosition;
    std::function<void(double)> onVolume;  // 0.0 to 1.0
    std::function<void(double)> onSpeed;
    // The oldest seek in flight has taken effect.
    std::function<void()> onSeekLanded;
    std::function<void()> onDone;
  };

  VideoEventStream() = default;
  VideoEventStream(const VideoEventStream&) = delete;
  VideoEventStream& operator=(const VideoEventStream&) = delete;

  void add(VideoEvent event) { push(Item(std::move(event))); }
  void addError(VideoPlayerError error) { push(Item(std::move(error))); }
  void addPosition(Duration position) { push(Item(PositionReport{position})); }
  void addVolume(double volume) { push(Item(VolumeReport{volume})); }
  void addSpeed(double speed) { push(Item(SpeedReport{speed})); }
  void addSeekLanded() { push(Item(SeekLandedReport{})); }
  // Nothing is delivered after close; a listener hears onDone once.
  void close();
  bool isClosed() const { return m_closed; }

  // The one listener; items added before it listened are delivered now.
  void listen(Listener listener);
  // Drops the listener; later items are discarded.
  void cancel();
  bool hasListener() const { return m_listening; }

 private:
  struct PositionReport {
    Duration value;
  };
  struct VolumeReport {
    double value;
  };
  struct SpeedReport {
    double value;
  };
  struct SeekLandedReport {};
  using Item =
      std::variant<VideoEvent, VideoPlayerError, PositionReport, VolumeReport, SpeedReport, SeekLandedReport>;

  void push(Item item);
  void deliver(const Item& item);
  void drain();

  Listener m_listener;
  bool m_listening = false;
  bool m_cancelled = false;
  bool m_closed = false;
  bool m_doneSent = false;
  bool m_draining = false;
  std::deque<Item> m_pending;
};
