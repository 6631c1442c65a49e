// Takes on disk, byte by byte: the RIFF/WAVE header, the sizes written at
// the end, an odd data size, the conversion of a capture format to 44.1 kHz
// mono 16-bit, nothing under the take's name until it is finished, and the
// Qt Multimedia recorder's clean failure without an input device (the audio
// server is pointed at nowhere, so the machine's own devices stay out).
#include "core/player/shadowing_recorder.h"
#include "media/audio/qt_audio_recorder.h"
#include "media/audio/wav_writer.h"
#include "support/core/await.h"
#include "support/core/wav_file.h"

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

using namespace wav_file;

void checkTakeHeader(const QByteArray& wav) { QCOMPARE(takeHeaderProblem(wav), QString()); }

bool hasInputDevice() { return !QMediaDevices::defaultAudioInput().isNull(); }

}  // namespace

class TestWavWriter : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // Before the first use of Qt's audio devices.
    qputenv("PULSE_SERVER", "unix:/nonexistent/quorvane-no-audio-server");
  }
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
    const QByteArray wav = read(path);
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
    const QByteArray wav = read(path);
    checkTakeHeader(wav);
    const std::vector<qint16> values = samples(wav);
    QVERIFY2(std::abs(static_cast<int>(values.size()) - 44100) <= 2,
             qPrintable(QString::number(values.size())));
    const double tone = frequency(values, 44100);
    QVERIFY2(std::abs(tone - 1000.0) <= 2.0, qPrintable(QString::number(tone)));
    const qint16 peak = *std::max_element(values.begin(), values.end());
    QVERIFY2(std::abs(peak - 16383) < 200, qPrintable(QString::number(peak)));
  }

  // 8-bit input, and the take's own format (unchanged).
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
    QVERIFY(!hasInputDevice());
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
};

QTEST_MAIN(TestWavWriter)
#include "tst_wav_writer.moc"
