#pragma once

// The microphone as the application uses it: a yes-or-no permission, a take
// written to a WAV file, its end and the release of the device. Production
// records with Qt Multimedia (media/); tests install a fake that writes a
// short generated file. Each user of the microphone makes its own recorder
// through the installed factory and releases it when done.

#include "core/base/exceptions.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

enum class AudioEncoder { wav };

// The settings of one take. Fields a capture device cannot honour (the
// processing switches) are kept so that every recorder is bound to the same
// request; what a recorder does with them is its own documentation.
struct AudioRecordConfig {
  AudioEncoder encoder = AudioEncoder::wav;
  int bitRate = 128000;
  int sampleRate = 44100;
  int numChannels = 1;
  bool autoGain = false;
  bool echoCancel = false;
  bool noiseSuppress = false;
  // None: the system's default input device.
  std::optional<QString> deviceId;
};

// A take that could not begin (no device, a format that cannot be converted,
// a file that cannot be written); the message says why.
class RecordingError : public AppException {
 public:
  using AppException::AppException;
};

class AudioRecorder {
 public:
  using Factory = std::function<std::unique_ptr<AudioRecorder>()>;

  virtual ~AudioRecorder() = default;
  // May the application record at all.
  virtual bool hasPermission() = 0;
  // Begins a take into `path`; throws RecordingError when it cannot.
  virtual void start(const AudioRecordConfig& config, const QString& path) = 0;
  // Ends the take: the written file's path, or none when nothing was kept.
  virtual std::optional<QString> stop() = 0;
  // Lets go of the device; a running take is finished first.
  virtual void release() = 0;

  // A new recorder from the installed factory; without one, a recorder that
  // has no device (permission false).
  static std::unique_ptr<AudioRecorder> create();
  static void setFactory(Factory factory);
  // The recorder of a process without a capture back end.
  static std::unique_ptr<AudioRecorder> withoutDevice();
};
