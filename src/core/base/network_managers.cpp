#include "core/base/network_managers.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QThread>

#include <atomic>
#include <utility>
#include <vector>

namespace {

// Touched on the application's thread only, but for `closing`.
struct Managers {
  std::vector<QPointer<QNetworkAccessManager>> made;
  // The application whose end is hooked, and whether it is quitting.
  QCoreApplication* hooked = nullptr;
  std::atomic<bool> closing = false;
};

Managers& managers() {
  static Managers all;
  return all;
}

void onAboutToQuit() {
  Managers& all = managers();
  all.closing = true;
  // The signal may come from inside a reply's continuation (quit() called
  // there): the event loop's clean-up deletes them right after.
  for (const auto& manager : all.made) {
    if (manager) manager->deleteLater();
  }
}

void onApplicationEnd() {
  network_managers::endAll();
  // A later application (tests) hooks its own end.
  managers().hooked = nullptr;
  managers().closing = false;
}

bool onApplicationThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Whether a manager may be made or used now, hooking the application's end
// first. A manager made on a thread of its own belongs to that thread, whose
// end runs its deleteLater; it is not ended from here.
bool mayMake() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  if (!onApplicationThread()) return !managers().closing;
  Managers& all = managers();
  if (all.hooked != app) {
    all.hooked = app;
    all.closing = false;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &onAboutToQuit);
    qAddPostRoutine(&onApplicationEnd);
  }
  return !all.closing;
}

}  // namespace

NetworkManager::NetworkManager() = default;

NetworkManager::~NetworkManager() {
  if (m_manager) m_manager->deleteLater();
}

QNetworkAccessManager* NetworkManager::get() {
  if (!mayMake()) return nullptr;
  if (!m_made) {
    m_made = true;
    m_manager = new QNetworkAccessManager();
    if (!onApplicationThread()) return m_manager;
    Managers& all = managers();
    std::erase_if(all.made, [](const QPointer<QNetworkAccessManager>& manager) { return manager.isNull(); });
    all.made.emplace_back(m_manager);
  }
  return m_manager;
}

void network_managers::endAll() {
  const auto made = std::exchange(managers().made, {});
  for (const auto& manager : made) delete manager.data();
}

QList<QNetworkAccessManager*> network_managers::alive() {
  QList<QNetworkAccessManager*> found;
  for (const auto& manager : managers().made) {
    if (manager) found.append(manager.data());
  }
  return found;
}
