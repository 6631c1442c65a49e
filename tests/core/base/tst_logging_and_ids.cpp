/*
 * Tests how log lines are built, cut and delivered, the form of client event ids, how failures are
 * mapped to exceptions, which server URLs are accepted, and how preferences and the session token
 * are stored. Most slots call one function and compare its exact result, with tables of rows where
 * many inputs share one check. The log sink, Qt's message handler and the two output descriptors
 * belong to the whole process, so a slot that replaces one puts it back before it ends. Lines are
 * formatted with a fixed time where the whole text is compared; elsewhere only their ends or parts
 * are checked.
 */
#include "core/base/client_event_id.h"
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/config/app_config.h"
#include "core/net/exception_handler.h"
#include "core/net/session_store.h"
#include "core/platform/key_value_store.h"
#include "core/platform/secret_store.h"
#include "support/core/await.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class TestLoggingAndIds : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void logLinesAreExact_data() {
    // An int stands for the LogLevel, which the test casts back: 0 is debug, 1 info, 2 warning, 3
    // error.
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("data");  // JSON text, or empty for none
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("stack");
    QTest::addColumn<QString>("expected");
    const QString head = QStringLiteral("[2026-12-14T10:11:12.345] [");
    QTest::newRow("debug plain") << 0 << ""
                                 << ""
                                 << "" << head + "🐛 DEBUG] Quorvane: Hello";
    QTest::newRow("info data") << 1 << R"({"id":"v1","count":3})"
                               << ""
                               << "" << head + "ℹ️  INFO] Quorvane: Hello\n📦 Data: id: v1\n  count: 3";
    // An empty object gives no Data part, just like no data at all.
    QTest::newRow("warn empty data") << 2 << "{}"
                                     << ""
                                     << "" << head + "⚠️  WARN] Quorvane: Hello";
    QTest::newRow("error with trace") << 3 << R"({"k":true})"
                                      << "boom"
                                      << "#0 main"
                                      << head +
                                             "❌ ERROR] Quorvane: Hello\n📦 Data: k: true\n❌ Error: boom\n"
                                             "📚 StackTrace: #0 main";
    // A stack trace is written only beneath an error, so alone it leaves the line plain.
    QTest::newRow("trace needs error") << 3 << ""
                                       << ""
                                       << "#0 main" << head + "❌ ERROR] Quorvane: Hello";
    // Entries keep the order they have in the JSON, the first on the Data line and the others
    // indented by two spaces. A map is written out in full, lists inside it included, while a list
    // directly under the top level shows only its count: [1,2,3] becomes List(3 items).
    QTest::newRow("nested values") << 1 << R"({"map":{"a":1,"b":[1,2]},"list":[1,2,3],"nil":null})"
                                   << ""
                                   << ""
                                   << head +
                                          "ℹ️  INFO] Quorvane: Hello\n📦 Data: map: {a: 1, b: [1, 2]}\n"
                                          "  list: List(3 items)\n  nil: null";
  }

  void logLinesAreExact() {
    QFETCH(int, level);
    QFETCH(QString, data);
    QFETCH(QString, error);
    QFETCH(QString, stack);
    QFETCH(QString, expected);
    // The parse result is dereferenced unchecked, so a row must hold valid JSON or nothing. A
    // default Json is null and stands for no data.
    const Json dataJson = data.isEmpty() ? Json() : *json::parse(data.toUtf8());
    // An empty column means no error, so these rows cannot express an error that is present but
    // has an empty text.
    const std::optional<QString> err = error.isEmpty() ? std::nullopt : std::optional<QString>(error);
    const std::optional<QString> st = stack.isEmpty() ? std::nullopt : std::optional<QString>(stack);
    const QString line = AppLogger::formatLine(static_cast<LogLevel>(level), QStringLiteral("Hello"),
                                               dataJson, err, st, QStringLiteral("2026-12-14T10:11:12.345"));
    QCOMPARE(line, expected);
  }

  void longValuesAreCut() {
    // One character over the limit: 201 go in, 200 and three dots come out.
    const QString text201 = QString(201, QLatin1Char('x'));
    const QString formatted = AppLogger::_formatData(Json{{"t", text201.toStdString()}});
    QCOMPARE(formatted, QStringLiteral("t: ") + QString(200, QLatin1Char('x')) + QStringLiteral("..."));
    Json big = Json::object();
    // Key and value alone take at least 9 characters an entry, so 100 entries are well over the
    // cut at 500. The size of 503 is those 500 characters plus the three dots.
    for (int i = 0; i < 100; ++i) big["key" + std::to_string(i)] = "value";
    const QString shortForm = AppLogger::_formatJson(big);
    QCOMPARE(shortForm.size(), 503);
    QVERIFY(shortForm.endsWith(QStringLiteral("...")));
    // A text exactly as long as its limit stays whole, without dots.
    QCOMPARE(AppLogger::_truncate(QStringLiteral("abc"), 3), QStringLiteral("abc"));
  }

  void timestampHasIsoForm() {
    // Three or six digits may follow the seconds, and no time zone may follow those.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?$)"));
    QVERIFY(form.match(AppLogger::timestampNow()).hasMatch());
  }

  void linesReachTheSink() {
    QStringList lines;
    // The sink holds a reference to the local list, so it must not outlive this slot.
    AppLogger::setSinkForTesting([&](LogLevel, const QString& line) { lines << line; });
    AppLogger::warning(QStringLiteral("Careful"), Json{{"a", 1}});
    AppLogger::error(QStringLiteral("Failed"), FormatError(QStringLiteral("bad data")));
    // Taken out before the checks: a failing QCOMPARE returns from the slot at once and would
    // leave the sink writing to a destroyed list.
    AppLogger::setSinkForTesting(nullptr);
    QCOMPARE(lines.size(), 2);
    // Only the end is compared, as the line starts with the current time.
    QVERIFY(lines[0].endsWith(QStringLiteral("] [⚠️  WARN] Quorvane: Careful\n📦 Data: a: 1")));
    QVERIFY(lines[1].endsWith(QStringLiteral("Quorvane: Failed\n❌ Error: bad data")));
  }

  // A line shows once where standard output and standard error are one
  // terminal or file (scripts/run), and once on each when they are apart.
  // Qt's own message handler writes to standard error; the test installs one
  // that does the same in place of Qt Test's, which writes to the test log.
  void aLineShowsOnceOnEachOutput_data() {
    QTest::addColumn<bool>("together");
    QTest::newRow("one terminal") << true;
    QTest::newRow("apart") << false;
  }
  void aLineShowsOnceOnEachOutput() {
    QFETCH(bool, together);
    QTemporaryDir dir;
    const QByteArray outPath = dir.filePath(QStringLiteral("out")).toLocal8Bit();
    const QByteArray errPath = dir.filePath(QStringLiteral("err")).toLocal8Bit();
    // Text still buffered from earlier output must leave now, or it would land in the test's files
    // once the descriptors are swapped.
    std::fflush(stdout);
    std::fflush(stderr);
    // Copies of the real outputs, the only way back after dup2 has replaced descriptors 1 and 2.
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedErr = ::dup(STDERR_FILENO);
    const int out = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // dup shares one file position between both outputs, as a terminal or a shell's 2>&1 does.
    // Opening the file a second time would give each its own position, and one output would
    // overwrite the other.
    const int err = together ? ::dup(out) : ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      // The handler captures nothing because Qt takes a plain function pointer.
      const QtMessageHandler previous =
          qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            const QByteArray line = qFormatLogMessage(type, context, text).toUtf8() + '\n';
            // Written straight to the descriptor, past stdio's buffer, so the line is in the file
            // at once.
            [[maybe_unused]] const auto written =
                ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
          });
      // Runs at the end of the block, so both files are complete and the real outputs are back
      // before anything is counted or reported.
      const auto restore = qScopeGuard([&] {
        qInstallMessageHandler(previous);
        // Must come before the dup2 calls: text still buffered would otherwise go to the real
        // output and be missing from the file.
        std::fflush(stdout);
        ::dup2(savedOut, STDOUT_FILENO);
        ::dup2(savedErr, STDERR_FILENO);
        for (const int fd : {savedOut, savedErr, out, err}) ::close(fd);
      });
      AppLogger::info(QStringLiteral("Shown once"), Json{{"where", "here"}});
    }
    // Gives -1 for a file that cannot be opened, which keeps that apart from a file without the
    // line (0).
    const auto shown = [](const QByteArray& path) {
      QFile file(QString::fromLocal8Bit(path));
      return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("Quorvane: Shown once")) : -1;
    };
    // With one shared file, a line sent to both outputs would count 2 here. The second file exists
    // only when the outputs are apart.
    QCOMPARE(shown(outPath), 1);
    if (!together) QCOMPARE(shown(errPath), 1);
  }

  void clientEventIdsAreVersion4() {
    // The 4 that opens the third group is the UUID version, and 8, 9, a or b at the start of the
    // fourth is its variant; the other digits are free.
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // A set drops repeats, so a size of 200 after 200 rounds means that no id came twice.
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
      const QString id = generateClientEventId();
      QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
      seen.insert(id);
    }
    QCOMPARE(seen.size(), 200);
  }

  void nonTransportFailuresBecomeNetworkExceptions() {
    auto mapped =
        ExceptionHandler::handleRequestException(std::make_exception_ptr(std::runtime_error("weird")));
    // Rethrowing is how the type behind an exception_ptr is read. The call cannot return, so
    // either the checks in the handler run or another type leaves the slot uncaught.
    try {
      std::rethrow_exception(mapped);
    } catch (const NetworkException& e) {
      QCOMPARE(e.message(), QStringLiteral("An unexpected error occurred: weird"));
      QVERIFY(!e.statusCode());
    }
    // Comparing exception pointers compares identity: the very same exception object must come
    // back, neither wrapped nor copied.
    const auto original = std::make_exception_ptr(ValidationException(QStringLiteral("kept")));
    QCOMPARE(ExceptionHandler::handleRequestException(original), original);
    // A transport failure without an answer and without connection words.
    auto cert = ExceptionHandler::handleRequestException(std::make_exception_ptr(TransportError(
        TransportError::Kind::BadCertificate, QStringLiteral("Certificate rejected: expired"))));
    try {
      std::rethrow_exception(cert);
    } catch (const HttpException& e) {
      QCOMPARE(e.message(), QStringLiteral("Certificate rejected: expired"));
      QVERIFY(!e.statusCode());
    }
  }

  void serverUrlOverrideIsCheckedForSafety_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https remote") << "https://example.org" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080" << true;
    QTest::newRow("http localhost") << "http://localhost:9" << true;
    QTest::newRow("http ipv6 loopback") << "http://[::1]:9" << true;
    QTest::newRow("http remote") << "http://example.org" << false;
    // The host only begins like the loopback address, so a check by prefix would wrongly accept
    // it.
    QTest::newRow("http lookalike") << "http://127.0.0.1.example.org" << false;
    // A path is refused even with https, as only scheme, host and port may be given.
    QTest::newRow("with path") << "https://example.org/api" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1" << false;
  }

  void serverUrlOverrideIsCheckedForSafety() {
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    QCOMPARE(AppConfig::isAcceptableServerUrl(url), accepted);
  }

  void preferencesKeepTypesStrict() {
    QTemporaryDir dir;
    SettingsKeyValueStore store(dir.filePath(QStringLiteral("p.ini")));
    store.setInt(QStringLiteral("skipped_app_update_build"), 42);
    QCOMPARE(store.getInt(QStringLiteral("skipped_app_update_build")), std::optional<qint64>(42));
    // Text that is no whole number reads as no int at all, rather than being cut to 3.
    store.setString(QStringLiteral("odd"), QStringLiteral("3.5"));
    QVERIFY(!store.getInt(QStringLiteral("odd")));
    // Keys with slashes and mixed case stay flat and distinct.
    store.setString(QStringLiteral("review_state_v1_a%2Fb"), QStringLiteral("x"));
    store.setString(QStringLiteral("Review_State"), QStringLiteral("y"));
    store.setString(QStringLiteral("review_state"), QStringLiteral("z"));
    // A second store on the same file must find each key under its exact spelling. Review_State
    // and review_state differ only in case, yet hold y and z.
    SettingsKeyValueStore reopened(dir.filePath(QStringLiteral("p.ini")));
    QCOMPARE(reopened.getString(QStringLiteral("review_state_v1_a%2Fb")),
             std::optional<QString>(QStringLiteral("x")));
    QCOMPARE(reopened.getString(QStringLiteral("Review_State")), std::optional<QString>(QStringLiteral("y")));
    QCOMPARE(reopened.getString(QStringLiteral("review_state")), std::optional<QString>(QStringLiteral("z")));
    reopened.remove(QStringLiteral("odd"));
    QVERIFY(!reopened.contains(QStringLiteral("odd")));
  }

  void brokenSecretStoreReadsAsSignedOut() {
    auto secrets = std::make_unique<InMemorySecretStore>();
    // The store is handed over in the next line, so this pointer is valid only while that instance
    // stays installed.
    auto* raw = secrets.get();
    SecretStore::setInstance(std::move(secrets));
    QStringList lines;
    AppLogger::setSinkForTesting([&](LogLevel, const QString& line) { lines << line; });
    raw->setFailing(true);
    // A failing read counts as having no token: the task succeeds with an empty value and the
    // failure shows only as one log line.
    auto read = awaitTask(SessionStore().getAccessToken());
    AppLogger::setSinkForTesting(nullptr);
    QVERIFY(read.ok());
    QVERIFY(!read.get().has_value());
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].contains(QStringLiteral("SessionStore: Could not read the session token")));
    // Saving does pass the failure on, so the caller learns that the token was not kept.
    auto save = awaitTask(SessionStore().saveAccessToken(QStringLiteral("t")));
    QVERIFY(save.errorAs<SecretStoreError>());
  }
};

QTEST_GUILESS_MAIN(TestLoggingAndIds)
#include "tst_logging_and_ids.moc"
