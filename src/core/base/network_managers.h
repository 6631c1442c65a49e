#pragma once

// Every network manager of the process is made here, so that each ends while
// the application object still exists. A manager left to static destruction
// outlived the application and the global thread pool: its own thread, still
// at work on a request, started host look-ups after both were gone and wrote
// through freed state as the process ended. A manager handed to deleteLater
// when no event loop runs any more never ended at all.
//
// So the first manager hooks the application's end: on aboutToQuit every
// manager still alive is handed to deleteLater (the event loop's clean-up
// deletes it), and as the application's destructor begins (a Qt post
// routine, which test programs that never run exec() pass through too) every
// one left is deleted. Either way its replies go with it; a coroutine
// awaiting one of them is never resumed. From aboutToQuit on none is made,
// and none is made without an application: a caller then gets nullptr and
// fails its request as cancelled. A manager made on a thread of its own
// (a test's small-stack thread) belongs to that thread and ends with it.
// scripts/check-layers refuses a manager made anywhere else in src/.

#include <QList>
#include <QPointer>

class QNetworkAccessManager;

// Owns one network manager, made on first use. Hands it to deleteLater when
// dropped (a reply may still be finishing on it); the application's end ends
// it sooner.
class NetworkManager final {
 public:
  NetworkManager();
  ~NetworkManager();
  NetworkManager(const NetworkManager&) = delete;
  NetworkManager& operator=(const NetworkManager&) = delete;

  // The manager, or nullptr when there is none: no application, the
  // application quitting or gone, or this one ended with it.
  QNetworkAccessManager* get();

 private:
  QPointer<QNetworkAccessManager> m_manager;
  bool m_made = false;
};

namespace network_managers {
// Deletes every manager still alive, with its replies. Runs by itself as the
// application ends; not from a reply's own continuation.
void endAll();
// The managers alive now (tests).
QList<QNetworkAccessManager*> alive();
}  // namespace network_managers
