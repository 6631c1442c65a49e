// Ask AI as the practice page reaches it: the own AI's dialog against the
// development service, and the external road through the clipboard and the
// browser (both recorded by the fakes).

#include "core/ai/ai_chat_provider.h"
#include "core/ai/ask_ai_prompts.h"
#include "core/config/app_config.h"
#include "support/core/await.h"
#include "support/core/platform_fakes.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/markdown_text.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/word_lookup/ask_ai_dialog.h"
#include "ui/word_lookup/ask_ai_dialog_state.h"
#include "ui/word_lookup/show_ask_ai.h"

#include <QTest>
#include <QTextDocument>
#include <QUrlQuery>

// Makes the enum storable in a QVariant, which the "provider" column of providerRoads_data() and
// its QFETCH need. The macro has to stand at global scope, so it comes before the anonymous
// namespace.
Q_DECLARE_METATYPE(AiChatProvider)

namespace {

// An upper limit for the waits, not a sleep. The longest delay injected below is 1500 ms, so a
// wait that uses up the ten seconds means that the awaited state did not come.
constexpr auto kWait = std::chrono::seconds(10);
const char* const kAskPath = ".*/ai/ask";

// Joins the texts of the current notification with '|', so callers look for a part with
// contains(). Without a notification the result is empty and such a check fails plainly.
QString toastText() {
  QWidget* toast = GlassNotification::current();
  if (!toast) return QString();
  QStringList texts;
  for (auto* text : toast->findChildren<TextView*>()) texts << text->text();
  return texts.join('|');
}

}  // namespace

// Each test gets a fresh signed-in environment, recording fakes and a window from init(). Opening
// the dialog is enough to start its request, so a test first adds the fault that shapes the answer
// and then opens the dialog or calls showAskAi(). After that it follows the dialog through the
// object names of its loading, answer and error faces.
class TestAskAi : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  void init();
  void cleanup();
  void providerRoads_data();
  void providerRoads();
  void viewGoneOrHiddenDoesNothing();
  void failureThenTryAgain();
  void closedDuringRequestDropsTheAnswer();
  void answerWithoutMarkdownIsAnError();
  void gallery();

 private:
  AskAiDialog* openDialog(const QString& text = QStringLiteral("give up"));
  AskAiDialog* shownDialog() const;
  bool faceShown(const QString& name) const;

  std::unique_ptr<TestEnv> m_env;
  std::unique_ptr<KitWindow> m_window;
  // Both pointers come from install() anew for each test, and nothing here deletes them. cleanup()
  // takes the instances away without clearing the pointers, so they are to be used between init()
  // and cleanup() alone.
  RecordingUrlLauncher* m_launcher = nullptr;
  MemoryClipboard* m_clipboard = nullptr;
};

void TestAskAi::init() {
  m_env = TestEnv::signedIn();
  m_launcher = RecordingUrlLauncher::install();
  m_clipboard = MemoryClipboard::install();
  m_window = std::make_unique<KitWindow>();
  m_window->setPage(new QWidget());
  QVERIFY(m_window->showAndWait());
}

// The window goes first, since a test such as failureThenTryAgain() ends with its dialog still
// open. That dialog is then destroyed while the launcher, the clipboard and the service are still
// in place.
void TestAskAi::cleanup() {
  m_window.reset();
  UrlLauncher::setInstance(nullptr);
  ClipboardAccess::setInstance(nullptr);
  m_env.reset();
}

// Looks at the topmost route alone. The result is null both when no route is open and when the top
// one holds some other content.
AskAiDialog* TestAskAi::shownDialog() const {
  ModalRoute* route = m_window->host()->topRoute();
  return route ? qobject_cast<AskAiDialog*>(route->content()) : nullptr;
}

// Tells whether a widget of that name exists in the open dialog, not whether it is visible. A
// negative check therefore means that the face is not in the dialog at all, or that no dialog is
// open.
bool TestAskAi::faceShown(const QString& name) const {
  AskAiDialog* dialog = shownDialog();
  return dialog && dialog->findChild<QWidget*>(name) != nullptr;
}

// Drops the task for the dialog's result, because the tests watch the widget instead. The returned
// pointer dangles once the dialog is closed and destroyed; closedDuringRequestDropsTheAnswer()
// keeps it in a QPointer for that reason.
AskAiDialog* TestAskAi::openDialog(const QString& text) {
  auto* dialog = new AskAiDialog(text, QStringLiteral("vocabulary"), 600);
  DialogTask<std::optional<QVariant>> shown = showAppDialog(m_window->page(), dialog);
  Q_UNUSED(shown);
  return dialog;
}

void TestAskAi::providerRoads_data() {
  QTest::addColumn<AiChatProvider>("provider");
  QTest::addColumn<bool>("launcherSucceeds");
  QTest::newRow("own AI") << AiChatProvider::quorvane << true;
  QTest::newRow("ChatGPT") << AiChatProvider::chatGpt << true;
  QTest::newRow("Claude, browser refuses") << AiChatProvider::claude << false;
}

