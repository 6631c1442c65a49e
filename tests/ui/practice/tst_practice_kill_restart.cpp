// A learner grading offline whose application is killed mid-session and
// started again loses no grade and has none applied twice. The application
// runs as a process of its own (practice_session_driver, built through
// AppStartup as main() builds it) with its own preference folder, against a
// development service in this process that goes offline and comes back with
// its state kept. The driver prints one line per grade once its modal has
// closed; those grades must reach the service exactly once.
//
// The seed of the random rounds is printed; QUORVANE_SOAK_SEED replays them.
// A failure says where it was (the seed, the round, the step), the stored
// state, the service's grades and what each run of the driver said and
// warned.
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

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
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

  bool started() { return m_process.waitForStarted(quorvane_tests::scaledWait(10000)); }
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
    m_process.waitForFinished(quorvane_tests::scaledWait(10000));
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
  // What a failure's message says of this run: whether it still runs, its
  // own lines, and the warnings and errors of its log.
  QString report() const {
    QString state = QStringLiteral("running");
    if (m_process.state() == QProcess::NotRunning) {
      state = m_process.exitStatus() == QProcess::CrashExit
                  ? QStringLiteral("ended by a signal or crash")
                  : QStringLiteral("ended with code %1").arg(m_process.exitCode());
    }
    QStringList troubles;
    for (const QString& line : m_lines) {
      if (line.contains(QLatin1String("WARN]")) || line.contains(QLatin1String("ERROR]")))
        troubles << line.section(QLatin1String("] "), 1);
    }
    return QStringLiteral("driver %1; said: %2; warnings: %3")
        .arg(state, QString::fromUtf8(transcript()),
             troubles.isEmpty() ? QStringLiteral("none") : troubles.join(QLatin1String(" / ")).right(2000));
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
    if (!run->started()) {
      m_failedRun = QStringLiteral("the driver did not start");
      return nullptr;
    }
    return run;
  }
  // Started and on the practice page with its cards loaded (the pending
  // grades sent first when online); `loaded` gets the driver's line. A run
  // that does not get there is kept for describe().
  std::unique_ptr<Run> onPractice(std::optional<QString>* loaded = nullptr) {
    std::unique_ptr<Run> run = launch();
    if (!run) return nullptr;
    run->send(QStringLiteral("practice"));
    const std::optional<QString> line = run->expect(QStringLiteral("practice "));
    if (loaded) *loaded = line;
    if (!line) m_failedRun = QStringLiteral("not on the practice page: ") + run->report();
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
  // The stored state and the service's grades, for a failure's message.
  QString describe() {
    bool readable = false;
    const ReviewLocalState state = stored(&readable);
    QStringList pending;
    for (const ReviewGradeEvent& event : state.pendingEvents)
      pending << event.reviewId + (event.correct ? QStringLiteral(" right") : QStringLiteral(" wrong"));
    QStringList setAside;
    for (const ReviewFailedGradeEvent& failed : state.failedEvents)
      setAside << QStringLiteral("%1 (%2)").arg(failed.reason, QString::number(failed.statusCode.value_or(0)));
    const std::vector<dev::Json> grades = history();
    return QStringLiteral(
               "store %1: %2 cards, pending %3, set aside %4; service %5: %6 grades [%7], %8 grade "
               "requests")
               .arg(readable ? QStringLiteral("readable") : QStringLiteral("unreadable or missing"),
                    QString::number(state.cards.size()),
                    pending.isEmpty() ? QStringLiteral("none") : pending.join(QLatin1Char(',')),
                    setAside.isEmpty() ? QStringLiteral("none") : setAside.join(QLatin1Char(',')),
                    m_online ? QStringLiteral("online") : QStringLiteral("offline"),
                    QString::number(grades.size()), gradesOf(grades).join(QLatin1Char(',')),
                    QString::number(m_env->service().requestsTo("POST", "/api/v1/reviews/.*/grade").size())) +
           (m_failedRun.isEmpty() ? QString() : QStringLiteral("; last failed run: ") + m_failedRun);
  }

  // The grades in `history` from `from` on, as "<front> right|wrong".
  QStringList gradesOf(const std::vector<dev::Json>& history, std::size_t from = 0) {
    QStringList out;
    for (std::size_t i = from; i < history.size(); ++i) {
      out << frontOf(history[i].value("review_id", std::string())) + QLatin1Char(' ') +
                 (history[i].value("result", std::string()) == "remembered" ? QStringLiteral("right")
                                                                            : QStringLiteral("wrong"));
    }
    return out;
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
    QDirIterator files(m_dir.filePath(QStringLiteral("config")), {QStringLiteral("preferences.ini")},
                       QDir::Files, QDirIterator::Subdirectories);
    return files.hasNext() ? files.next() : QString();
  }

  QTemporaryDir m_dir;
  std::unique_ptr<TestEnv> m_env;
  QString m_userId;
  int m_port = 0;
  bool m_online = true;
  QString m_failedRun;
};

