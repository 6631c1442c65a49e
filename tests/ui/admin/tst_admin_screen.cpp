// The admin console's widgets offscreen against the development service:
// the card and line texts, the chip and "Edit quota", the two dialogs, the
// error panel, "Review" with Back, and the guard that sends others away.
#include "core/auth/auth_provider.h"
#include "core/routing/router.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "support/ui/ui_harness.h"
#include "ui/admin/admin_screen.h"
#include "ui/admin/admin_screen_view_model.h"
#include "ui/admin/admin_widgets.h"
#include "ui/admin/lazy_card_list.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// Upper bound for the waits through spinUntil; each ends as soon as its condition holds, so only a
// failing run spends the eight seconds.
constexpr auto kWait = std::chrono::milliseconds(8000);

// A signed-in console in a window with its own service and router. The constructor's order
// matters: the account and any prepared answers must be in place before the screen is created and
// shown, because its first loads would otherwise get the ordinary data.
struct Fixture {
  explicit Fixture(const std::string& email = dev::DevService::adminEmail(), std::function<void(dev::DevService&)> prepare = {})
      : env(std::make_unique<TestEnv>()), router(QStringLiteral("/admin")) {
    env->signIn(email);
    if (prepare) prepare(env->service());
    // The auth provider is one instance for the whole process, so the user of the previous test is
    // dropped before this one is loaded.
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    // The routes build bare objects since the tests look only at the location and the stack, never
    // at the page behind them.
    for (const char* pattern : {"/admin", "/feed", "/video/:videoId"})
      router.addRoute({.pattern = QString::fromLatin1(pattern), .build = [](const RouteState&) { return new QObject; }});
    // The primary router is a plain pointer to a member of this fixture, which is why the
    // destructor clears it before the members go.
    Router::setPrimary(&router);
    router.start();
    screen = new AdminScreen;
    window.setPage(screen);
    window.show();
  }
  ~Fixture() { Router::setPrimary(nullptr); }
  // True once all three sections have loaded and no decision is under way; false when the wait
  // runs out. Needed after a decision too, as that starts new loads.
  bool settled() {
    AdminScreenViewModel* vm = screen->viewModel();
    return spinUntil([&] { return !vm->moderation().loading && !vm->applications().loading && !vm->users().loading &&
                                  vm->busyKeys().isEmpty(); }, kWait);
  }
  // Brings the tab forward first, because rows are built only near the view, then waits for the
  // row. Null means either that the row never came or that it is of another type than T.
  template <typename T>
  T* row(int tab, int index) {
    screen->setCurrentTab(tab);
    if (!spinUntil([&] { return screen->list(tab)->rowAt(index) != nullptr; }, kWait)) return nullptr;
    return qobject_cast<T*>(screen->list(tab)->rowAt(index));
  }
  // Finds a card by its username instead of an index. Gives null when neither end of the list
  // shows it, so a user in a stretch built at neither scroll position would not be found.
  UserCard* userCard(const QString& username) {
    screen->setCurrentTab(2);
    LazyCardList* list = screen->list(2);
    // Rows are built only near the view: look at the top, then further down
    // (the demo accounts fill more than one window).
    for (const int scroll : {list->verticalScrollBar()->minimum(), list->verticalScrollBar()->maximum()}) {
      // The new position takes effect on the list's rows only when events run. Rows still unbuilt
      // come back as null and the cast passes that on.
      list->verticalScrollBar()->setValue(scroll);
      QCoreApplication::processEvents();
      for (int i = 0; i < list->count(); ++i) {
        auto* card = qobject_cast<UserCard*>(list->rowAt(i));
        if (card && card->findChild<TextView*>(QStringLiteral("admin-user-name"))->text() == username) return card;
      }
    }
    return nullptr;
  }
  // Waits for the overlays to come to rest before looking, so a dialog still moving in is not
  // clicked. Null when nothing is open or the top route holds something other than an AppDialog.
  AppDialog* dialog() {
    if (!waitForOverlaysIdle(window.host()) || !window.host()->topRoute()) return nullptr;
    return qobject_cast<AppDialog*>(window.host()->topRoute()->content());
  }
  // The route leaves first and the overlays settle after it; both are awaited so that the next
  // step starts with no dialog in the way.
  bool dialogGone() {
    return spinUntil([&] { return !window.host()->topRoute(); }, kWait) && waitForOverlaysIdle(window.host());
  }
  // Joins all texts of the current notification with a bar, hence the tests ask for a part with
  // contains(). With no notification it is empty, so QTRY_VERIFY simply keeps trying.
  static QString toastText() {
    QWidget* toast = GlassNotification::current();
    if (!toast) return QString();
    QStringList texts;
    for (auto* text : toast->findChildren<TextView*>()) texts << text->text();
    return texts.join('|');
  }

