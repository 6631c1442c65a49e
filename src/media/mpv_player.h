#pragma once

// The player wrapper that the libmpv back end drives: one media player with
// its reports and operations. LibmpvPlayer is the real one over a libmpv
// instance; tests script their own to drive the back end's rules.

#include "core/player/video_player_types.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One listener of one report of a player; cancel() stops its calls.
class MpvSubscription {
 public:
  MpvSubscription() = default;
  explicit MpvSubscription(std::shared_ptr<bool> active) : m_active(std::move(active)) {}
  void cancel() {
    if (m_active) *m_active = false;
  }
  bool isActive() const { return m_active && *m_active; }

 private:
  std::shared_ptr<bool> m_active;
};

// A report that any number of listeners hear, in the order they listened.
template <typename T>
class MpvReport {
 public:
  MpvSubscription listen(std::function<void(const T&)> callback) {
    auto active = std::make_shared<bool>(true);
    m_listeners.push_back({active, std::move(callback)});
    return MpvSubscription(active);
  }
  void report(const T& value) {
    const auto listeners = m_listeners;  // a listener may cancel or add
    for (const auto& [active, callback] : listeners) {
      if (*active) callback(value);
    }
  }
  std::size_t activeCount() const {
    std::size_t n = 0;
    for (const auto& listener : m_listeners) n += *listener.first ? 1 : 0;
    return n;
  }

 private:
  std::vector<std::pair<std::shared_ptr<bool>, std::function<void(const T&)>>> m_listeners;
};

struct MpvVideoParams {
  std::optional<int> displayWidth;
  std::optional<int> displayHeight;
};

// Real tracks only (no cover art among the videos).
struct MpvTrackCounts {
  int video = 0;
  int audio = 0;
};

class MpvPlayer {
 public:
  MpvPlayer() = default;
  MpvPlayer(const MpvPlayer&) = delete;
  MpvPlayer& operator=(const MpvPlayer&) = delete;
  virtual ~MpvPlayer() = default;

  // Reports, on the UI thread.
  MpvReport<Duration> duration;
  MpvReport<MpvVideoParams> videoParams;
  MpvReport<MpvTrackCounts> tracks;
  MpvReport<bool> playing;
  MpvReport<bool> completed;
  MpvReport<bool> buffering;
  MpvReport<Duration> bufferedTo;
  MpvReport<Duration> position;
  MpvReport<double> volume;  // libmpv's scale, 0 to 100
  MpvReport<double> rate;
  MpvReport<QString> error;
  // A seek has taken effect (or ended without landing), reported in order
  // with the others, before its caller's wait resumes.
  MpvReport<bool> seekLanded;

  // Whether a native libmpv instance stands behind it.
  virtual bool isNative() const = 0;
  // A unique, never reused number naming this player.
  virtual qint64 identity() const = 0;
  virtual QCoro::Task<void> setProperty(QString name, QString value) = 0;
  // The video output bound to this player, made before the media opens.
  virtual std::unique_ptr<QObject> makeVideoOutput() = 0;
  // Opens the media paused; the headers go with every HTTP request of it.
  virtual QCoro::Task<void> open(QString uri, QMap<QString, QString> httpHeaders) = 0;
  virtual QCoro::Task<void> play() = 0;
  virtual QCoro::Task<void> pause() = 0;
  virtual QCoro::Task<void> seek(Duration position) = 0;
  virtual QCoro::Task<void> setVolume(double percent) = 0;
  virtual QCoro::Task<void> setRate(double rate) = 0;
  // Playlist mode none: "loop-file" and "loop-playlist" off.
  virtual QCoro::Task<void> setPlaylistModeNone() = 0;
  virtual Duration currentPosition() const = 0;
  virtual Duration currentDuration() const = 0;
  // Ends the player: its video output's render context first, then the core.
  virtual QCoro::Task<void> dispose() = 0;
};

using MpvPlayerFactory = std::function<std::unique_ptr<MpvPlayer>()>;
