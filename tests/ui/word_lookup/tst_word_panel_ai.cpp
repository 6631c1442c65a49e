// The word panel asking the AI, against the development service and the
// platform fakes: the service's own AI, an external AI chat through the
// browser and the clipboard (the prompt, the import on each return to the
// foreground and on the button, every kind of copied text, the storing of an
// import), the ratings of an explanation, and late answers in every order,
// the panel closed during each wait included.

#include "core/ai/ai_service.h"
#include "core/ai/ask_ai_prompts.h"
#include "core/auth/auth_provider.h"
#include "support/core/ai_fixtures.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/log_capture.h"
#include "support/core/platform_fakes.h"
#include "support/core/test_env.h"
#include "support/ui/word_panel_fixtures.h"
#include "ui/word_lookup/word_panel_state.h"

#include <QTest>
#include <QUrlQuery>

namespace {

using namespace std::chrono_literals;
using Notice = std::pair<QString, WordPanelNotice>;

// The ask path serves two methods: GET fetches the stored explanation and POST asks for a new one,
// so faults, request lists and answer counts name the method together with the path.
const char* const kAskPath = ".*/ai/word-details";
const char* const kImportPath = ".*/ai/word-details/import";
const QString kAskSuffix = QStringLiteral("/ai/word-details");
const QString kImportSuffix = QStringLiteral("/ai/word-details/import");
const char* const kFeedbackPath = ".*/ai/results/.*/feedback";
// The panel's wording, compared letter for letter. kRetry opens with its full stop because it is
// joined to a reason, as in "Invalid AI field: detected_term" + kRetry.
const QString kPrompted = QStringLiteral("Copy the full AI response, then return to Quorvane.");
const QString kImported = QStringLiteral("AI response imported from the clipboard.");
const QString kNotSaved = QStringLiteral("AI result could not be saved to your account.");
const QString kRetry = QStringLiteral(". Copy the complete AI response and try again.");

// "plane" in the first demo video's third line: no stored explanation.
WordPanelArguments planeClick() {
  // The 1 is the word's place in "The plane will take off in ten minutes.", counted from zero;
  // "minutes." is 7 in the later tests.
  WordPanelArguments args = word_panel_fixtures::demoLineClick(QStringLiteral("plane"), 1, false);
  // Comes back as "subtitle_id" in the request bodies that ownAiAnswer() and
  // importShownAtOnceThenStored() compare.
  args.subtitleId = QStringLiteral("sub_demo_1");
  return args;
}

QString answerText(const Json& details) { return QString::fromStdString(details.dump(2)); }

// An answer as a chat gives it: prose before and after, the JSON in a code fence. The import has
// to find the object inside the text, since the text as a whole is no JSON.
QString fenced(const Json& details) {
  return QStringLiteral("Sure! Here is the JSON you asked for:\n```json\n") + answerText(details) +
         QStringLiteral("\n```\nLet me know if you need anything else.");
}

// Folds kind and text into one string, such as "info:Copy the full AI response, then return to
// Quorvane.", so that one list comparison checks kind, text and order together. A kind that is
// neither success nor info is tagged "error".
QString notice(WordPanelNotice kind, const QString& text) {
  const char* tag = kind == WordPanelNotice::success ? "success" : kind == WordPanelNotice::info ? "info" : "error";
  return QString::fromLatin1(tag) + QLatin1Char(':') + text;
}

}  // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after every data row,
// so no row sees the preference, clipboard or notices of the one before. A slot ending in _data
// supplies the rows that the slot of the same name fetches by column name. Most tests set the
// provider, open a panel through open(), drive it by presses and by returns to the foreground,
// then compare the panel's state, the recorded notices and the requests the service received.
class TestWordPanelAi : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();
  void ownAiAnswer();
  void ownAiFailureKeepsTheOlderExplanation();
  void storedAnswerAfterAskAiIsDropped();
  void externalPrompt_data();
  void externalPrompt();
  void importOutcomes_data();
  void importOutcomes();
  void importShownAtOnceThenStored();
  void pastedIdAndFeedbackNeitherShownNorSent();
  void importStorageRefused_data();
  void importStorageRefused();
  void returnsDuringAnImportRunOne();
  void browserNotOpened_data();
  void browserNotOpened();
  void resetWhileWaiting_data();
  void resetWhileWaiting();
  void lateAnswersAreDropped_data();
  void lateAnswersAreDropped();
  void closedDuringEachWait_data();
  void closedDuringEachWait();
  void feedback_data();
  void feedback();

 private:
  // Starts a panel and returns it once the dictionary has loaded and the stored explanation's
  // request is answered, so that neither mixes with what the test does next.
  std::unique_ptr<WordPanelState> open(WordPanelArguments args);
  // Presses "Ask AI" with an external provider and waits for the prompt.
  bool askExternally(WordPanelState& state);
  // The panel reads this preference when "Ask AI" is pressed, not when it opens:
  // closedDuringEachWait() sets it on a panel that is already open.
  void setProvider(const QString& name) { m_env->prefs().setString("ask_ai_chat_provider", name); }
  QStringList noticeTexts() const;
  std::vector<dev::RecordedRequest> requests(const std::string& method, const std::string& regex) const {
    return m_env->service().requestsTo(method, regex);
  }

  // Holds the service and the signed-in user of one test; init() makes a new one and cleanup()
  // drops it.
  std::unique_ptr<TestEnv> m_env;
  // The three fakes are put in place by init() and taken out by cleanup(); the pointers are for
  // use between the two.
  MemoryClipboard* m_clipboard = nullptr;
  RecordingUrlLauncher* m_launcher = nullptr;
  FakeAppLifecycle* m_lifecycle = nullptr;
  // In the order they were told. Filled by the connection made in open(), so a panel built without
  // open() records nothing here.
  QList<Notice> m_notices;
};

