// A learner grading offline whose application is killed mid-session and
// started again loses no grade and has none applied twice. The application
// runs as a process of its own (practice_session_driver, built through
// AppStartup as main() builds it) with its own preference folder, against a
// development service in this process that goes offline and comes back with
// its state kept. The driver prints one line per grade once its modal has
// closed; those grades must reach the service exactly once.
//
// The seed of the random rounds is printed; QUORVANE_SOAK_SEED replays them.
#include "core/platform/key_value_store.h"
#include "core/review/review_local_store.h"
#include "review_state.h"
#include "support/core/await.h"
#include "support/core/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <set>

namespace {

constexpr auto kStep = std::chrono::seconds(60);

struct Grade {
  QString front;
  bool right = false;
};

// One run of the application.
class Run {
 public:
  Run(const QString& config, const QString& serverUrl, const QString& tokenFile) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("QUORVANE_SERVER_URL"), serverUrl);
    env.insert(QStringLiteral("QUORVANE_DEV_SESSION_TOKEN_FILE"), tokenFile);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
    // The driver is built beside this test; a path compiled in would differ
    // in every clone and keep ccache from reusing the compile.
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/practice_session_driver"),
                    QStringList());
  }
  ~Run() {
    if (m_process.state() != QProcess::NotRunning) kill();
  }

  bool started() { return m_process.waitForStarted(10000); }
  void send(const QString& command) { m_process.write((command + QLatin1Char('\n')).toUtf8()); }
  void send(const QStringList& commands) {
    for (const QString& command : commands) send(command);
  }
  // The next line of the driver's that starts with `prefix` (its rest), or
  // none when the process ends or the time runs out first.
  std::optional<QString> expect(const QString& prefix, std::chrono::milliseconds timeout = kStep) {
    std::optional<QString> found;
    spinUntil(
        [&] {
          while (m_next < m_lines.size()) {
            const QString line = m_lines.at(m_next++);
            if (line.startsWith(prefix)) {
              found = line.mid(prefix.size());
              return true;
            }
          }
          return m_process.state() == QProcess::NotRunning;
        },
        timeout);
    return found;
  }
  void kill() {
    m_process.kill();  // SIGKILL
    m_process.waitForFinished(10000);
    read();
  }
  bool quit() {
    send(QStringLiteral("quit"));
    m_process.closeWriteChannel();
    const bool ended = spinUntil([&] { return m_process.state() == QProcess::NotRunning; }, kStep);
    read();
    return ended && m_process.exitStatus() == QProcess::NormalExit;
  }
  // The driver's own lines so far (not its log), for a failure's message.
  QByteArray transcript() const {
    QStringList own;
    for (const QString& line : m_lines) {
      // Its own lines begin with a lower-case word; the log's do not.
      if (!line.isEmpty() && line.front().isLower()) own << line;
    }
    return own.join(QLatin1String(" / ")).right(3000).toUtf8();
  }
  // Every grade printed so far, in order.
  QList<Grade> graded() const {
    QList<Grade> out;
    for (const QString& line : m_lines) {
      if (!line.startsWith(QLatin1String("graded "))) continue;
      const QString rest = line.mid(7);
      const qsizetype space = rest.lastIndexOf(QLatin1Char(' '));
      out.append({rest.left(space), rest.mid(space + 1) == QLatin1String("right")});
    }
    return out;
  }

 private:
  void read() {
    m_buffer += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
      m_lines << QString::fromUtf8(m_buffer.left(end));
      m_buffer.remove(0, end + 1);
    }
  }

  QProcess m_process;
  QByteArray m_buffer;
  QStringList m_lines;
  qsizetype m_next = 0;
};

// The service, the learner's token and the application's preference folder.
class World {
 public:
  World() : m_env(std::make_unique<TestEnv>()) {
    m_userId = QString::fromStdString(m_env->userId());
    m_port = m_env->service().port();
    QFile token(m_dir.filePath(QStringLiteral("token")));
    token.open(QIODevice::WriteOnly);
    token.write(QByteArray::fromStdString(m_env->service().issueToken(m_env->userId())));
  }

