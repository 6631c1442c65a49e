/*
 * Tests an app update from its manifest to the started installer: AppRelease::fromJson accepts or
 * refuses a manifest, AppUpdateService::checkForUpdate turns it into an offer, and install
 * downloads, verifies and launches that offer. Methods ending in _data fill a table, and Qt Test
 * runs the method of the same name once per row. The check tests talk to the service inside a
 * TestEnv; the install tests use an UpdateServer, whose check() yields the offer that install
 * takes, so the feed must be set up before check(). The launcher instance, the timeout scale and
 * the log sink are shared by the whole process, so cleanup() and LogCapture put them back.
 */
#include "core/base/file_sha256.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/config/app_config.h"
#include "core/platform/process_launcher.h"
#include "core/updates/app_release.h"
#include "core/updates/app_update_service.h"
#include "core/updates/installer_signature.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/core/update_server.h"
#include "update_feed.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// 64 hexadecimal characters, the length of a SHA-256 written as text, so the base manifest passes
// the digest check. It is lower case on purpose: the accepted rows compare against it.
const std::string kDigest(64, 'a');

// Table rows write JSON with single quotes, which read better in C++ strings.
Json fromQuoted(QString text) {
  // The text is taken by value, so replacing in place leaves the caller's string alone. Every
  // single quote is turned, so a row cannot carry an apostrophe inside a value.
  return Json::parse(text.replace(QLatin1Char('\''), QLatin1Char('"')).toStdString());
}

// Gives a manifest that fromJson accepts. Tests change a fresh one, so a refusal can be put down
// to that change. The blanks and the newline around the notes are there for
// manifestFieldsAndDefaults, which expects them trimmed.
Json baseManifest() {
  Json artifact{{"url", "https://downloads.quorvane.test/setup.exe"}, {"sha256", kDigest}, {"size", 1234}};
  return Json{{"schemaVersion", 1},         {"channel", "production"},
              {"version", "1.2.0"},         {"build", 43},
              {"minimumBuild", 0},          {"publishedAt", "2026-12-01T09:00:00Z"},
              {"notes", "  Faster sync\n"}, {"artifacts", {{"windows-x64", artifact}}}};
}

// Collects what AppLogger writes while the object lives. The sink holds a bare pointer to this
// object, so it must not be copied or moved; the destructor takes the sink out before the list
// goes away. Tests create it after their TestEnv or UpdateServer, so it is destroyed first and
// does not collect what those log while closing.
struct LogCapture {
  QList<std::pair<LogLevel, QString>> lines;
  LogCapture() {
    AppLogger::setSinkForTesting([this](LogLevel level, const QString& line) {
      lines.append({level, line});
    });
  }
  ~LogCapture() { AppLogger::setSinkForTesting(nullptr); }
  // Compares the level for equality, so an empty result says nothing about lines logged at other
  // levels.
  QStringList warnings() const {
    QStringList out;
    for (const auto& [level, line] : lines) {
      if (level == LogLevel::warning) out << line;
    }
    return out;
  }
};

}  // namespace