  // Members are destroyed in reverse order: the window goes first, then the router, and the
  // service environment last, so the widgets never outlive what they talk to.
  std::unique_ptr<TestEnv> env;
  Router router;
  KitWindow window;
  AdminScreen* screen = nullptr;
};

}  // namespace

// Each test that needs the console builds its own Fixture, so requests, queued answers and
// decisions do not carry over from one to the next.
class TestAdminScreen : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  // Titles and cards share one run of row numbers: row 0 is the videos' title with cards from row
  // 1, row 4 the posts' title with its first card at row 5.
  void moderationCards() {
    Fixture f;
    QVERIFY(f.settled());
    QCOMPARE(f.screen->tabState(0), QStringLiteral("list"));
    auto* title = f.row<SectionTitle>(0, 0);
    QVERIFY(title);
    QCOMPARE(title->findChild<TextView*>()->text(), QStringLiteral("Pending videos"));
    auto* lesson = f.row<ModerationCard>(0, 1);
    QCOMPARE(lesson->title(), QStringLiteral("Ordering coffee"));
    // The description comes before the size. A size of 1536 bytes reads 1.50 KiB; the untitled
    // video below has no description, so its size is the only line.
    QCOMPARE(lesson->details(), (QStringList{QStringLiteral("A short scene at a café counter, with the phrases to order politely."),
                                             QStringLiteral("1.50 KiB")}));
    auto* untitled = f.row<ModerationCard>(0, 2);
    QCOMPARE(untitled->title(), QStringLiteral("Untitled video"));
    QCOMPARE(untitled->details(), QStringList{QStringLiteral("48.0 MiB")});
    QVERIFY(untitled->reviewButton() && untitled->approveButton() && untitled->rejectButton());
    auto* posts = f.row<SectionTitle>(0, 4);
    QCOMPARE(posts->findChild<TextView*>()->text(), QStringLiteral("Pending posts"));
    auto* post = f.row<ModerationCard>(0, 5);
    QCOMPARE(post->title(), QStringLiteral("Small talk at the café"));
    QCOMPARE(post->details().first(), QStringLiteral("Tomas Teacher"));
    // Only videos can be opened in the player, so a post's card has no review button.
    QVERIFY(!post->reviewButton());
  }

  // Four posts and no videos, so the posts' title moves up to row 0. The author line falls from
  // author_name to author_username to "Creator"; an empty body adds no line.
  void moderationEdgeTexts() {
    Fixture f(dev::DevService::adminEmail(), [](dev::DevService& service) {
      answerOnce(service, "/api/v1/admin/moderation/pending",
                 R"({"posts":[{"id":"p","title":"Posted","body":""},{"id":"q","author_username":"tom"},)"
                 R"({"id":"r","author_name":"","author_username":"ann"},{"id":"s","author_name":" "}]})");
    });
    QVERIFY(f.settled());
    QCOMPARE(f.row<SectionTitle>(0, 0)->findChild<TextView*>()->text(), QStringLiteral("Pending posts"));
    QCOMPARE(f.row<ModerationCard>(0, 1)->details(), QStringList{QStringLiteral("Creator")});
    QCOMPARE(f.row<ModerationCard>(0, 2)->details(), QStringList{QStringLiteral("tom")});
    // A blank name counts as none.
    QCOMPARE(f.row<ModerationCard>(0, 3)->details(), QStringList{QStringLiteral("ann")});
    QCOMPARE(f.row<ModerationCard>(0, 4)->details(), QStringList{QStringLiteral("Creator")});
    QCOMPARE(f.row<ModerationCard>(0, 2)->title(), QStringLiteral("Untitled post"));
  }

  // A title that is present but empty is kept as it is, whereas a missing one becomes "Untitled
  // video".
  void emptyTitleStaysEmpty() {
    Fixture f(dev::DevService::adminEmail(), [](dev::DevService& service) {
      answerOnce(service, "/api/v1/admin/moderation/pending", R"({"videos":[{"id":"v","title":""}]})");
    });
    QVERIFY(f.settled());
    QCOMPARE(f.row<ModerationCard>(0, 1)->title(), QString());
  }

  void rejectingWithSpacesSendsNoBody() {
    Fixture f;
    QVERIFY(f.settled());
    QTest::mouseClick(f.row<ModerationCard>(0, 1)->rejectButton(), Qt::LeftButton);
    AppDialog* dialog = f.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Reject submission"));
    QCOMPARE(dialog->params().width, 440.0);
    auto* field = dialog->findChild<AppTextField*>(QStringLiteral("admin-reason-field"));
    QCOMPARE(field->label(), QStringLiteral("Reason (optional)"));
    // Three spaces count as no reason: the request must go out with no body, which bodyText gives
    // as "-", and not with a reason made of blanks.
    field->setText(QStringLiteral("   "));
    QTest::mouseClick(dialog->actionButton(QStringLiteral("reject")), Qt::LeftButton);
    QVERIFY(f.dialogGone());
    // The dialog can be gone before the request has arrived, so front() is safe to call only after
    // this wait.
    QVERIFY(spinUntil([&] { return !f.env->service().requestsTo("PUT", ".*").empty(); }, kWait));
    const auto put = f.env->service().requestsTo("PUT", ".*").front();
    QCOMPARE(QString::fromStdString(put.path), QStringLiteral("/api/v1/admin/moderation/videos/lesson-pending-1/reject"));
    QCOMPARE(bodyText(put), QStringLiteral("-"));
    QTRY_VERIFY(Fixture::toastText().contains(QStringLiteral("Submission rejected")));
  }

  void applicationCard() {
    Fixture f;
    QVERIFY(f.settled());
    auto* card = f.row<ApplicationCard>(1, 0);
    QVERIFY(card);
    QCOMPARE(card->findChild<TextView*>(QStringLiteral("admin-application-name"))->text(), QStringLiteral("Amir Applicant"));
    QCOMPARE(card->findChild<TextView*>(QStringLiteral("admin-application-subtitle"))->text(),
             QStringLiteral("@applicant · applicant@quorvane.test"));
    QStringList contacts;
    for (QLabel* label : card->findChildren<QLabel*>(QStringLiteral("admin-application-contact"))) {
      // The contacts are text typed by the applicant. A QLabel left to its default would guess the
      // format and render markup, so plain text is required, selectable for copying and with no
      // links to open.
      QCOMPARE(label->textFormat(), Qt::PlainText);
      QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
      QVERIFY(!label->openExternalLinks());
      contacts << label->text();
    }
    QCOMPARE(contacts, (QStringList{QStringLiteral("Instagram: @amir.teaches"), QStringLiteral("Telegram: amir_t"),
                                    QStringLiteral("Other: Office hours on Fridays")}));
    QTest::mouseClick(card->acceptButton(), Qt::LeftButton);
    QTRY_VERIFY(Fixture::toastText().contains(QStringLiteral("applicant is now a teacher")));
    // The notice does not prove that the reloads are done; the emptied tab and the new role chip
    // below depend on both the applications and the users having come back.
    QVERIFY(f.settled());
    QCOMPARE(f.screen->tabState(1), QStringLiteral("empty"));
    QCOMPARE(f.screen->emptyText(1)->text(), QStringLiteral("No teacher applications are awaiting review."));
    QCOMPARE(f.userCard(QStringLiteral("applicant"))->roleChip()->text(), QStringLiteral("teacher"));
  }

  void userCards() {
    Fixture f(dev::DevService::adminEmail(), [](dev::DevService& service) {
      // An account whose role is an empty string, added before the users load; its chip must read
      // "learner".
      service.addUser("blank@quorvane.test", "x", dev::Json{{"id", "user_blank"}, {"username", "blank"}, {"role", ""}});
    });
    QVERIFY(f.settled());
    UserCard* demo = f.userCard(QStringLiteral("demo"));
    QVERIFY(demo);
    // The total is the sum of the two counts: 6100 + 12845 = 18945.
    QCOMPARE(demo->lines().mid(0, 2), (QStringList{QStringLiteral("demo@quorvane.test"),
                                                   QStringLiteral("AI: 6100 input, 12845 output, 18945 total (42 requests)")}));
    // Only the end of the line is pinned; the exact amount used is left open.
    QVERIFY2(demo->lines().at(2).endsWith(QLatin1String(" used of 5.00 GiB (5.0%)")), qPrintable(demo->lines().at(2)));
    QCOMPARE(demo->roleChip()->text(), QStringLiteral("learner"));
    UserCard* teacher = f.userCard(QStringLiteral("teacher"));
    QCOMPARE(teacher->roleChip()->iconName(), QStringLiteral("round/verified"));
    UserCard* admin = f.userCard(QStringLiteral("admin"));
    // An admin's role cannot be changed from the card, so there is no chip, yet the quota can
    // still be edited.
    QVERIFY(!admin->roleChip());
    QVERIFY(admin->editQuotaButton());
    QCOMPARE(f.userCard(QStringLiteral("blank"))->roleChip()->text(), QStringLiteral("learner"));

    demo->roleChip()->openMenu();
    QMenu* menu = demo->roleChip()->menu();
    QCOMPARE(menu->title(), QStringLiteral("Change account role"));
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Verify as teacher"));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Set as learner"));
    menu->actions().at(0)->trigger();
    QTRY_VERIFY(Fixture::toastText().contains(QStringLiteral("demo is now a verified teacher")));
  }

  void lineFormats() {
    // The request count comes first in the struct but last in the text: 2 requests, 10 input, 20
    // output, 30 total.
    AdminAiUsage usage{2, 10, 20, 30};
    QCOMPARE(UserCard::aiLine(usage), QStringLiteral("AI: 10 input, 20 output, 30 total (2 requests)"));
    StorageQuota quota;
    // 1073741824 is 1024 to the third power, or 1 GiB, and the quota is five times that, so the 20
    // percent set below agrees with the two sizes.
    quota.usedBytes = 1073741824;
    quota.quotaBytes = 5368709120;
    quota.percentUsed = 20;
    QCOMPARE(UserCard::quotaLine(quota), QStringLiteral("1.00 GiB used of 5.00 GiB (20.0%)"));
    TeacherApplication bare;
    bare.instagram = QStringLiteral("   ");
    QVERIFY(ApplicationCard::contactLines(bare).isEmpty());
  }

  void quotaDialogStaysOpenOnARefusal() {
    Fixture f;
    QVERIFY(f.settled());
    QTest::mouseClick(f.userCard(QStringLiteral("demo"))->editQuotaButton(), Qt::LeftButton);
    AppDialog* dialog = f.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Video quota for demo"));
    auto* field = dialog->findChild<AppTextField*>(QStringLiteral("admin-quota-field"));
    QCOMPARE(field->text(), QStringLiteral("5.00"));
    auto* unit = dialog->findChild<QComboBox*>(QStringLiteral("admin-quota-unit"));
    QCOMPARE(unit->currentText(), QStringLiteral("GiB"));
    field->setText(QStringLiteral("-1"));
    QTest::mouseClick(dialog->actionButton(QStringLiteral("save")), Qt::LeftButton);
    QTRY_VERIFY(Fixture::toastText().contains(QStringLiteral("Enter a valid non-negative quota.")));
    // The very same dialog must still be open; a closed and reopened one would have lost what was
    // typed.
    QVERIFY(f.dialog() == dialog);
    unit->setCurrentIndex(1);  // MB: the text stays as typed
    QCOMPARE(field->text(), QStringLiteral("-1"));
    // The unit counts in steps of 1024: 2048 × 1024 × 1024 = 2147483648, the number expected in
    // the request body.
    field->setText(QStringLiteral("2048"));
    QTest::mouseClick(dialog->actionButton(QStringLiteral("save")), Qt::LeftButton);
    QVERIFY(f.dialogGone());
    QVERIFY(spinUntil([&] { return !f.env->service().requestsTo("PUT", ".*").empty(); }, kWait));
    QCOMPARE(bodyText(f.env->service().requestsTo("PUT", ".*").front()), QStringLiteral(R"({"quota_bytes":2147483648})"));
    QTRY_VERIFY(Fixture::toastText().contains(QStringLiteral("Video quota updated")));
  }

  void errorPanelRetriesItsSection() {
    Fixture f(dev::DevService::adminEmail(), [](dev::DevService& service) {
      // An object where a list is expected makes this one section fail while the others load. The
      // answer is used up once, so the retry gets the real list.
      answerOnce(service, "/api/v1/admin/teacher-applications", R"({"not":"a list"})");
    });
    QVERIFY(f.settled());
    QCOMPARE(f.screen->tabState(1), QStringLiteral("error"));
    QCOMPARE(f.screen->tabState(0), QStringLiteral("list"));
    QVERIFY(f.screen->errorPanel(1)->text().startsWith(QLatin1String("Could not load data: ")));
    // Cleared so that the single request counted at the end proves the retry reloads its own
    // section and leaves the other two alone.
    f.env->service().clearRequests();
    f.screen->setCurrentTab(1);
    QTest::mouseClick(f.screen->errorPanel(1)->retryButton(), Qt::LeftButton);
    QVERIFY(f.settled());
    QCOMPARE(f.screen->tabState(1), QStringLiteral("list"));
    QCOMPARE(f.env->service().requests().size(), size_t(1));
  }

  void reviewOpensThePlayerAndBackReturns() {
    Fixture f;
    QVERIFY(f.settled());
    QTest::mouseClick(f.row<ModerationCard>(0, 1)->reviewButton(), Qt::LeftButton);
    QTRY_COMPARE(f.router.currentLocation(), QStringLiteral("/video/lesson-pending-1"));
    // The player is pushed on top of the console, so both are on the stack and one pop leads back.
    QCOMPARE(f.router.stack().size(), 2);
    QVERIFY(f.router.pop());
    QCOMPARE(f.router.currentLocation(), QStringLiteral("/admin"));
  }

  // The console is taken down when its user signs out; the screen's tab
  // accessors must not reach into what went with it.
  void signingOutTakesTheConsoleDown() {
    Fixture f;
    QVERIFY(f.settled());
    f.screen->setCurrentTab(2);
    // Shows a real tab first, so that the -1 after signing out is known to come from the teardown;
    // choosing a tab after that must do nothing.
    QCOMPARE(f.screen->currentTab(), 2);
    QVERIFY(awaitTask(AuthProvider::instance().logout()).ok());
    QVERIFY(!f.screen->frame());
    QCOMPARE(f.screen->currentTab(), -1);
    f.screen->setCurrentTab(1);
    QCOMPARE(f.screen->currentTab(), -1);
  }

  // A teacher never gets the console's frame. The feed replaces the admin location instead of
  // being pushed, so the stack holds one entry and Back cannot return here.
  void othersAreSentToTheFeed() {
    Fixture f(dev::DevService::teacherEmail());
    QVERIFY(!f.screen->frame());
    QTRY_COMPARE(f.router.currentLocation(), QStringLiteral("/feed"));
    QCOMPARE(f.router.stack().size(), 1);
    // Letting the client finish first means that a late admin request would still be caught by the
    // check below.
    QVERIFY(clientSettled());
    QVERIFY(f.env->service().requestsTo("", "/api/v1/admin/.*").empty());
  }
};

QTEST_MAIN(TestAdminScreen)
#include "tst_admin_screen.moc"