  std::unique_ptr<Run> launch() {
    auto run = std::make_unique<Run>(m_dir.filePath(QStringLiteral("config")),
                                     QString::fromStdString(m_env->service().baseUrl()),
                                     m_dir.filePath(QStringLiteral("token")));
    if (!run->started()) return nullptr;
    return run;
  }
  // Started and on the practice page with its cards loaded (the pending
  // grades sent first when online); `loaded` gets the driver's line.
  std::unique_ptr<Run> onPractice(std::optional<QString>* loaded = nullptr) {
    std::unique_ptr<Run> run = launch();
    if (!run) return nullptr;
    run->send(QStringLiteral("practice"));
    const std::optional<QString> line = run->expect(QStringLiteral("practice "));
    if (loaded) *loaded = line;
    return line ? std::move(run) : nullptr;
  }
  void offline() {
    if (m_online) m_env->service().stop();
    m_online = false;
  }
  void online() {
    if (!m_online) m_env->service().start(m_port);
    m_online = true;
  }
  dev::DevService& service() { return m_env->service(); }

  // The application's stored review state; `readable` tells whether it decoded.
  ReviewLocalState stored(bool* readable = nullptr) const {
    const QString path = preferencesFile();
    if (readable) *readable = false;
    if (path.isEmpty()) return {};
    const SettingsKeyValueStore store(path);
    const std::optional<QByteArray> text = store.getUtf8(KeyValueReviewLocalStore::keyFor(m_userId));
    if (!text) return {};
    try {
      bool repaired = false;
      ReviewLocalState state = ReviewLocalState::decode(*text, QDateTime::currentDateTimeUtc(), &repaired);
      if (readable) *readable = !repaired;
      return state;
    } catch (const std::exception&) {
      return {};
    }
  }
  // Whether a damaged state was ever set aside.
  bool hasDamagedBackup() const {
    const QString path = preferencesFile();
    if (path.isEmpty()) return false;
    const QString prefix = QStringLiteral("review_state_damaged_v1_");
    for (const QString& key : QSettings(path, QSettings::IniFormat).allKeys()) {
      if (key.startsWith(prefix)) return true;
    }
    QDirIterator files(m_dir.filePath(QStringLiteral("config")), {QStringLiteral("*.value")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString name = QFileInfo(files.next()).completeBaseName();
      if (QString::fromUtf8(QByteArray::fromHex(name.toLatin1())).startsWith(prefix)) return true;
    }
    return false;
  }

  // The grades the service applied, oldest first.
  std::vector<dev::Json> history() {
    auto guard = m_env->service().lock();
    return m_env->service().module<dev::ReviewState>().forUser(m_env->userId()).history;
  }
  QString frontOf(const std::string& reviewId) {
    auto guard = m_env->service().lock();
    const dev::Json* card = m_env->service().module<dev::ReviewState>().findCard(m_env->userId(), reviewId);
    return card ? QString::fromStdString(card->value("word_ref", std::string())) : QString();
  }
  // Every card of the learner due again, as if graded on another device.
  void makeEveryCardDue() {
    auto guard = m_env->service().lock();
    for (dev::Json& card : m_env->service().module<dev::ReviewState>().forUser(m_env->userId()).cards) {
      card["due_at"] = dev::ReviewState::isoFromNow(-std::chrono::hours(1));
      card["state_version"] = card.value("state_version", 0LL) + 1;
    }
  }

 private:
  QString preferencesFile() const {
    QDirIterator files(m_dir.filePath(QStringLiteral("config")), {QStringLiteral("preferences.ini")}, QDir::Files,
                       QDirIterator::Subdirectories);
    return files.hasNext() ? files.next() : QString();
  }

  QTemporaryDir m_dir;
  std::unique_ptr<TestEnv> m_env;
  QString m_userId;
  int m_port = 0;
  bool m_online = true;
};

// The grades in `history` from `from` on, as "<front> right|wrong".
QStringList gradesOf(World& world, const std::vector<dev::Json>& history, std::size_t from = 0) {
  QStringList out;
  for (std::size_t i = from; i < history.size(); ++i) {
    out << world.frontOf(history[i].value("review_id", std::string())) + QLatin1Char(' ') +
               (history[i].value("result", std::string()) == "remembered" ? QStringLiteral("right")
                                                                          : QStringLiteral("wrong"));
  }
  return out;
}

QStringList textsOf(const QList<Grade>& grades) {
  QStringList out;
  for (const Grade& grade : grades) out << grade.front + (grade.right ? QStringLiteral(" right") : QStringLiteral(" wrong"));
  return out;
}

int countEventIds(const std::vector<dev::Json>& history, std::set<std::string>* ids) {
  int repeated = 0;
  for (const dev::Json& entry : history) {
    if (!ids->insert(entry.value("client_event_id", std::string())).second) ++repeated;
  }
  return repeated;
}

quint32 soakSeed() {
  bool ok = false;
  const quint32 fixed = qEnvironmentVariable("QUORVANE_SOAK_SEED").toUInt(&ok);
  return ok ? fixed : QRandomGenerator::global()->generate();
}

}  // namespace

