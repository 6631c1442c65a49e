// The settings screen's widgets: sidebar or chips by width, the title bar's
// "Refresh Labels", the view identifiers, the save button's states, the
// switch and the picker, the teacher slot painted only once shown, and the
// keyboard.
#include "core/auth/auth_provider.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/language_dropdown.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/kit/toggle_switch.h"
#include "ui/settings/label_settings_screen.h"
#include "ui/settings/label_settings_view_model.h"
#include "ui/settings/settings_slots.h"
#include "ui/shell/desktop_layout.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

// Stands in for the teacher panel and counts its paintings.
class RecordingPanel final : public QWidget {
 public:
  // The counter belongs to the test and must outlive the panel, which writes to it through this
  // pointer on every paint.
  explicit RecordingPanel(int* paints) : m_paints(paints) {}

 protected:
  // It draws nothing. Qt sends paint events to widgets that are on screen, so a count above zero
  // shows that the panel was really displayed.
  void paintEvent(QPaintEvent*) override { ++*m_paints; }

 private:
  int* m_paints;
};

// A signed-in service, a loaded user and a window holding the screen. Members are destroyed in
// reverse order, so the window goes before the service environment it was using.
struct Screen {
  // The before hook runs after sign-in but ahead of the user load and of the screen's
  // construction, so a fault added there is already in place for the screen's first requests.
  explicit Screen(int width = 1280, int initialTab = 0,
                  const std::function<void(dev::DevService&)>& before = {})
      : env(std::make_unique<TestEnv>()), window(QSize(width, 800)) {
    env->signIn();
    if (before) before(env->service());
    // The provider is reached through a shared instance, so it is reset to keep a user loaded by
    // an earlier test out of this one.
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    // Sign-in and the user load have left requests in the log. Clearing them means later counts
    // cover what the screen itself asks for.
    env->service().clearRequests();
    screen = new LabelSettingsScreen(initialTab);
    window.setPage(screen);
  }
  // Returns false if the window does not appear or if a load is still running after ten seconds. A
  // load that fails also lowers its flag, so the failure tests can use this too.
  bool show() {
    if (!window.showAndWait()) return false;
    LabelSettingsViewModel* vm = screen->viewModel();
    return QTest::qWaitFor(
        [vm] {
          return !vm->isDecksAndLabelsLoading() && !vm->isStorageLoading() && !vm->isUsageLoading() &&
                 !vm->isWorkspaceLoading();
        },
        10000);
  }
  // Searches all descendants, hidden ones included, and gives null when no child has both the name
  // and the type.
  template <typename T = QWidget>
  T* find(const QString& name) const {
    return screen->findChild<T*>(name);
  }
  // The shown widget of that name (the title bar mirrors its actions).
  QWidget* shown(const QString& name) const {
    // Several widgets can share a name, and a plain lookup might return a hidden one. Null here
    // means that none of them is visible.
    for (QWidget* widget : screen->findChildren<QWidget*>(name)) {
      if (widget->isVisible()) return widget;
    }
    return nullptr;
  }
  LabelSettingsViewModel* vm() const { return screen->viewModel(); }

  std::unique_ptr<TestEnv> env;
  KitWindow window;
  LabelSettingsScreen* screen = nullptr;
};

}  // namespace

