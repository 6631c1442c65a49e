// The built application started more than once for one user: a second start
// hands over to the running one and ends, and a run killed outright does
// not keep the next start from running.
#include "support/core/await.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

namespace {

constexpr auto kStep = std::chrono::seconds(60);
const QString kToldLine = QStringLiteral("Another start handed over");
const QString kListeningLine = QStringLiteral("Listening for later starts");

// One start of the application, with the test's own configuration folder
// (which keeps this test apart from every other run on the machine).
class Start {
 public:
  explicit Start(const QString& config) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    // No service answers there: nothing leaves the machine.
    env.insert(QStringLiteral("QUORVANE_SERVER_URL"), QStringLiteral("http://127.0.0.1:1"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_output += m_process.readAllStandardOutput(); });
    // Built beside this test (a path compiled in would differ in every clone).
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvane"), QStringList());
  }
  ~Start() {
    if (m_process.state() != QProcess::NotRunning) kill();
  }
  Start(const Start&) = delete;
  Start& operator=(const Start&) = delete;

  bool started() { return m_process.waitForStarted(quorvane_tests::scaledWait(10000)); }
  bool running() const { return m_process.state() != QProcess::NotRunning; }
  bool ended() {
    return spinUntil([&] { return !running(); }, kStep);
  }
  bool endedWithStatusZero() {
    return ended() && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
  }
  bool says(const QString& text) {
    return spinUntil([&] { return QString::fromUtf8(m_output).contains(text) || !running(); }, kStep) &&
           QString::fromUtf8(m_output).contains(text);
  }
  void kill() {
    m_process.kill();  // SIGKILL: nothing of the run's own tidying happens
    m_process.waitForFinished(quorvane_tests::scaledWait(10000));
  }
  QByteArray output() const { return m_output; }

 private:
  QProcess m_process;
  QByteArray m_output;
};

}  // namespace

class TestSingleInstance : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aSecondStartHandsOverAndACrashedRunDoesNotBlock() {
    QTemporaryDir config;
    QVERIFY(config.isValid());
    // The first round ends with the running application killed outright;
    // the second shows that what it left blocks nothing.
    for (const bool afterAKill : {false, true}) {
      Start running(config.path());
      QVERIFY(running.started());
      QVERIFY2(running.says(kListeningLine), running.output().constData());
      Start again(config.path());
      QVERIFY(again.started());
      QVERIFY2(again.endedWithStatusZero(), again.output().constData());
      QVERIFY2(running.says(kToldLine), running.output().constData());
      QVERIFY(running.running());
      if (afterAKill) break;
      running.kill();
      QVERIFY(!running.running());
      // What the killed run left: its lock names a process that is gone.
      QVERIFY(QDir(config.path()).exists(QStringLiteral("Quorvane/Quorvane/instance.lock")));
    }
  }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
