// A program that ends while requests are under way ends its network managers
// while the application object still exists, never in static destruction: a
// manager that outlived the application had its thread start host look-ups
// after the global thread pool was gone, and the process crashed after all
// its tests had passed. Each case runs this program again as a child that
// holds two requests at the development service's gate and ends; the child
// watches every network manager it made and fails with its own status when
// one ends late.
#include "core/auth/auth_api_service.h"
#include "core/base/network_managers.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/platform/key_value_store.h"
#include "core/platform/secret_store.h"
#include "dev_service.h"
#include "support/core/memory_key_value_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const char* const kEndingVariable = "QUORVANE_TEARDOWN_CHILD";
int g_watched = 0;

void failNow(const char* what, int status) {
  std::fprintf(stdout, "%s\n", what);
  std::fflush(stdout);
  std::_Exit(status);
}

// Counts `manager` until it is destroyed, which must happen while the
// application object still exists.
void watch(QNetworkAccessManager* manager) {
  ++g_watched;
  QObject::connect(manager, &QObject::destroyed, [] {
    if (!QCoreApplication::instance()) failNow("a network manager outlived the application", 3);
    --g_watched;
  });
}

void checkNoneLeft() {
  if (g_watched != 0) failNow("a network manager was left to static destruction", 4);
}

}  // namespace

class TestNetworkTeardown : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void endsWithTheApplication_data() {
    QTest::addColumn<QString>("ending");
    // As every test program ends: no event loop ever ran.
    QTest::newRow("test program ends") << QStringLiteral("returns");
    // As the application ends when its window is closed.
    QTest::newRow("event loop quits") << QStringLiteral("quits");
  }

  void endsWithTheApplication() {
    QFETCH(QString, ending);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kEndingVariable), ending);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // In a test batch the program runs the test its first argument names.
    QStringList arguments{QStringLiteral("heldRequestsAtTheEnd")};
    const QString program = QCoreApplication::applicationFilePath();
    if (QFileInfo(program).fileName() != QCoreApplication::applicationName())
      arguments.prepend(QCoreApplication::applicationName());
    child.start(program, arguments);
    QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 120'000);
    const QByteArray output = child.readAll();
    QVERIFY2(output.contains("held 2 requests"), output.constData());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
  }

  // The child's part: two requests held at the gate of a service that
  // outlives the program, one on the process's API client, one on a
  // sign-in flow's client already dropped (its manager handed to
  // deleteLater), then the program ends as the variable says.
  void heldRequestsAtTheEnd() {
    const QString ending = qEnvironmentVariable(kEndingVariable);
    if (ending.isEmpty()) QSKIP("the child process of endsWithTheApplication");
    KeyValueStore::setInstance(std::make_unique<MemoryKeyValueStore>());
    SecretStore::setInstance(std::make_unique<InMemorySecretStore>());
    // Never stopped: stopping would let the held requests go.
    auto* service = new dev::DevService();
    service->start(0);
    AppConfig::setServerBaseUrlForTesting(QString::fromStdString(service->baseUrl()));
    dev::Fault held{"", "/api/v1/auth/(me|flows)", 0, "", "application/json", 0, -1};
    held.gate = std::make_shared<dev::FaultGate>();
    service->addFault(held);

    auto request = ApiClient::instance().get(QStringLiteral("/auth/me"));
    auto flow = std::make_unique<AuthApiService>();
    auto flowStart = flow->startFlow(false);
    QTRY_COMPARE(held.gate->held(), 2);
    const auto managers = network_managers::alive();
    for (QNetworkAccessManager* manager : managers) watch(manager);
    QVERIFY(managers.contains(ApiClient::instance().network()));
    flow.reset();
    // Runs after the application object is gone, before static destruction.
    std::atexit(&checkNoneLeft);
    std::fprintf(stdout, "held %d requests on %d network managers\n", held.gate->held(), g_watched);
    std::fflush(stdout);

    if (ending == QLatin1String("quits")) {
      QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
      QCoreApplication::exec();
      if (g_watched != 0) failNow("a network manager outlived the event loop", 5);
      QVERIFY(!ApiClient::instance().network());
    }
  }
};

QTEST_GUILESS_MAIN(TestNetworkTeardown)
#include "tst_network_teardown.moc"