// The environment comes first, since loading the user needs its service. The panels opened later
// find a user whose languages are known.
void TestWordPanelAi::init() {
  m_env = TestEnv::signedIn();
  QVERIFY(awaitTask(AuthProvider::instance().loadUser()).ok());
  m_clipboard = MemoryClipboard::install();
  m_launcher = RecordingUrlLauncher::install();
  m_lifecycle = FakeAppLifecycle::install();
  // One object of this class runs all tests and rows, so notices would otherwise carry over.
  m_notices.clear();
}

// The panels are locals of the tests and already gone here. The fakes are taken out before the
// environment goes.
void TestWordPanelAi::cleanup() {
  AppLifecycle::setInstance(nullptr);
  UrlLauncher::setInstance(nullptr);
  ClipboardAccess::setInstance(nullptr);
  m_env.reset();
}

std::unique_ptr<WordPanelState> TestWordPanelAi::open(WordPanelArguments args) {
  auto state = std::make_unique<WordPanelState>(std::move(args));
  // Connected before start(), so that a notice told while starting is recorded too.
  connect(state.get(), &WordPanelState::noticeRequested, this,
          [this](const QString& message, WordPanelNotice kind) { m_notices << Notice{message, kind}; });
  // Has to exist before start(), to count the answer to the request that start() sends.
  const ClientAnswers answers;
  state->start();
  spinUntil([&] { return !state->isLoadingDictionary(); }, 10s);
  // The stored explanation's request has had its answer.
  spinUntil([&] { return answers.to(QStringLiteral("GET"), kAskSuffix) == 1; }, 10s);
  return state;
}

// Needs an external provider in the preference and a panel that is not yet waiting for a response;
// during such a wait the same press would import instead.
bool TestWordPanelAi::askExternally(WordPanelState& state) {
  // The launcher lists an attempt even when it refuses or throws, so this returns true in
  // browserNotOpened() as well. Comparing with the count before the press tells a new attempt from
  // an earlier one.
  const qsizetype opened = m_launcher->opened.size();
  state.pressAiAction();
  return spinUntil([&] { return m_launcher->opened.size() > opened; }, 10s);
}

QStringList TestWordPanelAi::noticeTexts() const {
  QStringList out;
  for (const auto& [text, kind] : m_notices) out << notice(kind, text);
  return out;
}

// ---- the service's own AI ----

void TestWordPanelAi::ownAiAnswer() {
  setProvider(QStringLiteral("quorvane"));
  // Status 0 keeps the service's real answer and merely delays it. Without the delay the loading
  // state checked below could be over before it is seen.
  m_env->service().addFault({.method = "POST", .pathRegex = kAskPath, .status = 0, .delayMs = 300});
  auto state = open(planeClick());
  QCOMPARE(state->aiActionMode(), AiActionMode::askAi);
  state->pressAiAction();
  QVERIFY(spinUntil([&] { return state->isLoadingDefinition(); }, 5s));
  QVERIFY(state->isLoadingTranslation());
  QCOMPARE(state->aiActionMode(), AiActionMode::asking);
  // The tabs are there while the request runs, although there is no definition to fill them yet.
  QVERIFY(state->showsTabs());
  QVERIFY(!state->definitionData());
  QVERIFY(spinUntil([&] { return state->definitionData().has_value(); }, 10s));
  QCOMPARE(state->aiActionMode(), AiActionMode::askAi);
  QVERIFY(state->translationData());
  // Both maps carry the service's id, so both tabs show the rating row.
  const Json* id = json::find(*state->definitionData(), "id");
  QVERIFY(id && id->is_string());
  QCOMPARE(json::find(*state->translationData(), "id")->get<std::string>(), id->get<std::string>());
  // The service's own AI takes no detour: no notice, no browser, and the user's clipboard is left
  // as it was.
  QVERIFY(m_notices.isEmpty());
  QVERIFY(m_launcher->opened.isEmpty());
  QCOMPARE(m_clipboard->writes, 0);

  const auto asked = requests("POST", kAskPath);
  // A failed comparison leaves the test, so the index below is reached with exactly one request in
  // the list.
  QCOMPARE(asked.size(), size_t(1));
  // Compared as text, so the order of the fields counts too. The text is the clicked word and the
  // context is the whole subtitle line.
  QCOMPARE(asked[0].body, std::string(R"({"text":"plane","context":"The plane will take off in ten minutes.",)"
                                      R"("video_id":"demo0001-video","subtitle_id":"sub_demo_1"})"));
}

