// Pictures of the word panel for review, in the kit's bottom sheet over a
// grey stand-in page: loading, an expression with its dictionary entry and
// stored explanation in both tabs, no entry, the dictionary unreachable,
// the save dialog with and without labels, the saved mark, asking the AI,
// awaiting an external answer, a liked explanation and a refused import.

#include "core/auth/auth_provider.h"
#include "support/core/await.h"
#include "support/core/platform_fakes.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "support/ui/word_panel_fixtures.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/styled_button.h"
#include "ui/word_lookup/word_panel.h"
#include "ui/word_lookup/word_panel_parts.h"

#include <QPalette>
#include <QScrollArea>
#include <QTest>

namespace {

// Puts a real WordPanel into one visible situation after another and saves a picture of each.
// init() builds the signed-in environment, the window and its page anew for every slot; a slot
// then prepares labels, preferences or service faults, opens a panel with show(), waits with
// settled() or a condition of its own, and calls saveScreenshot(). Preparation has to come before
// the request it should affect. The checks prove that the wanted situation was reached before the
// picture is taken; they do not compare pixels.
WordPanelArguments click(const QString& word, qint64 index, bool inTakeOff) {
  return word_panel_fixtures::demoLineClick(word, index, inTakeOff);
}

}  // namespace

// Slots share only these members, which init() and cleanup() renew, so a slot can run alone or in
// another order.
class WordPanelGallery : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  void init();
  void cleanup();
  void loading();
  void expressionAndTranslation();
  void noEntryAndUnavailable();
  void saveDialogs();
  void askingTheAi();
  void feedbackLiked();

 private:
  WordPanel* show(WordPanelArguments args);
  bool settled(WordPanel* panel, bool tabs);

  std::unique_ptr<TestEnv> m_env;
  std::unique_ptr<KitWindow> m_window;
  // Keeps the open sheet's task beyond show(). A slot with two panels replaces it through
  // emplace(), after the first sheet has closed.
  std::optional<DialogTask<QVariant>> m_sheet;
  MemoryClipboard* m_clipboard = nullptr;
};

void WordPanelGallery::init() {
  // The session must exist before loadUser(), and the user before a panel is opened.
  m_env = TestEnv::signedIn();
  QVERIFY(awaitTask(AuthProvider::instance().loadUser()).ok());
  m_window = std::make_unique<KitWindow>(QSize(1000, 760));
  auto* page = new QWidget;
  // A plain child widget does not paint its palette's Window colour unless this is set, so the
  // grey would be missing.
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, QColor(0x55, 0x58, 0x60));
  page->setPalette(palette);
  m_window->setPage(page);
  QVERIFY(m_window->showAndWait());
  m_clipboard = MemoryClipboard::install();
  RecordingUrlLauncher::install();
}

void WordPanelGallery::cleanup() {
  // The window goes first, so that its widgets are destroyed while the environment they worked
  // with still exists.
  m_window.reset();
  UrlLauncher::setInstance(nullptr);
  ClipboardAccess::setInstance(nullptr);
  m_env.reset();
}

// The panel is handed to the bottom sheet. Callers use the returned pointer only until they close
// that sheet with closeAppDialog().
WordPanel* WordPanelGallery::show(WordPanelArguments args) {
  auto* panel = new WordPanel(std::move(args));
  m_sheet.emplace(showAppBottomSheet(m_window->page(), panel, BottomSheetOptions{.scrollControlled = true}));
  return panel;
}

// Pass true for `tabs` when a stored explanation is expected; with false the explanation is not
// waited for. The result is false when loading or the overlays did not finish in time.
bool WordPanelGallery::settled(WordPanel* panel, bool tabs) {
  const bool loaded = spinUntil([&] {
    const WordPanelState* s = panel->state();
    // A label is selected only once labels have loaded, so this cannot become true for an account
    // without labels; saveDialogs() uses its own wait there.
    return !s->isLoadingDictionary() && s->selectedLabel() && (!tabs || panel->tabContent());
  });
  QTest::qWait(400);  // the cross-fade and the sheet's placement
  return loaded && waitForOverlaysIdle(m_window->host());
}

