#pragma once

// Shadowing takes on disk: 44.1 kHz mono 16-bit PCM in a RIFF/WAVE file.
// The samples go to a temporary file beside the take; finish() writes the
// header's sizes and renames it over the take's name, so a take cut off
// (a crash, a device error before finish) never leaves a truncated WAV
// under that name. PcmConverter turns whatever a capture device delivers
// into those samples.

#include <QAudioFormat>
#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <memory>

class WavWriter final {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 1;
  static constexpr int kBitsPerSample = 16;
  static constexpr int kHeaderBytes = 44;

  explicit WavWriter(QString path);
  // Without finish(), nothing is left under the take's name.
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates the temporary file and writes a header with empty sizes.
  bool open();
  // Appends 16-bit little-endian samples.
  bool write(const QByteArray& samples);
  // Writes the sizes (and a pad byte after an odd data size) and renames
  // the file over the take. False, with nothing kept, when no sample was
  // written or the disk failed.
  bool finish();
  // Drops the temporary file.
  void discard();

  const QString& path() const { return m_path; }
  qint64 dataBytes() const { return m_dataBytes; }
  QString errorString() const { return m_error; }

  // The 44-byte header for `dataBytes` bytes of samples.
  static QByteArray header(qint64 dataBytes);
  // The format every take is written in.
  static QAudioFormat takeFormat();

 private:
  QString m_path;
  std::unique_ptr<QSaveFile> m_file;
  qint64 m_dataBytes = 0;
  QString m_error;
};

// Capture samples of any linear PCM format -> 44.1 kHz mono 16-bit: the
// channels are averaged, the rate is changed by linear interpolation and
// the values are rounded to 16 bits. Keeps its place across chunks, so a
// stream converts the same whatever the chunk sizes.
class PcmConverter final {
 public:
  explicit PcmConverter(const QAudioFormat& from, int toRate = WavWriter::kSampleRate);

  // Whether `format` is one this converter reads.
  static bool canConvert(const QAudioFormat& format);

  QByteArray convert(const QByteArray& bytes);

 private:
  QAudioFormat m_from;
  double m_step;         // input samples per output sample
  double m_next = 0;     // input index of the next output sample
  double m_index = 0;    // input index of the next input sample
  float m_previous = 0;  // the input sample before m_index
  QByteArray m_partial;  // bytes of a frame cut between two chunks
};
