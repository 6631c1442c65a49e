#include "ui/app/single_instance.h"

#include "core/base/json.h"
#include "core/base/logger.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

constexpr char kActivate[] = "activate\n";
constexpr char kAcknowledged[] = "ok\n";
constexpr int kClaimWaitMs = 10000;
constexpr int kAnswerWaitMs = 5000;

// Derived from the folder, so that each user (and each isolated test or
// screenshot run, which brings a folder of its own) has a name of its own.
// On Unix the socket goes to the per-user runtime folder, where no other
// user can put a file under that name first.
QString serverNameFor(const QString& folder) {
  const QByteArray digest =
      QCryptographicHash::hash(QDir::cleanPath(folder).toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
  const QString name = QStringLiteral("quorvane-") + QString::fromLatin1(digest);
#ifdef Q_OS_WIN
  return name;
#else
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? name : runtime + QLatin1Char('/') + name;
#endif
}

}  // namespace

SingleInstance::SingleInstance(QString folder)
    : m_folder(std::move(folder)), m_serverName(serverNameFor(m_folder)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim() {
  QDir().mkpath(m_folder);
  m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/instance.lock"));
  // Held for the whole run: never stale by age, only when its process is gone.
  m_lock->setStaleLockTime(0);
  const QDeadlineTimer deadline(kClaimWaitMs);
  while (true) {
    if (m_lock->tryLock(0)) {
      listen();
      return Claim::primary;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
      // No lock can be kept here (a read-only folder): run rather than refuse.
      AppLogger::warning(QStringLiteral("Instance: Could not take the instance lock"),
                         Json{{"folder", m_folder.toStdString()}});
      return Claim::primary;
    }
    if (tryHandOver()) return Claim::handedOver;
    // The run holding the lock has not listened yet (it is starting).
    if (deadline.hasExpired()) break;
    QThread::msleep(50);
  }
  AppLogger::warning(QStringLiteral("Instance: Quorvane is already running but did not answer"));
  return Claim::notAnswered;
}

bool SingleInstance::tryHandOver() {
  QLocalSocket socket;
  socket.connectToServer(m_serverName);
  if (!socket.waitForConnected(kAnswerWaitMs)) return false;
#ifdef Q_OS_WIN
  // The running window may take the foreground only with leave from the
  // process the user just started.
  AllowSetForegroundWindow(ASFW_ANY);
#endif
  socket.write(kActivate);
  if (!socket.waitForBytesWritten(kAnswerWaitMs)) return false;
  QByteArray reply;
  while (!reply.endsWith('\n') && socket.waitForReadyRead(kAnswerWaitMs)) reply += socket.readAll();
  if (reply != kAcknowledged) return false;
  AppLogger::info(QStringLiteral("Instance: Handed over to the running application"));
  return true;
}

void SingleInstance::listen() {
  m_server = new QLocalServer(this);
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  // Under the lock, a name still in use belongs to a run that crashed.
  QLocalServer::removeServer(m_serverName);
  if (!m_server->listen(m_serverName)) {
    AppLogger::warning(QStringLiteral("Instance: A second start cannot reach this run"),
                       Json{{"error", m_server->errorString().toStdString()}});
    return;
  }
  connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
  AppLogger::debug(QStringLiteral("Instance: Listening for later starts"));
}

void SingleInstance::answer() {
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      const QByteArray line = socket->readLine(64);
      if (line != kActivate) {
        socket->disconnectFromServer();
        return;
      }
      AppLogger::info(QStringLiteral("Instance: Another start handed over; bringing the window forward"));
      Q_EMIT activationRequested();
      socket->write(kAcknowledged);
      socket->flush();
    });
  }
}
