// The microphone back end as the application installs it outside Windows:
// Qt Multimedia comes into the process with the first recorder, not before;
// the module's recorder reports through the executable's logger and
// exception type; a module that cannot be loaded leaves a recorder without
// a device, said once in the log.

#include "core/base/logger.h"
#include "core/platform/audio_recorder.h"
#include "media/audio_recorder_module.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool multimediaLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia.so");
}

void expectNoDevice(AudioRecorder& recorder) {
  QVERIFY(!recorder.hasPermission());
  QTemporaryDir dir;
  try {
    recorder.start(AudioRecordConfig{}, dir.filePath(QStringLiteral("take.wav")));
    QFAIL("a take began without a device");
  } catch (const RecordingError& error) {
    QCOMPARE(error.message(), QStringLiteral("No audio input device is available"));
  }
  QVERIFY(!recorder.stop());
  recorder.release();
}

}  // namespace

class TestAudioRecorderModule : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // No sound server: the module's recorder finds no device.
    qputenv("PULSE_SERVER", "unix:/nonexistent/quorvane-no-audio-server");
  }
  void cleanup() {
    AudioRecorder::setFactory({});
    AppLogger::setSinkForTesting({});
  }

  void loadedWithTheFirstRecorder() {
    AudioRecorderModule::registerWith();
    QVERIFY2(!multimediaLoaded(), "Qt Multimedia came with the start");
    QStringList warnings;
    AppLogger::setSinkForTesting([&warnings](LogLevel level, const QString& line) {
      if (level == LogLevel::warning) warnings << line;
    });
    const std::unique_ptr<AudioRecorder> recorder = AudioRecorder::create();
    QVERIFY(multimediaLoaded());
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    // Thrown in the module, caught here as the executable's type.
    expectNoDevice(*recorder);
  }

  void missingModuleMeansNoDevice() {
    QTemporaryDir dir;
    AudioRecorderModule::registerWith(dir.filePath(QStringLiteral("quorvane_audio")));
    QStringList warnings;
    AppLogger::setSinkForTesting([&warnings](LogLevel level, const QString& line) {
      if (level == LogLevel::warning) warnings << line;
    });
    for (int i = 0; i < 2; ++i) {
      const std::unique_ptr<AudioRecorder> recorder = AudioRecorder::create();
      expectNoDevice(*recorder);
    }
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().contains(QStringLiteral("Microphone recording is unavailable")));
  }
};

QTEST_MAIN(TestAudioRecorderModule)
#include "tst_audio_recorder_module.moc"
