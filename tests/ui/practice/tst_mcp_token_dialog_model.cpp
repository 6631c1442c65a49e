// The MCP links dialog's model against the development service: creating a
// link (its URL shown once, copied exactly, never logged or listed),
// reopening, failures in the footer, disconnecting, and the last-use text.
#include "core/ai_cards/ai_suggested_card.h"
#include "core/base/json.h"
#include "core/net/api_client.h"
#include "ai_card_state.h"
#include "support/core/await.h"
#include "support/core/held_answers.h"
#include "support/core/log_capture.h"
#include "support/core/platform_fakes.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "ui/practice/mcp_token_dialog_model.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Runs the dialog's model against a development service that keeps its own links and records each
// request. A test usually opens a model, which loads the list, then awaits _createToken(),
// _loadTokens() or _revoke() and compares three views: the model's getters and signals, the
// requests made, and the links the service holds. Faults make a chosen request fail, or hold its
// answer at a gate until the test opens it. A fault has to be added before the request it is meant
// for, and clearRequests() belongs after open(), or the first load is counted too.
constexpr const char* kTokens = "/api/v1/mcp/tokens";

// The clipboard is installed process-wide, so the destructor takes it out again. Its body runs
// before the members are destroyed, so env is still there at that point.
struct Fixture {
  Fixture() : env(TestEnv::signedIn()), clipboard(MemoryClipboard::install()) {}
  ~Fixture() { ClipboardAccess::setInstance(nullptr); }

  // A model whose first load has ended.
  std::unique_ptr<McpTokenDialogModel> open(std::function<QCoro::Task<bool>(MCPLinkToken)> confirm = {}) {
    auto model = std::make_unique<McpTokenDialogModel>();
    if (confirm) model->setConfirmRevoke(std::move(confirm));
    model->start();
    // Returning only after the load matters to the callers: creating is refused until the list has
    // arrived, and the tests read links() at once.
    spinUntil([&] { return !model->isLoading(); });
    return model;
  }
  // "METHOD path" of every request to the links since the last clear.
  QStringList calls() {
    QStringList out;
    // A path counts when it begins with kTokens, so requests for a single link are included.
    // Dropping the first 7 characters removes "/api/v1": "/api/v1/mcp/tokens" becomes
    // "/mcp/tokens".
    for (const auto& r : env->service().requests()) {
      if (r.path.rfind(kTokens, 0) == 0) out << QString::fromStdString(r.method + " " + r.path.substr(7));
    }
    return out;
  }
  // The path may be a pattern, as in the disconnecting test, which has to match an id it does not
  // spell out. With the default of one time, the request after the failed one gets the service's
  // normal answer.
  void fail(const std::string& method, const std::string& path, int status = 500, int times = 1) {
    env->service().addFault(dev::Fault{method, path, status, R"({"detail":"broken"})", "application/json", 0, times});
  }
  std::string secretOf(const QString& id) {
    // The links are read under the service's lock, which is held until the function returns; the
    // secret is copied out before that. An unknown id gives an empty string.
    auto guard = env->service().lock();
    for (const auto& link : env->service().module<dev::AiCardState>().links) {
      if (link.id == id.toStdString()) return link.secret;
    }
    return {};
  }

  // Asks the service itself, not a model, so it also works once the model is gone. An unknown id
  // gives false, the same as a link still connected.
  bool revoked(const QString& id) {
    auto guard = env->service().lock();
    for (const auto& link : env->service().module<dev::AiCardState>().links) {
      if (link.id == id.toStdString()) return link.revokedAt.has_value();
    }
    return false;
  }

  std::unique_ptr<TestEnv> env;
  MemoryClipboard* clipboard;
};

// A confirmation that answers at once, for tests in which the time of the answer does not matter.
QCoro::Task<bool> answer(bool value) { co_return value; }