// The "take off" click has a stored explanation, unlike "plane", so there is something a failing
// request could wrongly clear.
void TestWordPanelAi::ownAiFailureKeepsTheOlderExplanation() {
  setProvider(QStringLiteral("quorvane"));
  m_env->service().addFault({.method = "POST", .pathRegex = kAskPath, .status = 500, .delayMs = 200});
  auto state = open(word_panel_fixtures::takeOffClick());
  QVERIFY(spinUntil([&] { return state->definitionData().has_value(); }, 10s));
  // A copy, to compare with whatever the panel holds during the request and after its failure.
  const Json stored = *state->definitionData();
  state->pressAiAction();
  QVERIFY(spinUntil([&] { return state->isLoadingDefinition(); }, 5s));
  // The stored explanation stays in its tab while the request runs.
  QVERIFY(*state->definitionData() == stored);
  QVERIFY(spinUntil([&] { return !m_notices.isEmpty(); }, 10s));
  QCOMPARE(m_notices.size(), 1);
  QCOMPARE(m_notices[0].second, WordPanelNotice::error);
  // The prefix is 31 characters long, its last space included; a longer text means that a reason
  // follows it.
  QVERIFY2(m_notices[0].first.startsWith(QLatin1String("Failed to get AI word details: ")) &&
               m_notices[0].first.size() > 31,
           qPrintable(m_notices[0].first));
  QVERIFY(!state->isLoadingDefinition() && !state->isLoadingTranslation());
  QCOMPARE(state->aiActionMode(), AiActionMode::askAi);
  QVERIFY(*state->definitionData() == stored);
}

void TestWordPanelAi::storedAnswerAfterAskAiIsDropped() {
  setProvider(QStringLiteral("gemini"));
  auto held = std::make_shared<dev::FaultGate>();
  // The gate holds the stored explanation's answer until the test opens it, which puts that answer
  // after the press of "Ask AI".
  m_env->service().addFault({.method = "GET", .pathRegex = kAskPath, .status = 0, .gate = held});
  const ClientAnswers answers;
  // Built by hand because open() waits for the very answer that is held here.
  auto state = std::make_unique<WordPanelState>(word_panel_fixtures::takeOffClick());
  state->start();
  QVERIFY(askExternally(*state));
  // Makes sure the request has reached the gate before it is opened.
  QVERIFY(spinUntil([&] { return held->held() == 1; }, 10s));
  held->open();
  QVERIFY(spinUntil([&] { return answers.to(QStringLiteral("GET"), kAskSuffix) == 1; }, 10s));
  // This click has a stored explanation, so empty maps show that the answer was dropped and not
  // that there was none.
  QVERIFY(!state->definitionData());
  QVERIFY(!state->translationData());
  // The late answer does not end the wait for the external response either.
  QCOMPARE(state->aiActionMode(), AiActionMode::importResponse);
}

// ---- an external AI chat ----

void TestWordPanelAi::externalPrompt_data() {
  // The columns are the stored value, the name shown to the user, and the chat's address without
  // its query.
  QTest::addColumn<QString>("preference");
  QTest::addColumn<QString>("provider");
  QTest::addColumn<QString>("chat");
  QTest::newRow("gemini") << "gemini" << "Gemini" << "https://gemini.google.com/app";
  QTest::newRow("claude") << "claude" << "Claude" << "https://claude.ai/new";
  // A null string, not an empty one: the test tells the two apart and leaves the preference unset
  // for null.
  QTest::newRow("nothing stored") << QString() << "ChatGPT" << "https://chatgpt.com/";
  // A display name is no value's name: read as the default.
  QTest::newRow("a name of no value") << "Gemini" << "ChatGPT" << "https://chatgpt.com/";
}

void TestWordPanelAi::externalPrompt() {
  QFETCH(QString, preference);
  QFETCH(QString, provider);
  QFETCH(QString, chat);
  if (!preference.isNull()) setProvider(preference);
  m_clipboard->text = QStringLiteral("what the user had copied");
  auto state = open(word_panel_fixtures::takeOffClick());
  // The id counts requests. The external wait keeps the id it was started with, so both are
  // expected to be one more than before.
  const int before = state->aiRequestId();
  QVERIFY(askExternally(*state));

  QVERIFY(state->awaitingExternalAi());
  QCOMPARE(state->aiActionMode(), AiActionMode::importResponse);
  QCOMPARE(state->aiRequestId(), before + 1);
  QCOMPARE(state->externalRequestId(), std::optional<int>(before + 1));
  QCOMPARE(state->externalProviderName(), std::optional<QString>(provider));
  // What the clipboard held before the prompt replaced it, not the prompt. A return that finds
  // this text again knows that nothing new was copied.
  QCOMPARE(state->lastClipboardText(), std::optional<QString>(QStringLiteral("what the user had copied")));
  // The whole prompt about the expression, on the clipboard and in "q".
  const QString prompt = buildWordDetailsAiPrompt(word_panel_fixtures::kTakeOffLine, QStringLiteral("English"),
                                                  QStringLiteral("Persian"), QStringLiteral("take off"));
  QCOMPARE(m_clipboard->text, prompt);
  QCOMPARE(m_launcher->opened.size(), 1);
  const QUrl opened = m_launcher->opened[0];
  // Without the query, which carries the prompt and is compared by itself below.
  QCOMPARE(opened.toString(QUrl::RemoveQuery), chat);
  // A space of the query is "+"; a "+" of the prompt would be "%2B".
  QString q = QUrlQuery(opened).queryItemValue(QStringLiteral("q"), QUrl::FullyEncoded);
  q.replace(QLatin1Char('+'), QStringLiteral("%20"));
  QCOMPARE(QUrl::fromPercentEncoding(q.toUtf8()), prompt);
  QVERIFY(m_notices.isEmpty());
  QVERIFY(requests("POST", kAskPath).empty());
}

