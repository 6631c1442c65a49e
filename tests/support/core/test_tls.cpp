/*
 * Makes a self-signed certificate and its key by running the openssl tool, blocking until it ends.
 * Both files live in the object's temporary folder and go with it, so the object must outlive any
 * use of the paths from files().
 */
#include "support/core/test_tls.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>

TestCertificate::TestCertificate() {
  QProcess openssl;
  // Merged, so that readAll below also returns what openssl writes to its error output.
  openssl.setProcessChannelMode(QProcess::MergedChannels);
  openssl.start(
      QStringLiteral("openssl"),
      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
       m_dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
       m_dir.filePath(QStringLiteral("cert.pem"))});
  // A tool that cannot be started ends up here too: waitForFinished returns false and errorString
  // says why.
  if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
      openssl.exitCode() != 0) {
    m_error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAll()) +
              openssl.errorString();
    return;
  }
  m_valid = true;
}

dev::TlsFiles TestCertificate::files() const {
  return {m_dir.filePath(QStringLiteral("cert.pem")).toStdString(),
          m_dir.filePath(QStringLiteral("key.pem")).toStdString()};
}

void TestCertificate::trustInThisProcess() const {
  // This is a copy, so the added certificate counts only once the configuration is set back.
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.addCaCertificates(QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("cert.pem"))));
  QSslConfiguration::setDefaultConfiguration(configuration);
}
