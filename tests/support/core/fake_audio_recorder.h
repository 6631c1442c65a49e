#pragma once

// A microphone for tests, installed as the factory of AudioRecorder: each
// take writes a short generated WAV (a 440 Hz tone, 44.1 kHz mono 16-bit)
// at stop. The shared state scripts it (refuse permission, fail to start,
// fail to stop) and records every call in order.

#include "core/platform/audio_recorder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct FakeMicrophone {
  bool permission = true;
  bool permissionThrows = false;
  std::optional<QString> startFailure;
  bool stopThrows = false;
  // Samples each take writes; 0 writes none and keeps no file.
  int samplesPerTake = 4410;
  // Told at each start that succeeds (tests check what had happened by then).
  std::function<void()> onStart;

  // "permission", "start <path>", "stop", "release", in order.
  QStringList calls;
  QList<AudioRecordConfig> configs;
  int recordersMade = 0;
  int releases = 0;
  std::optional<QString> recordingPath;

  // A complete WAV of `samples` samples of the tone.
  static QByteArray wav(int samples);
};

class FakeAudioRecorder final : public AudioRecorder {
 public:
  explicit FakeAudioRecorder(std::shared_ptr<FakeMicrophone> microphone);

  bool hasPermission() override;
  void start(const AudioRecordConfig& config, const QString& path) override;
  std::optional<QString> stop() override;
  void release() override;

  // Installs the factory; every recorder made shares the returned state.
  static std::shared_ptr<FakeMicrophone> install();
  static void uninstall();

 private:
  std::shared_ptr<FakeMicrophone> m_microphone;
};