void WordPanelGallery::loading() {
  // Both answers are held back three seconds, long enough to photograph the panel while it still
  // waits. Status 0 delays the normal answer instead of replacing it.
  m_env->service().addFault(
      {.method = "GET", .pathRegex = ".*/dictionary/lookup", .status = 0, .delayMs = 3000});
  m_env->service().addFault(
      {.method = "GET", .pathRegex = ".*/ai/word-details", .status = 0, .delayMs = 3000});
  WordPanel* panel = show(click(QStringLiteral("take"), 3, true));
  // Not settled(), which would wait for the very dictionary answer that is being delayed.
  QVERIFY(waitForOverlaysIdle(m_window->host()));
  QVERIFY(panel->findChild<QWidget*>(QStringLiteral("word_panel_dictionary_loading")));
  QVERIFY(saveScreenshot(m_window.get(), "word-panel-loading.png"));
}

void WordPanelGallery::expressionAndTranslation() {
  WordPanel* panel = show(click(QStringLiteral("take"), 3, true));
  QVERIFY(settled(panel, true));
  QVERIFY(saveScreenshot(m_window.get(), "word-panel-expression.png"));
  QVERIFY(clickWhenShown(panel, QStringLiteral("word_panel_tab_1")));
  // Gives the tab change time to finish before scrolling, because the scroll position depends on
  // the final layout.
  QTest::qWait(450);
  panel->body()->ensureWidgetVisible(panel->tabSwitch());
  QTest::qWait(50);
  QVERIFY(saveScreenshot(m_window.get(), "word-panel-translation-fa.png"));
}

void WordPanelGallery::noEntryAndUnavailable() {
  WordPanel* panel = show(click(QStringLiteral("minutes."), 7, false));
  QVERIFY(settled(panel, false));
  QVERIFY(panel->findChild<QWidget*>(QStringLiteral("word_panel_no_entry")));
  QVERIFY(saveScreenshot(m_window.get(), "word-panel-no-entry.png"));
  closeAppDialog(panel);
  // The first sheet must be gone before the next panel opens, or the second picture could show
  // both.
  QTRY_VERIFY(!m_window->host()->hasModal());

  // Added only now, so the first lookup was answered normally. Only the dictionary fails; the
  // explanation still loads, hence settled() with tabs below.
  m_env->service().addFault({.method = "GET", .pathRegex = ".*/dictionary/lookup", .status = 500});
  panel = show(click(QStringLiteral("take"), 3, true));
  QVERIFY(settled(panel, true));
  QVERIFY(panel->findChild<QWidget*>(QStringLiteral("word_panel_unavailable")));
  QVERIFY(saveScreenshot(m_window.get(), "word-panel-unavailable.png"));
}