void TestWordPanelAi::importOutcomes_data() {
  // Before each return: the clipboard's text ("=" keeps it as it is). Odd
  // returns come from the foreground, even ones from the button.
  QTest::addColumn<QStringList>("clipboard");
  // failWrite keeps the prompt from reaching the clipboard. failRead takes effect after the
  // prompt, on the returns alone.
  QTest::addColumn<bool>("failWrite");
  QTest::addColumn<bool>("failRead");
  QTest::addColumn<QStringList>("notices");

  const QString keep = QStringLiteral("=");
  // The refusal of the prompt itself, when the user comes back without copying an answer.
  const QString invalidType = QStringLiteral("Invalid AI expression type") + kRetry;
  const QString prompted = notice(WordPanelNotice::info, kPrompted);
  const auto error = [](const QString& text) { return notice(WordPanelNotice::error, text + kRetry); };
  const QString imported = notice(WordPanelNotice::success, kImported);

  // The first return finds the prompt, which differs from the remembered "copied before", so it is
  // tried and refused. The second finds the same text again and repeats the instruction instead of
  // the error.
  QTest::newRow("returned without copying, twice")
      << QStringList{keep, keep} << false << false
      << QStringList{notice(WordPanelNotice::error, invalidType), prompted};
  // The clipboard still holds "copied before", the text the panel remembers, so the first return
  // already counts as nothing copied.
  QTest::newRow("the prompt was not written") << QStringList{keep} << true << false << QStringList{prompted};
  // Empty, blank and unreadable clipboards are no errors of the user's: each leads to the
  // instruction again, and the wait goes on.
  QTest::newRow("empty") << QStringList{QString()} << false << false << QStringList{prompted};
  QTest::newRow("blank") << QStringList{QStringLiteral(" \n\t ")} << false << false << QStringList{prompted};
  QTest::newRow("unreadable") << QStringList{QStringLiteral("anything")} << false << true << QStringList{prompted};
  QTest::newRow("fenced in prose") << QStringList{fenced(validWordDetails())} << false << false
                                   << QStringList{imported};
  // The refused text is remembered, so the same text met again by the button is not refused a
  // second time.
  QTest::newRow("a refused text, then the same again")
      << QStringList{QStringLiteral("{\"detected_term\": 3}"), keep} << false << false
      << QStringList{error(QStringLiteral("Invalid AI field: detected_term")), prompted};
  // A refusal does not end the wait: the next copied text is still imported.
  QTest::newRow("a refused text, then a good one")
      << QStringList{QStringLiteral("no JSON here"), answerText(validWordDetails())} << false << false
      << QStringList{error(QStringLiteral("Copied text does not contain a JSON object")), imported};
  // The fence is found and its content is valid JSON, so the refusal is about the kind of value
  // and not about missing JSON.
  QTest::newRow("a JSON array") << QStringList{QStringLiteral("```json\n[1, 2]\n```")} << false << false
                                << QStringList{error(QStringLiteral("AI response must be a JSON object"))};
  QString binary;
  // Scattered code units from U+0000 up, kept below 0xD000 and so clear of the surrogates. For i =
  // 7 the product 55433 wraps to 2185.
  for (int i = 0; i < 4096; ++i) binary += QChar(static_cast<char16_t>((i * 7919) % 0xD000));
  QTest::newRow("binary") << QStringList{binary} << false << false
                          << QStringList{error(QStringLiteral("Copied text does not contain a JSON object"))};
  // 5,242,880 characters without a brace: the search for an object has to go through all of them
  // and still answer before the event loop runs.
  QTest::newRow("five megabytes") << QStringList{QString(5 * 1024 * 1024, QLatin1Char('a'))} << false << false
                                  << QStringList{error(QStringLiteral("Copied text does not contain a JSON object"))};
  // Well-formed JSON with every bracket closed, so its depth is the one thing to refuse.
  QTest::newRow("100,000 nested brackets")
      << QStringList{QStringLiteral("{\"a\": ") + QString(100000, QLatin1Char('[')) +
                     QString(100000, QLatin1Char(']')) + QStringLiteral("}")}
      << false << false << QStringList{error(QStringLiteral("AI response is nested too deeply"))};
}