void TestAskAi::providerRoads() {
  QFETCH(AiChatProvider, provider);
  QFETCH(bool, launcherSucceeds);
  // showAskAi() is not told the provider; it follows this stored setting, so the store must be
  // finished before the call.
  QVERIFY(awaitTask(AiChatSettingsService().setProvider(provider)).ok());
  m_launcher->succeed = launcherSucceeds;
  // Status 0 keeps the service's own answer and merely delays it, which leaves 300 ms in which the
  // loading face can be seen.
  m_env->service().addFault({.method = "POST", .pathRegex = kAskPath, .status = 0, .delayMs = 300});
  m_env->service().clearRequests();

  // The outer blanks, the quotes and the line break would show any trimming or wrong escaping on
  // the way to the service or into the link.
  const QString text = QStringLiteral("  give \"up\"\nnow ");
  DialogTask<void> asking = showAskAi(m_window->page(), QStringLiteral("Vocabulary"), text);

  if (provider == AiChatProvider::quorvane) {
    QVERIFY(spinUntil([&] { return faceShown(QStringLiteral("ask-ai-loading")); }, kWait));
    QVERIFY(spinUntil([&] { return faceShown(QStringLiteral("ask-ai-answer")); }, kWait));
    QVERIFY(!faceShown(QStringLiteral("ask-ai-error")));
    const auto* answer = shownDialog()->findChild<MarkdownText*>(QStringLiteral("ask-ai-answer"));
    QVERIFY(answer->document()->toPlainText().contains(QStringLiteral("core meaning")));
    QCOMPARE(shownDialog()->params().subtitle, text);
    QCOMPARE(m_clipboard->writes, 0);
    QVERIFY(m_launcher->opened.isEmpty());
    // The text goes to the service unchanged, with the label's category.
    bool sent = false;
    for (const auto& request : m_env->service().requests()) {
      if (request.path.ends_with("/ai/ask")) {
        const auto body = request.json();
        // A later matching request overwrites the result of an earlier one, so the last one
        // decides. The label "Vocabulary" is expected as the category "vocabulary".
        sent = body.value("category", "") == "vocabulary" && body.value("text", "") == text.toStdString();
      }
    }
    QVERIFY(sent);
    closeAppDialog(shownDialog()->child());
    QVERIFY(awaitTask(std::move(asking), kWait).ok());
    return;
  }

  QVERIFY(awaitTask(std::move(asking), kWait).ok());
  const QString prompt = buildAskAiPrompt(text, QStringLiteral("Vocabulary"));
  QCOMPARE(m_clipboard->text, prompt);
  QCOMPARE(m_launcher->opened.size(), 1);
  // The value is taken still encoded because '+' has to become a blank before the percent escapes
  // are decoded. For example "a+b%2Bc" turns into "a b%2Bc" and then "a b+c"; the other order
  // would lose the real plus sign.
  QString q = QUrlQuery(m_launcher->opened.first()).queryItemValue(QStringLiteral("q"), QUrl::FullyEncoded);
  QCOMPARE(QUrl::fromPercentEncoding(q.replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8()), prompt);
  QVERIFY(!shownDialog());
  // The prompt is in the clipboard on both external rows, as checked above. A refusing browser
  // therefore leads to an info notification and not to an error.
  if (launcherSucceeds) {
    QVERIFY(!GlassNotification::current());
  } else {
    QVERIFY(toastText().contains(QStringLiteral("Could not open Claude")));
    QCOMPARE(GlassNotification::current()->property("notificationType").toInt(),
             static_cast<int>(GlassNotificationType::info));
  }
}

void TestAskAi::viewGoneOrHiddenDoesNothing() {
  QVERIFY(awaitTask(AiChatSettingsService().setProvider(AiChatProvider::chatGpt)).ok());
  // The fake counts a refused write as well, which is why one write is expected at the end. The
  // two calls before that must not even try, although nothing would have been stored.
  m_clipboard->failWrites = true;
  auto* caller = new QWidget(m_window->page());
  caller->hide();
  QVERIFY(awaitTask(showAskAi(caller, std::nullopt, QStringLiteral("word")), kWait).ok());
  QVERIFY(awaitTask(showAskAi(nullptr, std::nullopt, QStringLiteral("word")), kWait).ok());
  QCOMPARE(m_clipboard->writes, 0);
  QVERIFY(m_launcher->opened.isEmpty());

  // A refused clipboard write still opens the chat.
  auto* again = new QWidget(m_window->page());
  again->show();
  QVERIFY(awaitTask(showAskAi(again, std::nullopt, QStringLiteral("word")), kWait).ok());
  QCOMPARE(m_clipboard->writes, 1);
  QCOMPARE(m_launcher->opened.size(), 1);
}

