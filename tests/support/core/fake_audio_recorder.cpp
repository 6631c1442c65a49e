/*
 * Stands in for a microphone by forwarding each recorder to one shared FakeMicrophone: a call is
 * logged there first, then answered or failed as its fields say. Starting only remembers the path,
 * and the WAV is written when the take stops. Because the factory holds the same shared state, a
 * test can change the script after a recorder has been made.
 */
#include "support/core/fake_audio_recorder.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace {

void le32(QByteArray& out, quint32 value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  out.append(bytes, 4);
}

void le16(QByteArray& out, quint16 value) {
  char bytes[2];
  qToLittleEndian(value, bytes);
  out.append(bytes, 2);
}

}  // namespace

QByteArray FakeMicrophone::wav(int samples) {
  const auto dataBytes = static_cast<quint32>(samples * 2);
  QByteArray out("RIFF");
  // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes. For 4410
  // samples the data is 8820 bytes and this field 8856.
  le32(out, 36 + dataBytes);
  out.append("WAVEfmt ");
  le32(out, 16);
  le16(out, 1);
  le16(out, 1);
  le32(out, 44100);
  // Bytes per second: 44100 samples of 2 bytes in one channel.
  le32(out, 88200);
  le16(out, 2);
  le16(out, 16);
  out.append("data");
  le32(out, dataBytes);
  for (int i = 0; i < samples; ++i) {
    const double value = 0.5 * std::sin(2 * std::numbers::pi * 440.0 * i / 44100.0);
    // The tone peaks near 16384, well inside 16 bits. Going through qint16 keeps the sign bits of
    // negative samples.
    le16(out, static_cast<quint16>(static_cast<qint16>(std::lround(value * 32767))));
  }
  return out;
}

FakeAudioRecorder::FakeAudioRecorder(std::shared_ptr<FakeMicrophone> microphone)
    : m_microphone(std::move(microphone)) {
  ++m_microphone->recordersMade;
}

bool FakeAudioRecorder::hasPermission() {
  m_microphone->calls << QStringLiteral("permission");
  if (m_microphone->permissionThrows) throw RecordingError(QStringLiteral("permission service failed"));
  return m_microphone->permission;
}

void FakeAudioRecorder::start(const AudioRecordConfig& config, const QString& path) {
  m_microphone->calls << QStringLiteral("start ") + path;
  m_microphone->configs << config;
  // A failed start is still logged with its configuration, but leaves recordingPath alone and does
  // not call onStart.
  if (m_microphone->startFailure) throw RecordingError(*m_microphone->startFailure);
  m_microphone->recordingPath = path;
  if (m_microphone->onStart) m_microphone->onStart();
}

std::optional<QString> FakeAudioRecorder::stop() {
  m_microphone->calls << QStringLiteral("stop");
  if (m_microphone->stopThrows) throw RecordingError(QStringLiteral("stop failed"));
  // Taking the path out ends the take, so a second stop without a new start returns nothing.
  const std::optional<QString> path = std::exchange(m_microphone->recordingPath, std::nullopt);
  if (!path || m_microphone->samplesPerTake <= 0) return std::nullopt;
  QFile file(*path);
  if (!file.open(QIODevice::WriteOnly)) return std::nullopt;
  file.write(FakeMicrophone::wav(m_microphone->samplesPerTake));
  return path;
}

void FakeAudioRecorder::release() {
  m_microphone->calls << QStringLiteral("release");
  ++m_microphone->releases;
}

std::shared_ptr<FakeMicrophone> FakeAudioRecorder::install() {
  auto microphone = std::make_shared<FakeMicrophone>();
  AudioRecorder::setFactory([microphone]() -> std::unique_ptr<AudioRecorder> {
    return std::make_unique<FakeAudioRecorder>(microphone);
  });
  return microphone;
}

void FakeAudioRecorder::uninstall() { AudioRecorder::setFactory({}); }