void TestWordPanelAi::importOutcomes() {
  QFETCH(QStringList, clipboard);
  QFETCH(bool, failWrite);
  QFETCH(bool, failRead);
  QFETCH(QStringList, notices);
  setProvider(QStringLiteral("gemini"));
  // Read and remembered by the panel when it asks; the rows with "=" depend on it.
  m_clipboard->text = QStringLiteral("copied before");
  // Set before the press, because the press writes the prompt.
  m_clipboard->failWrites = failWrite;
  auto state = open(planeClick());
  QVERIFY(askExternally(*state));
  // Set after the prompt is out: asking reads the clipboard too, to remember its text, and that
  // read is meant to succeed.
  m_clipboard->failReads = failRead;
  // Starts after the prompt, so it covers the returns and what follows them.
  const LogCapture log;

  for (int i = 0; i < clipboard.size(); ++i) {
    if (clipboard[i] != QLatin1String("=")) m_clipboard->text = clipboard[i];
    // Index 0 is a return to the foreground and index 1 a press of the button, so the rows with
    // two texts go both ways.
    if (i % 2 == 0)
      m_lifecycle->fireResumed();
    else
      state->pressAiAction();
  }
  // Every outcome is told at once, even for the largest text: before the
  // event loop has run again.
  QCOMPARE(noticeTexts(), notices);
  QVERIFY(!state->importingExternalAi());
  // Derived from the last expected notice: a row that ends in success has been imported, any other
  // is still waiting. Every row therefore needs at least one notice.
  const bool applied = notices.last() == notice(WordPanelNotice::success, kImported);
  QCOMPARE(state->definitionData().has_value(), applied);
  QCOMPARE(state->awaitingExternalAi(), !applied);
  QCOMPARE(state->aiActionMode(), applied ? AiActionMode::askAi : AiActionMode::importResponse);
  if (applied) {
    // An import that succeeds clears everything the wait had kept.
    QVERIFY(!state->lastClipboardText());
    QVERIFY(!state->externalRequestId());
    QVERIFY(!state->externalProviderName());
    QVERIFY(spinUntil([&] { return requests("POST", kImportPath).size() == 1; }, 10s));
  }
  // Nothing of a refused text leaves the application, and no copied text
  // is written to the log.
  QVERIFY(clientSettled());
  if (!applied) QVERIFY(requests("POST", kImportPath).empty());
  const QString logged = log.lines.join(QLatin1Char('\n'));
  for (const QString& text : clipboard) {
    // Short texts such as "=" or a blank are left out, since they could turn up in any log line.
    // Of the others the first 40 characters are searched for, enough to find a shortened copy as
    // well.
    if (text.trimmed().size() >= 8) QVERIFY(!logged.contains(text.trimmed().left(40)));
  }
}

void TestWordPanelAi::importShownAtOnceThenStored() {
  setProvider(QStringLiteral("gemini"));
  // The delay separates the two steps: the explanation is shown first, and its id follows with the
  // service's answer.
  m_env->service().addFault({.method = "POST", .pathRegex = kImportPath, .status = 0, .delayMs = 400});
  auto state = open(planeClick());
  QVERIFY(askExternally(*state));
  m_clipboard->text = fenced(validWordDetails());
  m_lifecycle->fireResumed();
  // Shown at once, before the service answered: no id, so no rating row.
  QVERIFY(state->definitionData());
  // The pasted explanation is about another expression than the clicked "plane"; it is shown all
  // the same.
  QCOMPARE(json::find(*state->definitionData(), "detected_term")->get<std::string>(), "break the ice");
  QVERIFY(json::find(*state->definitionData(), "id")->is_null());
  QVERIFY(json::find(*state->translationData(), "id")->is_null());
  QCOMPARE(noticeTexts(), QStringList{notice(WordPanelNotice::success, kImported)});

  // Storing gives the explanation its id, and the panel adds it to the maps already shown.
  QVERIFY(spinUntil([&] { return !json::find(*state->definitionData(), "id")->is_null(); }, 10s));
  const auto stored = requests("POST", kImportPath);
  QCOMPARE(stored.size(), size_t(1));
  // Compared as a JSON value, so the order of fields does not matter here. The details are the
  // object alone, without the prose and the fence around it.
  Json expected = Json::object();
  expected["text"] = "plane";
  expected["context"] = word_panel_fixtures::kTakeOffLine.toStdString();
  expected["video_id"] = "demo0001-video";
  expected["subtitle_id"] = "sub_demo_1";
  expected["provider"] = "Gemini";
  expected["details"] = validWordDetails();
  QVERIFY2(stored[0].json() == expected, stored[0].body.c_str());
  const Json id = *json::find(*state->definitionData(), "id");
  QVERIFY(*json::find(*state->translationData(), "id") == id);
  QVERIFY(json::find(*state->definitionData(), "feedback")->is_null());
  QVERIFY(!state->ratingOf(*state->definitionData()));
  // Storing succeeds silently: the one notice is still that of the import.
  QCOMPARE(m_notices.size(), 1);
}

void TestWordPanelAi::pastedIdAndFeedbackNeitherShownNorSent() {
  setProvider(QStringLiteral("claude"));
  auto state = open(planeClick());
  QVERIFY(askExternally(*state));
  // A copied text can contain any field. An id taken from it would tie the ratings to a result the
  // service never gave to this explanation.
  Json forged = validWordDetails();
  forged["id"] = "airesult-forged";
  forged["feedback"] = "like";
  m_clipboard->text = answerText(forged);
  // The import by the button, where the test before used the return to the foreground.
  state->pressAiAction();
  QVERIFY(state->definitionData());
  QVERIFY(json::find(*state->definitionData(), "id")->is_null());
  QVERIFY(json::find(*state->definitionData(), "feedback")->is_null());
  QVERIFY(state->feedbackByResultId().isEmpty());

  // The forged id was dropped above, so an id appearing now comes from the service's answer.
  QVERIFY(spinUntil([&] { return !json::find(*state->definitionData(), "id")->is_null(); }, 10s));
  const Json sent = requests("POST", kImportPath).at(0).json()["details"];
  QVERIFY(!sent.contains("id"));
  QVERIFY(!sent.contains("feedback"));
  QVERIFY(json::find(*state->definitionData(), "id")->get<std::string>() != "airesult-forged");
  QVERIFY(!state->ratingOf(*state->definitionData()));
  QVERIFY(state->feedbackByResultId().isEmpty());
}

// A rejected body and a failing service end alike for the user.
void TestWordPanelAi::importStorageRefused_data() {
  QTest::addColumn<int>("status");
  QTest::newRow("422") << 422;
  QTest::newRow("500") << 500;
}

