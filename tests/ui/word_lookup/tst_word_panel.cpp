// The word panel as the user meets it, offscreen, in the kit's bottom sheet
// against the development service: the header in a right-to-left study
// language, the tab switch, the Ask-AI button in its three modes with the
// notifications of its roads, the rating row of an explanation, the save
// dialog (its chips, Cancel, a tap outside, no labels) and Escape closing
// the dialog before the sheet.

#include "core/auth/auth_provider.h"
#include "core/labels/label_service.h"
#include "support/core/ai_fixtures.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/log_capture.h"
#include "support/core/platform_fakes.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "support/ui/word_panel_fixtures.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/word_lookup/ai_rendering.h"
#include "ui/word_lookup/word_panel.h"
#include "ui/word_lookup/word_panel_parts.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace {

using namespace std::chrono_literals;

using word_panel_fixtures::takeOffClick;
// Bound by reference to the fixture's string, so the sentence expected in the save dialog is the
// one belonging to the click that opened the sheet.
const QString& kSentence = word_panel_fixtures::kTakeOffLine;

}  // namespace

// Qt Test calls the private slots by name: init() and cleanup() surround each test, and again each
// row of a test that has a _data() slot. One object serves the whole run, so whatever a test
// leaves in a member is still there for the next unless init() or cleanup() resets it.
class TestWordPanel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs once, ahead of the first init(), so the theme is in place before a window or panel is
  // built.
  void initTestCase() { applyKitTheme(); }
  void init();
  void cleanup();
  void headerInARightToLeftLanguage();
  void tabSwitch();
  void askAiButton();
  void feedbackRow();
  void saveDialogChoosesAndSaves();
  void saveDialogLeftWithoutSaving_data();
  void saveDialogLeftWithoutSaving();
  void noLabelsConfigured();
  void escapeClosesTheDialogThenTheSheet();
  void sheetClosedWhileLoading();
  void deepAnswersShowFailureStates();
  void quoteTones_data();
  void quoteTones();

 private:
  WordPanel* openSheet(WordPanelArguments args);
  AppDialog* shownDialog() const;
  size_t posts() const;

  std::unique_ptr<TestEnv> m_env;
  std::unique_ptr<KitWindow> m_window;
  // Kept as a member so that the task outlives openSheet(), whose callers go on working with the
  // open sheet; the next emplace() replaces it.
  std::optional<DialogTask<QVariant>> m_sheet;
  // Words passed to the panel's onSaved, in order of arrival; a list rather than a flag, so a
  // second notification would show up as an extra entry.
  QStringList m_saved;
  // Set afresh by init() and not deleted by this class; don't use it once cleanup() has cleared
  // the installed instance.
  MemoryClipboard* m_clipboard = nullptr;
  FakeAppLifecycle* m_lifecycle = nullptr;
};

namespace {

// The texts of the notification now shown, joined with "|".
QString toastText() {
  // No notification yields an empty string instead of a failure, so QTRY_COMPARE can keep polling
  // this until the expected one appears.
  QWidget* toast = GlassNotification::current();
  if (!toast) return QString();
  QStringList texts;
  // Two text views "a" and "b" would give "a|b". An expected text without a bar therefore also
  // checks that the notification holds a single text view.
  for (auto* text : toast->findChildren<TextView*>()) texts << text->text();
  return texts.join(QLatin1Char('|'));
}

}  // namespace

// The signed-in environment comes first because loading the user and everything the panel later
// requests depend on it. A failing QVERIFY returns from init() at once, leaving the later steps
// undone.
void TestWordPanel::init() {
  m_env = TestEnv::signedIn();
  QVERIFY(awaitTask(AuthProvider::instance().loadUser()).ok());
  m_window = std::make_unique<KitWindow>(QSize(1000, 800));
  QVERIFY(m_window->showAndWait());
  m_saved.clear();
  // The clipboard, URL launcher and lifecycle fakes are installed before a test opens its sheet.
  // askAiButton() then plays the user by writing to this clipboard and firing the resumed event
  // itself.
  m_clipboard = MemoryClipboard::install();
  RecordingUrlLauncher::install();
  m_lifecycle = FakeAppLifecycle::install();
}