QStringList textsOf(const QList<Grade>& grades) {
  QStringList out;
  for (const Grade& grade : grades)
    out << grade.front + (grade.right ? QStringLiteral(" right") : QStringLiteral(" wrong"));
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

// A failure's message: the step, the stored state and the service's grades,
// and what each run of the driver said.
QByteArray seen(World& world, const QString& step, std::initializer_list<const Run*> runs = {}) {
  QString text = step + QStringLiteral(" | ") + world.describe();
  for (const Run* run : runs) {
    if (run) text += QStringLiteral(" | ") + run->report();
  }
  return text.toUtf8();
}

}  // namespace

class TestPracticeKillRestart : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void fiveOfflineGradesSurviveAKill() {
    World world;
    {
      auto first = world.onPractice();
      QVERIFY2(first, seen(world, QStringLiteral("first start")).constData());
      QVERIFY2(first->quit(), seen(world, QStringLiteral("first quit"), {first.get()}).constData());
    }
    std::optional<QString> loaded;
    auto session = world.onPractice(&loaded);
    QVERIFY2(session, seen(world, QStringLiteral("second start")).constData());
    QVERIFY2(loaded->split(' ').value(1).toInt() >= 6,
             seen(world, QStringLiteral("second start's cards: ") + *loaded, {session.get()}).constData());
    world.offline();
    session->send(QStringLiteral("start"));
    const QStringList answers{"right", "wrong", "right", "right", "wrong"};
    for (const QString& answer : answers) session->send({QStringLiteral("show"), answer});
    session->send(QStringLiteral("show"));
    QVERIFY2(session->expect(QStringLiteral("shown 6 ")),
             seen(world, QStringLiteral("five grades offline"), {session.get()}).constData());
    const QList<Grade> graded = session->graded();
    QVERIFY2(graded.size() == 5, seen(world, QStringLiteral("five grades printed"), {session.get()}).constData());
    session->kill();
    QVERIFY2(session->graded().size() == 5,
             seen(world, QStringLiteral("five grades printed before the kill"), {session.get()}).constData());

    // Still offline: the sign-in page, and the five grades waiting.
    {
      auto again = world.launch();
      QVERIFY2(again, seen(world, QStringLiteral("offline start")).constData());
      again->send(QStringLiteral("where"));
      const std::optional<QString> where = again->expect(QStringLiteral("location "));
      QVERIFY2(where == QStringLiteral("/login"),
               seen(world, QStringLiteral("offline start's page"), {again.get()}).constData());
      QVERIFY2(again->quit(), seen(world, QStringLiteral("offline quit"), {again.get()}).constData());
    }
    bool readable = false;
    const ReviewLocalState waiting = world.stored(&readable);
    const QByteArray waitingSeen = seen(world, QStringLiteral("five grades waiting"));
    QVERIFY2(readable, waitingSeen.constData());
    QVERIFY2(waiting.pendingEvents.size() == 5, waitingSeen.constData());
    for (int i = 0; i < 5; ++i)
      QVERIFY2(waiting.pendingEvents[i].correct == graded[i].right, waitingSeen.constData());