void TestWordPanelAi::importStorageRefused() {
  QFETCH(int, status);
  setProvider(QStringLiteral("gemini"));
  m_env->service().addFault({.method = "POST", .pathRegex = kImportPath, .status = status});
  auto state = open(planeClick());
  QVERIFY(askExternally(*state));
  m_clipboard->text = fenced(validWordDetails());
  m_lifecycle->fireResumed();
  // The import is told first and the failed storing later, so the second notice has to be waited
  // for.
  QVERIFY(spinUntil([&] { return m_notices.size() == 2; }, 10s));
  QCOMPARE(noticeTexts(), (QStringList{notice(WordPanelNotice::success, kImported),
                                       notice(WordPanelNotice::error, kNotSaved)}));
  // The explanation stays, without an id and so without a rating row.
  QVERIFY(state->definitionData());
  QVERIFY(json::find(*state->definitionData(), "id")->is_null());
  // The wait ended with the import and is not taken up again because storing failed.
  QVERIFY(!state->awaitingExternalAi());
}

void TestWordPanelAi::returnsDuringAnImportRunOne() {
  setProvider(QStringLiteral("gemini"));
  auto state = open(planeClick());
  QVERIFY(askExternally(*state));
  m_clipboard->text = fenced(validWordDetails());
  // The platform's read runs events, among them more returns and presses.
  m_clipboard->onRead = [this, &state] {
    for (int i = 0; i < 3; ++i) m_lifecycle->fireResumed();
    state->pressAiAction();
  };
  const int readsBefore = m_clipboard->reads;
  m_lifecycle->fireResumed();
  // Removed before the later returns, which are meant to be plain ones.
  m_clipboard->onRead = nullptr;
  // One read in spite of three returns and a press during it.
  QCOMPARE(m_clipboard->reads, readsBefore + 1);
  QCOMPARE(noticeTexts(), QStringList{notice(WordPanelNotice::success, kImported)});
  // Later returns find no wait.
  m_lifecycle->fireResumed();
  m_lifecycle->fireResumed();
  QCOMPARE(m_clipboard->reads, readsBefore + 1);
  QVERIFY(spinUntil([&] { return requests("POST", kImportPath).size() == 1; }, 10s));
  // Gives a second request the time to show up before the final count.
  QVERIFY(clientSettled());
  QCOMPARE(requests("POST", kImportPath).size(), size_t(1));
}

void TestWordPanelAi::browserNotOpened_data() {
  QTest::addColumn<bool>("throws");
  QTest::newRow("the launcher refuses") << false;
  QTest::newRow("the launcher throws") << true;
}

void TestWordPanelAi::browserNotOpened() {
  QFETCH(bool, throws);
  setProvider(QStringLiteral("gemini"));
  // The attempt is still recorded, so askExternally() returns true although no browser opens.
  m_launcher->succeed = false;
  m_launcher->throws = throws;
  m_clipboard->text = QStringLiteral("copied before");
  auto state = open(planeClick());
  QVERIFY(askExternally(*state));
  QCOMPARE(noticeTexts(), QStringList{notice(WordPanelNotice::error, QStringLiteral("Could not open Gemini"))});
  // Without a chat there is no answer to wait for, so the whole wait is undone and the button
  // offers "Ask AI" again.
  QVERIFY(!state->awaitingExternalAi());
  QVERIFY(!state->lastClipboardText());
  QVERIFY(!state->externalRequestId());
  QVERIFY(!state->externalProviderName());
  QCOMPARE(state->aiActionMode(), AiActionMode::askAi);
  // Nothing is imported on the next return.
  const int reads = m_clipboard->reads;
  m_lifecycle->fireResumed();
  QCOMPARE(m_clipboard->reads, reads);
}

void TestWordPanelAi::resetWhileWaiting_data() {
  QTest::addColumn<bool>("newWord");
  QTest::newRow("a new word") << true;
  QTest::newRow("a change of the user's languages") << false;
}

void TestWordPanelAi::resetWhileWaiting() {
  QFETCH(bool, newWord);
  setProvider(QStringLiteral("gemini"));
  m_clipboard->text = QStringLiteral("copied before");
  auto state = open(planeClick());
  QVERIFY(askExternally(*state));
  // Shows that there is something to clear before the reset.
  QVERIFY(state->lastClipboardText());
  if (newWord) {
    state->setArguments(word_panel_fixtures::demoLineClick(QStringLiteral("minutes."), 7, false));
  } else {
    // The panel learns of the change through the provider; its translation language tells when it
    // has.
    QVERIFY(awaitTask(AuthProvider::instance().updateLanguagePreferences("en", "ar")).ok());
    QVERIFY(spinUntil([&] { return state->translationLanguage() == QLatin1String("ar"); }, 10s));
  }
  QVERIFY(!state->awaitingExternalAi());
  QVERIFY(!state->externalRequestId());
  QVERIFY(!state->externalProviderName());
  QVERIFY(!state->lastClipboardText());
  QCOMPARE(state->aiActionMode(), AiActionMode::askAi);
  const int reads = m_clipboard->reads;
  // A text that would be imported if the wait were still on. The read count below shows that the
  // clipboard is not even looked at.
  m_clipboard->text = fenced(validWordDetails());
  m_lifecycle->fireResumed();
  QCOMPARE(m_clipboard->reads, reads);
  QVERIFY(!state->definitionData());
  QVERIFY(m_notices.isEmpty());
}

