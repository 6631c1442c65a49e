#pragma once

// The microphone of shadowing practice: one platform recorder, made with the
// recorder and held until dispose(), and whether a take is running. Every
// take uses the same settings (_config).

#include "core/platform/audio_recorder.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class ShadowingRecorder final {
 public:
  ShadowingRecorder();
  ~ShadowingRecorder();
  ShadowingRecorder(const ShadowingRecorder&) = delete;
  ShadowingRecorder& operator=(const ShadowingRecorder&) = delete;

  // The recorder's answer; false when asking fails.
  QCoro::Task<bool> ensurePermission();
  // Ends a running take (its file is dropped), clears the path, makes its
  // folder and begins recording into it. Failures reach the caller.
  QCoro::Task<void> start(QString path);
  // The file of the running take, or none (nothing running, nothing kept,
  // or the stop failed).
  QCoro::Task<std::optional<QString>> stop();
  // Ends a running take and releases the device; never fails. Completes
  // before it returns, so a caller that does not wait still leaves a
  // finished file behind.
  QCoro::Task<void> dispose();

  bool isRecording() const { return m_isRecording; }
  static const AudioRecordConfig& _config();

 private:
  std::optional<QString> stopNow();

  std::unique_ptr<AudioRecorder> _recorder;
  bool m_isRecording = false;
  bool m_released = false;
};