    // Back online: each grade once, in the order given.
    world.online();
    auto back = world.onPractice();
    QVERIFY2(back, seen(world, QStringLiteral("online start")).constData());
    QVERIFY2(spinUntil([&] { return world.history().size() >= 5; }, kStep),
             seen(world, QStringLiteral("five grades sent"), {back.get()}).constData());
    back->send(QStringLiteral("cards"));
    std::map<QString, int> boxes;
    while (true) {
      const std::optional<QString> line = back->expect(QStringLiteral("card"));
      QVERIFY2(line, seen(world, QStringLiteral("the page's cards"), {back.get()}).constData());
      if (*line == QLatin1String("s end")) break;
      const QStringList parts = line->mid(1).split(QLatin1Char('|'));
      boxes[parts.value(0)] = parts.value(1).toInt();
    }
    QVERIFY2(back->quit(), seen(world, QStringLiteral("online quit"), {back.get()}).constData());
    const std::vector<dev::Json> history = world.history();
    const QByteArray sentSeen = seen(world, QStringLiteral("grades applied"), {back.get()});
    QVERIFY2(world.gradesOf(history) == textsOf(graded), sentSeen.constData());
    std::set<std::string> ids;
    QVERIFY2(countEventIds(history, &ids) == 0, sentSeen.constData());
    for (int i = 0; i < 5; ++i) {
      QVERIFY2(boxes[graded[i].front] == history[static_cast<std::size_t>(i)].value("after_box", 0),
               sentSeen.constData());
    }
    const ReviewLocalState after = world.stored(&readable);
    QVERIFY2(readable && after.pendingEvents.isEmpty() && after.failedEvents.isEmpty(), sentSeen.constData());
    QVERIFY2(!world.hasDamagedBackup(), sentSeen.constData());
  }

  // Killed while the service still holds the first grade's request: after
  // the restart the grade is sent again with its id and applied; the held
  // request, let go after that, is answered as a replay and applies nothing.
  void aGradeInFlightIsAppliedOnce() {
    World world;
    auto session = world.onPractice();
    QVERIFY2(session, seen(world, QStringLiteral("first start")).constData());
    auto gate = std::make_shared<dev::FaultGate>();
    dev::Fault hold{"POST", "/api/v1/reviews/[^/]+/grade", 0, {}, "application/json", 0, 1};
    hold.gate = gate;
    world.service().addFault(hold);
    session->send({QStringLiteral("start"), QStringLiteral("show"), QStringLiteral("right")});
    QVERIFY2(session->expect(QStringLiteral("graded ")),
             seen(world, QStringLiteral("graded"), {session.get()}).constData());
    QVERIFY2(spinUntil([&] { return gate->held() == 1; }),
             seen(world, QStringLiteral("grade held"), {session.get()}).constData());
    session->kill();

    auto back = world.onPractice();
    QVERIFY2(back, seen(world, QStringLiteral("restart")).constData());
    QVERIFY2(spinUntil([&] { return !world.history().empty(); }, kStep),
             seen(world, QStringLiteral("grade sent again"), {back.get()}).constData());
    gate->open();
    QVERIFY2(back->quit(), seen(world, QStringLiteral("quit"), {back.get()}).constData());
    // Stopping the service waits for the requests it is answering, the held
    // one included.
    world.offline();
    const QByteArray endSeen = seen(world, QStringLiteral("end"), {back.get()});
    const auto requests = world.service().requestsTo("POST", "/api/v1/reviews/.*/grade");
    QVERIFY2(requests.size() == 2, endSeen.constData());
    const std::string id = requests[0].json().value("client_event_id", std::string());
    QVERIFY2(requests[1].json().value("client_event_id", std::string()) == id, endSeen.constData());
    const std::vector<dev::Json> history = world.history();
    QVERIFY2(history.size() == 1, endSeen.constData());
    QVERIFY2(history[0].value("client_event_id", std::string()) == id, endSeen.constData());
    QVERIFY2(world.stored().pendingEvents.isEmpty(), endSeen.constData());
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
      const bool offline = random.bounded(2) == 0;
      const auto step = [&](const char* what) {
        return QStringLiteral("seed %1 round %2 (%3): %4")
            .arg(QString::number(seed), QString::number(round),
                 offline ? QStringLiteral("offline") : QStringLiteral("online"), QLatin1String(what));
      };
      world.online();
      world.makeEveryCardDue();
      const std::size_t before = world.history().size();
      auto session = world.onPractice();
      QVERIFY2(session, seen(world, step("start")).constData());
      if (offline) world.offline();
      session->send(QStringLiteral("start"));
      const int grades = 1 + static_cast<int>(random.bounded(4));
      for (int i = 0; i < grades; ++i)
        session->send(
            {QStringLiteral("show"), random.bounded(2) ? QStringLiteral("right") : QStringLiteral("wrong")});
      QVERIFY2(session->expect(QStringLiteral("started")),
               seen(world, step("session start"), {session.get()}).constData());
      // The kill falls at a random moment of the session: this is the
      // round's input, not a wait for something to happen.
      const int killAfterMs = static_cast<int>(random.bounded(1200));
      QTest::qWait(killAfterMs);
      session->kill();
      const QList<Grade> printed = session->graded();
      const QString sessionSaid = session->report();
      session.reset();

      world.online();
      auto back = world.onPractice();
      const QString killed =
          QStringLiteral("killed after %1 ms; killed run: %2").arg(QString::number(killAfterMs), sessionSaid);
      QVERIFY2(back, seen(world, step("restart") + QStringLiteral("; ") + killed).constData());
      QVERIFY2(back->quit(), seen(world, step("quit"), {back.get()}).constData());
      bool readable = false;
      const ReviewLocalState state = world.stored(&readable);
      const std::vector<dev::Json> history = world.history();
      const QStringList applied = world.gradesOf(history, before);
      const QStringList expected = textsOf(printed);
      const QByteArray endSeen =
          seen(world,
               step("after the restart") +
                   QStringLiteral("; printed %1, applied %2; ")
                       .arg(expected.join(QLatin1Char(',')), applied.join(QLatin1Char(','))) +
                   killed,
               {back.get()});
      QVERIFY2(readable, endSeen.constData());
      QVERIFY2(state.pendingEvents.isEmpty(), endSeen.constData());
      QVERIFY2(state.failedEvents.isEmpty(), endSeen.constData());
      QVERIFY2(applied.mid(0, expected.size()) == expected, endSeen.constData());
      QVERIFY2(applied.size() <= expected.size() + 1, endSeen.constData());
      QVERIFY2(
          countEventIds(std::vector<dev::Json>(history.begin() + static_cast<long>(before), history.end()),
                        &ids) == 0,
          endSeen.constData());
    }
    QVERIFY2(!world.hasDamagedBackup(), seen(world, QStringLiteral("seed %1: end").arg(seed)).constData());
  }
};

QTEST_MAIN(TestPracticeKillRestart)
#include "tst_practice_kill_restart.moc"
