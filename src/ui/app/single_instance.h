#pragma once

// One running application per user. The first start holds a lock file in
// the per-user configuration folder and listens under a name derived from
// that folder; a later start tells it to come forward and ends, so that two
// processes never read and write one preference and review store each from
// a copy of its own. A lock left by a run that crashed names a process that
// no longer runs and is taken over.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SingleInstance)
 public:
  enum class Claim {
    primary,      // this run is the application
    handedOver,   // the running one was told; end with status 0
    notAnswered,  // another run holds the lock but did not answer
  };

  // `folder`: the per-user configuration folder (where the preferences live).
  explicit SingleInstance(QString folder);
  ~SingleInstance() override;

  // Waits (briefly, before the event loop runs) for a run that is starting
  // at the same moment to listen.
  Claim claim();

 Q_SIGNALS:
  // Another start handed over: the window should come forward.
  void activationRequested();

 private:
  bool tryHandOver();
  void listen();
  void answer();

  QString m_folder;
  QString m_serverName;
  std::unique_ptr<QLockFile> m_lock;
  QLocalServer* m_server = nullptr;
};
