// The Qt Multimedia recorder on a real capture device: a private PulseAudio
// server of this test with a 440 Hz sine source as its microphone. A take is
// 44.1 kHz mono 16-bit with the tone in it; dispose() in the middle of a take
// leaves a complete file; a device lost during a take ends it with what was
// captured. Without the pulseaudio program the test skips and says so.
#include "core/player/shadowing_recorder.h"
#include "media/audio/qt_audio_recorder.h"
#include "support/core/await.h"
#include "support/core/wav_file.h"

#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;
using namespace wav_file;

namespace {

// Seconds of 44.1 kHz mono 16-bit sound written so far for the take that
// will be named `path`. Until the take ends the file has no name (an
// unnamed temporary file of its folder, linked at the end), so it is found
// among this process's open files.
double capturedSeconds(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
  qint64 bytes = 0;
  for (const QFileInfo& open : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
    if (open.symLinkTarget().startsWith(folder)) bytes += open.size();
  }
  return double(std::max<qint64>(bytes - 44, 0)) / (2 * 44100);
}

}  // namespace

class TestQtAudioRecorder : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) QSKIP("No pulseaudio program: scripts/setup-deps installs it");
    QVERIFY(m_dir.isValid());
    const QString run = m_dir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(run));
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = run + QStringLiteral("/pulse.sock");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), run + QStringLiteral("/pulse"));
    m_server.setProcessEnvironment(environment);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(
        program,
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
         QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
         QStringLiteral("-L"),
         QStringLiteral("module-sine-source source_name=microphone rate=48000 frequency=440")});
    QVERIFY2(m_server.waitForStarted(quorvane_tests::scaledWait(5000)), qPrintable(m_server.errorString()));
    const bool up = spinUntil([&socket] { return QFileInfo::exists(socket); }, 10s);
    QVERIFY2(up, m_server.readAll().constData());
    // Before the first use of Qt's audio devices.
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    QVERIFY2(!QMediaDevices::defaultAudioInput().isNull(),
             "the private server's source is the default input");
    QtAudioRecorder::registerWith();
  }
  void cleanupTestCase() {
    AudioRecorder::setFactory({});
    if (m_server.state() != QProcess::NotRunning) {
      m_server.terminate();
      if (!m_server.waitForFinished(quorvane_tests::scaledWait(5000))) m_server.kill();
    }
  }

  // Permission, a take with the tone at 44.1 kHz mono 16-bit, and a second
  // take ended by dispose() that still leaves a complete file.
  void takes() {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("shadowing/one.wav"));
    ShadowingRecorder recorder;
    QVERIFY(awaitTask(recorder.ensurePermission()).get());
    QVERIFY(awaitTask(recorder.start(first)).ok());
    QVERIFY2(!QFile::exists(first), "nothing under the take's name while it records");
    QTRY_VERIFY_WITH_TIMEOUT(capturedSeconds(first) > 0.6, 5000);
    QCOMPARE(awaitTask(recorder.stop()).get(), std::optional<QString>(first));
    const QByteArray wav = read(first);
    QCOMPARE(takeHeaderProblem(wav), QString());
    const std::vector<qint16> values = samples(wav);
    QVERIFY2(values.size() > 4410, qPrintable(QString::number(values.size())));
    const double tone = frequency(values, 44100);
    QVERIFY2(std::abs(tone - 440.0) < 10.0, qPrintable(QString::number(tone)));

    const QString second = dir.filePath(QStringLiteral("shadowing/two.wav"));
    QVERIFY(awaitTask(recorder.start(second)).ok());
    QTRY_VERIFY_WITH_TIMEOUT(capturedSeconds(second) > 0.4, 5000);
    auto disposing = recorder.dispose();
    QVERIFY(disposing.isReady());
    QCOMPARE(takeHeaderProblem(read(second)), QString());
    QVERIFY(u32(read(second), 40) > 0);
  }

  // The device goes away during a take (the audio server is killed): Qt
  // 6.4's PulseAudio source reports no error then, so the take ends at the
  // learner's stop, with what was captured, complete. Runs last: it ends
  // the server.
  void deviceLostDuringATake() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shadowing/lost.wav"));
    ShadowingRecorder recorder;
    QVERIFY(awaitTask(recorder.start(path)).ok());
    // The server has delivered its first buffers.
    QTRY_VERIFY_WITH_TIMEOUT(capturedSeconds(path) > 0.5, 5000);
    m_server.kill();
    QVERIFY(m_server.waitForFinished(quorvane_tests::scaledWait(5000)));
    // The stop itself does not wait for the gone device: a hang would be
    // this test's own time-out.
    QCOMPARE(awaitTask(recorder.stop()).get(), std::optional<QString>(path));
    QCOMPARE(takeHeaderProblem(read(path)), QString());
    QVERIFY(u32(read(path), 40) > 0);
  }

 private:
  QTemporaryDir m_dir;
  QProcess m_server;
};

QTEST_MAIN(TestQtAudioRecorder)
#include "tst_qt_audio_recorder.moc"
