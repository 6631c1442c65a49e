// Creator Studio's lesson cards and membership requests as the teacher sees
// them, offscreen against the development service with the application's
// views in the Studio's slots: the card's texts, the cut lesson dimmed, a
// tap into the player, the Studio menu's number and the "Subscribers"
// dialog following its decisions.
#include "core/library/move_clipboard.h"
#include "core/net/api_client.h"
#include "core/routing/navigation_helper.h"
#include "core/routing/router.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/app/app_studio_content.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/library/move_clipboard_banner.h"
#include "ui/studio/studio_collections_view.h"
#include "ui/studio/studio_slots.h"
#include "ui/studio/studio_video_card.h"
#include "ui/studio/studio_widgets.h"
#include "ui/studio/subscribers_tab.h"
#include "ui/studio/teacher_dashboard_screen.h"
#include "ui/studio/teacher_dashboard_view_model.h"

#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>

namespace {

// Milliseconds allowed for steps that depend on answers of the service.
constexpr int kWait = 8000;

// The signed-in teacher, the router and the window that a test needs for the whole dashboard.
// Members are destroyed in reverse order, so the window goes first and its widgets never outlive
// the router or the service.
struct Shown {
  Shown() : env(TestEnv::signedIn()), router(QStringLiteral("/feed")) {
    env->signIn(dev::DevService::teacherEmail());
    // Fills the Studio's slots before any screen is built, so the dashboard gets the application's
    // own views. cleanup() empties them again.
    installAppStudioContent();
    // The routes build bare objects because only the paths matter here; the dashboard itself is
    // put into the window by show().
    for (const char* pattern : {"/feed", "/teacher/dashboard", "/video/:videoId"})
      router.addRoute(
          {.pattern = QString::fromLatin1(pattern), .build = [](const RouteState&) { return new QObject; }});
    Router::setPrimary(&router);
    router.start();
    // Pushed on top of /feed, so the router stands where it would after a user had opened the
    // dashboard.
    router.push(QStringLiteral("/teacher/dashboard"));
    window = std::make_unique<KitWindow>(QSize(1280, 800));
  }
  // The router is a member, so the global pointer is cleared before it is destroyed.
  ~Shown() { Router::setPrimary(nullptr); }
  // Returns once the first load is over, which open() and menuNumber() depend on.
  bool show() {
    screen = new TeacherDashboardScreen;
    window->setPage(screen);
    return window->showAndWait() &&
           QTest::qWaitFor([this] { return screen->bodyState() != QLatin1String("loading"); }, kWait);
  }
  TeacherDashboardViewModel* vm() const { return screen->viewModel(); }
  // Success means that at least one lesson has arrived. An empty collection would run into the
  // timeout and give false, as would an unknown id, only at once.
  bool open(const QString& id) {
    for (const TeacherFolder& folder : vm()->allFolders()) {
      if (folder.id != id) continue;
      vm()->_openFolder(folder);
      return QTest::qWaitFor([this] { return !vm()->videos().isEmpty(); }, kWait);
    }
    return false;
  }
  // Null while no lesson section exists, for example before a collection is open.
  QWidget* lessonCell(int index) const {
    StudioGridSection* section = screen->collections()->lessonSection();
    return section ? section->cellAt(index) : nullptr;
  }
  // The card sits inside the grid's cell. The two are kept apart because dimming is applied to the
  // cell, while texts and actions belong to the card.
  StudioVideoCard* lessonCard(int index) const {
    QWidget* cell = lessonCell(index);
    return cell ? cell->findChild<StudioVideoCard*>() : nullptr;
  }
  // The number the Studio menu shows, "" for none.
  QString menuNumber() {
    // A new menu is built on each call, so the number is the one valid now. It is read from the
    // accessible description of the first entry's widget, which ties this helper to the order of
    // the entries. The menu belongs to the caller and is deleted here.
    QMenu* menu = screen->buildStudioMenu();
    auto* action = qobject_cast<QWidgetAction*>(menu->actions().first());
    const QString number = action->defaultWidget()->accessibleDescription();
    delete menu;
    return number;
  }
  SubscribersDialog* openSubscribers() {
    QMenu* menu = screen->buildStudioMenu();
    // Triggering the action takes the place of a click, so the menu never has to be shown.
    menu->actions().first()->trigger();
    delete menu;
    // The dialog opens as a route on the window's overlay host. Null is returned if none came up,
    // or if the topmost one is something else.
    if (!waitForOverlaysIdle(window->host()) || !window->host()->topRoute()) return nullptr;
    return qobject_cast<SubscribersDialog*>(window->host()->topRoute()->content());
  }

