// Takes on disk, byte by byte: the RIFF/WAVE header, the sizes written at
// the end, an odd data size, the conversion of a capture format to 44.1 kHz
// mono 16-bit, nothing under the take's name until it is finished, and the
// Qt Multimedia recorder: a clean failure without an input device, a real
// take (and a take finished by dispose()) where the machine has one.
#include "core/player/shadowing_recorder.h"
#include "media/qt_audio_recorder.h"
#include "media/wav_writer.h"
#include "support/core/await.h"

#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <numbers>
#include <vector>

using namespace std::chrono_literals;

namespace {

quint32 u32(const QByteArray& bytes, int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }
quint16 u16(const QByteArray& bytes, int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); }

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<qint16> samplesOf(const QByteArray& wav) {
  std::vector<qint16> out;
  const quint32 size = u32(wav, 40);
  for (quint32 i = 0; i + 1 < size; i += 2)
    out.push_back(qFromLittleEndian<qint16>(wav.constData() + 44 + i));
  return out;
}

// Rising zero crossings per second.
double frequencyOf(const std::vector<qint16>& samples, int rate) {
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
  }
  return crossings / (static_cast<double>(samples.size()) / rate);
}

void checkTakeHeader(const QByteArray& wav) {
  QCOMPARE(wav.left(4), QByteArray("RIFF"));
  QCOMPARE(wav.mid(8, 4), QByteArray("WAVE"));
  QCOMPARE(wav.mid(12, 4), QByteArray("fmt "));
  QCOMPARE(u32(wav, 16), 16u);
  QCOMPARE(u16(wav, 20), quint16(1));  // PCM
  QCOMPARE(u16(wav, 22), quint16(1));  // mono
  QCOMPARE(u32(wav, 24), 44100u);
  QCOMPARE(u32(wav, 28), 88200u);
  QCOMPARE(u16(wav, 32), quint16(2));
  QCOMPARE(u16(wav, 34), quint16(16));
  QCOMPARE(wav.mid(36, 4), QByteArray("data"));
  const quint32 data = u32(wav, 40);
  QCOMPARE(u32(wav, 4), 36 + data + data % 2);
  QCOMPARE(static_cast<quint32>(wav.size()), 44 + data + data % 2);
}

bool hasInputDevice() { return !QMediaDevices::defaultAudioInput().isNull(); }

}  // namespace