class TestLabelSettingsScreen : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // Runs after each test function, even a failed one. A panel factory may hold the address of a
  // test's local variable, so it must not stay behind for the next test.
  void cleanup() { SettingsSlots::reset(); }

  // The switch lies between 800 and 801: a window 800 wide still gets the chips, and one pixel
  // more brings the sidebar.
  void sidebarOrChipsByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("compact");
    QTest::newRow("800") << 800 << true;
    QTest::newRow("801") << 801 << false;
    QTest::newRow("400") << 400 << true;
  }
  void sidebarOrChipsByWidth() {
    QFETCH(int, width);
    QFETCH(bool, compact);
    Screen s(width);
    QVERIFY(s.show());
    QCOMPARE(s.screen->isCompact(), compact);
    // For each of the seven tabs exactly one of the two entries may be visible, so a layout
    // showing both or neither fails.
    for (int i = 0; i < 7; ++i) {
      QCOMPARE(s.shown(QStringLiteral("settings-mobile-tab-%1").arg(i)) != nullptr, compact);
      QCOMPARE(s.shown(QStringLiteral("settings-nav-%1").arg(i)) != nullptr, !compact);
    }
    // The chosen tab follows either way.
    const QString entry =
        compact ? QStringLiteral("settings-mobile-tab-4") : QStringLiteral("settings-nav-4");
    QTest::mouseClick(s.find(entry), Qt::LeftButton);
    QCOMPARE(s.vm()->currentTabIndex(), 4);
    // The change of page is animated, so the old page is expected to be hidden once the slide has
    // ended, not straight after the click.
    QVERIFY(QTest::qWaitFor([&] { return !s.screen->isSliding(); }));
    QVERIFY(s.screen->page(4)->isVisible());
    QVERIFY(!s.screen->page(0)->isVisible());
  }

  void refreshLabelsOnlyOnTheDecksTab() {
    Screen s;
    QVERIFY(s.show());
    const QString name = QStringLiteral("settings-refresh-labels");
    // The walk covers every tab, then returns to 2 and 0, so the button is seen coming and going
    // more than once. Nothing waits between selecting and checking: the title bar has to follow at
    // once.
    for (int tab : {0, 1, 2, 3, 4, 5, 6, 2, 0}) {
      s.vm()->selectTab(tab);
      QCOMPARE(qobject_cast<TitleBarButton*>(s.shown(name)) != nullptr, tab == 2);
    }
    s.vm()->selectTab(2);
    // Showing the decks tab starts a reload of its own. It must finish before the log is cleared,
    // or its decks request would be counted together with the one from the click.
    QVERIFY(QTest::qWaitFor([&] { return !s.vm()->isDecksAndLabelsLoading(); }));
    s.env->service().clearRequests();
    QTest::mouseClick(s.shown(name), Qt::LeftButton);
    QVERIFY(
        QTest::qWaitFor([&] { return s.env->service().requestsTo("GET", "/api/v1/decks.*").size() == 1; }));
  }

  void viewIdentifiers() {
    Screen s;
    QVERIFY(s.show());
    // The screen opens on tab 0, yet widgets of the language and AI pages must be found, so those
    // pages have to be built before they are first shown.
    for (const char* name : {"settings-study-language", "settings-translation-language",
                             "save-language-preferences", "internal-ai-toggle", "external-provider-chatGpt",
                             "external-provider-gemini", "external-provider-claude"}) {
      QVERIFY2(s.find(QLatin1String(name)), name);
    }
    // The typed lookups also check the class, which the loop above does not.
    QVERIFY(s.find<LanguageDropdown>(QStringLiteral("settings-study-language")));
    QVERIFY(s.find<ToggleSwitch>(QStringLiteral("internal-ai-toggle")));
  }

  void saveButtonStates() {
    Screen s(1280, 4);
    QVERIFY(s.show());
    auto* save = s.find<StyledButton>(QStringLiteral("save-language-preferences"));
    auto* study = s.find<LanguageDropdown>(QStringLiteral("settings-study-language"));
    auto* translation = s.find<LanguageDropdown>(QStringLiteral("settings-translation-language"));
    QWidget* same = s.find(QStringLiteral("settings-languages-same"));
    QVERIFY(save->isEnabled());
    QVERIFY(!same->isVisible());

    // Choosing the translation language for study as well makes the two equal, which blocks the
    // save and shows the hint.
    study->choose(translation->value());
    QVERIFY(!save->isEnabled());
    QVERIFY(same->isVisible());

    study->choose(QStringLiteral("de"));
    QVERIFY(save->isEnabled());
    // Status 0 keeps the service's normal answer and 300 delays it by that many milliseconds, for
    // one request. The delay leaves time to look at the button while the save is running.
    s.env->service().addFault(dev::Fault{"PATCH", "/api/v1/auth/me/languages", 0, "", "", 300, 1});
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(s.vm()->isSavingLanguages());
    QCOMPARE(save->text(), QStringLiteral("Saving..."));
    QVERIFY(!save->isEnabled() || save->isLoading());
    // Both lists are locked during the save, so the choice cannot change while its request is
    // under way.
    QVERIFY(!study->field()->isEnabled() && !translation->field()->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return !s.vm()->isSavingLanguages(); }));
    QCOMPARE(save->text(), QStringLiteral("Save changes"));
    QVERIFY(save->isEnabled());
  }

  void aCodeOutsideTheTableStays() {
    TestEnv env;
    env.signIn();
    // The profile is changed before the user is loaded, because the screen takes its languages
    // from the loaded user.
    env.service().findUserByEmail(dev::DevService::demoEmail())->profile["study_language"] = "nl";
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    KitWindow window;
    auto* screen = new LabelSettingsScreen(4);
    window.setPage(screen);
    QVERIFY(window.showAndWait());
    auto* study = screen->findChild<LanguageDropdown*>(QStringLiteral("settings-study-language"));
    QCOMPARE(study->value(), QStringLiteral("nl"));
    QCOMPARE(study->field()->text(), QStringLiteral("nl"));
    // The unknown code is added as the last entry, so the 16 includes it. Having no display name,
    // it is shown as the bare code.
    QCOMPARE(study->entries().size(), 16);
    QCOMPARE(study->entries().last().code, QStringLiteral("nl"));
  }

  // Each page's failure shows with "Try again", which loads it again.
  void failuresOfferTryAgain_data() {
    // The failure column is the name of the error box and also the prefix of its "-text" and
    // "-retry" widgets; loaded names a widget that must appear after a successful retry.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("storage") << 3 << "/api/v1/videos/quota/me"
                             << "storage-failure"
                             << "storage-status";
    QTest::newRow("usage") << 5 << "/api/v1/ai/usage"
                           << "ai-usage-failure"
                           << "ai-usage-output-tokens";
  }
  void failuresOfferTryAgain() {
    QFETCH(int, tab);
    QFETCH(QString, path);
    QFETCH(QString, failure);
    QFETCH(QString, loaded);
    // The fault is used up by one request: the load at start gets the 500, and the retry gets the
    // normal answer.
    Screen s(1280, tab, [&](dev::DevService& service) {
      service.addFault(dev::Fault{"GET", path.toStdString(), 500, R"({"detail":"Out of service"})",
                                  "application/json", 0, 1});
    });
    QVERIFY(s.show());
    QVERIFY(QTest::qWaitFor([&] { return s.shown(failure) != nullptr; }));
    auto* text = s.find<TextView>(failure + QStringLiteral("-text"));
    QVERIFY2(text->text().contains(QLatin1String("Out of service")), qPrintable(text->text()));
    QTest::mouseClick(s.shown(failure + QStringLiteral("-retry")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return s.shown(loaded) != nullptr; }));
    QVERIFY(!s.shown(failure));
  }

  void theSwitchHidesThePicker() {
    Screen s(1280, 5);
    QVERIFY(s.show());
    QWidget* picker = s.find(QStringLiteral("external-provider-picker"));
    auto* toggle = s.find<ToggleSwitch>(QStringLiteral("internal-ai-toggle"));
    QVERIFY(picker->isVisible());
    QVERIFY(!toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The choice is saved asynchronously, so the test waits for the view-model before looking at
    // the widgets.
    QVERIFY(QTest::qWaitFor([&] { return s.vm()->askAiProvider() == AiChatProvider::quorvane; }));
    QVERIFY(toggle->isChecked());
    QVERIFY(!picker->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    // No external provider has been picked in this test, so switching off falls back to chatGpt.
    QVERIFY(QTest::qWaitFor([&] { return s.vm()->askAiProvider() == AiChatProvider::chatGpt; }));
    QVERIFY(picker->isVisible());
    QTest::mouseClick(s.find(QStringLiteral("external-provider-gemini")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return s.vm()->askAiProvider() == AiChatProvider::gemini; }));
    QVERIFY(
        static_cast<HoverClickWidget*>(s.find(QStringLiteral("external-provider-gemini")))->isSelectedItem());
  }

  void theTeacherSlotIsPaintedOnlyOnceShown() {
    // Declared before the screen, so that the counter is still there when the panel is destroyed.
    int paints = 0;
    SettingsSlots::instance().teacherApplicationPanel = [&paints]() -> QWidget* {
      return new RecordingPanel(&paints);
    };
    Screen s;
    QVERIFY(s.show());
    // Tab 3 is a page other than the teacher's, so sliding to it must not paint the panel.
    QTest::mouseClick(s.find(QStringLiteral("settings-nav-3")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !s.screen->isSliding(); }));
    // Everything shown is painted now, and a request the panel would have
    // made has been sent before a later one is answered.
    s.screen->window()->repaint();
    QVERIFY(clientSettled());
    QCOMPARE(paints, 0);
    // QCOMPARE wants both sides to have the same type, hence the size_t.
    QCOMPARE(s.env->service().requestsTo("GET", "/api/v1/auth/me").size(), size_t(0));
    QTest::mouseClick(s.find(QStringLiteral("settings-nav-6")), Qt::LeftButton);
    // Painting goes through the event loop and may happen more than once, so the test waits for
    // any count above zero.
    QVERIFY(QTest::qWaitFor([&] { return paints > 0; }));
  }

  void tabAndSpaceMoveBetweenEntries() {
    Screen s;
    QVERIFY(s.show());
    auto* first = s.find<HoverClickWidget>(QStringLiteral("settings-nav-0"));
    first->setFocus(Qt::TabFocusReason);
    // Focus depends on the window being active, which can take a moment; a Tab key sent earlier
    // could go to the wrong widget.
    QVERIFY(QTest::qWaitFor([&] { return first->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* second = s.find<HoverClickWidget>(QStringLiteral("settings-nav-1"));
    QVERIFY(second->hasFocus());
    // Space must act like a click: it selects the focused entry's tab without the mouse.
    QTest::keyClick(second, Qt::Key_Space);
    QCOMPARE(s.vm()->currentTabIndex(), 1);
    QVERIFY(second->isSelectedItem());
    QCOMPARE(second->accessibleRole(), QAccessible::PageTab);
  }
};

// This main creates a QApplication, which widgets need.
QTEST_MAIN(TestLabelSettingsScreen)
#include "tst_label_settings_screen.moc"
