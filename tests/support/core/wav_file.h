#pragma once

// Reading back a shadowing take in tests: the header's fields, the samples
// and the tone's frequency.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <vector>

namespace wav_file {

inline quint32 u32(const QByteArray& bytes, int at) {
  return qFromLittleEndian<quint32>(bytes.constData() + at);
}
inline quint16 u16(const QByteArray& bytes, int at) {
  return qFromLittleEndian<quint16>(bytes.constData() + at);
}

inline QByteArray read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What is wrong with a take's RIFF/WAVE header (44.1 kHz mono 16-bit PCM,
// sizes matching the file), or an empty text.
inline QString takeHeaderProblem(const QByteArray& wav) {
  if (wav.size() < 44) return QStringLiteral("shorter than a header");
  if (wav.left(4) != "RIFF" || wav.mid(8, 4) != "WAVE" || wav.mid(12, 4) != "fmt " ||
      wav.mid(36, 4) != "data") {
    return QStringLiteral("chunk names");
  }
  if (u32(wav, 16) != 16 || u16(wav, 20) != 1 || u16(wav, 22) != 1 || u32(wav, 24) != 44100 ||
      u32(wav, 28) != 88200 || u16(wav, 32) != 2 || u16(wav, 34) != 16) {
    return QStringLiteral("format fields");
  }
  const quint32 data = u32(wav, 40);
  if (u32(wav, 4) != 36 + data + data % 2)
    return QStringLiteral("RIFF size %1 for data %2").arg(u32(wav, 4)).arg(data);
  if (static_cast<quint32>(wav.size()) != 44 + data + data % 2) {
    return QStringLiteral("file size %1 for data %2").arg(wav.size()).arg(data);
  }
  return {};
}

inline std::vector<qint16> samples(const QByteArray& wav) {
  std::vector<qint16> out;
  const quint32 size = u32(wav, 40);
  for (quint32 i = 0; i + 1 < size; i += 2)
    out.push_back(qFromLittleEndian<qint16>(wav.constData() + 44 + i));
  return out;
}

// Rising zero crossings per second.
inline double frequency(const std::vector<qint16>& values, int rate) {
  int crossings = 0;
  for (size_t i = 1; i < values.size(); ++i) {
    if (values[i - 1] < 0 && values[i] >= 0) ++crossings;
  }
  return crossings / (static_cast<double>(values.size()) / rate);
}

}  // namespace wav_file