// The first fault is spent by the first request through its times = 1; otherwise the retry would
// meet the same 500.
void TestAskAi::failureThenTryAgain() {
  m_env->service().addFault({.method = "POST", .pathRegex = kAskPath, .status = 500,
                             .body = R"({"detail":"The AI is resting"})", .times = 1});
  AskAiDialog* dialog = openDialog();
  QVERIFY(spinUntil([&] { return faceShown(QStringLiteral("ask-ai-error")); }, kWait));
  auto* message = dialog->findChild<TextView*>(QStringLiteral("ask-ai-error-text"));
  QVERIFY(message->text().startsWith(QStringLiteral("Could not get an answer: ")));
  QVERIFY2(message->text().contains(QStringLiteral("The AI is resting")), qPrintable(message->text()));

  m_env->service().addFault({.method = "POST", .pathRegex = kAskPath, .status = 0, .delayMs = 300, .times = 1});
  QTest::mouseClick(dialog->findChild<StyledButton*>(QStringLiteral("ask-ai-retry")), Qt::LeftButton);
  // Checked straight after the click, with no wait: the state must turn to loading and drop the
  // old error within the click itself. The loading face may come later, so that is waited for.
  QVERIFY(dialog->state()->isLoading());
  QVERIFY(!dialog->state()->error());
  QVERIFY(spinUntil([&] { return faceShown(QStringLiteral("ask-ai-loading")); }, kWait));
  QVERIFY(spinUntil([&] { return faceShown(QStringLiteral("ask-ai-answer")); }, kWait));
  QVERIFY(!faceShown(QStringLiteral("ask-ai-error")));
  QVERIFY(!dialog->state()->error());
}

void TestAskAi::closedDuringRequestDropsTheAnswer() {
  auto held = std::make_shared<dev::FaultGate>();
  m_env->service().addFault({.method = "POST", .pathRegex = kAskPath, .status = 0, .gate = held});
  QPointer<AskAiDialog> dialog = openDialog();
  QVERIFY(spinUntil([&] { return faceShown(QStringLiteral("ask-ai-loading")); }, kWait));
  closeAppDialog(dialog->child());
  QVERIFY(spinUntil([&] { return dialog.isNull(); }, kWait));
  // The dialog can be gone before its request has reached the service. Waiting until the gate
  // holds one request makes sure that an answer is really outstanding when the gate opens.
  QVERIFY(spinUntil([&] { return held->held() == 1; }, kWait));
  // Has to exist before the gate opens, so that the late answer is the one it counts.
  const ClientAnswers answers;
  held->open();
  // The held answer arrives to nobody.
  QVERIFY(spinUntil([&] { return answers.count() == 1; }, kWait));
  QVERIFY(!GlassNotification::current());
  QVERIFY(!m_window->host()->topRoute());
}

// A reply with status 200 but without the markdown field must end on the error face. Its message
// carries "Failed to ask AI: " behind the dialog's usual prefix; the rest of the text is left
// open.
void TestAskAi::answerWithoutMarkdownIsAnError() {
  m_env->service().addFault(
      {.method = "POST", .pathRegex = kAskPath, .status = 200, .body = R"({"id":"x"})", .times = 1});
  AskAiDialog* dialog = openDialog();
  QVERIFY(spinUntil([&] { return faceShown(QStringLiteral("ask-ai-error")); }, kWait));
  QVERIFY(dialog->findChild<TextView*>(QStringLiteral("ask-ai-error-text"))
              ->text()
              .startsWith(QStringLiteral("Could not get an answer: Failed to ask AI: ")));
}

void TestAskAi::gallery() {
  // The delay has to outlast the dialog's opening animation and the taking of the picture, or the
  // answer would replace the loading face too early.
  m_env->service().addFault({.method = "POST", .pathRegex = kAskPath, .status = 0, .delayMs = 1500, .times = 1});
  openDialog(QStringLiteral("give up"));
  QVERIFY(spinUntil([&] { return faceShown(QStringLiteral("ask-ai-loading")); }, kWait));
  QVERIFY(waitForOverlaysIdle(m_window->host()));
  QVERIFY(saveScreenshot(m_window.get(), QStringLiteral("ask-ai-loading.png")));
  QVERIFY(spinUntil([&] { return faceShown(QStringLiteral("ask-ai-answer")); }, kWait));
  QTest::qWait(250);  // past the cross-fade
  QVERIFY(saveScreenshot(m_window.get(), QStringLiteral("ask-ai-answer.png")));
  closeAppDialog(shownDialog()->child());
  // The first dialog must be off the host before the next one opens, so that the error picture
  // shows a single dialog.
  QVERIFY(spinUntil([&] { return !m_window->host()->topRoute(); }, kWait));

  m_env->service().addFault({.method = "POST", .pathRegex = kAskPath, .status = 500,
                             .body = R"({"detail":"The AI service is busy"})", .times = 1});
  openDialog(QStringLiteral("past perfect"));
  QVERIFY(spinUntil([&] { return faceShown(QStringLiteral("ask-ai-error")); }, kWait));
  QTest::qWait(250);  // past the cross-fade
  QVERIFY(waitForOverlaysIdle(m_window->host()));
  QVERIFY(saveScreenshot(m_window.get(), QStringLiteral("ask-ai-error.png")));
}

QTEST_MAIN(TestAskAi)
#include "tst_ask_ai.moc"