void WordPanelGallery::saveDialogs() {
  // Has to precede show(), since the panel loads its labels when it opens.
  QVERIFY(word_panel_fixtures::replaceDemoLabels(m_env->service(), {{"Vocabulary", "#448AFF"},
                                                                    {"Grammar", "#FF7043"},
                                                                    {"Idioms", "#66BB6A"},
                                                                    {"Phrasal verbs", "#AB47BC"},
                                                                    {"Travel and transport", "#FFCA28"},
                                                                    {"Work", "#26C6DA"}}));
  WordPanel* panel = show(click(QStringLiteral("take"), 3, true));
  QVERIFY(settled(panel, true));
  QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
  QTRY_VERIFY(m_window->host()->findChild<WordSaveDialogBody*>());
  QVERIFY(waitForOverlaysIdle(m_window->host()));
  auto* body = m_window->host()->findChild<WordSaveDialogBody*>();
  // Index 3 needs at least four chips; the six labels set above provide them.
  QTest::mouseClick(body->chips()[3], Qt::LeftButton);
  QTest::qWait(250);
  QVERIFY(saveScreenshot(m_window.get(), "word-panel-save-dialog.png"));
  // The confirm button is reached through the topmost route, so the save dialog must be on top of
  // the panel's sheet here.
  QTest::mouseClick(qobject_cast<AppDialog*>(m_window->host()->topRoute()->content())
                        ->actionButton(QStringLiteral("word_save_confirm")),
                    Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(panel->state()->isSaved(), 10000);
  QVERIFY(waitForOverlaysIdle(m_window->host()));
  QTest::qWait(300);
  QVERIFY(saveScreenshot(m_window.get(), "word-panel-saved.png"));
  closeAppDialog(panel);
  QTRY_VERIFY(!m_window->host()->hasModal());

  QVERIFY(word_panel_fixtures::replaceDemoLabels(m_env->service(), {}));
  // Without this the labels cached for the first panel could still be offered, and the dialog
  // would not be empty.
  QVERIFY(awaitTask(LabelService().clearCachedLabels()).ok());
  panel = show(click(QStringLiteral("plane"), 1, false));
  QVERIFY(spinUntil([&] { return !panel->state()->isLoadingDictionary(); }));
  QVERIFY(waitForOverlaysIdle(m_window->host()));
  QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
  QTRY_VERIFY(m_window->host()->findChild<WordSaveDialogBody*>());
  QVERIFY(waitForOverlaysIdle(m_window->host()));
  QVERIFY(saveScreenshot(m_window.get(), "word-panel-save-dialog-no-labels.png"));
}

void WordPanelGallery::askingTheAi() {
  m_env->prefs().setString("ask_ai_chat_provider", "quorvane");
  // Keeps the request open for five seconds, so the button is still loading when the picture is
  // taken.
  m_env->service().addFault({.method = "POST", .pathRegex = ".*/ai/word-details", .status = 0, .delayMs = 5000});
  WordPanel* panel = show(click(QStringLiteral("plane"), 1, false));
  QVERIFY(settled(panel, false));
  QTest::mouseClick(panel->askAiButton(), Qt::LeftButton);
  QTRY_VERIFY(panel->askAiButton()->isLoading());
  QTest::qWait(400);
  QVERIFY(saveScreenshot(m_window.get(), "word-panel-asking.png"));
  closeAppDialog(panel);
  QTRY_VERIFY(!m_window->host()->hasModal());

  // With this provider the button does not wait for the service: it changes to importing an answer
  // that the user copies.
  m_env->prefs().setString("ask_ai_chat_provider", "gemini");
  panel = show(click(QStringLiteral("plane"), 1, false));
  QVERIFY(settled(panel, false));
  QTest::mouseClick(panel->askAiButton(), Qt::LeftButton);
  QTRY_COMPARE(panel->askAiButton()->text(), QStringLiteral("Import copied response"));
  QTest::qWait(100);
  QVERIFY(saveScreenshot(m_window.get(), "word-panel-awaiting-import.png"));
  // Back without copying: the clipboard holds the prompt.
  QTest::mouseClick(panel->askAiButton(), Qt::LeftButton);
  // The refusal appears as a notification; the wait after it lets the notification finish coming
  // in.
  QTRY_VERIFY(GlassNotification::current());
  QTest::qWait(500);
  QVERIFY(saveScreenshot(m_window.get(), "word-panel-import-error.png"));
}

void WordPanelGallery::feedbackLiked() {
  WordPanel* panel = show(click(QStringLiteral("take"), 3, true));
  QVERIFY(settled(panel, true));
  QTRY_VERIFY(panel->feedbackRow());
  QTest::mouseClick(panel->feedbackRow()->likeButton(), Qt::LeftButton);
  // The filled icon is the visible sign that the like was taken over, so the picture waits for it.
  QTRY_COMPARE_WITH_TIMEOUT(panel->feedbackRow()->likeButton()->iconName(), QStringLiteral("filled/thumb_up"), 10000);
  // Scrolls the row into view with no horizontal margin and 40 pixels above and below it.
  panel->body()->ensureWidgetVisible(panel->feedbackRow(), 0, 40);
  QTest::qWait(100);
  QVERIFY(saveScreenshot(m_window.get(), "word-panel-feedback-liked.png"));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(WordPanelGallery)
#include "tst_word_panel_gallery.moc"