// Takes things down in the opposite direction to init(): the window goes first, while the fakes
// and the service still exist for widgets being destroyed, and the environment goes last.
void TestWordPanel::cleanup() {
  m_window.reset();
  AppLifecycle::setInstance(nullptr);
  UrlLauncher::setInstance(nullptr);
  ClipboardAccess::setInstance(nullptr);
  m_env.reset();
}

// Opens the sheet and returns once its overlay animation has ended, so that clicks land on widgets
// in their final place. It replaces any onSaved in the arguments with the recorder for m_saved.
// The returned pointer is good only while the sheet is open; tests that close the sheet look the
// panel up through the host afterwards.
WordPanel* TestWordPanel::openSheet(WordPanelArguments args) {
  args.onSaved = [this](const QString& word) { m_saved << word; };
  auto* panel = new WordPanel(std::move(args));
  m_sheet.emplace(showAppBottomSheet(m_window->page(), panel, BottomSheetOptions{.scrollControlled = true}));
  waitForOverlaysIdle(m_window->host());
  return panel;
}

// Looks at the top route only. With no route, or with the sheet on top, whose content is not an
// AppDialog, the result is null, so polling !shownDialog() means "the dialog is gone" even though
// the sheet remains.
AppDialog* TestWordPanel::shownDialog() const {
  ModalRoute* route = m_window->host()->topRoute();
  return route ? qobject_cast<AppDialog*>(route->content()) : nullptr;
}

// Counts the saves sent since the request log was last cleared. Matching the end of the path
// leaves out requests to anything below /highlights. Callers clear the log just before the action
// they examine.
size_t TestWordPanel::posts() const {
  size_t n = 0;
  for (const auto& request : m_env->service().requests()) {
    if (request.method == "POST" && request.path.ends_with("/highlights")) ++n;
  }
  return n;
}

void TestWordPanel::headerInARightToLeftLanguage() {
  // The languages are changed before the sheet opens, so the panel is built with Arabic already as
  // the study language.
  QVERIFY(awaitTask(AuthProvider::instance().updateLanguagePreferences("ar", "en")).ok());
  WordPanelArguments args = takeOffClick();
  args.word = QStringLiteral("كلمة");
  // The fixture's token index belongs to the word it came with; it is dropped because the word has
  // just been replaced.
  args.tokenIndex.reset();
  WordPanel* panel = openSheet(args);
  QCOMPARE(panel->wordLabel()->text(), QStringLiteral("كلمة"));
  QCOMPARE(panel->wordLabel()->layoutDirection(), Qt::RightToLeft);
  QVERIFY(panel->wordLabel()->font().family().contains(QLatin1String("Vazirmatn")));
  // Plain text makes the label show the word literally, where automatic detection could take
  // characters such as "<b>" for markup.
  QCOMPARE(panel->wordLabel()->textFormat(), Qt::PlainText);
  // The panel takes at most 80 % of the window's height.
  QVERIFY(panel->height() <= 640);
}

void TestWordPanel::tabSwitch() {
  WordPanel* panel = openSheet(takeOffClick());
  // The seeded explanation of "take off" in this line.
  QTRY_VERIFY_WITH_TIMEOUT(panel->tabContent(), 10000);
  QCOMPARE(panel->wordLabel()->text(), QStringLiteral("take off"));
  QCOMPARE(panel->findChild<MweBadgeView*>()->badge().text, QStringLiteral("Phrasal Verb"));
  // tabContent() is asked again on every poll rather than kept in a variable, since the widget it
  // returns differs from tab to tab.
  QTRY_COMPARE(panel->tabContent()->objectName(), QStringLiteral("ai_details_definition"));
  QVERIFY(clickWhenShown(panel, QStringLiteral("word_panel_tab_1")));
  QCOMPARE(panel->state()->selectedTab(), 1);
  QTRY_COMPARE(panel->tabContent()->objectName(), QStringLiteral("ai_details_translation"));
  // Persian: the translation language of the demo learner.
  QVERIFY(panel->tabContent()
              ->findChild<QLabel*>(QStringLiteral("ai_section_title"))
              ->text()
              .startsWith("Persian"));
  QVERIFY(clickWhenShown(panel, QStringLiteral("word_panel_tab_0")));
  QTRY_COMPARE(panel->tabContent()->objectName(), QStringLiteral("ai_details_definition"));
}

