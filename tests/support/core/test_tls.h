#pragma once

// A throwaway certificate for 127.0.0.1, made with the openssl tool when a
// test starts and trusted only by that test's process, so the development
// service can serve https addresses without any seam in the application.

#include "dev_service.h"

#include <QTemporaryDir>

class TestCertificate {
 public:
  TestCertificate();
  bool isValid() const { return m_valid; }
  QString error() const { return m_error; }
  dev::TlsFiles files() const;
  // Adds the certificate to this process's default TLS configuration.
  void trustInThisProcess() const;

 private:
  QTemporaryDir m_dir;
  bool m_valid = false;
  QString m_error;
};
