/*
 * Records spoken takes to files through one AudioRecorder, which is held from construction until
 * release. m_isRecording tells whether a take is running, and m_released whether dispose() has
 * run, so that the destructor does not release a second time.
 */
#include "core/player/shadowing_recorder.h"

#include "core/base/json.h"
#include "core/base/logger.h"

#include <QDir>
#include <QFileInfo>

ShadowingRecorder::ShadowingRecorder() : _recorder(AudioRecorder::create()) {}

ShadowingRecorder::~ShadowingRecorder() {
  if (!m_released) {
    // A recorder dropped without dispose() still lets go of the device.
    auto disposing = dispose();
    Q_UNUSED(disposing);
  }
}

const AudioRecordConfig& ShadowingRecorder::_config() {
  static const AudioRecordConfig config;
  return config;
}

QCoro::Task<bool> ShadowingRecorder::ensurePermission() {
  try {
    co_return _recorder->hasPermission();
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("Asking for the microphone failed"), error);
  }
  co_return false;
}

QCoro::Task<void> ShadowingRecorder::start(QString path) {
  // A running take is ended first and its path is dropped.
  if (m_isRecording) stopNow();
  // An older take of the same name stays until the new one is written: the
  // recorder's file replaces it on commit, so a take that fails loses nothing.
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) throw RecordingError(QStringLiteral("Cannot create the folder ") + folder);
  _recorder->start(_config(), path);
  // Set after the recorder has started, so a failure in either step above leaves the state at not
  // recording.
  m_isRecording = true;
  co_return;
}

std::optional<QString> ShadowingRecorder::stopNow() {
  if (!m_isRecording) return std::nullopt;
  // Cleared before the recorder is stopped, so an exception cannot leave the object believing that
  // a take still runs.
  m_isRecording = false;
  try {
    const std::optional<QString> path = _recorder->stop();
    if (!path || !QFileInfo::exists(*path)) return std::nullopt;
    return path;
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("Stopping the microphone failed"), error);
  }
  return std::nullopt;
}

QCoro::Task<std::optional<QString>> ShadowingRecorder::stop() { co_return stopNow(); }

QCoro::Task<void> ShadowingRecorder::dispose() {
  if (m_isRecording) {
    // Stopping has its own try block, so a failure here does not keep the device from being
    // released below.
    try {
      _recorder->stop();
    } catch (const std::exception& error) {
      AppLogger::warning(QStringLiteral("Stopping the microphone on release failed"),
                         Json{{"error", error.what()}});
    }
  }
  m_isRecording = false;
  m_released = true;
  try {
    _recorder->release();
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("Releasing the microphone failed"), Json{{"error", error.what()}});
  }
  co_return;
}
