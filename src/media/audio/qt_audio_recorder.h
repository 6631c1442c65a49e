#pragma once

// The microphone through Qt Multimedia: QAudioSource on the default input
// device, written by WavWriter as 44.1 kHz mono 16-bit PCM. A device that
// does not take that format records in its preferred one, converted on the
// way. Qt 6.4 has no permission API: permission means that a default input
// device exists. The processing switches of AudioRecordConfig (gain
// control, echo cancellation, noise suppression) cannot be set through
// QAudioSource: capture is raw, which is what they ask for.

#include "core/platform/audio_recorder.h"
#include "media/audio/wav_writer.h"

#include <QAudio>
#include <QAudioDevice>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

class QAudioSource;
class QIODevice;

class QtAudioRecorder final : public QObject, public AudioRecorder {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(QtAudioRecorder)

 public:
  QtAudioRecorder();
  ~QtAudioRecorder() override;

  bool hasPermission() override;
  void start(const AudioRecordConfig& config, const QString& path) override;
  std::optional<QString> stop() override;
  void release() override;

  // Installs this recorder as the application's.
  static void registerWith();

  // The device a configuration asks for; a null device when there is none.
  static QAudioDevice inputDevice(const AudioRecordConfig& config);

 private:
  void drain();
  void onStateChanged(QAudio::State state);
  // Ends the running take; the file's path when one was kept.
  std::optional<QString> finishTake();
  void dropSource();

  std::unique_ptr<QAudioSource> m_source;
  // Reads what the device delivered even when it signals nothing new.
  QTimer m_drainTimer;
  QPointer<QIODevice> m_input;
  std::unique_ptr<WavWriter> m_writer;
  std::optional<PcmConverter> m_converter;
  // A take that a device error ended: its file, for the next stop().
  std::optional<QString> m_endedTake;
};