// ---- late answers ----

void TestWordPanelAi::lateAnswersAreDropped_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<int>("status");  // of the late answer; 0 for success
  QTest::addColumn<QStringList>("notices");
  QTest::newRow("the service's AI answers") << "quorvane" << 0 << QStringList();
  QTest::newRow("the service's AI fails") << "quorvane" << 500 << QStringList();
  QTest::newRow("an import is stored") << "gemini" << 0 << QStringList();
  // Still true for the earlier word: the import was not kept.
  QTest::newRow("storing an import fails") << "gemini" << 500 << QStringList{notice(WordPanelNotice::error, kNotSaved)};
}

void TestWordPanelAi::lateAnswersAreDropped() {
  QFETCH(QString, provider);
  QFETCH(int, status);
  QFETCH(QStringList, notices);
  setProvider(provider);
  // Chooses between the two roads: a held answer of the service's AI, or a held answer to storing
  // an import.
  const bool own = provider == QLatin1String("quorvane");
  auto held = std::make_shared<dev::FaultGate>();
  m_env->service().addFault({.method = "POST", .pathRegex = own ? kAskPath : kImportPath, .status = status, .gate = held});
  auto state = open(planeClick());
  const ClientAnswers answers;
  if (own) {
    state->pressAiAction();
    // Loading begins within the press itself, before any event has run.
    QVERIFY(state->isLoadingDefinition());
  } else {
    QVERIFY(askExternally(*state));
    m_clipboard->text = fenced(validWordDetails());
    m_lifecycle->fireResumed();
    // Drops the notice of the import, which was told at once; what is left to compare is told
    // after the word changed.
    m_notices.clear();
  }
  // A new word while the answer is on its way.
  state->setArguments(word_panel_fixtures::demoLineClick(QStringLiteral("minutes."), 7, false));
  // The request for the earlier word has arrived and waits at the gate, so its answer is certain
  // to come after the change of word.
  QVERIFY(spinUntil([&] { return held->held() == 1; }, 5s));
  held->open();
  QVERIFY(spinUntil([&] { return answers.to(QStringLiteral("POST"), own ? kAskSuffix : kImportSuffix) == 1; }, 10s));
  QVERIFY(!state->definitionData());
  QVERIFY(!state->translationData());
  // The dropped answer leaves no loading state behind for the new word.
  QVERIFY(!state->isLoadingDefinition());
  QCOMPARE(state->aiActionMode(), AiActionMode::askAi);
  // A failed import is looked up on the service before it is told.
  QVERIFY(spinUntil([&] { return noticeTexts() == notices; }, 10s));
}

void TestWordPanelAi::closedDuringEachWait_data() {
  QTest::addColumn<QString>("wait");
  QTest::newRow("the provider's road, then a return") << "return";
  QTest::newRow("the service's AI") << "ask";
  QTest::newRow("the service's AI failing") << "ask-fail";
  QTest::newRow("storing an import") << "import";
  QTest::newRow("a rating") << "rating";
  QTest::newRow("a rating failing") << "rating-fail";
}

void TestWordPanelAi::closedDuringEachWait() {
  QFETCH(QString, wait);
  // The ending picks the answer: "ask-fail" and "rating-fail" get a 500, the other waits a
  // success.
  const bool failing = wait.endsWith(QLatin1String("-fail"));
  const int status = failing ? 500 : 0;
  // One gate for all three faults, so a single open() lets go whichever request the row has sent.
  auto held = std::make_shared<dev::FaultGate>();
  m_env->service().addFault({.method = "POST", .pathRegex = kAskPath, .status = status, .gate = held});
  m_env->service().addFault({.method = "POST", .pathRegex = kImportPath, .status = 0, .gate = held});
  m_env->service().addFault({.method = "PUT", .pathRegex = kFeedbackPath, .status = status, .gate = held});
  // A click with a stored explanation, since the rating rows need a result with an id to rate.
  auto state = open(word_panel_fixtures::takeOffClick());
  QVERIFY(spinUntil([&] { return state->definitionData().has_value(); }, 10s));
  // Taken before the press, because asking an external chat reads the clipboard as well.
  const int reads = m_clipboard->reads;
  if (wait.startsWith(QLatin1String("ask"))) {
    setProvider(QStringLiteral("quorvane"));
    state->pressAiAction();
  } else if (wait.startsWith(QLatin1String("rating"))) {
    state->submitFeedback(*state->definitionData(), QStringLiteral("like"));
  } else {
    setProvider(QStringLiteral("gemini"));
    QVERIFY(askExternally(*state));
    if (wait == QLatin1String("import")) {
      m_clipboard->text = fenced(validWordDetails());
      m_lifecycle->fireResumed();
    }
  }
  // The import row has told its success by now; the check at the end is for what comes after
  // closing.
  m_notices.clear();
  // Closes the panel while the request, or the wait for the user's return, is still open.
  state.reset();
  // Whatever arrives later finds nothing to change, and a return imports nothing.
  m_clipboard->text = fenced(validWordDetails());
  m_lifecycle->fireResumed();
  // Let go whatever is held: once the client has nothing left on its way,
  // each answer has been handled with nobody left to tell.
  held->open();
  QVERIFY(clientSettled());
  QVERIFY(m_notices.isEmpty());
  // "return" reads once, when asking remembers the clipboard; "import" reads a second time on its
  // return; the other rows do not read. The return after closing adds nothing.
  QCOMPARE(m_clipboard->reads, reads + (wait == QLatin1String("import") ? 2 : wait == QLatin1String("return") ? 1 : 0));
}