// Follows one button through its modes on a single open panel. The first provider takes it from
// "Ask AI" to a disabled "Asking AI..." and back; the second takes it to "Import copied response",
// where it stays until a complete answer is found on the clipboard.
void TestWordPanel::askAiButton() {
  m_env->prefs().setString("ask_ai_chat_provider", "quorvane");
  // The 400 ms delay keeps the request under way long enough for the polling below to catch the
  // short-lived loading state.
  m_env->service().addFault(
      {.method = "POST", .pathRegex = ".*/ai/word-details", .status = 0, .delayMs = 400});
  WordPanel* panel = openSheet(takeOffClick());
  StyledButton* button = panel->askAiButton();
  QCOMPARE(button->objectName(), QStringLiteral("word-panel-ask-ai"));
  QCOMPARE(button->text(), QStringLiteral("Ask AI"));
  QCOMPARE(button->iconName(), QStringLiteral("round/smart_toy"));
  QVERIFY(button->isEnabled());
  // As wide as the panel's body.
  QCOMPARE(button->width(), panel->body()->widget()->width() - 40);

  QTest::mouseClick(button, Qt::LeftButton);
  QTRY_COMPARE(button->text(), QStringLiteral("Asking AI..."));
  QVERIFY(button->isLoading());
  QVERIFY(!button->isEnabled());
  QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("Ask AI"), 10000);
  QVERIFY(button->isEnabled());

  // The panel is already open here, so the click has to follow the provider as it is now, not as
  // it was when the sheet opened.
  m_env->prefs().setString("ask_ai_chat_provider", "gemini");
  QTest::mouseClick(button, Qt::LeftButton);
  QTRY_COMPARE(button->text(), QStringLiteral("Import copied response"));
  QCOMPARE(button->iconName(), QStringLiteral("round/content_paste"));
  QVERIFY(button->isEnabled() && !button->isLoading());
  // Back without copying: the clipboard still holds the prompt.
  QTest::mouseClick(button, Qt::LeftButton);
  // A rejected import must leave the button in import mode, so the user can copy the answer and
  // try again without asking anew.
  QTRY_COMPARE(toastText(),
               QStringLiteral("Invalid AI expression type. Copy the complete AI response and try again."));
  QCOMPARE(button->text(), QStringLiteral("Import copied response"));
  // Returning to the app with the prompt still on the clipboard gives a reminder, unlike the
  // explicit click above, which reports an invalid answer.
  m_lifecycle->fireResumed();
  QTRY_COMPARE(toastText(), QStringLiteral("Copy the full AI response, then return to Quorvane."));
  // With a complete answer on the clipboard, the return to the app alone triggers the import; no
  // click follows. The header then changes from the clicked word to "break the ice", the
  // expression of the imported answer.
  m_clipboard->text = QString::fromStdString(validWordDetails().dump());
  m_lifecycle->fireResumed();
  QTRY_COMPARE(toastText(), QStringLiteral("AI response imported from the clipboard."));
  QCOMPARE(button->text(), QStringLiteral("Ask AI"));
  QCOMPARE(panel->wordLabel()->text(), QStringLiteral("break the ice"));
}

