/*
 * Records microphone takes. start() picks a device and a capture format, opens the WAV file, then
 * the audio source, and only then stores them as the running take. From there readyRead and a 50
 * ms timer both lead to drain(), which passes the device's bytes through the converter into the
 * writer. finishTake() ends a take, whether for stop(), release(), a device error or a new
 * start(); a set m_source marks a take as running.
 */
#include "media/audio/qt_audio_recorder.h"

#include "core/base/json.h"
#include "core/base/logger.h"

#include <QAudioSource>
#include <QMediaDevices>

namespace {

QString errorText(QAudio::Error error) {
  switch (error) {
    case QAudio::NoError:
      return QStringLiteral("no error");
    case QAudio::OpenError:
      return QStringLiteral("the audio input device could not be opened");
    case QAudio::IOError:
      return QStringLiteral("reading from the audio input device failed");
    case QAudio::UnderrunError:
      return QStringLiteral("the audio input device delivered no data in time");
    case QAudio::FatalError:
      return QStringLiteral("the audio input device failed");
  }
  return QStringLiteral("unknown audio error");
}

}  // namespace

QtAudioRecorder::QtAudioRecorder() {
  // Qt 6.4's PulseAudio source may hold samples back without readyRead; a
  // take is read as it goes, so a device lost mid-take keeps what came.
  m_drainTimer.setInterval(50);
  connect(&m_drainTimer, &QTimer::timeout, this, &QtAudioRecorder::drain);
}

QtAudioRecorder::~QtAudioRecorder() { release(); }

void QtAudioRecorder::registerWith() {
  AudioRecorder::setFactory(
      []() -> std::unique_ptr<AudioRecorder> { return std::make_unique<QtAudioRecorder>(); });
}

QAudioDevice QtAudioRecorder::inputDevice(const AudioRecordConfig& config) {
  // An id that matches no input gives a null device, not the default one, so start() throws
  // instead of recording from another microphone.
  if (config.deviceId) {
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
      if (QString::fromUtf8(device.id()) == *config.deviceId) return device;
    }
    return {};
  }
  return QMediaDevices::defaultAudioInput();
}

bool QtAudioRecorder::hasPermission() { return !QMediaDevices::defaultAudioInput().isNull(); }

void QtAudioRecorder::start(const AudioRecordConfig& config, const QString& path) {
  // A take still running is completed under its own path, but the answer is dropped. With
  // m_endedTake cleared too, the next stop() can only answer for the new take.
  if (m_source) finishTake();
  m_endedTake.reset();
  const QAudioDevice device = inputDevice(config);
  if (device.isNull()) throw RecordingError(QStringLiteral("No audio input device is available"));

  QAudioFormat wanted;
  wanted.setSampleRate(config.sampleRate);
  wanted.setChannelCount(config.numChannels);
  wanted.setSampleFormat(QAudioFormat::Int16);
  const QAudioFormat capture = device.isFormatSupported(wanted) ? wanted : device.preferredFormat();
  if (!PcmConverter::canConvert(capture)) {
    throw RecordingError(QStringLiteral("The audio input device offers no format that can be recorded"));
  }

  // The writer and the source stay local until the device has started, so a throw below leaves the
  // members saying that no take runs.
  auto writer = std::make_unique<WavWriter>(path);
  if (!writer->open())
    throw RecordingError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") +
                         writer->errorString());

  auto source = std::make_unique<QAudioSource>(device, capture);
  connect(source.get(), &QAudioSource::stateChanged, this, &QtAudioRecorder::onStateChanged);
  QIODevice* input = source->start();
  if (!input || source->error() != QAudio::NoError) {
    // A null device without an error code is reported as an open error; the message would
    // otherwise read "no error".
    const QString reason =
        errorText(source->error() != QAudio::NoError ? source->error() : QAudio::OpenError);
    source->disconnect(this);
    writer->discard();
    throw RecordingError(reason);
  }
  // Built anew for each take, so no cut frame or interpolation position carries over from the last
  // one.
  m_converter.emplace(capture, WavWriter::kSampleRate);
  m_writer = std::move(writer);
  m_source = std::move(source);
  m_input = input;
  connect(input, &QIODevice::readyRead, this, &QtAudioRecorder::drain);
  m_drainTimer.start();
  AppLogger::info(QStringLiteral("Microphone recording"), Json{{"device", device.description().toStdString()},
                                                               {"sampleRate", capture.sampleRate()},
                                                               {"channels", capture.channelCount()},
                                                               {"converted", capture != wanted}});
}

void QtAudioRecorder::drain() {
  if (!m_input || !m_writer || !m_converter) return;
  const QByteArray bytes = m_input->readAll();
  if (bytes.isEmpty()) return;
  m_writer->write(m_converter->convert(bytes));
}

void QtAudioRecorder::onStateChanged(QAudio::State state) {
  // While start() is still opening the device m_source is unset, so a failure there is reported by
  // its exception alone.
  if (!m_source || state != QAudio::StoppedState) return;
  const QAudio::Error error = m_source->error();
  if (error == QAudio::NoError) return;
  // The take ends with what was captured; the next stop() hands it over.
  AppLogger::warning(QStringLiteral("The microphone stopped during a take"),
                     Json{{"error", errorText(error).toStdString()}});
  m_endedTake = finishTake();
}

std::optional<QString> QtAudioRecorder::finishTake() {
  if (!m_source) return std::nullopt;
  // Must come before dropSource(), which clears m_input: after that drain() returns at once and
  // the last samples would be lost.
  drain();
  dropSource();
  std::optional<QString> kept;
  if (m_writer && m_writer->finish()) kept = m_writer->path();
  m_writer.reset();
  m_converter.reset();
  return kept;
}

void QtAudioRecorder::dropSource() {
  m_drainTimer.stop();
  if (!m_source) return;
  // Disconnected before stop(), whose state change would otherwise enter onStateChanged() while
  // m_source is still set and could end the take a second time.
  m_source->disconnect(this);
  if (m_input) m_input->disconnect(this);
  m_source->stop();
  m_source.reset();
  m_input = nullptr;
}

std::optional<QString> QtAudioRecorder::stop() {
  // Hands over the file of a take that a device error ended, once: a second stop() gets nullopt.
  if (!m_source) return std::exchange(m_endedTake, std::nullopt);
  return finishTake();
}

void QtAudioRecorder::release() {
  // The running take's file is still finished and stays on disk if it holds sound; only its path
  // is forgotten.
  if (m_source) finishTake();
  m_endedTake.reset();
}
