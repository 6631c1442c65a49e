/*
 * Turns captured PCM into WAV files. A WavWriter is opened, written to any number of times, then
 * finished or discarded: the header goes out first with a data size of zero, m_dataBytes counts
 * what follows, and finish() goes back to fill in the two size fields before it commits.
 * PcmConverter knows nothing of the file: convert() returns bytes ready for write() and keeps a
 * cut frame and its interpolation position for the next call.
 */
#include "media/audio/wav_writer.h"

#include "core/base/json.h"
#include "core/base/logger.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

void putLe32(QByteArray& out, quint32 value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  out.append(bytes, 4);
}

void putLe16(QByteArray& out, quint16 value) {
  char bytes[2];
  qToLittleEndian(value, bytes);
  out.append(bytes, 2);
}

QByteArray le32(quint32 value) {
  QByteArray out;
  putLe32(out, value);
  return out;
}

}  // namespace

WavWriter::WavWriter(QString path) : m_path(std::move(path)) {}

WavWriter::~WavWriter() { discard(); }

QByteArray WavWriter::header(qint64 dataBytes) {
  const qint64 pad = dataBytes % 2;
  QByteArray out;
  out.reserve(kHeaderBytes);
  out.append("RIFF", 4);
  // The RIFF size counts what follows its own field: 36 more header bytes, the data and the pad.
  // 1000 data bytes give 1036; 1001 give 1038, while the data field below stays 1001.
  putLe32(out, static_cast<quint32>(36 + dataBytes + pad));
  out.append("WAVE", 4);
  out.append("fmt ", 4);
  putLe32(out, 16);
  putLe16(out, 1);  // PCM
  putLe16(out, kChannels);
  putLe32(out, kSampleRate);
  putLe32(out, kSampleRate * kChannels * kBitsPerSample / 8);
  putLe16(out, kChannels * kBitsPerSample / 8);
  putLe16(out, kBitsPerSample);
  out.append("data", 4);
  putLe32(out, static_cast<quint32>(dataBytes));
  return out;
}

QAudioFormat WavWriter::takeFormat() {
  QAudioFormat format;
  format.setSampleRate(kSampleRate);
  format.setChannelCount(kChannels);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

bool WavWriter::open() {
  m_file = std::make_unique<QSaveFile>(m_path);
  m_dataBytes = 0;
  if (!m_file->open(QIODevice::WriteOnly) || m_file->write(header(0)) != kHeaderBytes) {
    m_error = m_file->errorString();
    m_file.reset();
    return false;
  }
  return true;
}

bool WavWriter::write(const QByteArray& samples) {
  if (!m_file) return false;
  if (m_file->write(samples) != samples.size()) {
    m_error = m_file->errorString();
    return false;
  }
  m_dataBytes += samples.size();
  return true;
}

bool WavWriter::finish() {
  if (!m_file) return false;
  if (m_dataBytes == 0) {
    AppLogger::warning(QStringLiteral("A shadowing take captured no sound; it is not kept"),
                       Json{{"path", m_path.toStdString()}});
    discard();
    return false;
  }
  const QByteArray sizes = header(m_dataBytes);
  bool ok = true;
  // The pad byte goes first, while the file position is still at the end of the samples.
  if (m_dataBytes % 2 != 0) ok = m_file->write(QByteArray(1, '\0')) == 1;
  // The RIFF size sits at offset 4 and the data size at offset 40. A failed step skips the rest,
  // so commit() runs only with both sizes in place.
  ok = ok && m_file->seek(4) && m_file->write(sizes.mid(4, 4)) == 4;
  ok = ok && m_file->seek(40) && m_file->write(le32(static_cast<quint32>(m_dataBytes))) == 4;
  ok = ok && m_file->commit();
  if (!ok) {
    m_error = m_file->errorString();
    AppLogger::warning(QStringLiteral("Writing a shadowing take failed"),
                       Json{{"path", m_path.toStdString()}, {"error", m_error.toStdString()}});
    discard();
    return false;
  }
  m_file.reset();
  return true;
}

void WavWriter::discard() {
  // After a successful finish() m_file is already null, so the destructor's call leaves the
  // committed take alone.
  if (m_file) m_file->cancelWriting();
  m_file.reset();
}

// ---- conversion ----

PcmConverter::PcmConverter(const QAudioFormat& from, int toRate)
    : m_from(from), m_step(static_cast<double>(from.sampleRate()) / toRate) {}

bool PcmConverter::canConvert(const QAudioFormat& format) {
  return format.isValid() && format.sampleRate() > 0 && format.channelCount() > 0 &&
         format.sampleFormat() != QAudioFormat::Unknown;
}

QByteArray PcmConverter::convert(const QByteArray& bytes) {
  const int frameBytes = m_from.bytesPerFrame();
  const int sampleBytes = m_from.bytesPerSample();
  const int channels = m_from.channelCount();
  // With 4-byte frames, a 10-byte chunk yields 2 frames and leaves 2 bytes, which are put in front
  // of the next chunk.
  QByteArray input = m_partial + bytes;
  const qsizetype frames = frameBytes > 0 ? input.size() / frameBytes : 0;
  m_partial = input.mid(frames * frameBytes);

  QByteArray out;
  out.reserve(static_cast<qsizetype>(static_cast<double>(frames) / m_step + 2) * 2);
  const char* data = input.constData();
  for (qsizetype f = 0; f < frames; ++f) {
    float sum = 0;
    for (int c = 0; c < channels; ++c)
      sum += m_from.normalizedSampleValue(data + f * frameBytes + c * sampleBytes);
    const float sample = sum / static_cast<float>(channels);
    // Every output time between the previous input sample and this one.
    while (m_next <= m_index) {
      // m_next lies above m_index - 1 and at most at m_index, so the fraction runs from 0 to 1.
      // The first sample gets fraction 1 and passes unchanged, whatever m_previous holds. At 48
      // kHz the step is about 1.088: input 1 then gives no output, and input 2 gives one at
      // fraction 0.088.
      const double fraction = m_next - (m_index - 1);
      const double value = m_previous + (sample - m_previous) * fraction;
      // Float captures can exceed full scale; unclamped, the product would not fit in 16 bits.
      const double clamped = std::clamp(value, -1.0, 1.0);
      putLe16(out, static_cast<quint16>(static_cast<qint16>(std::lround(clamped * 32767.0))));
      m_next += m_step;
    }
    m_previous = sample;
    m_index += 1;
  }
  return out;
}
