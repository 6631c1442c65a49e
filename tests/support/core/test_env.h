#pragma once

// A clean world for one test: a temporary preference file, an in-memory
// secret store, a settable clock and, on request, a development service with
// the application pointed at it.

#include "core/platform/clock.h"
#include "core/platform/key_value_store.h"
#include "core/platform/secret_store.h"
#include "dev_service.h"

#include <QTemporaryDir>

#include <memory>

class TestEnv {
 public:
  // withService: start a development service on a free loopback port and make
  // it the server of AppConfig. seedDemo: add the demo accounts and data.
  explicit TestEnv(bool withService = true, bool seedDemo = true);
  ~TestEnv();

  // The usual start of a service test: a fresh API client and session
  // status, the development service with its demo data, the demo learner
  // signed in.
  static std::unique_ptr<TestEnv> signedIn();

  dev::DevService& service() { return *m_service; }
  InMemorySecretStore& secrets() { return *m_secrets; }
  KeyValueStore& prefs() { return KeyValueStore::instance(); }
  SettableClock& clock() { return *m_clock; }
  QString tempPath() const { return m_dir.path(); }

  // Signs an account of the development service in by storing a fresh token.
  QString signIn(const std::string& email = dev::DevService::demoEmail());
  std::string userId(const std::string& email = dev::DevService::demoEmail());

  // A request sent now through the process's API client, and its answer
  // handled: the later event that a check of something not happening waits
  // for. What the client sent before has gone out ahead of it, and what the
  // event loop held before has run. Its path is no route's, so the service
  // leaves it out of the requests it records. False when no answer came.
  static bool roundTrip();

 private:
  QTemporaryDir m_dir;
  std::unique_ptr<dev::DevService> m_service;
  InMemorySecretStore* m_secrets = nullptr;
  SettableClock* m_clock = nullptr;
};