// ---- ratings ----

void TestWordPanelAi::feedback_data() {
  QTest::addColumn<QString>("stored");      // the stored explanation's rating
  QTest::addColumn<QStringList>("presses");  // pressed at once, one after the other
  QTest::addColumn<int>("status");          // of the service's answers; 0 for success
  QTest::addColumn<int>("puts");
  QTest::addColumn<QString>("shown");        // the rating shown at the end
  QTest::addColumn<QStringList>("notices");
  const QStringList none;
  QTest::newRow("no rating") << QString() << none << 0 << 0 << QString() << none;
  QTest::newRow("a stored dislike") << "dislike" << none << 0 << 0 << "dislike" << none;
  // The second press comes while the first request is under way and is ignored, hence one PUT for
  // two presses.
  QTest::newRow("like twice quickly") << QString() << QStringList{"like", "like"} << 0 << 1 << "like" << none;
  QTest::newRow("dislike over a stored like") << "like" << QStringList{"dislike"} << 0 << 1 << "dislike" << none;
  // A failed rating is not kept: the explanation ends unrated, as it began. The notice is given up
  // to its reason, which the test cuts off.
  QTest::newRow("the rating fails")
      << QString() << QStringList{"like"} << 500 << 1 << QString()
      << QStringList{QStringLiteral("error:Failed to report AI feedback: ")};
}

void TestWordPanelAi::feedback() {
  QFETCH(QString, stored);
  QFETCH(QStringList, presses);
  QFETCH(int, status);
  QFETCH(int, puts);
  QFETCH(QString, shown);
  QFETCH(QStringList, notices);
  if (!stored.isEmpty()) {
    // Sets the earlier rating on the service directly, before the panel opens, so that the panel
    // finds it with the stored explanation.
    const auto found = awaitTask(AiService().getStoredWordDetails("take off", word_panel_fixtures::kTakeOffLine));
    QVERIFY(found.ok() && found.get());
    const QString id = QString::fromStdString((*found.get())["id"].get<std::string>());
    QVERIFY(awaitTask(AiService().setFeedback(id, stored)).ok());
  }
  // Takes the PUT of the preparation out of the count.
  m_env->service().clearRequests();
  // Added after the preparation, so it meets the panel's ratings alone. The delay keeps the first
  // request under way while the second press is made.
  m_env->service().addFault({.method = "PUT", .pathRegex = kFeedbackPath, .status = status, .delayMs = 200});
  auto state = open(word_panel_fixtures::takeOffClick());
  QVERIFY(spinUntil([&] { return state->definitionData().has_value(); }, 10s));
  // Copies, so that the checks use the same maps from the presses to the end.
  const Json definition = *state->definitionData();
  const Json translation = *state->translationData();
  // No event runs between the presses, so no answer can arrive between them.
  for (const QString& rating : presses) state->submitFeedback(definition, rating);
  if (!presses.isEmpty()) {
    // Both tabs' buttons wait for the one request.
    QVERIFY(state->isRatingInFlight(definition));
    QVERIFY(state->isRatingInFlight(translation));
    QVERIFY(spinUntil([&] { return !state->isRatingInFlight(definition); }, 10s));
  }
  const auto sent = requests("PUT", kFeedbackPath);
  QCOMPARE(int(sent.size()), puts);
  for (size_t i = 0; i < sent.size(); ++i) {
    // The i-th request belongs to the i-th press. With "like" pressed twice there is one request,
    // compared with the first press.
    QVERIFY2(sent[i].json() == (Json{{"rating", presses[int(i)].toStdString()}}), sent[i].body.c_str());
    QVERIFY(sent[i].path.ends_with("/ai/results/" + json::find(definition, "id")->get<std::string>() +
                                   "/feedback"));
  }
  const std::optional<QString> expected = shown.isEmpty() ? std::nullopt : std::optional<QString>(shown);
  QCOMPARE(state->ratingOf(definition), expected);
  // Rated through the definition, yet shown for the translation too: a rating belongs to the
  // result's id, which both maps share.
  QCOMPARE(state->ratingOf(translation), expected);
  QStringList told;
  for (const auto& [text, kind] : m_notices) {
    // The prefix is 30 characters long, so left(30) drops the reason after it and leaves the text
    // that the row expects.
    told << notice(kind, text.startsWith(QLatin1String("Failed to report AI feedback: ")) ? text.left(30) : text);
  }
  QCOMPARE(told, notices);

  // The shown rating pressed again is sent again: there is no withdrawal.
  if (status == 0 && !shown.isEmpty()) {
    // Pressed in the other tab this time, and checked through the definition below. A stored
    // dislike with no presses goes from 0 requests to 1.
    state->submitFeedback(translation, shown);
    QVERIFY(spinUntil([&] { return int(requests("PUT", kFeedbackPath).size()) == puts + 1; }, 10s));
    QVERIFY(spinUntil([&] { return !state->isRatingInFlight(translation); }, 10s));
    QCOMPARE(state->ratingOf(definition), expected);
  }
}

// Supplies main() with the application object and the event loop that spinUntil() relies on. The
// class is declared in a .cpp file, so its generated .moc has to be included after it.
QTEST_MAIN(TestWordPanelAi)
#include "tst_word_panel_ai.moc"
