#include "media/libmpv_player.h"

#include "core/base/async.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/base/worker_thread.h"
#include "core/player/player_positions.h"
#include "media/mpv_video_output.h"

#include <mpv/client.h>

#include <QByteArray>
#include <QMetaObject>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

std::atomic<int> g_liveHandles{0};
constexpr std::chrono::milliseconds kSeekLandingLimit{2000};
std::atomic<qint64> g_nextIdentity{1};

// Cores being destroyed on their own thread; the process waits for them
// before it exits.
struct PendingDestruction {
  std::mutex mutex;
  std::condition_variable idle;
  int count = 0;
};
PendingDestruction& pendingDestruction() {
  static PendingDestruction pending;
  return pending;
}

void destroyCore(mpv_handle* handle) {
  mpv_terminate_destroy(handle);
  g_liveHandles.fetch_sub(1);
}

enum Observed : quint64 {
  kDuration = 1,
  kDisplayWidth,
  kDisplayHeight,
  kTrackList,
  kPause,
  kEofReached,
  kPausedForCache,
  kCacheTime,
  kTimePos,
  kVolume,
  kSpeed,
};

// Options set before mpv_initialize. The configuration, scripts, the
// downloader hook, key bindings and on-screen display all stay off: the
// application drives everything itself and loads nothing from the user's
// mpv configuration. The media library opens its own connections (one to
// open a stream, more at each seek), each carrying the source's headers (the
// bearer token): their certificates are checked against the system's trust,
// as Qt checks every other request, which libmpv leaves off by default.
// A player opens the one file or address it was given and nothing that file
// names: a playlist, a streaming manifest, an edit list or an archive in a
// lesson's body would otherwise make it open other addresses with the same
// headers. The core's reference switch covers its own playlist readers and
// every nested open of FFmpeg's demuxers; the empty protocol list stops the
// demuxers that open network protocols by themselves (a session description
// makes the core listen on the ports it names).
const std::vector<std::pair<const char*, const char*>> kOptions = {
    {"tls-verify", "yes"},
    {"access-references", "no"},
    {"demuxer-lavf-o", "protocol_whitelist="},
    {"keep-open", "yes"},
    {"idle", "yes"},
    {"pause", "yes"},
    {"sid", "no"},
    {"secondary-sid", "no"},
    {"sub-auto", "no"},
    {"config", "no"},
    {"load-scripts", "no"},
    {"ytdl", "no"},
    {"osc", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"terminal", "no"},
    {"osd-level", "0"},
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
};

// A core that refuses one of these would send a token over a connection it
// has not checked, or to an address a file names: it does not start. The
// answer is why, for the message.
std::optional<QString> requiredOptionReason(const char* name) {
  if (qstrcmp(name, "tls-verify") == 0)
    return QStringLiteral("it cannot check the certificates of its connections");
  if (qstrcmp(name, "access-references") == 0 || qstrcmp(name, "demuxer-lavf-o") == 0)
    return QStringLiteral("it cannot be kept from opening the addresses a file names");
  return std::nullopt;
}

const QString kUntrustedCertificate =
    QStringLiteral("The video could not be opened: its server's certificate is not trusted");
const QString kNoSecureConnection =
    QStringLiteral("The video could not be opened: no secure connection to its server could be made");
const QString kNamesOtherMedia =
    QStringLiteral("The video could not be opened: its file names other media to play, which are not opened");
const QString kNotMedia =
    QStringLiteral("The video could not be opened: its file is not a video or audio the player can read");

// FFmpeg's TLS layer logs under the name "tls" whichever TLS library it was
// built with; at error level it refused the connection before any request
// went out on it.
std::optional<QString> tlsFailureText(const mpv_event_log_message& message) {
  const QByteArray text(message.text);
  if (qstrcmp(message.prefix, "ffmpeg") != 0 || !text.startsWith("tls:")) return std::nullopt;
  const QByteArray lower = text.toLower();
  if (lower.contains("certificate") || lower.contains("verif")) return kUntrustedCertificate;
  return kNoSecureConnection;
}

// FFmpeg's playlist and manifest readers asked for an address the file
// names, and the core refused it; the file itself then counts as not
// recognised.
bool isRefusedReference(const mpv_event_log_message& message) {
  return QByteArray(message.text).contains("access-references=no");
}

