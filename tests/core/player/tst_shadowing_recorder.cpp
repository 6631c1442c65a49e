// The microphone of shadowing practice over the fake platform recorder, and
// where takes are written: the settings of every take, permission, start
// clearing an old file and making the folder, stop giving the file or none,
// dispose releasing the device; take names from ids that must stay inside
// the "shadowing" folder.
#include "core/player/shadowing_recorder.h"
#include "core/player/shadowing_takes.h"
#include "support/core/await.h"
#include "support/core/fake_audio_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestShadowingRecorder : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void cleanup() { FakeAudioRecorder::uninstall(); }

  // The take's settings reach the platform recorder unchanged.
  void everyTakeUsesTheSameSettings() {
    auto microphone = FakeAudioRecorder::install();
    QTemporaryDir dir;
    ShadowingRecorder recorder;
    QCOMPARE(microphone->recordersMade, 1);
    QVERIFY(awaitTask(recorder.start(dir.filePath(QStringLiteral("a.wav")))).ok());
    const AudioRecordConfig config = microphone->configs.value(0);
    QCOMPARE(config.encoder, AudioEncoder::wav);
    QCOMPARE(config.bitRate, 128000);
    QCOMPARE(config.sampleRate, 44100);
    QCOMPARE(config.numChannels, 1);
    QVERIFY(!config.autoGain && !config.echoCancel && !config.noiseSuppress);
    QVERIFY(!config.deviceId);
  }

  void permission_data() {
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<bool>("expected");
    QTest::newRow("granted") << true << false << true;
    QTest::newRow("refused") << false << false << false;
    QTest::newRow("asking fails") << true << true << false;
  }
  void permission() {
    QFETCH(bool, granted);
    QFETCH(bool, throws);
    QFETCH(bool, expected);
    auto microphone = FakeAudioRecorder::install();
    microphone->permission = granted;
    microphone->permissionThrows = throws;
    ShadowingRecorder recorder;
    const auto answer = awaitTask(recorder.ensurePermission());
    QVERIFY(answer.ok());
    QCOMPARE(answer.get(), expected);
  }

  // Without a capture back end (nothing installed) there is no microphone.
  void noBackEndMeansNoMicrophone() {
    ShadowingRecorder recorder;
    QVERIFY(!awaitTask(recorder.ensurePermission()).get());
    QTemporaryDir dir;
    QVERIFY(awaitTask(recorder.start(dir.filePath(QStringLiteral("x.wav")))).failed());
    QVERIFY(!recorder.isRecording());
  }

  // start clears an old file and makes the folder; stop gives the file;
  // a second stop and a stop of nothing give none.
  void startAndStop() {
    auto microphone = FakeAudioRecorder::install();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep/er/take.wav"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
      QFile old(path);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old take");
    }
    ShadowingRecorder recorder;
    QVERIFY(!awaitTask(recorder.stop()).get());
    QVERIFY(awaitTask(recorder.start(path)).ok());
    QVERIFY(recorder.isRecording());
    {
      QFile kept(path);
      QVERIFY(kept.open(QIODevice::ReadOnly));
      QCOMPARE(kept.readAll(), QByteArray("old take"));  // replaced only once the new take is written
    }
    const auto file = awaitTask(recorder.stop());
    QCOMPARE(file.get(), std::optional<QString>(path));
    QVERIFY(!recorder.isRecording());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().startsWith("RIFF"));
    QVERIFY(!awaitTask(recorder.stop()).get());

    // A folder that cannot be made fails the start; nothing records.
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile block(blocker);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    QVERIFY(awaitTask(recorder.start(blocker + QStringLiteral("/take.wav"))).failed());
    QVERIFY(!recorder.isRecording());
  }

  // Starting while recording ends the running take first; its file is not given.
  void startWhileRecording() {
    auto microphone = FakeAudioRecorder::install();
    QTemporaryDir dir;
    ShadowingRecorder recorder;
    QVERIFY(awaitTask(recorder.start(dir.filePath(QStringLiteral("one.wav")))).ok());
    QVERIFY(awaitTask(recorder.start(dir.filePath(QStringLiteral("two.wav")))).ok());
    QCOMPARE(microphone->calls.filter(QStringLiteral("stop")).size(), 1);
    QCOMPARE(awaitTask(recorder.stop()).get(),
             std::optional<QString>(dir.filePath(QStringLiteral("two.wav"))));
  }

  // Failures of the platform recorder: a start that fails reaches the
  // caller; a stop that fails or keeps nothing gives none.
  void platformFailures() {
    auto microphone = FakeAudioRecorder::install();
    QTemporaryDir dir;
    ShadowingRecorder recorder;
    microphone->startFailure = QStringLiteral("device busy");
    const auto started = awaitTask(recorder.start(dir.filePath(QStringLiteral("a.wav"))));
    QVERIFY(started.failed());
    QCOMPARE(started.errorText(), QStringLiteral("device busy"));
    QVERIFY(!recorder.isRecording());

    microphone->startFailure.reset();
    microphone->stopThrows = true;
    QVERIFY(awaitTask(recorder.start(dir.filePath(QStringLiteral("b.wav")))).ok());
    QVERIFY(!awaitTask(recorder.stop()).get());
    QVERIFY(!recorder.isRecording());

    microphone->stopThrows = false;
    microphone->samplesPerTake = 0;
    QVERIFY(awaitTask(recorder.start(dir.filePath(QStringLiteral("c.wav")))).ok());
    QVERIFY(!awaitTask(recorder.stop()).get());
  }

  // dispose stops a running take and releases the device, once, even when
  // the device fails; it has finished when it returns.
  void disposeReleases() {
    auto microphone = FakeAudioRecorder::install();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.wav"));
    {
      ShadowingRecorder recorder;
      QVERIFY(awaitTask(recorder.start(path)).ok());
      auto disposing = recorder.dispose();
      QVERIFY(disposing.isReady());
      QVERIFY(!recorder.isRecording());
      QCOMPARE(microphone->calls.mid(1), QStringList({QStringLiteral("stop"), QStringLiteral("release")}));
      QVERIFY(QFile::exists(path));
    }
    QCOMPARE(microphone->releases, 1);
    {
      // A recorder dropped without dispose() still lets go of the device.
      ShadowingRecorder recorder;
    }
    QCOMPARE(microphone->releases, 2);
  }

  // Take names: ordinary ids unchanged; every other id stays one file
  // name inside the folder.
  void takePaths_data() {
    QTest::addColumn<QString>("videoId");
    QTest::addColumn<QString>("name");
    QTest::newRow("ordinary") << QStringLiteral("abc") << QStringLiteral("abc_line12_try3.wav");
    QTest::newRow("uuid") << QStringLiteral("3f2a-9c.v1_x") << QStringLiteral("3f2a-9c.v1_x_line12_try3.wav");
    QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a%2Fb_line12_try3.wav");
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("a%5Cb_line12_try3.wav");
    QTest::newRow("colon") << QStringLiteral("C:x") << QStringLiteral("C%3Ax_line12_try3.wav");
    QTest::newRow("dot dot") << QStringLiteral("../../etc/passwd")
                             << QStringLiteral("..%2F..%2Fetc%2Fpasswd_line12_try3.wav");
    QTest::newRow("only dots") << QStringLiteral("..") << QStringLiteral(".._line12_try3.wav");
    QTest::newRow("spaces") << QStringLiteral("my clip") << QStringLiteral("my%20clip_line12_try3.wav");
    QTest::newRow("percent") << QStringLiteral("50%") << QStringLiteral("50%25_line12_try3.wav");
    QTest::newRow("non-ASCII") << QStringLiteral("فیلم-é")
                               << QStringLiteral("%D9%81%DB%8C%D9%84%D9%85-%C3%A9_line12_try3.wav");
    QTest::newRow("empty") << QString() << QStringLiteral("_line12_try3.wav");
  }
  void takePaths() {
    QFETCH(QString, videoId);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = ShadowingTakes::takePath(dir.path(), videoId, 12, 3);
    const QString folder = QDir::cleanPath(dir.path() + QStringLiteral("/shadowing"));
    QCOMPARE(path, folder + QLatin1Char('/') + name);
    QCOMPARE(QFileInfo(path).absolutePath(), folder);
  }
};

QTEST_GUILESS_MAIN(TestShadowingRecorder)
#include "tst_shadowing_recorder.moc"
