#pragma once

// The player wrapper over one libmpv instance. libmpv's callbacks only post
// to the UI thread, where its events are drained and turned into reports;
// operations are sent asynchronously, so the UI thread never waits for the
// core (which may itself wait for a frame to be rendered on the UI thread).

#include "media/mpv_player.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <map>
#include <memory>
#include <optional>

struct mpv_handle;
struct mpv_event;
class MpvVideoOutput;

struct LibmpvConfig {
  // "libmpv" renders through MpvVideoOutput; tests run headless with "null".
  QString videoOutput = QStringLiteral("libmpv");
  // Empty: libmpv's default audio output.
  QString audioOutput;
};

class LibmpvPlayer final : public QObject, public MpvPlayer {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LibmpvPlayer)

 public:
  // Creates and initialises the libmpv core with the application's options.
  explicit LibmpvPlayer(const LibmpvConfig& config);
  ~LibmpvPlayer() override;

  static MpvPlayerFactory factory(LibmpvConfig config);
  // libmpv cores alive in this process (made and not yet destroyed).
  static int liveHandleCount();
  // Waits (at most `limit`) for cores whose destruction runs off the UI thread.
  static bool waitForPendingDestruction(std::chrono::milliseconds limit);

  bool isNative() const override { return true; }
  qint64 identity() const override { return m_identity; }
  QCoro::Task<void> setProperty(QString name, QString value) override;
  std::unique_ptr<QObject> makeVideoOutput() override;
  QCoro::Task<void> open(QString uri, QMap<QString, QString> httpHeaders) override;
  QCoro::Task<void> play() override;
  QCoro::Task<void> pause() override;
  QCoro::Task<void> seek(Duration position) override;
  QCoro::Task<void> setVolume(double percent) override;
  QCoro::Task<void> setRate(double rate) override;
  QCoro::Task<void> setPlaylistModeNone() override;
  Duration currentPosition() const override { return m_position; }
  Duration currentDuration() const override { return m_duration; }
  QCoro::Task<void> dispose() override;

  // Reads a property as text (tests and diagnostics); empty when unavailable.
  QString propertyText(const QString& name) const;

 private:
  struct Reply {
    bool done = false;
    int error = 0;
    std::coroutine_handle<> waiter;
  };
  struct ReplyAwaiter {
    std::shared_ptr<Reply> reply;
    bool await_ready() const { return reply->done; }
    void await_suspend(std::coroutine_handle<> handle) { reply->waiter = handle; }
    int await_resume() const { return reply->error; }
  };

  // A seek waits for its command's reply, then for playback to restart.
  struct SeekWait {
    std::shared_ptr<Reply> landed;
    bool armed = false;  // the command was accepted; the next restart ends it
  };

  static void onWakeup(void* context);
  Q_INVOKABLE void drainEvents();
  void handleEvent(const mpv_event& event);
  void handlePropertyChange(const mpv_event& event);
  ReplyAwaiter expectReply(quint64 id, int submitError);
  void finishReply(quint64 id, int error);
  void failAllReplies();
  void onSeekReply(quint64 id, int error);
  void finishSeeks(bool armedOnly);
  void finishSeek(quint64 id, const char* why);
  QCoro::Task<void> setDouble(const char* name, double value);
  QCoro::Task<void> command(QStringList args);

  mpv_handle* m_handle = nullptr;
  qint64 m_identity = 0;
  bool m_rendersVideo = true;
  std::atomic<bool> m_wakeupPending{false};
  QPointer<MpvVideoOutput> m_output;
  std::map<quint64, std::shared_ptr<Reply>> m_replies;
  std::map<quint64, SeekWait> m_seeks;
  quint64 m_nextReply = 1;
  Duration m_position{0};
  Duration m_duration{0};
  MpvVideoParams m_params;
  QString m_lastErrorLog;
  // The readable reason when the TLS layer refused a connection of the file
  // or the file named other media to open.
  std::optional<QString> m_openFailure;
  std::optional<QString> m_pendingEndError;
  bool m_disposed = false;
};
