/*
 * Plays one pronunciation through a sound-only player and reduces the player's reports to three
 * flags: loading, playing and loaded. press() chooses between pausing, resuming and opening from
 * those flags. While open() runs it alone decides the flags, and onPlayerChanged() takes over once
 * it is done. Failures in opening and errors reported later both end in fail(), which puts the
 * model back to its unopened state.
 */
#include "ui/word_lookup/dictionary_audio_model.h"

#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/player/video_player_backend.h"
#include "core/player/video_player_controller.h"

#include <exception>

DictionaryAudioModel::DictionaryAudioModel(QString url, QObject* parent) : QObject(parent), m_url(std::move(url)) {}

// The controller releases its back-end player when it goes, also mid-open.
DictionaryAudioModel::~DictionaryAudioModel() = default;

bool DictionaryAudioModel::isWebLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void DictionaryAudioModel::press() {
  // A press during an open is dropped, so a second open cannot replace the player the first one is
  // waiting for.
  if (m_loading) return;
  if (m_playing && m_player) {
    m_scope.launch(pause(), QStringLiteral("pause"));
  } else if (m_loaded && m_player) {
    m_scope.launch(resume(), QStringLiteral("play"));
  } else {
    m_scope.launch(open(), QStringLiteral("open"));
  }
}

QCoro::Task<void> DictionaryAudioModel::open() {
  if (!VideoPlayerBackend::isInstalled()) {
    AppLogger::warning(QStringLiteral("DictionaryAudioButton: no media engine, pronunciation not played"));
    // Without the engine the press leaves only a log line: no flag changes and no signal is sent.
    co_return;
  }
  const QUrl url(m_url, QUrl::StrictMode);
  m_player.reset();
  m_loading = true;
  m_playing = false;
  m_loaded = false;
  Q_EMIT changed();
  if (!isWebLink(url)) {
    fail(QStringLiteral("not a web link"));
    co_return;
  }
  m_player = VideoPlayerController::audio(url);
  connect(m_player.get(), &VideoPlayerController::changed, this, &DictionaryAudioModel::onPlayerChanged);
  VideoPlayerController* player = m_player.get();
  try {
    auto initializing = m_scope.guarded(player->initialize());
    co_await initializing;
    // The identity test comes first, so that a player which is no longer the model's own is not
    // read by the tests after it. The throw leads to the same fail() as an error from the player.
    if (m_player.get() != player || player->value().hasError() || !player->value().isInitialized) {
      throw VideoPlayerException(player->value().errorDescription.value_or(QStringLiteral("not opened")));
    }
    auto playing = m_scope.guarded(player->play());
    co_await playing;
  } catch (const TaskScope::TaskCancelled&) {
    throw;
  } catch (const std::exception& error) {
    fail(QString::fromUtf8(error.what()));
    co_return;
  }
  m_loading = false;
  m_loaded = true;
  // A short sound may have ended while the open finished.
  const auto& value = player->value();
  m_playing = value.isPlaying && !value.isCompleted;
  Q_EMIT changed();
}

QCoro::Task<void> DictionaryAudioModel::resume() {
  auto playing = m_scope.guarded(m_player->play());
  co_await playing;
}

QCoro::Task<void> DictionaryAudioModel::pause() {
  auto pausing = m_scope.guarded(m_player->pause());
  co_await pausing;
}

void DictionaryAudioModel::onPlayerChanged() {
  if (!m_player) return;
  const auto& value = m_player->value();
  if (value.hasError() && !m_loading) {
    fail(*value.errorDescription);
    return;
  }
  // Reports while opening wait for the open to finish.
  if (m_loading) return;
  const bool playing = value.isPlaying && !value.isCompleted;
  // The player also reports changes that do not matter here; only a real switch between playing
  // and not playing is passed on.
  if (playing == m_playing) return;
  m_playing = playing;
  Q_EMIT changed();
}

void DictionaryAudioModel::fail(const QString& reason) {
  AppLogger::warning(QStringLiteral("DictionaryAudioButton: Could not play pronunciation"),
                     Json{{"reason", reason.toStdString()}});
  // The next press opens the link again with a fresh player.
  if (m_player) {
    disconnect(m_player.get(), nullptr, this, nullptr);
    // fail() can run inside the player's own changed() signal, so the player is deleted later,
    // from the event loop, and not under its own emission. Disconnecting first keeps its last
    // reports out of the cleared state.
    m_player.release()->deleteLater();
  }
  m_loading = false;
  m_playing = false;
  m_loaded = false;
  Q_EMIT changed();
  Q_EMIT failed();
}