class TestPracticeKillRestart : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void fiveOfflineGradesSurviveAKill() {
    World world;
    {
      auto first = world.onPractice();
      QVERIFY(first);
      QVERIFY(first->quit());
    }
    std::optional<QString> loaded;
    auto session = world.onPractice(&loaded);
    QVERIFY(session);
    QVERIFY2(loaded->split(' ').value(1).toInt() >= 6, qPrintable(*loaded));
    world.offline();
    session->send(QStringLiteral("start"));
    const QStringList answers{"right", "wrong", "right", "right", "wrong"};
    for (const QString& answer : answers) session->send({QStringLiteral("show"), answer});
    session->send(QStringLiteral("show"));
    QVERIFY2(session->expect(QStringLiteral("shown 6 ")), session->transcript().constData());
    const QList<Grade> graded = session->graded();
    QCOMPARE(graded.size(), 5);
    session->kill();
    QCOMPARE(session->graded().size(), 5);

    // Still offline: the sign-in page, and the five grades waiting.
    {
      auto again = world.launch();
      again->send(QStringLiteral("where"));
      QCOMPARE(again->expect(QStringLiteral("location ")), std::optional<QString>(QStringLiteral("/login")));
      QVERIFY(again->quit());
    }
    bool readable = false;
    const ReviewLocalState waiting = world.stored(&readable);
    QVERIFY(readable);
    QCOMPARE(waiting.pendingEvents.size(), 5);
    for (int i = 0; i < 5; ++i) QCOMPARE(waiting.pendingEvents[i].correct, graded[i].right);