void TestWordPanel::feedbackRow() {
  // Holds back the answer to the rating for 300 ms, which leaves a span in which both buttons can
  // be seen disabled.
  m_env->service().addFault({.method = "PUT", .pathRegex = ".*/feedback", .status = 0, .delayMs = 300});
  WordPanel* panel = openSheet(takeOffClick());
  QTRY_VERIFY_WITH_TIMEOUT(panel->feedbackRow(), 10000);
  AiFeedbackRow* row = panel->feedbackRow();
  QVERIFY(panel->tabContent()->isAncestorOf(row));
  QVERIFY(row->findChild<QLabel*>()->text() == QLatin1String("Was this useful?"));
  QCOMPARE(row->likeButton()->tooltipText(), QStringLiteral("Like AI result"));
  QCOMPARE(row->dislikeButton()->tooltipText(), QStringLiteral("Dislike AI result"));
  // No rating yet: both outlined grey.
  QCOMPARE(row->likeButton()->iconName(), QStringLiteral("outlined/thumb_up"));
  QCOMPARE(row->likeButton()->iconColor(), AppColors::secondaryText());
  QCOMPARE(row->dislikeButton()->iconName(), QStringLiteral("outlined/thumb_down"));

  QTest::mouseClick(row->likeButton(), Qt::LeftButton);
  // Checked without polling, so the buttons must be disabled within the click itself. That closes
  // the gap in which a second click could send another rating.
  QVERIFY(!row->likeButton()->isEnabled());
  QVERIFY(!row->dislikeButton()->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(row->likeButton()->isEnabled(), 10000);
  QCOMPARE(row->likeButton()->iconName(), QStringLiteral("filled/thumb_up"));
  QCOMPARE(row->likeButton()->iconColor(), QColor(0x10, 0xB9, 0x81));
  QCOMPARE(row->dislikeButton()->iconName(), QStringLiteral("outlined/thumb_down"));

  // The same rating in the other tab; a dislike there fills it red.
  QVERIFY(clickWhenShown(panel, QStringLiteral("word_panel_tab_1")));
  QTRY_COMPARE(panel->tabContent()->objectName(), QStringLiteral("ai_details_translation"));
  // The row is fetched again because each tab's content contains the row shown with it; the
  // pointer from the first tab must not be used from here on.
  row = panel->feedbackRow();
  QVERIFY(row && panel->tabContent()->isAncestorOf(row));
  QCOMPARE(row->likeButton()->iconName(), QStringLiteral("filled/thumb_up"));
  // Disliking a liked result has to replace the rating: the thumb down fills and the thumb up goes
  // back to its grey outline.
  QTest::mouseClick(row->dislikeButton(), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(row->dislikeButton()->iconName(), QStringLiteral("filled/thumb_down"), 10000);
  QCOMPARE(row->dislikeButton()->iconColor(), QColor(0xEF, 0x44, 0x44));
  QCOMPARE(row->likeButton()->iconName(), QStringLiteral("outlined/thumb_up"));
  QCOMPARE(row->likeButton()->iconColor(), AppColors::secondaryText());
}

void TestWordPanel::saveDialogChoosesAndSaves() {
  // The labels are replaced before the sheet opens, so that the panel loads these three. They
  // share one colour, so the bookmark colour checked at the end can't tell which label was used;
  // the check of selectedLabel() does that.
  QVERIFY(word_panel_fixtures::replaceDemoLabels(
      m_env->service(), {{"Vocabulary", "#66BB6A"}, {"Grammar", "#66BB6A"}, {"Idioms", "#66BB6A"}}));
  WordPanel* panel = openSheet(takeOffClick());
  // A selected label shows that the labels have arrived. Opening the dialog earlier could find it
  // without chips.
  QTRY_VERIFY(panel->state()->selectedLabel().has_value());
  QCOMPARE(panel->saveButton()->toolTip(), QStringLiteral("Choose label & save"));
  QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
  QTRY_VERIFY(shownDialog());
  AppDialog* dialog = shownDialog();
  QCOMPARE(dialog->params().title, QStringLiteral("Save Word"));
  auto* body = qobject_cast<WordSaveDialogBody*>(dialog->child());
  QStringList headers;
  for (LabelChip* chip : body->chips()) headers << chip->text();
  QCOMPARE(headers, (QStringList{"Vocabulary", "Grammar", "Idioms"}));
  QVERIFY(body->chips()[0]->isChosen());
  QCOMPARE(body->findChild<LinesLabel*>()->fullText(), QString("“" + kSentence + "”"));
  // Clicks go to the chips' positions, so the dialog's opening animation must have finished first.
  waitForOverlaysIdle(m_window->host());
  QTest::mouseClick(body->chips()[2], Qt::LeftButton);
  QVERIFY(body->chips()[2]->isChosen());
  QVERIFY(!body->chips()[0]->isChosen());
  // Clears the requests made while loading, so the count of one below covers the confirmation
  // alone.
  m_env->service().clearRequests();
  QTest::mouseClick(dialog->actionButton(QStringLiteral("word_save_confirm")), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(panel->state()->isSaved(), 10000);
  QCOMPARE(posts(), size_t(1));
  QCOMPARE(m_saved, QStringList{QStringLiteral("take off")});
  QCOMPARE(panel->state()->selectedLabel(), QStringLiteral("Idioms"));
  QVERIFY(!panel->saveButton()->isEnabled());
  QCOMPARE(panel->saveButton()->toolTip(), QStringLiteral("Saved"));
  QCOMPARE(panel->saveButton()->iconColor(), QColor(0x66, 0xBB, 0x6A));
  // Polled because the bookmark's scale may still be moving towards its final value when the saved
  // state is already set.
  QTRY_COMPARE(panel->saveButton()->currentScale(), SaveBookmarkButton::kSavedScale);
}

void TestWordPanel::saveDialogLeftWithoutSaving_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Cancel") << "cancel";
  QTest::newRow("a tap outside") << "outside";
}

// Both ways out must act alike: the dialog closes, nothing is posted, the preselected label stays
// and the sheet remains open beneath.
void TestWordPanel::saveDialogLeftWithoutSaving() {
  QFETCH(QString, how);
  WordPanel* panel = openSheet(takeOffClick());
  QTRY_VERIFY(panel->state()->selectedLabel().has_value());
  QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
  QTRY_VERIFY(shownDialog());
  waitForOverlaysIdle(m_window->host());
  AppDialog* dialog = shownDialog();
  m_env->service().clearRequests();
  if (how == "cancel") {
    QTest::mouseClick(dialog->actionButton(QStringLiteral("word_save_cancel")), Qt::LeftButton);
  } else {
    // The click goes to the route that hosts the dialog, at a point near its top left corner, away
    // from the dialog itself.
    QTest::mouseClick(m_window->host()->topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
  }
  QTRY_VERIFY(!shownDialog());
  // Lets requests under way finish first; a count of zero taken too early would also pass if a
  // save were merely late.
  QVERIFY(clientSettled());
  QCOMPARE(posts(), size_t(0));
  QVERIFY(!panel->state()->isSaved());
  QCOMPARE(panel->state()->selectedLabel(), QStringLiteral("Vocabulary"));
  // The sheet stays.
  QVERIFY(m_window->host()->findChild<WordPanel*>());
}

// With an empty label list the dialog still opens, but shows a message in place of chips, and
// confirming closes it without saving. There is no wait for a selected label here, as in the other
// dialog tests, because none can be expected.
void TestWordPanel::noLabelsConfigured() {
  QVERIFY(word_panel_fixtures::replaceDemoLabels(m_env->service(), {}));
  WordPanel* panel = openSheet(takeOffClick());
  QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
  QTRY_VERIFY(shownDialog());
  waitForOverlaysIdle(m_window->host());
  AppDialog* dialog = shownDialog();
  auto* none = dialog->findChild<QLabel*>(QStringLiteral("word_save_dialog_no_labels"));
  QVERIFY(none);
  QCOMPARE(none->text(), QStringLiteral("No labels configured"));
  m_env->service().clearRequests();
  QTest::mouseClick(dialog->actionButton(QStringLiteral("word_save_confirm")), Qt::LeftButton);
  QTRY_VERIFY(!shownDialog());
  QVERIFY(clientSettled());
  QCOMPARE(posts(), size_t(0));
  QVERIFY(!panel->state()->isSaved());
}

void TestWordPanel::escapeClosesTheDialogThenTheSheet() {
  WordPanel* panel = openSheet(takeOffClick());
  QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
  QTRY_VERIFY(shownDialog());
  waitForOverlaysIdle(m_window->host());
  // The key goes to the focused widget, as a real key press would. If nothing has focus, the top
  // route receives it instead, which avoids passing a null widget to keyClick().
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window->host()->topRoute(),
                  Qt::Key_Escape);
  QTRY_VERIFY(!shownDialog());
  QVERIFY(m_window->host()->findChild<WordPanel*>());
  // Waits for the dialog to finish closing, so that the second Escape reaches the sheet and not a
  // dialog still on its way out.
  waitForOverlaysIdle(m_window->host());
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window->host()->topRoute(),
                  Qt::Key_Escape);
  QTRY_VERIFY(!m_window->host()->hasModal());
  // No modal left is not enough: the panel itself must be gone from the host's widgets too.
  QVERIFY(!m_window->host()->findChild<WordPanel*>());
}

void TestWordPanel::sheetClosedWhileLoading() {
  // One gate shared by both faults, so a single open() releases the dictionary and the explanation
  // requests together. Holding answers on a gate rather than a delay fixes the order: the sheet is
  // closed first, whatever the machine's speed.
  auto held = std::make_shared<dev::FaultGate>();
  m_env->service().addFault(
      {.method = "GET", .pathRegex = ".*/dictionary/lookup", .status = 0, .gate = held});
  m_env->service().addFault({.method = "GET", .pathRegex = ".*/ai/word-details", .status = 0, .gate = held});
  WordPanel* panel = openSheet(takeOffClick());
  QVERIFY(panel->findChild<QWidget*>(QStringLiteral("word_panel_dictionary_loading")));
  closeAppDialog(panel);
  QTRY_VERIFY(!m_window->host()->hasModal());
  // The late answers arrive with nothing left to apply them to.
  QVERIFY(spinUntil([&] { return held->held() >= 1; }));
  held->open();
  // The released answers are processed during this wait, after the panel has gone; a callback
  // still relying on the panel would show itself here.
  QVERIFY(clientSettled());
  QVERIFY(!m_window->host()->findChild<WordPanel*>());
}

// A stored explanation and a dictionary entry that keep an extra key nested
// 200,000 levels deep: the panel shows the dictionary as unavailable and no
// explanation, as for any other failed answer, and the application lives on.
void TestWordPanel::deepAnswersShowFailureStates() {
  const int levels = 200000;
  // Brackets that match, 200,000 opening and 200,000 closing, so the text is well-formed JSON and
  // only its depth is unusual.
  const std::string deep = std::string(levels, '[') + std::string(levels, ']');
  Json stored = validWordDetails();
  // A placeholder that is swapped for the brackets in the dumped text. The 6 in replace() covers
  // DEEP and its two quotation marks, so the result is a nested array, not a string. Working on
  // the text spares the test from building and destroying a value of that depth itself.
  stored["notes"] = "DEEP";
  std::string storedBody = stored.dump();
  storedBody.replace(storedBody.find("\"DEEP\""), 6, deep);
  const std::string dictionaryBody = R"({"found": true, "word": "take off", "extra": )" + deep + "}";
  m_env->service().addFault(
      {.method = "GET", .pathRegex = ".*/ai/word-details", .status = 200, .body = storedBody});
  m_env->service().addFault(
      {.method = "GET", .pathRegex = ".*/dictionary/lookup", .status = 200, .body = dictionaryBody});
  // Capturing starts before the sheet opens, so the message logged during loading can't be missed.
  LogCapture log;
  WordPanel* panel = openSheet(takeOffClick());
  QTRY_VERIFY_WITH_TIMEOUT(panel->findChild<QWidget*>(QStringLiteral("word_panel_unavailable")), 10000);
  // Besides checking that the failure is logged exactly once, this waits until the explanation's
  // answer has been handled. Without it, the checks below for absent tabs and content could pass
  // merely because nothing had arrived yet.
  QTRY_VERIFY_WITH_TIMEOUT(
      log.lines.filter(QStringLiteral("AiService: Failed to fetch stored word details")).size() == 1, 10000);
  QVERIFY(!panel->state()->dictionaryResult());
  QVERIFY(!panel->state()->showsTabs());
  QVERIFY(!panel->tabContent());
  QCOMPARE(panel->askAiButton()->text(), QStringLiteral("Ask AI"));
}

// The texts that quote the line and the examples are grey, the sentences in
// italics; the definition and the definition's examples stay white, and
// bold runs are white everywhere.
void TestWordPanel::quoteTones_data() {
  // The text column is also the search key: quoteTones() finds the widget whose whole plain text
  // equals it, so bullets and punctuation must match exactly. The plain column is the colour
  // expected of runs that are not bold.
  QTest::addColumn<int>("tab");  // 0 Definition, 1 Translation
  QTest::addColumn<QString>("text");
  QTest::addColumn<QColor>("plain");
  QTest::addColumn<bool>("italic");
  const QColor grey = AppColors::secondaryText();
  const QColor white = AppColors::white();
  QTest::newRow("definition") << 0 << "To make people feel relaxed." << white << false;
  QTest::newRow("context sentence") << 0 << "Let me break the ice." << grey << true;
  // This text is put into the answer by quoteTones(), as the definition's meaning_in_context; the
  // two must be changed together.
  QTest::newRow("context response") << 0 << "Start the talk." << grey << false;
  QTest::newRow("definition example") << 0 << "• They broke the ice 1." << white << false;
  QTest::newRow("translation english") << 1 << "Let me break the ice." << grey << true;
  QTest::newRow("translation example") << 1 << "They broke the ice 2." << grey << false;
}

void TestWordPanel::quoteTones() {
  QFETCH(int, tab);
  QFETCH(QString, text);
  QFETCH(QColor, plain);
  QFETCH(bool, italic);
  Json stored = validWordDetails();
  stored["definition"]["meaning_in_context"] = "Start the talk.";
  // Serves the prepared answer as the stored explanation, so the tabs appear without the Ask-AI
  // button being pressed.
  m_env->service().addFault(
      {.method = "GET", .pathRegex = ".*/ai/word-details", .status = 200, .body = stored.dump()});
  WordPanel* panel = openSheet(takeOffClick());
  QTRY_VERIFY_WITH_TIMEOUT(panel->tabContent(), 10000);
  // The definition tab is the one shown on opening, so only the translation rows need a switch,
  // followed by a wait for their content.
  if (tab == 1) {
    panel->state()->selectTab(1);
    QTRY_VERIFY(panel->tabContent() &&
                panel->tabContent()->objectName() == QLatin1String("ai_details_translation"));
  }
  // Stays null if no widget has exactly the expected text, which fails the check below; if several
  // match, the last one found is examined.
  const BoldTermsText* shown = nullptr;
  for (const BoldTermsText* candidate : panel->tabContent()->findChildren<BoldTermsText*>()) {
    if (candidate->toPlainText() == text) shown = candidate;
  }
  QVERIFY(shown);
  // Walks each paragraph and, within it, each fragment, a run of characters sharing one format.
  // For the row "context sentence", a normal run must be grey and a bold one (weight 700 or more)
  // white, while both must be italic.
  for (QTextBlock block = shown->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      QCOMPARE(format.foreground().color(), format.fontWeight() >= 700 ? AppColors::white() : plain);
      QCOMPARE(format.fontItalic(), italic);
    }
  }
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestWordPanel)
#include "tst_word_panel.moc"