MpvTrackCounts countTracks(const mpv_node& list) {
  MpvTrackCounts counts;
  if (list.format != MPV_FORMAT_NODE_ARRAY) return counts;
  for (int i = 0; i < list.u.list->num; ++i) {
    const mpv_node& track = list.u.list->values[i];
    if (track.format != MPV_FORMAT_NODE_MAP) continue;
    QByteArray type;
    bool albumArt = false;
    for (int k = 0; k < track.u.list->num; ++k) {
      const char* key = track.u.list->keys[k];
      const mpv_node& value = track.u.list->values[k];
      if (qstrcmp(key, "type") == 0 && value.format == MPV_FORMAT_STRING) type = value.u.string;
      if (qstrcmp(key, "albumart") == 0 && value.format == MPV_FORMAT_FLAG) albumArt = value.u.flag != 0;
    }
    // Cover art is a still picture, not a video to show.
    if (type == "video" && !albumArt) ++counts.video;
    if (type == "audio") ++counts.audio;
  }
  return counts;
}

}  // namespace

LibmpvPlayer::LibmpvPlayer(const LibmpvConfig& config)
    : m_identity(g_nextIdentity.fetch_add(1)),
      m_rendersVideo(config.videoOutput == QStringLiteral("libmpv")) {
  m_handle = mpv_create();
  if (!m_handle) throw VideoPlayerException(QStringLiteral("The media engine could not be started"));
  g_liveHandles.fetch_add(1);
  mpv_set_option_string(m_handle, "vo", config.videoOutput.toUtf8().constData());
  if (!config.audioOutput.isEmpty())
    mpv_set_option_string(m_handle, "ao", config.audioOutput.toUtf8().constData());
  for (const auto& [name, value] : kOptions) {
    const int status = mpv_set_option_string(m_handle, name, value);
    if (status < 0) {
      AppLogger::warning(QStringLiteral("mpv: option refused"),
                         Json{{"option", name}, {"error", mpv_error_string(status)}});
      if (const auto reason = requiredOptionReason(name)) {
        destroyCore(std::exchange(m_handle, nullptr));
        throw VideoPlayerException(QStringLiteral("The media engine could not be started: ") + *reason);
      }
    }
  }
  if (const int status = mpv_initialize(m_handle); status < 0) {
    destroyCore(std::exchange(m_handle, nullptr));
    throw VideoPlayerException(QStringLiteral("The media engine could not be started: %1")
                                   .arg(QString::fromUtf8(mpv_error_string(status))));
  }
  mpv_request_log_messages(m_handle, "error");
  mpv_observe_property(m_handle, kDuration, "duration", MPV_FORMAT_DOUBLE);
  mpv_observe_property(m_handle, kDisplayWidth, "dwidth", MPV_FORMAT_INT64);
  mpv_observe_property(m_handle, kDisplayHeight, "dheight", MPV_FORMAT_INT64);
  mpv_observe_property(m_handle, kTrackList, "track-list", MPV_FORMAT_NODE);
  mpv_observe_property(m_handle, kPause, "pause", MPV_FORMAT_FLAG);
  mpv_observe_property(m_handle, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
  mpv_observe_property(m_handle, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
  mpv_observe_property(m_handle, kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
  mpv_observe_property(m_handle, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
  mpv_observe_property(m_handle, kVolume, "volume", MPV_FORMAT_DOUBLE);
  mpv_observe_property(m_handle, kSpeed, "speed", MPV_FORMAT_DOUBLE);
  mpv_set_wakeup_callback(m_handle, &LibmpvPlayer::onWakeup, this);
}

LibmpvPlayer::~LibmpvPlayer() {
  failAllReplies();
  if (!m_handle) return;
  mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
  // The render context goes before the core, with its GL context current.
  if (m_output) m_output->release();
  destroyCore(std::exchange(m_handle, nullptr));
}

MpvPlayerFactory LibmpvPlayer::factory(LibmpvConfig config) {
  return [config]() -> std::unique_ptr<MpvPlayer> { return std::make_unique<LibmpvPlayer>(config); };
}

int LibmpvPlayer::liveHandleCount() { return g_liveHandles.load(); }

bool LibmpvPlayer::waitForPendingDestruction(std::chrono::milliseconds limit) {
  auto& pending = pendingDestruction();
  std::unique_lock lock(pending.mutex);
  return pending.idle.wait_for(lock, limit, [&pending] { return pending.count == 0; });
}

void LibmpvPlayer::onWakeup(void* context) {
  // Any thread: only post; the events are read on the UI thread.
  auto* self = static_cast<LibmpvPlayer*>(context);
  if (self->m_wakeupPending.exchange(true)) return;
  QMetaObject::invokeMethod(self, "drainEvents", Qt::QueuedConnection);
}

void LibmpvPlayer::drainEvents() {
  m_wakeupPending.store(false);
  while (m_handle) {
    mpv_event* event = mpv_wait_event(m_handle, 0);
    if (!event || event->event_id == MPV_EVENT_NONE) break;
    handleEvent(*event);
  }
  // libmpv hands out queued events before log lines, so the line that says
  // why a file failed may come after its end-of-file event: the error is
  // reported once the queue is empty.
  if (m_pendingEndError) {
    QString text = *std::exchange(m_pendingEndError, std::nullopt);
    if (m_openFailure) {
      text = *m_openFailure;
    } else if (text != kNotMedia && !m_lastErrorLog.isEmpty()) {
      text += QStringLiteral(": ") + m_lastErrorLog;
    }
    error.report(text);
  }
}

void LibmpvPlayer::handleEvent(const mpv_event& event) {
  switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
      handlePropertyChange(event);
      break;
    case MPV_EVENT_SET_PROPERTY_REPLY:
      finishReply(event.reply_userdata, event.error);
      break;
    case MPV_EVENT_COMMAND_REPLY:
      onSeekReply(event.reply_userdata, event.error);
      finishReply(event.reply_userdata, event.error);
      break;
    case MPV_EVENT_PLAYBACK_RESTART:
      finishSeeks(true);
      break;
    case MPV_EVENT_LOG_MESSAGE: {
      const auto* message = static_cast<const mpv_event_log_message*>(event.data);
      m_lastErrorLog = QString::fromUtf8(message->text).trimmed();
      if (auto refused = tlsFailureText(*message)) {
        m_openFailure = std::move(refused);
      } else if (!m_openFailure && isRefusedReference(*message)) {
        m_openFailure = kNamesOtherMedia;
      }
      break;
    }
    case MPV_EVENT_END_FILE: {
      const auto* end = static_cast<const mpv_event_end_file*>(event.data);
      // No restart follows the end of the file.
      finishSeeks(false);
      if (end->reason == MPV_END_FILE_REASON_ERROR) {
        m_pendingEndError = end->error == MPV_ERROR_UNKNOWN_FORMAT
                                ? kNotMedia
                                : QString::fromUtf8(mpv_error_string(end->error));
      } else if (end->reason == MPV_END_FILE_REASON_EOF) {
        completed.report(true);
      }
      break;
    }
    default:
      break;
  }
}

void LibmpvPlayer::handlePropertyChange(const mpv_event& event) {
  const auto* property = static_cast<const mpv_event_property*>(event.data);
  const bool has = property->format != MPV_FORMAT_NONE && property->data;
  auto asDouble = [&]() { return *static_cast<const double*>(property->data); };
  auto asFlag = [&]() { return *static_cast<const int*>(property->data) != 0; };
  switch (event.reply_userdata) {
    case kDuration:
      m_duration = has ? microsecondsFromMpvSeconds(asDouble()) : Duration{0};
      if (has) duration.report(m_duration);
      break;
    case kDisplayWidth:
    case kDisplayHeight: {
      std::optional<int> value;
      if (has) value = static_cast<int>(*static_cast<const int64_t*>(property->data));
      (event.reply_userdata == kDisplayWidth ? m_params.displayWidth : m_params.displayHeight) = value;
      if (m_output && m_params.displayWidth && m_params.displayHeight) {
        m_output->setVideoSize(QSize(*m_params.displayWidth, *m_params.displayHeight));
      }
      videoParams.report(m_params);
      break;
    }
    case kTrackList:
      if (has) tracks.report(countTracks(*static_cast<const mpv_node*>(property->data)));
      break;
    case kPause:
      if (has) playing.report(!asFlag());
      break;
    case kEofReached:
      if (has) completed.report(asFlag());
      break;
    case kPausedForCache:
      if (has) buffering.report(asFlag());
      break;
    case kCacheTime:
      if (has) bufferedTo.report(microsecondsFromMpvSeconds(asDouble()));
      break;
    case kTimePos:
      if (has) {
        m_position = microsecondsFromMpvSeconds(asDouble());
        position.report(m_position);
      }
      break;
    case kVolume:
      if (has) volume.report(asDouble());
      break;
    case kSpeed:
      if (has) rate.report(asDouble());
      break;
    default:
      break;
  }
}

LibmpvPlayer::ReplyAwaiter LibmpvPlayer::expectReply(quint64 id, int submitError) {
  auto reply = std::make_shared<Reply>();
  if (submitError < 0 || !m_handle) {
    reply->done = true;
    reply->error = submitError < 0 ? submitError : MPV_ERROR_UNINITIALIZED;
  } else {
    m_replies[id] = reply;
  }
  return ReplyAwaiter{reply};
}

void LibmpvPlayer::finishReply(quint64 id, int error) {
  auto it = m_replies.find(id);
  if (it == m_replies.end()) return;
  auto reply = it->second;
  m_replies.erase(it);
  reply->done = true;
  reply->error = error;
  if (reply->waiter) async_detail::resumeLater(reply->waiter);
}

void LibmpvPlayer::onSeekReply(quint64 id, int error) {
  auto it = m_seeks.find(id);
  if (it == m_seeks.end()) return;
  if (error < 0) {
    AppLogger::debug(QStringLiteral("mpv: seek refused"), Json{{"error", mpv_error_string(error)}});
    finishSeek(id, nullptr);
    return;
  }
  it->second.armed = true;
}

void LibmpvPlayer::finishSeek(quint64 id, const char* why) {
  auto it = m_seeks.find(id);
  if (it == m_seeks.end()) return;
  auto landed = it->second.landed;
  m_seeks.erase(it);
  if (why) AppLogger::warning(QStringLiteral("mpv: ") + QLatin1String(why));
  // Reports read after this one in the same batch come after the landing;
  // the caller's wait resumes only on a later turn of the event loop.
  seekLanded.report(true);
  landed->done = true;
  if (landed->waiter) async_detail::resumeLater(landed->waiter);
}

void LibmpvPlayer::finishSeeks(bool armedOnly) {
  std::vector<quint64> ids;
  for (const auto& [id, wait] : m_seeks) {
    if (wait.armed || !armedOnly) ids.push_back(id);
  }
  for (quint64 id : ids) finishSeek(id, nullptr);
}

void LibmpvPlayer::failAllReplies() {
  finishSeeks(false);
  auto replies = std::move(m_replies);
  m_replies.clear();
  for (auto& [id, reply] : replies) {
    reply->done = true;
    reply->error = MPV_ERROR_UNINITIALIZED;
    if (reply->waiter) async_detail::resumeLater(reply->waiter);
  }
}

QCoro::Task<void> LibmpvPlayer::setProperty(QString name, QString value) {
  if (!m_handle) co_return;
  const quint64 id = m_nextReply++;
  const QByteArray text = value.toUtf8();
  const char* data = text.constData();
  const int submitted =
      mpv_set_property_async(m_handle, id, name.toUtf8().constData(), MPV_FORMAT_STRING, &data);
  auto reply = expectReply(id, submitted);
  const int error = co_await reply;
  if (error < 0 && error != MPV_ERROR_UNINITIALIZED) {
    AppLogger::debug(QStringLiteral("mpv: property not set"),
                     Json{{"property", name.toStdString()}, {"error", mpv_error_string(error)}});
  }
}

QCoro::Task<void> LibmpvPlayer::setDouble(const char* name, double value) {
  if (!m_handle) co_return;
  const quint64 id = m_nextReply++;
  const int submitted = mpv_set_property_async(m_handle, id, name, MPV_FORMAT_DOUBLE, &value);
  auto reply = expectReply(id, submitted);
  const int error = co_await reply;
  if (error < 0 && error != MPV_ERROR_UNINITIALIZED) {
    AppLogger::debug(QStringLiteral("mpv: property not set"),
                     Json{{"property", name}, {"error", mpv_error_string(error)}});
  }
}

QCoro::Task<void> LibmpvPlayer::command(QStringList args) {
  if (!m_handle) co_return;
  std::vector<QByteArray> texts;
  texts.reserve(args.size());
  for (const auto& arg : args) texts.push_back(arg.toUtf8());
  std::vector<const char*> argv;
  for (const auto& text : texts) argv.push_back(text.constData());
  argv.push_back(nullptr);
  const quint64 id = m_nextReply++;
  const int submitted = mpv_command_async(m_handle, id, argv.data());
  auto reply = expectReply(id, submitted);
  const int error = co_await reply;
  if (error < 0 && error != MPV_ERROR_UNINITIALIZED) {
    AppLogger::debug(QStringLiteral("mpv: command failed"),
                     Json{{"command", args.value(0).toStdString()}, {"error", mpv_error_string(error)}});
  }
}

std::unique_ptr<QObject> LibmpvPlayer::makeVideoOutput() {
  auto output = std::make_unique<MpvVideoOutput>(m_rendersVideo ? m_handle : nullptr);
  m_output = output.get();
  return output;
}

QCoro::Task<void> LibmpvPlayer::open(QString uri, QMap<QString, QString> httpHeaders) {
  if (!m_handle) co_return;
  const QPointer<LibmpvPlayer> self(this);
  if (!httpHeaders.isEmpty()) {
    // Set before loadfile, as a list; the values are never logged.
    std::vector<QByteArray> lines;
    for (auto it = httpHeaders.cbegin(); it != httpHeaders.cend(); ++it) {
      lines.push_back((it.key() + QStringLiteral(": ") + it.value()).toUtf8());
    }
    std::vector<mpv_node> items(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      items[i].format = MPV_FORMAT_STRING;
      items[i].u.string = const_cast<char*>(lines[i].constData());
    }
    mpv_node_list list{static_cast<int>(items.size()), items.data(), nullptr};
    mpv_node node;
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    const quint64 id = m_nextReply++;
    const int submitted = mpv_set_property_async(m_handle, id, "http-header-fields", MPV_FORMAT_NODE, &node);
    auto reply = expectReply(id, submitted);
    const int error = co_await reply;
    if (error < 0) throw VideoPlayerException(QStringLiteral("The request headers could not be set"));
    // An answer posted just before the player was freed still resumes here.
    if (!self) co_return;
  }
  m_lastErrorLog.clear();
  m_openFailure.reset();
  auto loading = command({QStringLiteral("loadfile"), uri});
  co_await loading;
}

QCoro::Task<void> LibmpvPlayer::play() { return setProperty(QStringLiteral("pause"), QStringLiteral("no")); }

QCoro::Task<void> LibmpvPlayer::pause() {
  return setProperty(QStringLiteral("pause"), QStringLiteral("yes"));
}

QCoro::Task<void> LibmpvPlayer::seek(Duration position) {
  if (!m_handle || m_disposed) co_return;
  const QByteArray target = QString::number(mpvSecondsFromDuration(position), 'f', 6).toUtf8();
  const char* argv[] = {"seek", target.constData(), "absolute+exact", nullptr};
  const quint64 id = m_nextReply++;
  if (mpv_command_async(m_handle, id, argv) < 0) co_return;
  auto landed = std::make_shared<Reply>();
  m_seeks[id] = SeekWait{landed, false};
  // A seek that never lands (a stalled stream) must not hold its caller.
  QTimer::singleShot(kSeekLandingLimit, this,
                     [this, id] { finishSeek(id, "seek did not land within 2 s; going on"); });
  ReplyAwaiter waiting{landed};
  co_await waiting;
}

QCoro::Task<void> LibmpvPlayer::setVolume(double percent) { return setDouble("volume", percent); }

QCoro::Task<void> LibmpvPlayer::setRate(double rate) { return setDouble("speed", rate); }

QCoro::Task<void> LibmpvPlayer::setPlaylistModeNone() {
  // The player may be freed while the first property is on its way (a back
  // end reset, a second dispose).
  const QPointer<LibmpvPlayer> self(this);
  auto file = setProperty(QStringLiteral("loop-file"), QStringLiteral("no"));
  co_await file;
  if (!self) co_return;
  auto playlist = setProperty(QStringLiteral("loop-playlist"), QStringLiteral("no"));
  co_await playlist;
}

QString LibmpvPlayer::propertyText(const QString& name) const {
  if (!m_handle) return {};
  char* text = mpv_get_property_string(m_handle, name.toUtf8().constData());
  if (!text) return {};
  const QString out = QString::fromUtf8(text);
  mpv_free(text);
  return out;
}

QCoro::Task<void> LibmpvPlayer::dispose() {
  if (m_disposed || !m_handle) co_return;
  m_disposed = true;
  mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
  failAllReplies();
  // The surface stops sampling and the render context is freed with its GL
  // context current, before the core goes.
  if (m_output) m_output->release();
  mpv_handle* handle = std::exchange(m_handle, nullptr);
  auto& pending = pendingDestruction();
  {
    std::lock_guard lock(pending.mutex);
    ++pending.count;
  }
  // Ending a core waits for its threads; the UI thread must not.
  auto ending = runOnOwnThread<bool>([handle]() {
    destroyCore(handle);
    auto& pending = pendingDestruction();
    std::lock_guard lock(pending.mutex);
    if (--pending.count == 0) pending.idle.notify_all();
    return true;
  });
  co_await ending;
}