    // Back online: each grade once, in the order given.
    world.online();
    auto back = world.onPractice();
    QVERIFY(back);
    QVERIFY(spinUntil([&] { return world.history().size() >= 5; }, kStep));
    back->send(QStringLiteral("cards"));
    std::map<QString, int> boxes;
    while (true) {
      const std::optional<QString> line = back->expect(QStringLiteral("card"));
      QVERIFY(line);
      if (*line == QLatin1String("s end")) break;
      const QStringList parts = line->mid(1).split(QLatin1Char('|'));
      boxes[parts.value(0)] = parts.value(1).toInt();
    }
    QVERIFY(back->quit());
    const std::vector<dev::Json> history = world.history();
    QCOMPARE(gradesOf(world, history), textsOf(graded));
    std::set<std::string> ids;
    QCOMPARE(countEventIds(history, &ids), 0);
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(boxes[graded[i].front], history[static_cast<std::size_t>(i)].value("after_box", 0));
    }
    const ReviewLocalState after = world.stored(&readable);
    QVERIFY(readable);
    QVERIFY(after.pendingEvents.isEmpty());
    QVERIFY(after.failedEvents.isEmpty());
    QVERIFY(!world.hasDamagedBackup());
  }

  // Killed while the service still holds the first grade's request: after
  // the restart the grade is sent again with its id, and applied once.
  void aGradeInFlightIsAppliedOnce() {
    World world;
    auto session = world.onPractice();
    QVERIFY(session);
    dev::Fault hold{"POST", "/api/v1/reviews/[^/]+/grade", 0, {}, "application/json", 1500, 1};
    world.service().addFault(hold);
    session->send({QStringLiteral("start"), QStringLiteral("show"), QStringLiteral("right")});
    QVERIFY(session->expect(QStringLiteral("graded ")));
    QVERIFY(spinUntil([&] { return !world.service().requestsTo("POST", "/api/v1/reviews/.*/grade").empty(); }));
    session->kill();

    auto back = world.onPractice();
    QVERIFY(back);
    QVERIFY(spinUntil([&] { return world.service().requestsTo("POST", "/api/v1/reviews/.*/grade").size() >= 2; }, kStep));
    // The held request is applied once its delay is over.
    QVERIFY(spinUntil([&] { return !world.history().empty(); }, kStep));
    QTest::qWait(1600);
    QVERIFY(back->quit());
    const auto requests = world.service().requestsTo("POST", "/api/v1/reviews/.*/grade");
    QCOMPARE(requests.size(), std::size_t(2));
    const std::string id = requests[0].json().value("client_event_id", std::string());
    QCOMPARE(requests[1].json().value("client_event_id", std::string()), id);
    const std::vector<dev::Json> history = world.history();
    QCOMPARE(history.size(), std::size_t(1));
    QCOMPARE(history[0].value("client_event_id", std::string()), id);
    QVERIFY(world.stored().pendingEvents.isEmpty());
  }

  // Random rounds: online or offline, killed at a random moment, started
  // again online. Every printed grade reaches the service exactly once; a
  // kill may add at most one grade that was stored but not yet printed.
  void randomKillsLoseNothingAndRepeatNothing() {
    const quint32 seed = soakSeed();
    qInfo("kill-and-restart seed %u (QUORVANE_SOAK_SEED replays it)", seed);
    QRandomGenerator random(seed);
    World world;
    std::set<std::string> ids;
    for (int round = 0; round < 20; ++round) {
      world.online();
      world.makeEveryCardDue();
      const std::size_t before = world.history().size();
      auto session = world.onPractice();
      QVERIFY(session);
      if (random.bounded(2) == 0) world.offline();
      session->send(QStringLiteral("start"));
      const int grades = 1 + static_cast<int>(random.bounded(4));
      for (int i = 0; i < grades; ++i)
        session->send({QStringLiteral("show"), random.bounded(2) ? QStringLiteral("right") : QStringLiteral("wrong")});
      QVERIFY(session->expect(QStringLiteral("started")));
      QTest::qWait(static_cast<int>(random.bounded(1200)));
      session->kill();
      const QList<Grade> printed = session->graded();
      session.reset();

      world.online();
      auto back = world.onPractice();
      QVERIFY2(back, qPrintable(QStringLiteral("round %1").arg(round)));
      QVERIFY(back->quit());
      bool readable = false;
      const ReviewLocalState state = world.stored(&readable);
      QVERIFY2(readable, qPrintable(QStringLiteral("round %1").arg(round)));
      QVERIFY(state.pendingEvents.isEmpty());
      QVERIFY(state.failedEvents.isEmpty());

      const std::vector<dev::Json> history = world.history();
      const QStringList applied = gradesOf(world, history, before);
      const QStringList expected = textsOf(printed);
      QVERIFY2(applied.mid(0, expected.size()) == expected,
               qPrintable(QStringLiteral("round %1: %2 / %3").arg(round).arg(applied.join(','), expected.join(','))));
      QVERIFY2(applied.size() <= expected.size() + 1, qPrintable(applied.join(',')));
      QCOMPARE(countEventIds(std::vector<dev::Json>(history.begin() + static_cast<long>(before), history.end()), &ids),
               0);
    }
    QVERIFY(!world.hasDamagedBackup());
  }
};

QTEST_MAIN(TestPracticeKillRestart)
#include "tst_practice_kill_restart.moc"