  std::unique_ptr<TestEnv> env;
  Router router;
  std::unique_ptr<KitWindow> window;
  TeacherDashboardScreen* screen = nullptr;
};

// A lesson with only these fields set. An empty optional leaves the field absent, which the card
// has to tell from an empty text or a zero.
Video video(std::optional<QString> title, std::optional<double> duration, std::optional<QString> tags) {
  Video out;
  out.id = QStringLiteral("v1");
  out.title = std::move(title);
  out.duration = duration;
  out.tags = std::move(tags);
  return out;
}

}  // namespace

class TestStudioLessons : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // Runs after every test function and every data row, when the test's own Shown has already been
  // destroyed. It resets the state shared by the process, so that a cut lesson or a filled slot
  // does not reach the next test.
  void cleanup() {
    MoveClipboardController::resetForTesting();
    StudioSlots::reset();
    NavigationHelper::resetForTesting();
    ApiClient::resetForTesting();
  }

  void theDurationLabelRoundsToTheSecond_data() {
    QTest::addColumn<QVariant>("seconds");
    QTest::addColumn<QString>("label");  // "" for none
    // An invalid QVariant stands for an absent duration and becomes an empty optional in the test.
    QTest::newRow("none") << QVariant() << "";
    QTest::newRow("zero") << QVariant(0.0) << "";
    QTest::newRow("negative") << QVariant(-1.0) << "";
    QTest::newRow("five") << QVariant(5.0) << "00:05";
    QTest::newRow("59.4 down") << QVariant(59.4) << "00:59";
    // Rounding comes before the split into minutes and seconds: 59.5 becomes 60 and then 01:00,
    // never 00:60.
    QTest::newRow("59.5 up") << QVariant(59.5) << "01:00";
    QTest::newRow("59.6 up") << QVariant(59.6) << "01:00";
    // Hours are not split off: 3725 = 62 * 60 + 5.
    QTest::newRow("over an hour") << QVariant(3725.0) << "62:05";
    // 16666666 * 60 + 40 = 1000000000, so the minutes may grow to any width and must not be cut to
    // two digits.
    QTest::newRow("a billion") << QVariant(1e9) << "16666666:40";
    // Whether there is a label depends on the value before rounding: 0.2 is above zero and gets
    // 00:00, while 0.0 gets none.
    QTest::newRow("below half a second") << QVariant(0.2) << "00:00";
  }
  void theDurationLabelRoundsToTheSecond() {
    QFETCH(QVariant, seconds);
    QFETCH(QString, label);
    const Video lesson =
        video(QStringLiteral("T"), seconds.isValid() ? std::optional(seconds.toDouble()) : std::nullopt, {});
    // No label and an empty label are folded together here; the check of the badge below tells
    // them apart.
    QCOMPARE(StudioVideoCard::_durationLabel(lesson).value_or(QString()), label);
    StudioVideoCard card({.video = lesson});
    QCOMPARE(card.durationBadge() != nullptr, !label.isEmpty());
    QCOMPARE(card.durationText(), label);
  }

  // The title or "Untitled lesson"; the first three tags as chips.
  void theCardShowsTitleAndFirstTags_data() {
    QTest::addColumn<QVariant>("title");
    QTest::addColumn<QVariant>("tags");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("chips");
    // Tags are split at commas and trimmed, and empty ones are dropped before the first three are
    // taken. The gap between b and c therefore costs no place, and d and e are left out.
    QTest::newRow("titled, five tags")
        << QVariant("Essays") << QVariant("a, b,,c ,d,e") << "Essays" << QStringList{"#a", "#b", "#c"};
    QTest::newRow("no title, no tags") << QVariant() << QVariant() << "Untitled lesson" << QStringList{};
    // An empty title is treated like an absent one, and tags that are blank after trimming give no
    // chips.
    QTest::newRow("empty title, blank tags")
        << QVariant("") << QVariant(" , ") << "Untitled lesson" << QStringList{};
    QTest::newRow("one tag") << QVariant("One") << QVariant("solo") << "One" << QStringList{"#solo"};
  }
  void theCardShowsTitleAndFirstTags() {
    QFETCH(QVariant, title);
    QFETCH(QVariant, tags);
    QFETCH(QString, shown);
    QFETCH(QStringList, chips);
    const Video lesson = video(title.isValid() ? std::optional(title.toString()) : std::nullopt, 10.0,
                               tags.isValid() ? std::optional(tags.toString()) : std::nullopt);
    StudioVideoCard card({.video = lesson});
    QCOMPARE(card.titleView()->text(), shown);
    QCOMPARE(card.chipTexts(), chips);
    // The lesson from video() has no thumbnail, so the placeholder is expected whatever the title
    // and tags.
    QVERIFY(card.showsPlaceholder());
    QVERIFY(card.findChild<VideoPlaceholder*>());
  }

  // The menu's entries run their actions; a tap anywhere else opens.
  void theMenuActsAndATapOpens() {
    // Collects the callbacks in the order they run, so one comparison at the end also shows that
    // none ran twice or was missed.
    QStringList ran;
    StudioVideoCard card({.video = video(QStringLiteral("T"), 5.0, {}),
                          .onOpen = [&ran] { ran << "open"; },
                          .onEdit = [&ran] { ran << "edit"; },
                          .onCut = [&ran] { ran << "cut"; },
                          .onDelete = [&ran] { ran << "delete"; }});
    card.resize(300, 250);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QMenu* menu = card.buildMenu();
    QStringList entries;
    // Text and data are checked together: the text is what the user reads, the data is the key of
    // the action, such as the "cut" handed to choose() in the next test.
    for (QAction* action : menu->actions())
      entries << action->text() + QLatin1Char('=') + action->data().toString();
    QCOMPARE(entries, (QStringList{"Edit=edit", "Cut=cut", "Delete=delete"}));
    for (QAction* action : menu->actions()) action->trigger();
    delete menu;
    // The play badge is no control: the tap goes through; so it does on the title.
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.rect().center());
    // The card is 250 high, so y = 230 lies in the text area near its lower edge.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(20, 230));
    QCOMPARE(ran, (QStringList{"edit", "cut", "delete", "open", "open"}));
  }

  // The grid builds the real cards; the cut one dims to 40 %, "Move Here"
  // waits at the root; a tap pushes the player.
  void lessonCardsInTheOpenCollection() {
    Shown shown;
    QVERIFY(shown.show());
    QVERIFY(shown.open("teacher-c06"));
    // Cells are built some time after the lessons arrive. Once the fourth card exists, the loop
    // below can use indexes 0 to 3 without null checks.
    QTRY_VERIFY(shown.lessonCard(3));
    QStringList ids;
    for (int i = 0; i < 4; ++i) ids << shown.lessonCard(i)->video().id;
    QCOMPARE(ids, (QStringList{"teach006-lesson", "teach007-lesson", "teach008-lesson", "teach009-lesson"}));
    QCOMPARE(shown.lessonCard(0)->chipTexts(), (QStringList{"#writing", "#structure", "#essays"}));
    QCOMPARE(shown.lessonCard(0)->durationText(), QStringLiteral("00:05"));
    QCOMPARE(shown.lessonCard(1)->durationText(), QStringLiteral("01:00"));
    QCOMPARE(shown.lessonCard(2)->durationText(), QStringLiteral("62:05"));
    QCOMPARE(shown.lessonCard(2)->titleView()->text(), QStringLiteral("Untitled lesson"));
    // The fourth lesson has no usable duration, so the badge is missing altogether rather than
    // empty.
    QVERIFY(!shown.lessonCard(3)->durationBadge());
    // The first two lessons cover both cases of the picture, one with a thumbnail and one without.
    QVERIFY(shown.lessonCard(0)->thumbnailView());
    QVERIFY(!shown.lessonCard(1)->thumbnailView());

    shown.lessonCard(2)->choose(QStringLiteral("cut"));
    // The effect is looked up on the cell, not on the card inside it.
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(shown.lessonCell(2)->graphicsEffect());
    QVERIFY(effect && effect->isEnabled());
    QCOMPARE(effect->opacity(), 0.4);
    // The neighbour has an effect as well, but a disabled one, so the state to check is
    // isEnabled() and not whether an effect exists.
    QVERIFY(!shown.lessonCell(1)->graphicsEffect()->isEnabled());
    // The clipboard takes over the title as the card shows it, including the fallback for a lesson
    // without one.
    QCOMPARE(MoveClipboardController::instance().item()->title(), QStringLiteral("Untitled lesson"));
    MoveClipboardBanner* banner = shown.screen->collections()->banner();
    QTRY_VERIFY(banner->isShowingItem());
    // "Move Here" is off in the collection the lesson was cut from, and it stays off at the root
    // below.
    QVERIFY(!banner->moveButton()->isEnabled());
    shown.vm()->_goRoot();
    // The banner is fetched again after the change of view instead of using the earlier pointer,
    // which may belong to the view just left.
    QVERIFY(!shown.screen->collections()->banner()->moveButton()->isEnabled());

    QVERIFY(shown.open("teacher-c06"));
    // Going to the root closed the collection, so its cards are waited for and fetched anew.
    QTRY_VERIFY(shown.lessonCard(1));
    StudioVideoCard* card = shown.lessonCard(1);
    // The click lands 20 pixels above the lower edge, away from the play badge in the middle of
    // the card.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 20));
    QTRY_COMPARE(shown.router.currentPath(), QStringLiteral("/video/teach007-lesson"));
    QVERIFY(shown.router.canPop());
  }

  void avatarLetters_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("letter");
    QTest::newRow("plain") << "sara"
                           << "S";
    QTest::newRow("accented") << QStringLiteral("\u00e9lan") << QStringLiteral("\u00c9");
    // This character takes two UTF-16 units, so the letter is a whole code point; taking the first
    // QChar alone would leave half a character.
    QTest::newRow("emoji") << QStringLiteral("\U0001F600x") << QStringLiteral("\U0001F600");
    QTest::newRow("empty") << ""
                           << "";
    // Only one letter is taken however long the name is, so the avatar never has to fit more.
    QTest::newRow("very long") << QString(1000, QLatin1Char('q')) << "Q";
  }
  void avatarLetters() {
    QFETCH(QString, username);
    QFETCH(QString, letter);
    QCOMPARE(SubscriberCard::avatarLetter(username), letter);
  }

  // The menu's number, the dialog's cards, a decision that holds its card's
  // buttons, and the empty form after the last one.
  void theSubscribersDialogFollowsTheDecisions() {
    Shown shown;
    QVERIFY(shown.show());
    // Read before the dialog is opened, so the menu's number does not depend on the dialog having
    // loaded the requests.
    QCOMPARE(shown.menuNumber(), QStringLiteral("3"));
    SubscribersDialog* dialog = shown.openSubscribers();
    QVERIFY(dialog);
    QCOMPARE(dialog->size(), QSize(640, 600));
    QCOMPARE(dialog->closeButton()->tooltipText(), QStringLiteral("Close"));
    SubscribersTab* tab = dialog->tab();
    QVERIFY(!tab->showsEmptyForm());
    // Waiting for the third card makes the reads in the loop below valid.
    QTRY_VERIFY(tab->cardAt(2));
    QStringList rows;
    for (int i = 0; i < 3; ++i) {
      SubscriberCard* card = tab->cardAt(i);
      rows << card->avatarText() + QLatin1Char('|') + card->titleView()->text() + QLatin1Char('|') +
                  card->handleView()->text();
    }
    // Each row is avatar letter, title and handle. The second learner's title is the bare user
    // name, and the letter is upper case although that name is not.
    QCOMPARE(rows, (QStringList{"S|Sara Nouri|@sara", "L|learner3|@learner3", "K|Kenji Watanabe|@kenji"}));
    QVERIFY(tab->cardAt(0)->approveButton()->tooltipText().isEmpty());

    // Holds the approval back for 600 ms with status 0, so the request still succeeds. Without the
    // delay the card could be gone before its disabled buttons are seen.
    shown.env->service().addFault(
        {"PUT", "/api/v1/subscriptions/sub-pending-sara/approve", 0, "", "", 600, 1});
    QTest::mouseClick(tab->cardAt(0)->approveButton(), Qt::LeftButton);
    QTRY_VERIFY(!tab->cardAt(0)->approveButton()->isEnabled());
    QVERIFY(!tab->cardAt(0)->rejectButton()->isEnabled());
    // Only the card being decided is held; the teacher can go on with the others meanwhile.
    QVERIFY(tab->cardAt(1)->approveButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(tab->list()->count(), 2, kWait);
    // The list's count changes before the cells need to have caught up, so the new first card is
    // waited for separately.
    QTRY_VERIFY(tab->cardAt(0));
    // The next request has moved up to index 0, which is why the clicks below use that index
    // again.
    QCOMPARE(tab->cardAt(0)->info().subscriptionId, QStringLiteral("sub-pending-learner3"));
    // The number falls from 3 to 2 while the dialog is still open, so menu and dialog follow the
    // same decisions.
    QCOMPARE(shown.menuNumber(), QStringLiteral("2"));

    // A rejection takes its card off the list just as an approval does.
    QTest::mouseClick(tab->cardAt(0)->rejectButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tab->list()->count(), 1, kWait);
    QTRY_VERIFY(tab->cardAt(0));
    QTest::mouseClick(tab->cardAt(0)->approveButton(), Qt::LeftButton);
    // The last decision replaces the list by the empty form without the dialog being reopened.
    QTRY_VERIFY_WITH_TIMEOUT(tab->showsEmptyForm(), kWait);
    QCOMPARE(tab->emptyState()->findChild<TextView*>("studio-empty-title")->text(),
             QStringLiteral("No pending subscriptions"));
    QCOMPARE(tab->emptyState()->findChild<TextView*>("studio-empty-message")->text(),
             QStringLiteral("When learners request to subscribe, they appear here."));
    QVERIFY(!tab->emptyState()->button());
    // With no requests left the menu shows no number at all, not a zero.
    QCOMPARE(shown.menuNumber(), QString());

    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    // The route leaves the host only after the closing has run its course, hence the wait.
    QTRY_VERIFY(!shown.window->host()->topRoute());
  }

  // Leaving the dashboard closes its dialog: the list is the dashboard's.
  void theDialogGoesWithTheDashboard() {
    Shown shown;
    QVERIFY(shown.show());
    QVERIFY(shown.openSubscribers());
    // Replacing the page stands for leaving the dashboard. Nothing here closes the dialog, so the
    // check below passes only if it goes by itself.
    shown.window->setPage(new QWidget);
    QTRY_VERIFY(!shown.window->host()->topRoute());
  }
};

QTEST_MAIN(TestStudioLessons)
#include "tst_studio_lessons.moc"