class TestWavWriter : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void cleanup() { AudioRecorder::setFactory({}); }

  // Sizes after stop, for an even and an odd count of data bytes (the odd
  // one gets a pad byte that the RIFF size counts and the data size does not).
  void sizesAtFinish_data() {
    QTest::addColumn<int>("bytes");
    QTest::newRow("even") << 2000;
    QTest::newRow("odd") << 3;
  }
  void sizesAtFinish() {
    QFETCH(int, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("take.wav"));
    WavWriter writer(path);
    QVERIFY(writer.open());
    QByteArray data;
    for (int i = 0; i < bytes; ++i) data.append(static_cast<char>(i * 7));
    // In two pieces: the sizes are the sum.
    QVERIFY(writer.write(data.left(bytes / 2)));
    QVERIFY(writer.write(data.mid(bytes / 2)));
    QVERIFY2(!QFile::exists(path), "nothing under the take's name before finish");
    QVERIFY(writer.finish());
    const QByteArray wav = readAll(path);
    checkTakeHeader(wav);
    QCOMPARE(u32(wav, 40), static_cast<quint32>(bytes));
    QCOMPARE(wav.mid(44, bytes), data);
    if (bytes % 2) QCOMPARE(wav.at(wav.size() - 1), '\0');
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("take.wav")});
  }

  // A writer dropped without finish, or finished without a sample, leaves
  // nothing: not under the take's name, not beside it.
  void unfinishedTakesLeaveNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("take.wav"));
    {
      WavWriter writer(path);
      QVERIFY(writer.open());
      QVERIFY(writer.write(QByteArray(1000, 'x')));
    }
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    WavWriter empty(path);
    QVERIFY(empty.open());
    QVERIFY(!empty.finish());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // A folder that does not exist fails at open.
    WavWriter nowhere(dir.filePath(QStringLiteral("missing/take.wav")));
    QVERIFY(!nowhere.open());
  }

  // 48 kHz stereo float -> 44.1 kHz mono 16-bit keeps a 1 kHz tone at 1 kHz
  // and the length in time, whatever the chunk sizes; equal channels mix to
  // the same amplitude.
  void conversionKeepsTheTone() {
    QAudioFormat from;
    from.setSampleRate(48000);
    from.setChannelCount(2);
    from.setSampleFormat(QAudioFormat::Float);
    QVERIFY(PcmConverter::canConvert(from));
    QByteArray input;
    const int frames = 48000;  // one second
    for (int i = 0; i < frames; ++i) {
      const float value = 0.5F * static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * i / 48000.0));
      input.append(reinterpret_cast<const char*>(&value), sizeof value);
      input.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    PcmConverter converter(from);
    QByteArray out;
    // Chunks that cut frames and samples in the middle.
    for (qsizetype at = 0; at < input.size(); at += 1001) out += converter.convert(input.mid(at, 1001));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    WavWriter writer(path);
    QVERIFY(writer.open());
    QVERIFY(writer.write(out));
    QVERIFY(writer.finish());
    const QByteArray wav = readAll(path);
    checkTakeHeader(wav);
    const std::vector<qint16> samples = samplesOf(wav);
    QVERIFY2(std::abs(static_cast<int>(samples.size()) - 44100) <= 2,
             qPrintable(QString::number(samples.size())));
    const double frequency = frequencyOf(samples, 44100);
    QVERIFY2(std::abs(frequency - 1000.0) <= 2.0, qPrintable(QString::number(frequency)));
    const qint16 peak = *std::max_element(samples.begin(), samples.end());
    QVERIFY2(std::abs(peak - 16383) < 200, qPrintable(QString::number(peak)));
  }

  // 8-bit and 32-bit integer input, and the take's own format (unchanged).
  void otherInputFormats() {
    QAudioFormat same = WavWriter::takeFormat();
    PcmConverter identity(same);
    QByteArray input;
    for (qint16 v : {qint16(0), qint16(1000), qint16(-32768), qint16(32767)}) {
      char bytes[2];
      qToLittleEndian(v, bytes);
      input.append(bytes, 2);
    }
    const QByteArray out = identity.convert(input);
    QCOMPARE(out.size(), input.size());
    QCOMPARE(qFromLittleEndian<qint16>(out.constData() + 2), qint16(1000));

    QAudioFormat bytes8;
    bytes8.setSampleRate(44100);
    bytes8.setChannelCount(1);
    bytes8.setSampleFormat(QAudioFormat::UInt8);
    PcmConverter eight(bytes8);
    const QByteArray fromEight = eight.convert(QByteArray("\x80\xff", 2));
    QCOMPARE(fromEight.size(), 4);
    // Qt's scale of 8-bit samples puts the middle a hair above zero.
    QVERIFY(std::abs(qFromLittleEndian<qint16>(fromEight.constData())) < 300);
    QVERIFY(qFromLittleEndian<qint16>(fromEight.constData() + 2) > 32000);
  }

  // Without an input device the Qt recorder refuses cleanly: no
  // permission, and a start that says why.
  void qtRecorderWithoutDevice() {
    if (hasInputDevice()) QSKIP("This machine has an audio input device");
    QtAudioRecorder recorder;
    QVERIFY(!recorder.hasPermission());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("take.wav"));
    try {
      recorder.start(ShadowingRecorder::_config(), path);
      QFAIL("start succeeded without a device");
    } catch (const RecordingError& error) {
      QCOMPARE(error.message(), QStringLiteral("No audio input device is available"));
    }
    QVERIFY(!recorder.stop());
    recorder.release();
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    QtAudioRecorder::registerWith();
    ShadowingRecorder shadowing;
    QVERIFY(!awaitTask(shadowing.ensurePermission()).get());
    const auto started = awaitTask(shadowing.start(path));
    QVERIFY(started.failed());
    QCOMPARE(started.errorText(), QStringLiteral("No audio input device is available"));
  }

  // A real take from the default input device: 44.1 kHz mono 16-bit with
  // sound in it; dispose() in the middle of a take leaves a complete file.
  void qtRecorderTakes() {
    if (!hasInputDevice()) QSKIP("This machine has no audio input device");
    QtAudioRecorder::registerWith();
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("shadowing/one.wav"));
    {
      ShadowingRecorder recorder;
      QVERIFY(awaitTask(recorder.ensurePermission()).get());
      QVERIFY(awaitTask(recorder.start(first)).ok());
      QTest::qWait(0);
      QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.filePath(QStringLiteral("shadowing"))).isDir(), 1000);
      QElapsedTimer clock;
      clock.start();
      QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() > 400, 2000);
      const auto kept = awaitTask(recorder.stop());
      QCOMPARE(kept.get(), std::optional<QString>(first));
      const QByteArray wav = readAll(first);
      checkTakeHeader(wav);
      QVERIFY2(u32(wav, 40) > 4410 * 2, "more than 0.1 s captured");

      const QString second = dir.filePath(QStringLiteral("shadowing/two.wav"));
      QVERIFY(awaitTask(recorder.start(second)).ok());
      QElapsedTimer again;
      again.start();
      QTRY_VERIFY_WITH_TIMEOUT(again.elapsed() > 300, 2000);
      auto disposing = recorder.dispose();
      QVERIFY(disposing.isReady());
      checkTakeHeader(readAll(second));
    }
  }
};

QTEST_MAIN(TestWavWriter)
#include "tst_wav_writer.moc"