class TestAppUpdate : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this after every test function and every data row, also when a failed check has
  // returned early. A shortened timeout or a replaced launcher therefore cannot reach the next
  // test, and tests need not undo them on each exit.
  void cleanup() {
    ProcessLauncher::setInstance(nullptr);
    AppConfig::setTimeoutScaleForTesting(1.0);
  }

  // ---- manifest

  void manifestValidation_data() {
    // A merge patch replaces the members it names, descends into objects and removes a member
    // whose value is null. So {'build': null} tests a missing build, and {'artifacts':
    // {'windows-x64': {'size': 0}}} spoils the size while url and digest stay valid.
    QTest::addColumn<QString>("patch");  // JSON merge patch applied to a valid manifest
    QTest::addColumn<QString>("error");  // empty: accepted
    const QString badManifest = QStringLiteral("Invalid update manifest");
    const QString badArtifact = QStringLiteral("Invalid update artifact");
    QTest::newRow("valid") << "{}" << QString();
    QTest::newRow("schema 2") << "{'schemaVersion': 2}" << QStringLiteral("Unsupported update manifest");
    QTest::newRow("schema missing") << "{'schemaVersion': null}"
                                    << QStringLiteral("Unsupported update manifest");
    QTest::newRow("schema as text") << "{'schemaVersion': '1'}"
                                    << QStringLiteral("Unsupported update manifest");
    QTest::newRow("version of two numbers") << "{'version': '1.2'}" << badManifest;
    QTest::newRow("version with suffix") << "{'version': '1.2.0-beta'}" << badManifest;
    // The doubled backslash reaches the JSON parser as an escape, which turns it into a real
    // newline. The row catches a version check that tolerates a line end after the last number.
    QTest::newRow("version with newline") << "{'version': '1.2.0\\n'}" << badManifest;
    QTest::newRow("build missing") << "{'build': null}" << badManifest;
    QTest::newRow("build negative") << "{'build': -1}" << badManifest;
    // A wrong type and a wrong range are reported differently: text names the offending key, while
    // -1 in the row above gives the general message.
    QTest::newRow("build as text") << "{'build': '43'}"
                                   << QStringLiteral("Update manifest value \"build\" is not a number");
    // Accepted rows must parse to build 43, so this one proves that 43.9 is cut and not rounded to
    // 44.
    QTest::newRow("build fraction is cut") << "{'build': 43.9}" << QString();
    QTest::newRow("minimum build negative") << "{'minimumBuild': -2}" << badManifest;
    QTest::newRow("publishedAt missing") << "{'publishedAt': null}" << badManifest;
    QTest::newRow("publishedAt unparseable") << "{'publishedAt': 'last Tuesday'}" << badManifest;
    QTest::newRow("artifacts missing") << "{'artifacts': null}" << badManifest;
    QTest::newRow("artifacts not an object") << "{'artifacts': []}" << badManifest;
    // The merge adds this text member beside windows-x64, which stays usable. A member that is not
    // an object is passed over instead of spoiling the manifest.
    QTest::newRow("non-object member skipped") << "{'artifacts': {'notes': 'see site'}}" << QString();
    // The test compares the parsed digest with kDigest, 64 small letters, so the capitals must be
    // converted by the parser and not merely let through.
    QTest::newRow("upper-case digest")
        << ("{'artifacts': {'windows-x64': {'sha256': '" + QString(64, QLatin1Char('A')) + "'}}}")
        << QString();
    QTest::newRow("digest of 63") << ("{'artifacts': {'windows-x64': {'sha256': '" +
                                      QString(63, QLatin1Char('a')) + "'}}}")
                                  << badArtifact;
    // The length is right here, and g is the first letter past the hexadecimal digits, so only a
    // check of the characters can refuse it.
    QTest::newRow("digest not hex") << ("{'artifacts': {'windows-x64': {'sha256': '" +
                                        QString(64, QLatin1Char('g')) + "'}}}")
                                    << badArtifact;
    QTest::newRow("http url") << "{'artifacts': {'windows-x64': {'url': 'http://x.test/setup.exe'}}}"
                              << badArtifact;
    QTest::newRow("url missing") << "{'artifacts': {'windows-x64': {'url': null}}}" << badArtifact;
    QTest::newRow("size 0") << "{'artifacts': {'windows-x64': {'size': 0}}}" << badArtifact;
    QTest::newRow("size missing") << "{'artifacts': {'windows-x64': {'size': null}}}" << badArtifact;
    QTest::newRow("size as text") << "{'artifacts': {'windows-x64': {'size': '1234'}}}"
                                  << QStringLiteral("Update manifest value \"size\" is not a number");
    // The merge leaves windows-x64 valid, yet the whole manifest is refused: an object among the
    // artifacts must be well formed whatever its platform.
    QTest::newRow("bad artifact of another platform")
        << "{'artifacts': {'macos-arm64': {'url': 'ftp://x.test/a', 'sha256': '00', 'size': 0}}}"
        << badArtifact;
  }
  // Refusals arrive as an AppException, so each row has two ways to fail: a bad manifest that is
  // accepted stops at the first check in the try block, and a good one that is refused compares
  // its message with the empty text in the catch block.
  void manifestValidation() {
    QFETCH(QString, patch);
    QFETCH(QString, error);
    Json manifest = baseManifest();
    manifest.merge_patch(fromQuoted(patch));
    try {
      const AppRelease release = AppRelease::fromJson(manifest);
      QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("accepted, expected ") + error));
      QCOMPARE(release.build, 43);
      QCOMPARE(release.artifacts.value(QStringLiteral("windows-x64")).sha256,
               QString::fromStdString(kDigest));
    } catch (const AppException& e) {
      // Compares the whole message, so a change of wording in fromJson has to be made in the table
      // as well.
      QCOMPARE(e.message(), error);
    }
  }

  void manifestFieldsAndDefaults() {
    Json manifest = baseManifest();
    // Both members are optional, unlike build or publishedAt, which the table above requires:
    // without them the release is for production and its minimum build is 0.
    manifest.erase("channel");
    manifest.erase("minimumBuild");
    const AppRelease release = AppRelease::fromJson(manifest);
    QCOMPARE(release.channel, QStringLiteral("production"));
    QCOMPARE(release.minimumBuild, 0);
    QCOMPARE(release.version, QStringLiteral("1.2.0"));
    QCOMPARE(release.notes, QStringLiteral("Faster sync"));
    const AppReleaseArtifact artifact = release.artifacts.value(QStringLiteral("windows-x64"));
    QCOMPARE(artifact.url, QStringLiteral("https://downloads.quorvane.test/setup.exe"));
    QCOMPARE(artifact.size, 1234);
  }

  void newerRelease_data() {
    // Table values are stored with their exact type, so the rows write qint64(42); a plain 42
    // would be an int and would not fit the column.
    QTest::addColumn<qint64>("build");
    QTest::addColumn<QString>("version");
    QTest::addColumn<qint64>("runningBuild");
    QTest::addColumn<QString>("runningVersion");
    QTest::addColumn<bool>("newer");
    // The build decides first. Versions are looked at only when the builds are equal, so 9.0.0
    // with build 41 is not newer than 1.0.0 with build 42.
    QTest::newRow("lower build, far higher version")
        << qint64(41) << "9.0.0" << qint64(42) << "1.0.0" << false;
    QTest::newRow("higher build, lower version") << qint64(43) << "0.1.0" << qint64(42) << "1.0.0" << true;
    // The parts are compared as numbers: 10 is above 9, whereas a comparison as text would put
    // "10" before "9" and miss the update.
    QTest::newRow("same build, numeric compare") << qint64(42) << "1.5.10" << qint64(42) << "1.5.9" << true;
    // 1.5 is read as 1.5.0, which makes both sides equal, and equal is not newer.
    QTest::newRow("same build, missing part is 0") << qint64(42) << "1.5.0" << qint64(42) << "1.5" << false;
    QTest::newRow("same build, same version") << qint64(42) << "1.5.0" << qint64(42) << "1.5.0" << false;
    QTest::newRow("same build, older version") << qint64(42) << "1.4.9" << qint64(42) << "1.5.0" << false;
    // The x counts as 0, so 1.5.1 is compared with 1.5.0 and wins by its last part.
    QTest::newRow("non-numeric part counts 0") << qint64(42) << "1.5.1" << qint64(42) << "1.5.x" << true;
  }
  void newerRelease() {
    QFETCH(qint64, build);
    QFETCH(QString, version);
    QFETCH(qint64, runningBuild);
    QFETCH(QString, runningVersion);
    QFETCH(bool, newer);
    // The comparison needs only the build and the version of the release; the running side comes
    // in as arguments, so no service or settings are involved.
    AppRelease release;
    release.build = build;
    release.version = version;
    QCOMPARE(release.isNewerThan(runningBuild, runningVersion), newer);
  }

  // ---- check against the development service

  void checkOffersANewerBuild() {
    TestEnv env;
    // This is a reference into the service's own module, so values set before the check shape the
    // manifest that the service answers with.
    auto& feed = env.service().module<dev::UpdateFeed>();
    feed.version = "1.3.0";
    feed.build = 43;
    feed.notes = "Faster sync";
    AppUpdateService service;
    // The running build goes in as text and must come out of the offer as the number 42.
    service.setRunningVersionForTesting(QStringLiteral("1.2.0"), QStringLiteral("42"));
    const auto offer = awaitTask(service.checkForUpdate());
    // Two levels are checked here: ok() says that the task ended without an error, has_value()
    // that it found an update. The value may be read only after both, and a failed QVERIFY leaves
    // the test before that happens.
    QVERIFY(offer.ok());
    QVERIFY(offer.get().has_value());
    const AppUpdateAvailable& update = *offer.get();
    QCOMPARE(update.release.version, QStringLiteral("1.3.0"));
    QCOMPARE(update.currentVersion, QStringLiteral("1.2.0"));
    QCOMPARE(update.currentBuild, 42);
    QVERIFY(!update.mandatory());
    // Calculated from the installer's bytes, so the digest in the offer must belong to the file
    // that the feed would serve.
    QCOMPARE(update.artifact.sha256, QString::fromStdString(dev::sha256Hex(feed.installer)));
    // The path is a pattern, hence the escaped dot. One check must ask for the manifest exactly
    // once.
    QCOMPARE(env.service().requestsTo("GET", "/downloads/current/update-manifest\\.json").size(), 1u);
  }

  // Lists ordinary reasons for having no offer. They differ from the failed checks further down in
  // that the log must stay free of warnings.
  void noOfferWhen_data() {
    QTest::addColumn<QString>("patch");
    QTest::addColumn<QString>("runningBuild");
    QTest::newRow("same build") << "{'build': 42}"
                                << "42";
    QTest::newRow("other channel") << "{'channel': 'beta'}"
                                   << "42";
    // The null removes the Windows artifact, while the Linux one is well formed, so parsing
    // succeeds and the missing platform is the only reason left for no offer.
    QTest::newRow("no windows artifact")
        << "{'artifacts': {'windows-x64': null, 'linux-x64': {'url': 'https://x.test/a', 'sha256': '" +
               QString(64, QLatin1Char('b')) + "', 'size': 5}}}"
        << "42";
    QTest::newRow("answer not an object") << "[1, 2]"
                                          << "42";
  }
  void noOfferWhen() {
    QFETCH(QString, patch);
    QFETCH(QString, runningBuild);
    TestEnv env;
    const Json patchJson = fromQuoted(patch);
    // Starts from what the feed would serve and raises it to build 43, which is newer than the
    // running 42. Each row then takes away one condition for an offer.
    Json manifest = dev::buildUpdateManifest(env.service(), dev::UpdateFeed());
    manifest["build"] = 43;
    // An object is merged into the manifest; any other value, such as [1, 2], becomes the whole
    // answer.
    if (patchJson.is_object()) {
      manifest.merge_patch(patchJson);
    } else {
      manifest = patchJson;
    }
    env.service().module<dev::UpdateFeed>().manifest = manifest;
    LogCapture log;
    AppUpdateService service;
    service.setRunningVersionForTesting(QStringLiteral("1.0.0"), runningBuild);
    const auto offer = awaitTask(service.checkForUpdate());
    QVERIFY(offer.ok());
    QVERIFY(!offer.get().has_value());
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join(QLatin1Char('\n'))));
  }

  // Skipping hides one build, not later ones: with 43 on offer, a stored 43 hides it and a stored
  // 41 does not. A minimum build above the running 42 makes the update mandatory, and then the
  // stored value no longer counts.
  void skipRules_data() {
    QTest::addColumn<qint64>("minimumBuild");
    QTest::addColumn<QString>("stored");  // empty: nothing stored
    QTest::addColumn<bool>("offered");
    QTest::newRow("optional, nothing skipped") << qint64(0) << "" << true;
    QTest::newRow("optional, this build skipped") << qint64(0) << "43" << false;
    QTest::newRow("optional, older build skipped") << qint64(0) << "41" << true;
    QTest::newRow("mandatory, this build skipped") << qint64(43) << "43" << true;
    QTest::newRow("mandatory, stored value not whole") << qint64(43) << "forty-three" << true;
    // Although 43.0 equals 43 as a number, the stored text has to be a whole number to count as a
    // skipped build, so the update is offered.
    QTest::newRow("optional, stored value not whole") << qint64(0) << "43.0" << true;
  }
  void skipRules() {
    QFETCH(qint64, minimumBuild);
    QFETCH(QString, stored);
    QFETCH(bool, offered);
    TestEnv env;
    auto& feed = env.service().module<dev::UpdateFeed>();
    feed.build = 43;
    feed.minimumBuild = minimumBuild;
    // Stored as text so that malformed values can be tried as well. The key must be the one that
    // skip() writes, which skipStoresTheBuild reads back.
    if (!stored.isEmpty()) env.prefs().setString(QStringLiteral("skipped_app_update_build"), stored);
    AppUpdateService service;
    service.setRunningVersionForTesting(QStringLiteral("1.0.0"), QStringLiteral("42"));
    const auto offer = awaitTask(service.checkForUpdate());
    QVERIFY(offer.ok());
    QCOMPARE(offer.get().has_value(), offered);
    // Without an offer there is nothing to dereference, hence the condition. A minimum of 43 is
    // above the running 42 and gives a mandatory update; a minimum of 0 does not.
    if (offered) QCOMPARE(offer.get()->mandatory(), minimumBuild > 42);
  }

  void skipStoresTheBuild() {
    TestEnv env(false);
    AppUpdateService service;
    AppUpdateAvailable update;
    // Nothing but the build is filled in, so skip() must get by with that alone.
    update.release.build = 57;
    service.skip(update);
    QCOMPARE(env.prefs().getInt(QStringLiteral("skipped_app_update_build")), 57);
  }

  // The rows fail at three different stages: the manifest's content, the HTTP status and the JSON
  // syntax. All must look the same to the caller.
  void failedChecksAreLoggedAndOfferNothing_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("schema 2") << 200 << "{'schemaVersion': 2}"
                              << "Unsupported update manifest";
    QTest::newRow("server error") << 503 << "{'detail': 'down'}"
                                  << "HTTP 503";
    QTest::newRow("not JSON") << 200 << "<html>maintenance</html>"
                              << "The update manifest is not valid JSON";
  }
  void failedChecksAreLoggedAndOfferNothing() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, error);
    TestEnv env;
    env.service().addFault(dev::Fault{"GET", "/downloads/current/update-manifest\\.json", status,
                                      body.replace(QLatin1Char('\''), QLatin1Char('"')).toStdString()});
    LogCapture log;
    // No running version is set, because each row fails before there is a release to compare it
    // with.
    AppUpdateService service;
    const auto offer = awaitTask(service.checkForUpdate());
    // The failure is not handed to the caller: the task succeeds without an offer, and the warning
    // checked below is what remains of the error.
    QVERIFY(offer.ok());
    QVERIFY(!offer.get().has_value());
    const QStringList warnings = log.warnings();
    // Has to come before warnings[0] is read, since a mismatch returns from the test and so
    // protects the index.
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings[0].contains(QStringLiteral("App update check failed")));
    QVERIFY2(warnings[0].contains(QStringLiteral("error: ") + error), qPrintable(warnings[0]));
    QVERIFY(warnings[0].contains(QStringLiteral("stackTrace: ")));
  }

  void slowManifestTimesOut() {
    TestEnv env;
    AppConfig::setTimeoutScaleForTesting(0.02);  // 10 s -> 200 ms
    dev::Fault stalled{"GET", "/downloads/.*", 0, "", "application/json", 0, 1};
    // The gate must be in place before addFault is called; the pointer then lets the service and
    // this test work with the same gate.
    stalled.gate = std::make_shared<dev::FaultGate>();
    env.service().addFault(stalled);
    LogCapture log;
    AppUpdateService service;
    const auto offer = awaitTask(service.checkForUpdate());
    QVERIFY(offer.ok());
    QVERIFY(!offer.get().has_value());
    // Given up while the manifest's answer is still held.
    QCOMPARE(stalled.gate->held(), 1);
    QCOMPARE(log.warnings().size(), 1);
    // Lets the held answer go before the service is torn down at the end of the test.
    stalled.gate->open();
  }

  // ---- install over https from the development service

  void installDownloadsVerifiesAndStarts() {
    UpdateServer served;
    QVERIFY2(served.ok(), qPrintable(served.error()));
    served.feed().chunked = true;  // no length reported: progress follows the manifest's size
    // The offer carries the digest and size announced at this moment, so later changes to the feed
    // would not alter what install expects.
    const std::optional<AppUpdateAvailable> offer = served.check();
    QVERIFY(offer);
    QVERIFY(offer->artifact.url.startsWith(QStringLiteral("https://127.0.0.1:")));

    QList<std::pair<double, QString>> progress;
    // The callback writes to a local list by reference, which holds because awaitTask returns only
    // when the install has finished.
    const auto installed =
        awaitTask(served.updates.install(*offer, [&progress](double fraction, const QString& status) {
          progress.append({fraction, status});
        }));
    QVERIFY2(installed.ok(), qPrintable(installed.errorText()));

    const QString path = AppUpdateService::installerPath(43);
    // The path is compared as text, so the separators matter: it has to be in native form, as it
    // is also the program name given to the launcher.
    QCOMPARE(path, QDir::toNativeSeparators(QDir::tempPath() + QStringLiteral("/Quorvane-43-setup.exe")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(), served.feed().installer);
    QCOMPARE(served.launcher->launches.size(), 1);
    QCOMPARE(served.launcher->launches[0].program, path);
    QCOMPARE(served.launcher->launches[0].arguments,
             QStringList({QStringLiteral("/SP-"), QStringLiteral("/SILENT"),
                          QStringLiteral("/CLOSEAPPLICATIONS"), QStringLiteral("/RESTARTAPPLICATIONS")}));

    // Needs at least one download report besides the two closing ones, and protects the index
    // size() - 3 used below.
    QVERIFY(progress.size() >= 3);
    double last = 0;
    // Stops before the last two entries, which belong to verifying and starting: with five reports
    // it looks at 0, 1 and 2. Equal fractions in a row are allowed, falling ones are not.
    for (qsizetype i = 0; i + 2 < progress.size(); ++i) {
      QVERIFY(progress[i].first >= last && progress[i].first <= 1.0);
      QVERIFY(progress[i].second.startsWith(QStringLiteral("Downloading update… ")));
      last = progress[i].first;
    }
    // The download must close with a full 100% before the last two steps, which change the text
    // while the fraction stays at 1.0.
    QCOMPARE(progress[progress.size() - 3].second, QStringLiteral("Downloading update… 100%"));
    QCOMPARE(progress[progress.size() - 2], std::make_pair(1.0, QStringLiteral("Verifying update…")));
    QCOMPARE(progress.last(), std::make_pair(1.0, QStringLiteral("Starting installer…")));
  }

  // The digest of a large installer must not freeze the window: it runs on
  // a worker thread while the UI thread's event loop goes on.
  void digestRunsOffTheUiThread() {
    UpdateServer served;
    QVERIFY2(served.ok(), qPrintable(served.error()));
    const std::optional<AppUpdateAvailable> offer = served.check();
    QVERIFY(offer);
    QThread* const uiThread = QThread::currentThread();
    // Starts as true so that the test also fails if the digest function is never called. Both
    // flags are atomic because one thread writes them while the other reads.
    std::atomic<bool> onUiThread{true};
    std::atomic<bool> release{false};
    served.updates.setDigestForTesting([&](const QString& path) {
      // Set before the waiting loop, whose condition includes it: a digest that runs on the UI
      // thread leaves the loop at once, and the test fails at its check instead of blocking.
      onUiThread = QThread::currentThread() == uiThread;
      // Hold until the UI thread has shown that its event loop still runs;
      // the limit only ends a run whose UI thread is blocked, which the
      // check of `release` below then names.
      const QDeadlineTimer limit(quorvane_tests::scaledWait(10000));
      while (!release && !onUiThread && !limit.hasExpired()) QThread::msleep(5);
      // Returns the real digest, since the install goes on to the launch only if it matches the
      // manifest.
      return sha256HexOfFile(path);
    });
    // Fires only if the event loop runs while awaitTask waits, so the flag turning true is the
    // proof that the UI thread was not blocked.
    QTimer::singleShot(50, [&] { release = true; });
    const auto installed = awaitTask(served.updates.install(*offer, nullptr));
    QVERIFY2(installed.ok(), qPrintable(installed.errorText()));
    QVERIFY(!onUiThread);
    QVERIFY(release);
    QCOMPARE(served.launcher->launches.size(), 1);
  }

  // Only the result 0 gives a trusted verdict. The values carry a u because the column is unsigned
  // and table values are not converted.
  void signatureVerdicts_data() {
    QTest::addColumn<quint32>("result");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("reason");
    QTest::newRow("valid") << 0u << true << "signed by a trusted publisher";
    QTest::newRow("unsigned") << 0x800B0100u << false << "not signed";
    QTest::newRow("untrusted root") << 0x800B0109u << false << "signature does not chain to a trusted root";
    QTest::newRow("distrusted") << 0x800B0111u << false << "signature not trusted on this computer";
    QTest::newRow("revoked") << 0x800B010Cu << false << "signing certificate revoked";
    QTest::newRow("changed after signing") << 0x80096010u << false << "file changed after signing";
    // A code without wording of its own falls back to a general reason that includes the code in
    // hexadecimal, so it can still be looked up from the log.
    QTest::newRow("unknown") << 0x80004005u << false << "signature check failed (0x80004005)";
  }
  void signatureVerdicts() {
    QFETCH(quint32, result);
    QFETCH(bool, trusted);
    QFETCH(QString, reason);
    const InstallerSignature verdict = installerSignatureFromTrustResult(result);
    QCOMPARE(verdict.trusted, trusted);
    QCOMPARE(verdict.reason, reason);
  }

  // An installer whose signature is missing or untrusted is deleted and
  // never started, whatever its digest.
  void installRefusesAnUntrustedSignature() {
    UpdateServer served;
    QVERIFY2(served.ok(), qPrintable(served.error()));
    const std::optional<AppUpdateAvailable> offer = served.check();
    QVERIFY(offer);
    LogCapture log;
    QString checked;
    // Replaces only the signature check; digest and size stay correct, so nothing else can stop
    // the install. Keeping the path shows that the file examined is the one that would have been
    // started.
    served.updates.setSignatureCheckForTesting([&checked](const QString& path) {
      checked = path;
      return installerSignatureFromTrustResult(0x800B0100u);
    });
    QList<QString> statuses;
    const auto installed =
        awaitTask(served.updates.install(*offer, [&](double, const QString& status) { statuses << status; }));
    QVERIFY(installed.failed());
    // The caller gets one fixed text whatever the verdict; the particular reason, "not signed", is
    // looked for in the log at the end.
    QCOMPARE(installed.errorText(), QString::fromLatin1(AppUpdateService::kUntrustedInstaller));
    QCOMPARE(checked, AppUpdateService::installerPath(43));
    QVERIFY(served.launcher->launches.isEmpty());
    QVERIFY(!QFile::exists(AppUpdateService::installerPath(43)));
    QVERIFY(!statuses.contains(QStringLiteral("Starting installer…")));
    QVERIFY(log.warnings().join('\n').contains(QStringLiteral("not signed")));
  }

  void installRefusesWhatFailsVerification_data() {
    QTest::addColumn<QString>("digest");  // empty: the installer's own
    // Added to the installer's true length in the manifest: 10 announces ten bytes more than the
    // server sends, -10 ten fewer.
    QTest::addColumn<qint64>("sizeChange");
    // The digest is well formed, so the manifest is accepted and an offer is made; the mismatch
    // can only show after the download.
    QTest::newRow("wrong digest") << QString(64, QLatin1Char('0')) << qint64(0);
    QTest::newRow("fewer bytes than announced") << QString() << qint64(10);
    QTest::newRow("more bytes than announced") << QString() << qint64(-10);
  }
  void installRefusesWhatFailsVerification() {
    QFETCH(QString, digest);
    QFETCH(qint64, sizeChange);
    UpdateServer served;
    QVERIFY2(served.ok(), qPrintable(served.error()));
    if (!digest.isEmpty()) served.feed().sha256 = digest.toStdString();
    // The length is converted to a signed type first, so that adding -10 is ordinary signed
    // arithmetic.
    served.feed().size = static_cast<long long>(served.feed().installer.size()) + sizeChange;
    // A stale file of the same name must not survive as if it were verified.
    QFile stale(AppUpdateService::installerPath(43));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();
    const std::optional<AppUpdateAvailable> offer = served.check();
    QVERIFY(offer);
    const auto installed = awaitTask(served.updates.install(*offer, nullptr));
    QVERIFY(installed.failed());
    QCOMPARE(installed.errorText(), QStringLiteral("The downloaded update failed verification"));
    QVERIFY(served.launcher->launches.isEmpty());
    // Either no file is left, or it is still the stale one with the three bytes of "old". Any
    // other size would mean that the refused download had taken the installer's name.
    QVERIFY(!QFile::exists(AppUpdateService::installerPath(43)) ||
            QFileInfo(AppUpdateService::installerPath(43)).size() == 3);
  }

  void stalledDownloadTimesOutAndCanBeRetried() {
    UpdateServer served;
    QVERIFY2(served.ok(), qPrintable(served.error()));
    const std::optional<AppUpdateAvailable> offer = served.check();
    QVERIFY(offer);

    // Shortened only after check() has finished, so that the manifest request still has its full
    // time.
    AppConfig::setTimeoutScaleForTesting(0.01);  // 30 s of silence -> 300 ms
    // The download's answer is held until the install has given up on it.
    dev::Fault silent{"GET", "/downloads/current/Quorvane-setup\\.exe", 0, "", "", 0, 1};
    silent.gate = std::make_shared<dev::FaultGate>();
    served.server.addFault(silent);
    const auto stalled = awaitTask(served.updates.install(*offer, nullptr));
    // Opened before the checks, because a failing check returns from the test and would leave the
    // answer held.
    silent.gate->open();
    QVERIFY(stalled.failed());
    QCOMPARE(
        stalled.errorText(),
        QStringLiteral("The update download stopped receiving data. Check your connection and try again."));
    QVERIFY(!QFile::exists(AppUpdateService::installerPath(43)));
    QVERIFY(served.launcher->launches.isEmpty());

    // The retry is not meant to stall: a busy machine may pause it longer
    // than the shortened silence.
    AppConfig::setTimeoutScaleForTesting(1.0);
    // Uses the same offer again: an install that timed out must not keep the service from starting
    // another one.
    const auto retried = awaitTask(served.updates.install(*offer, nullptr));
    QVERIFY2(retried.ok(), qPrintable(retried.errorText()));
    QCOMPARE(served.launcher->launches.size(), 1);
  }

  // A download cut short (the application killed) leaves its partial file
  // in the temporary folder. The next check removes the partial downloads
  // of this application and nothing else there; while a download of this
  // run is under way, it removes nothing.
  void aCheckRemovesPartialDownloadsOfItsOwn() {
    UpdateServer served;
    QVERIFY2(served.ok(), qPrintable(served.error()));
    const QDir temp(QDir::tempPath());
    // The installer's name followed by a dot and six letters or digits marks a partial download.
    // Build 41 keeps these files apart from the build 43 that is installed below.
    const QString partial = temp.filePath(QStringLiteral("Quorvane-41-setup.exe.aB3dE9"));
    // Each of these misses one part of the pattern: the first has no suffix, the second has
    // another name in front, the third a suffix of another form.
    const QStringList others = {temp.filePath(QStringLiteral("Quorvane-41-setup.exe")),
                                temp.filePath(QStringLiteral("Other-41-setup.exe.aB3dE9")),
                                temp.filePath(QStringLiteral("Quorvane-41-setup.exe.notes.txt"))};
    for (const QString& path : QStringList{partial} + others) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("half an installer");
    }
    const std::optional<AppUpdateAvailable> offer = served.check();
    QVERIFY(offer);
    QVERIFY(!QFile::exists(partial));
    for (const QString& path : others) QVERIFY2(QFile::exists(path), qPrintable(path));

    dev::Fault held{"GET", "/downloads/current/Quorvane-setup\\.exe", 0, "", "", 0, 1};
    held.gate = std::make_shared<dev::FaultGate>();
    served.server.addFault(held);
    auto installing = std::make_shared<Outcome<void>>();
    // Starts the install without waiting for it, unlike awaitTask; its result lands in the shared
    // outcome, and the test can act while the download is under way.
    test_detail::capture<void>(installing, served.updates.install(*offer, nullptr));
    // Once the server holds the request the download has surely begun, so the check below does not
    // run too early.
    QVERIFY(spinUntil([&] { return held.gate->held() == 1; }));
    QFile again(partial);
    QVERIFY(again.open(QIODevice::WriteOnly));
    again.close();
    // The check still makes its offer during the download; only the clearing of partial files is
    // left out.
    QVERIFY(served.check());
    QVERIFY(QFile::exists(partial));
    held.gate->open();
    QVERIFY(spinUntil([&] { return installing->finished; }));
    QVERIFY2(installing->ok(), qPrintable(installing->errorText()));
    // With the download over, the same check removes the file again, so the pause in clearing must
    // end together with the install.
    QVERIFY(served.check());
    QVERIFY(!QFile::exists(partial));
  }

  void installFailuresReachTheCaller() {
    UpdateServer served;
    QVERIFY2(served.ok(), qPrintable(served.error()));
    const std::optional<AppUpdateAvailable> offer = served.check();
    QVERIFY(offer);

    served.server.addFault(
        dev::Fault{"GET", "/downloads/current/Quorvane-setup\\.exe", 404, "{}", "application/json", 0, 1});
    const auto missing = awaitTask(served.updates.install(*offer, nullptr));
    QCOMPARE(missing.errorText(), QStringLiteral("The update could not be downloaded: HTTP 404"));
    QVERIFY(!QFile::exists(AppUpdateService::installerPath(43)));

    // The download and its verification succeed this time, so the error can only come from the
    // launch.
    served.launcher->succeed = false;
    const auto notStarted = awaitTask(served.updates.install(*offer, nullptr));
    QCOMPARE(notStarted.errorText(), QStringLiteral("The installer could not be started."));
  }

  void progressText() {
    QCOMPARE(AppUpdateService::downloadStatus(0.0), QStringLiteral("Downloading update… 0%"));
    // 0.125 is 12.5 percent and is shown as 13, so the value is rounded, not cut. The row after it
    // limits a fraction above 1 to 100%.
    QCOMPARE(AppUpdateService::downloadStatus(0.125), QStringLiteral("Downloading update… 13%"));
    QCOMPARE(AppUpdateService::downloadStatus(1.7), QStringLiteral("Downloading update… 100%"));
  }
};

// Supplies main() with an application object, whose event loop the tasks and timers above depend
// on. The include after it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestAppUpdate)
#include "tst_app_update.moc"
