// The production secret store on a machine without a secret service: the
// session still works for the run, and the log says why once, in words a
// user can act on, instead of a warning with "Unknown error" at every read.

#include "core/base/logger.h"
#include "core/net/session_store.h"
#include "core/platform/secret_store.h"
#include "support/core/await.h"

#include <QTemporaryDir>
#include <QTest>

class TestSecretStore : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void withoutASessionBusTheTokenLivesForTheRunAndTheLogSaysSoOnce() {
    QTemporaryDir runtime;  // no "bus" socket in it
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QStringList warnings;
    AppLogger::setSinkForTesting([&warnings](LogLevel level, const QString& line) {
      if (level == LogLevel::warning || level == LogLevel::error) warnings << line;
    });
    SecretStore::setInstance(std::make_unique<KeychainSecretStore>(QStringLiteral("QuorvaneTest")));

    SessionStore session;
    auto none = awaitTask(session.getAccessToken());
    QVERIFY2(none.ok(), qPrintable(none.errorText()));
    QCOMPARE(none.get(), std::nullopt);
    auto saved = awaitTask(session.saveAccessToken(QStringLiteral("t0k3n")));
    QVERIFY2(saved.ok(), qPrintable(saved.errorText()));
    auto read = awaitTask(session.getAccessToken());
    QCOMPARE(read.get(), std::optional<QString>(QStringLiteral("t0k3n")));
    auto cleared = awaitTask(session.clearAccessToken());
    QVERIFY(cleared.ok());
    QCOMPARE(awaitTask(session.getAccessToken()).get(), std::nullopt);

    AppLogger::setSinkForTesting({});
    SecretStore::setInstance(nullptr);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("No secret service on this machine")),
             qPrintable(warnings[0]));
    QVERIFY(warnings[0].contains(QStringLiteral("this run only")));
    QVERIFY(!warnings[0].contains(QStringLiteral("t0k3n")));
  }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secret_store.moc"