// The pointer leads into the list passed, so it lasts only until that list changes. The tests look
// the link up again after a reload and do not keep the pointer.
const MCPLinkToken* findLabel(const QList<MCPLinkToken>& links, const QString& label) {
  for (const MCPLinkToken& link : links) {
    if (link.label == label) return &link;
  }
  return nullptr;
}

}  // namespace

class TestMcpTokenDialogModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aNameOfSpacesCreatesAndShowsNothing() {
    Fixture f;
    auto model = f.open();
    f.env->service().clearRequests();
    // The spy starts before setName(), so neither setting a blank name nor the refused creation
    // may emit changed().
    QSignalSpy changes(model.get(), &McpTokenDialogModel::changed);
    model->setName(QStringLiteral("   "));
    QVERIFY(awaitTask(model->_createToken()).ok());
    QVERIFY(f.calls().isEmpty());
    QCOMPARE(changes.size(), 0);
    QVERIFY(!model->hasCreatedLink());
    QVERIFY(!model->errorText());
    // The blank name is left as typed; only a creation that went through empties it.
    QCOMPARE(model->name(), QStringLiteral("   "));
  }

  // The URL of the creation's answer is shown and copied exactly; the list
  // reloaded after it shows the link unused; nothing logs the URL.
  void aCreationShowsItsUrlOnceAndCopiesIt() {
    Fixture f;
    // Made before the model, so that what the first load logs is captured too.
    LogCapture log;
    auto model = f.open();
    QCOMPARE(model->links().size(), 2);
    f.env->service().clearRequests();
    QSignalSpy cleared(model.get(), &McpTokenDialogModel::nameCleared);
    QSignalSpy notices(model.get(), &McpTokenDialogModel::noticeRequested);
    model->setName(QStringLiteral("  ChatGPT "));
    QVERIFY(awaitTask(model->_createToken()).ok());

    // A creation is one POST followed by a reload, and the new link enters links() through that
    // reload.
    QCOMPARE(f.calls(), (QStringList{"POST /mcp/tokens", "GET /mcp/tokens"}));
    // The name was set with spaces around it, but the request carries it trimmed.
    QCOMPARE(bodyText(f.env->service().requestsTo("POST", kTokens).at(0)), QStringLiteral(R"({"label":"ChatGPT"})"));
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(model->name(), QString());
    QVERIFY(model->hasCreatedLink());
    QVERIFY(!model->isCreating());
    const MCPLinkToken* listed = findLabel(model->links(), QStringLiteral("ChatGPT"));
    QVERIFY(listed);
    const QString url = model->createdUrl();
    // The expected URL is put together from the service's own record, so the model cannot pass by
    // showing a URL of its own making.
    QCOMPARE(url, QString::fromStdString(f.env->service().baseUrl() + "/mcp/" + f.secretOf(listed->id)));
    QCOMPARE(McpTokenDialogModel::rowSubtitle(*listed), QStringLiteral("never used"));
    // The URL lives in createdUrl() alone; the listed link has none, even right after its
    // creation.
    QVERIFY(!listed->mcpUrl);

    model->copyUrl();
    QCOMPARE(f.clipboard->text, url);
    QCOMPARE(f.clipboard->writes, 1);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("URL copied"));

    // A second creation replaces the URL shown.
    model->setName(QStringLiteral("Claude"));
    QVERIFY(awaitTask(model->_createToken()).ok());
    QVERIFY(model->createdUrl() != url);
    QVERIFY(model->createdUrl().endsWith(
        QString::fromStdString(f.secretOf(findLabel(model->links(), QStringLiteral("Claude"))->id))));

    // The last segment of the URL is the secret. Searching for it alone also finds a line that
    // logs the secret without the rest of the URL.
    const QString secret = url.section(u'/', -1);
    for (const QString& line : log.lines) QVERIFY2(!line.contains(secret), qPrintable(line));
  }

  // Opened again the dialog lists the links but shows no URL, even when the
  // service's list carries one.
  void reopeningShowsNoUrl() {
    Fixture f;
    {
      auto first = f.open();
      first->setName(QStringLiteral("ChatGPT"));
      QVERIFY(awaitTask(first->_createToken()).ok());
    }
    auto again = f.open();
    QVERIFY(!again->hasCreatedLink());
    QCOMPARE(again->createdUrl(), QString());
    QVERIFY(findLabel(again->links(), QStringLiteral("ChatGPT")));

    // The answer mixes one link that carries a URL with a number and a text. The two entries that
    // are no objects are skipped, so one link remains, and its URL is dropped on reading.
    answerOnce(f.env->service(), kTokens,
               "[{\"id\":\"l1\",\"label\":\"Leaky\",\"mcp_url\":\"http:\\/\\/127.0.0.1:1\\/mcp\\/leaked\"}, 7, \"x\"]");
    QVERIFY(awaitTask(again->_loadTokens()).ok());
    QCOMPARE(again->links().size(), 1);
    QVERIFY(!again->links().at(0).mcpUrl);
    QVERIFY(!again->hasCreatedLink());
    QCOMPARE(again->createdUrl(), QString());
  }

  // A failed creation shows in the footer and keeps the name; an earlier
  // error stays through a creation until a load succeeds.
  void aFailedCreationKeepsTheNameUntilALoadSucceeds() {
    Fixture f;
    auto model = f.open();
    f.fail("POST", kTokens);
    model->setName(QStringLiteral("ChatGPT"));
    // The task itself ends well though the request failed: the model turns the failure into its
    // error text and does not pass it on to the caller.
    QVERIFY(awaitTask(model->_createToken()).ok());
    QVERIFY(model->errorText().value_or(QString()).startsWith(QStringLiteral("Could not create token: ")));
    // Being longer than the prefix shows that a reason follows it.
    QVERIFY(model->errorText()->size() > QStringLiteral("Could not create token: ").size());
    QCOMPARE(model->name(), QStringLiteral("ChatGPT"));
    QVERIFY(!model->isCreating());
    QVERIFY(!model->hasCreatedLink());

    // The error stays while the next creation runs; its reload clears it.
    f.env->service().addFault(dev::Fault{"POST", kTokens, 0, "", "application/json", 200, 1});
    // A QCoro task starts running when it is called, so the creation is already under way before
    // awaitTask() takes the task over.
    auto creating = model->_createToken();
    QVERIFY(spinUntil([&] { return model->isCreating(); }));
    QVERIFY(model->errorText());
    QVERIFY(awaitTask(std::move(creating)).ok());
    QVERIFY(!model->errorText());
    QVERIFY(model->hasCreatedLink());

    // The fault serves one request: the first load fails and sets the error, the second succeeds
    // and clears it.
    f.fail("GET", kTokens);
    QVERIFY(awaitTask(model->_loadTokens()).ok());
    QVERIFY(model->errorText().value_or(QString()).startsWith(QStringLiteral("Could not load tokens: ")));
    QVERIFY(awaitTask(model->_loadTokens()).ok());
    QVERIFY(!model->errorText());
  }

  // A link made while the answer with its URL was lost: it is not made a
  // second time; the name empties, the list shows the one link, and the
  // footer says its URL did not arrive instead of an empty URL box.
  void aLinkWhoseAnswerWasLostIsNotMadeAgain() {
    Fixture f;
    auto model = f.open();
    const qsizetype before = model->links().size();
    dev::Fault lost{"POST", kTokens, 504, R"({"detail":"Gateway Time-out"})", "application/json", 0, 1};
    // The service makes the link first and only then answers 504, so the link exists although the
    // client is told of a failure.
    lost.afterHandling = true;
    f.env->service().addFault(lost);
    model->setName(QStringLiteral("Laptop"));
    QVERIFY(awaitTask(model->_createToken()).ok());
    // A single POST shows that the lost answer did not lead to another attempt; the model learns
    // of the link from the list, which has grown by exactly one.
    QCOMPARE(f.env->service().requestsTo("POST", kTokens).size(), std::size_t(1));
    QCOMPARE(model->name(), QString());
    QVERIFY(!model->hasCreatedLink());
    QCOMPARE(model->errorText(), std::optional<QString>(McpTokenDialogModel::kUrlLost));
    QCOMPARE(model->links().size(), before + 1);
    QCOMPARE(std::count_if(model->links().cbegin(), model->links().cend(),
                           [](const MCPLinkToken& link) { return link.label == QStringLiteral("Laptop"); }),
             1);
    QVERIFY(!model->isCreating());
  }

  // "Create" waits for the list: before it, nothing tells a link of the same
  // name in use elsewhere from the one a failed creation made.
  void creatingWaitsForTheList() {
    Fixture f;
    // The test and the fault share the gate: held() counts the requests waiting at it, and open()
    // lets them go on.
    auto gate = std::make_shared<dev::FaultGate>();
    dev::Fault held{"GET", kTokens, 0, "", "application/json", 0, 1};
    held.gate = gate;
    f.env->service().addFault(held);
    // Fixture::open() is no use here, since it waits for the load to end and the gate prevents
    // that.
    auto model = std::make_unique<McpTokenDialogModel>();
    model->start();
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));
    model->setName(QStringLiteral("ChatGPT"));
    QVERIFY(!model->canCreate());
    // Calling the method directly goes past the state of any button, so the method itself must
    // refuse while the list is missing.
    QVERIFY(awaitTask(model->_createToken()).ok());
    QCOMPARE(f.env->service().requestsTo("POST", kTokens).size(), std::size_t(0));
    gate->open();
    QVERIFY(spinUntil([&] { return !model->isLoading(); }));
    QVERIFY(model->canCreate());
    QVERIFY(awaitTask(model->_createToken()).ok());
    QCOMPARE(f.env->service().requestsTo("POST", kTokens).size(), std::size_t(1));
  }

  void disconnectingAsksThenRevokesAndReloads_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("deleteFails");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("footer");
    // The ids are not known before the links are loaded, so the rows hold "{id}" and the test
    // fills it in.
    QTest::newRow("confirmed") << true << false << QStringList{"DELETE /mcp/tokens/{id}", "GET /mcp/tokens"} << false;
    QTest::newRow("dismissed") << false << false << QStringList{} << false;
    // A refused DELETE is not followed by a reload; the error goes to the footer and the link
    // keeps its state.
    QTest::newRow("refused") << true << true << QStringList{"DELETE /mcp/tokens/{id}"} << true;
  }
  void disconnectingAsksThenRevokesAndReloads() {
    QFETCH(bool, confirmed);
    QFETCH(bool, deleteFails);
    QFETCH(QStringList, calls);
    QFETCH(bool, footer);
    Fixture f;
    QStringList asked;
    // The lambda holds a reference to asked, which is declared before the model and so outlives
    // it.
    auto model = f.open([&asked, confirmed](MCPLinkToken link) {
      asked << link.label;
      return answer(confirmed);
    });
    // Taken as a copy, because the reload after a disconnection replaces the list it came from.
    const MCPLinkToken link = model->links().at(0);
    if (deleteFails) f.fail("DELETE", "/api/v1/mcp/tokens/.*");
    f.env->service().clearRequests();
    QVERIFY(awaitTask(model->_revoke(link)).ok());
    QCOMPARE(asked, QStringList{link.label});
    calls.replaceInStrings(QStringLiteral("{id}"), link.id);
    QCOMPARE(f.calls(), calls);
    QCOMPARE(model->errorText().value_or(QString()).startsWith(QStringLiteral("Could not revoke token: ")), footer);
    // Only a confirmed DELETE that succeeded marks the link; in the other two rows it must still
    // read as connected.
    QCOMPARE(model->links().at(0).revokedAt.has_value(), confirmed && !deleteFails);
    QCOMPARE(McpTokenDialogModel::rowSubtitle(model->links().at(0)) == QLatin1String("disconnected"),
             confirmed && !deleteFails);
  }

  void theLastUseReadsToTheMicrosecond_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("expected");
    const QString utc = QStringLiteral("UTC");
    QTest::newRow("microseconds") << R"({"last_used_at":"2026-01-12T18:30:07.123456Z"})" << utc
                                  << "last used 2026-01-12 18:30:07.123456";
    // Further digits are cut, not rounded: .1234569 gives .123456, where rounding would give
    // .123457.
    QTest::newRow("digits beyond six") << R"({"last_used_at":"2026-01-12T18:30:07.1234569Z"})" << utc
                                       << "last used 2026-01-12 18:30:07.123456";
    // When the last three of the six digits are zero, three are shown: .123000 gives .123, and a
    // time without a fraction gives .000.
    QTest::newRow("milliseconds") << R"({"last_used_at":"2026-01-12T18:30:07.123000Z"})" << utc
                                  << "last used 2026-01-12 18:30:07.123";
    QTest::newRow("tenths") << R"({"last_used_at":"2026-01-12T18:30:07.5Z"})" << utc
                            << "last used 2026-01-12 18:30:07.500";
    QTest::newRow("no fraction") << R"({"last_used_at":"2026-01-12T18:30:07Z"})" << utc
                                 << "last used 2026-01-12 18:30:07.000";
    // Tehran is 3:30 ahead of UTC, so 18:30 becomes 22:00. The fraction .000004 keeps all six
    // digits because its last three are not zero.
    QTest::newRow("tehran") << R"({"last_used_at":"2026-01-12T18:30:07.000004Z"})" << "Asia/Tehran"
                            << "last used 2026-01-12 22:00:07.000004";
    // New York is five hours behind UTC in January, so 03:00 on the 12th becomes 22:00 on the
    // 11th; the date has to move with the hour.
    QTest::newRow("new york, day before") << R"({"last_used_at":"2026-01-12T03:00:00.250100+00:00"})"
                                          << "America/New_York" << "last used 2026-01-11 22:00:00.250100";
    QTest::newRow("none") << R"({"last_used_at":null})" << utc << "never used";
    // A text that is no time is treated like no use at all, not as an error.
    QTest::newRow("unreadable") << R"({"last_used_at":"yesterday"})" << utc << "never used";
    // The revocation wins over the last use, although both times are given.
    QTest::newRow("revoked") << R"({"last_used_at":"2026-01-12T18:30:07Z","revoked_at":"2026-01-13T00:00:00Z"})"
                             << utc << "disconnected";
  }
  void theLastUseReadsToTheMicrosecond() {
    QFETCH(QString, json);
    QFETCH(QString, zone);
    QFETCH(QString, expected);
    const MCPLinkToken link = MCPLinkToken::fromJson(Json::parse(json.toStdString()));
    QCOMPARE(McpTokenDialogModel::rowSubtitle(link, QTimeZone(zone.toLatin1())), expected);
  }

  // A link created, and another disconnected while the creation's reload
  // is on its way: that older list, answering last, changes nothing. The
  // disconnected link stays disconnected, the new one stays listed, and
  // the loading and creating flags clear.
  void anOlderListAnsweringLateChangesNothing() {
    Fixture f;
    auto model = f.open([](MCPLinkToken) { return answer(true); });
    QCOMPARE(model->links().size(), 2);
    // Picks a link that is still connected, since only there would the older list visibly undo the
    // disconnection.
    const auto connected = std::find_if(model->links().begin(), model->links().end(),
                                        [](const MCPLinkToken& link) { return !link.revokedAt; });
    QVERIFY(connected != model->links().end());
    const MCPLinkToken other = *connected;
    // Fetched before anything changes: this body has neither the new link nor the disconnection,
    // and it becomes the late answer below.
    auto before = awaitTask(ApiClient::instance().get(QStringLiteral("/mcp/tokens")));
    QVERIFY(before.ok());
    auto gate = std::make_shared<dev::FaultGate>();
    dev::Fault held{"GET", kTokens, 200, before.get().data.dump(), "application/json", 0, 1};
    held.gate = gate;
    f.env->service().addFault(held);

    model->setName(QStringLiteral("ChatGPT"));
    // The creation is captured and not awaited, because it cannot end while its reload is held;
    // the outcome tells later when it has.
    auto creating = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(creating, model->_createToken());
    // Once the reload is at the gate the POST has been answered, which is why the created link is
    // already known.
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));
    QVERIFY(model->hasCreatedLink());
    // The fault is used up by the held request, so the reload after this disconnection gets the
    // real list and overtakes the older one.
    QVERIFY(awaitTask(model->_revoke(other)).ok());
    // Looks both links up afresh each time, because it is called before and after the late answer.
    const auto shown = [&] {
      const MCPLinkToken* revoked = findLabel(model->links(), other.label);
      return revoked && revoked->revokedAt && findLabel(model->links(), QStringLiteral("ChatGPT"));
    };
    QVERIFY(shown());
    // The newer reload has ended the loading, while the creation still waits for its own; the two
    // flags are independent.
    QVERIFY(!model->isLoading());
    QVERIFY(model->isCreating());

    gate->open();
    QVERIFY(spinUntil([&] { return creating->finished; }));
    QVERIFY(creating->ok());
    QVERIFY(shown());
    QCOMPARE(McpTokenDialogModel::rowSubtitle(*findLabel(model->links(), other.label)),
             QStringLiteral("disconnected"));
    QVERIFY(!model->isLoading());
    QVERIFY(!model->isCreating());
    QVERIFY(!model->errorText());
  }

  // The links dialog closed at once after "Disconnect", while the alert
  // fades out (its answer comes only then): the link is still revoked; no
  // reload follows.
  void aDisconnectionOutlivesTheDialogClosingDuringTheFade() {
    Fixture f;
    // Gives confirmations that stay unanswered until release(), like an alert that is still fading
    // out. It is declared before the model, whose callback refers to it.
    HeldAnswers held;
    auto model = f.open([&held](MCPLinkToken) { return held.after(true); });
    const MCPLinkToken link = model->links().at(0);
    f.env->service().clearRequests();
    // Started without awaiting it, so that the test can destroy the model while the confirmation
    // is pending.
    model->launch(model->_revoke(link), QStringLiteral("revoke"));
    QTRY_COMPARE(held.waiting, 1);
    // From here on the answer comes to a dialog that no longer exists; link is a copy and stays
    // valid.
    model.reset();
    held.release();
    QTRY_COMPARE(f.calls(), QStringList{"DELETE /mcp/tokens/" + link.id});
    QTRY_VERIFY(f.revoked(link.id));
    // Compared once more after the service has revoked the link: a reload would have added a GET
    // to the list.
    QCOMPARE(f.calls(), QStringList{"DELETE /mcp/tokens/" + link.id});
  }

  // A load that answers after the dialog closed changes nothing.
  void resultsAfterTheDialogClosedAreDropped() {
    Fixture f;
    dev::Fault load{"GET", kTokens, 0, "", "application/json", 0, 1};
    load.gate = std::make_shared<dev::FaultGate>();
    f.env->service().addFault(load);
    auto model = std::make_unique<McpTokenDialogModel>();
    QSignalSpy changes(model.get(), &McpTokenDialogModel::changed);
    model->start();
    QVERIFY(spinUntil([&] { return load.gate->held() == 1; }));
    model.reset();
    // Must exist before the gate opens, to count the answer. Waiting for that answer shows that it
    // did reach the client, so the absence of a signal means it was dropped and not merely late.
    const ClientAnswers answers;
    load.gate->open();
    QVERIFY(spinUntil([&] { return answers.to(QStringLiteral("GET"), QStringLiteral("/mcp/tokens")) == 1; }));
    QCOMPARE(changes.size(), 1);  // the loading flag, nothing after
  }
};

QTEST_MAIN(TestMcpTokenDialogModel)
#include "tst_mcp_token_dialog_model.moc"
