// A teacher's profile offscreen against the development service: the title
// before and after the answer, the avatar's letter, the header side by side
// and wrapped in a narrow window, long texts kept within the column, the
// busy indicator, the cards and what pressing them does, the chips, the
// empty list and "Try again".
#include "core/net/api_client.h"
#include "support/core/platform_fakes.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "support/ui/ui_harness.h"
#include "ui/community/teacher_content_views.h"
#include "ui/community/teacher_profile_screen.h"
#include "ui/community/teacher_profile_view_model.h"
#include "ui/community/teacher_profile_views.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/shell/section_breadcrumb.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Limit in milliseconds for settle(); reaching it makes settle() return false, which the tests
// turn into a failure.
constexpr int kWait = 8000;

// Keeps one signed-in service, one window and one screen together. The constructor only prepares
// them, so that a test can add faults or answers before show() builds the screen and its reads go
// out.
struct Shown {
  explicit Shown(QString teacher, QSize size = QSize(1280, 800))
      : env(TestEnv::signedIn()), window(std::make_unique<KitWindow>(size)), teacher(std::move(teacher)) {}
  bool show() {
    screen = new TeacherProfileScreen(teacher);
    window->setPage(screen);
    return window->showAndWait() && settle();
  }
  // Settled, and the page laid out (its views are placed from posted layout requests).
  bool settle() {
    return QTest::qWaitFor(
        [this] {
          // Covers a running membership action as well as the first load, so settle() can also be
          // called after a click.
          if (screen->bodyState() == QLatin1String("loading") || screen->viewModel()->isBusy()) return false;
          // The header's views exist before they have a size, and geometry checks would then read
          // zeros. A width above 0 shows that the layout has run. A failed page has no such view
          // to wait for and passes at once.
          return screen->bodyState() != QLatin1String("page") ||
                 (header()->membershipView() && header()->membershipView()->width() > 0);
        },
        kWait);
  }
  QString crumb() const { return screen->breadcrumb()->crumbItems().value(0)->accessibleName(); }
  ProfileHeaderPanel* header() const { return screen->header(); }
  // Avatar, texts and button may have different parents, so their places are mapped to the header
  // to make them comparable.
  QRect placeOf(QWidget* widget) const { return QRect(widget->mapTo(header(), QPoint(0, 0)), widget->size()); }

  // Declared before the window so that it is destroyed after it: members go in reverse order, and
  // the screen must not outlive the service it talks to.
  std::unique_ptr<TestEnv> env;
  std::unique_ptr<KitWindow> window;
  QString teacher;
  TeacherProfileScreen* screen = nullptr;
};

}  // namespace

class TestTeacherProfileScreen : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  void cleanup() {
    ApiClient::resetForTesting();
    // Removes the launcher that a test may have installed, so the next test does not record into
    // it.
    UrlLauncher::setInstance(nullptr);
  }

  void titleBeforeAndAfterTheAnswer() {
    Shown s(QStringLiteral("user_teacher"));
    dev::Fault heldProfile{"GET", "/api/v1/subscriptions/teachers/.*", 0, "", "application/json", 0, 1};
    heldProfile.gate = std::make_shared<dev::FaultGate>();
    s.env->service().addFault(heldProfile);
    // Built by hand and not with show(), which waits for the page to settle and would run into its
    // time limit while the gate is closed.
    s.screen = new TeacherProfileScreen(s.teacher);
    s.window->setPage(s.screen);
    QVERIFY(s.window->showAndWait());
    QCOMPARE(s.crumb(), QStringLiteral("Teacher profile"));
    QCOMPARE(s.screen->bodyState(), QStringLiteral("loading"));
    heldProfile.gate->open();
    QVERIFY(s.settle());
    QCOMPARE(s.crumb(), QStringLiteral("Tomas Teacher"));
    QCOMPARE(s.screen->breadcrumb()->section().label, QStringLiteral("Discover"));
    QCOMPARE(s.screen->availableText()->text(), QStringLiteral("2 available"));
    QCOMPARE(s.header()->chips().size(), 4);
    QCOMPARE(s.header()->membershipButton(), TeacherProfileViewModel::MembershipButton::request);
    // The cast holds because the state was just checked to be "request". While busy, the same
    // place holds an indicator and not a button.
    QCOMPARE(static_cast<StyledButton*>(s.header()->membershipView())->text(), QStringLiteral("Request membership"));
  }

  void avatarLetter_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("title");
    QTest::newRow("username") << R"({"id":"user_teacher","username":"quill"})" << "Q" << "quill";
    // The blanks around the name are dropped in both places. The title keeps the lower-case "émile
    // Z", while the avatar upper-cases the first letter to "É". The full name wins over the
    // username "q".
    QTest::newRow("full name") << R"({"id":"user_teacher","username":"q","full_name":"  émile Z "})" << "É"
                               << "émile Z";
    // Without names each place has its own fallback: the letter "T" and the title that is also
    // shown before the answer.
    QTest::newRow("none") << R"({"id":"user_teacher"})" << "T" << "Teacher profile";
  }
  void avatarLetter() {
    QFETCH(QString, profile);
    QFETCH(QString, initial);
    QFETCH(QString, title);
    Shown s(QStringLiteral("user_teacher"));
    answerOnce(s.env->service(), "/api/v1/subscriptions/teachers/.*", profile.toStdString());
    QVERIFY(s.show());
    QCOMPARE(s.header()->avatar()->initial(), initial);
    QCOMPARE(s.header()->avatar()->size(), QSize(96, 96));
    QCOMPARE(s.crumb(), title);
  }

  // Wide: avatar, texts and button on one line. Narrow: the button moves
  // below the texts. A name and a bio of 20,000 characters wrap within 620.
  void headerWrapsInANarrowWindow() {
    Shown wide(QStringLiteral("user_teacher"));
    QVERIFY(wide.show());
    const QRect avatar = wide.placeOf(wide.header()->avatar());
    const QRect texts = wide.placeOf(wide.header()->textColumn());
    const QRect button = wide.placeOf(wide.header()->membershipView());
    QVERIFY(texts.left() > avatar.right());
    QVERIFY(button.left() > texts.right());
    // Together with the two checks above this means one line: the button is right of the texts and
    // starts above their lower edge.
    QVERIFY(button.top() < texts.bottom());

    Shown narrow(QStringLiteral("user_teacher"), QSize(560, 800));
    QVERIFY(narrow.show());
    const QRect narrowTexts = narrow.placeOf(narrow.header()->textColumn());
    const QRect narrowButton = narrow.placeOf(narrow.header()->membershipView());
    // Both numbers are printed on failure, since the exact wrapping depends on the fonts of the
    // machine.
    QVERIFY2(narrowButton.top() > narrowTexts.bottom(), qPrintable(QStringLiteral("%1 %2").arg(narrowButton.top()).arg(narrowTexts.bottom())));
    // Wrapping must really make the header narrower; one that keeps its width would spill out of
    // the 560 wide window.
    QVERIFY(narrow.header()->width() <= 560);

    Shown longTexts(QStringLiteral("user_teacher"), QSize(1280, 800));
    // 20,000 letters without a blank offer no word boundary to break at, so the text fits the
    // column only if it also breaks inside a word. The bio starts in Arabic to bring in
    // right-to-left text.
    const std::string name(20000, 'n');
    const std::string bio = "مرحبا " + std::string(20000, 'b');
    answerOnce(longTexts.env->service(), "/api/v1/subscriptions/teachers/.*",
               R"({"id":"user_teacher","username":"u","full_name":")" + name + R"(","bio":")" + bio + R"("})");
    QVERIFY(longTexts.show());
    QWidget* column = longTexts.header()->textColumn();
    QVERIFY(column->width() <= ProfileHeaderPanel::kColumnMaxWidth);
    auto* bioView = column->findChild<TextView*>(QStringLiteral("teacher-profile-bio"));
    // A height above 200 shows that the bio went on over many lines and was not cut off after the
    // first few.
    QVERIFY(bioView->height() > 200);
    QVERIFY(longTexts.header()->height() >= column->height());
    // The grid's cards start below the header.
    QVERIFY(longTexts.screen->grid()->cellRect(0).top() > longTexts.header()->height());
  }

  // While a request runs, a 36 by 36 indicator stands in the button's place.
  void busyIndicatorThenPending() {
    Shown s(QStringLiteral("user_teacher"));
    QVERIFY(s.show());
    // Added after the page has settled. The 400 ms delay keeps the request running long enough for
    // the busy state to be observed.
    s.env->service().addFault(
        dev::Fault{"POST", "/api/v1/subscriptions/request", 0, "", "application/json", 400, 1});
    QTest::mouseClick(s.header()->membershipView(), Qt::LeftButton);
    QTRY_COMPARE(s.header()->membershipButton(), TeacherProfileViewModel::MembershipButton::busy);
    QCOMPARE(s.header()->membershipView()->size(), QSize(36, 36));
    // Waits for the request and the reload after it; only the reloaded profile says "pending".
    QVERIFY(s.settle());
    QCOMPARE(static_cast<StyledButton*>(s.header()->membershipView())->text(), QStringLiteral("Request pending"));
  }

  // The cards in the service's order: the locked one veiled and "Members
  // only" and asking for membership; the free one opening the collection.
  void cardsAndChips() {
    RecordingUrlLauncher* launcher = RecordingUrlLauncher::install();
    Shown s(QStringLiteral("user_teacher"));
    QVERIFY(s.show());
    CardGrid* grid = s.screen->grid();
    QCOMPARE(grid->count(), 2);
    // The grid may not have built its second cell yet, and the casts below need real cards.
    QTRY_VERIFY(grid->cellAt(1));
    auto* free = static_cast<ProfileCollectionCard*>(grid->cellAt(0));
    auto* locked = static_cast<ProfileCollectionCard*>(grid->cellAt(1));
    QCOMPARE(free->statusText(), QStringLiteral("Free sample"));
    QCOMPARE(locked->statusText(), QStringLiteral("Members only"));
    QVERIFY(locked->findChild<QWidget*>(QStringLiteral("profile-collection-veil")));
    QVERIFY(!free->findChild<QWidget*>(QStringLiteral("profile-collection-veil")));
    QCOMPARE(grid->cellRect(0).height(), 250);

    QSignalSpy pushed(s.screen->viewModel(), &TeacherProfileViewModel::navigationRequested);
    QTest::mouseClick(free, Qt::LeftButton);
    // No wait is needed, because the free card emits its location directly during the click.
    QCOMPARE(pushed.count(), 1);
    QCOMPARE(pushed.at(0).at(0).toString(), QStringLiteral("/teacher/user_teacher/folders/teacher-c01"));
    // Cleared so that the single POST counted below can only come from the click on the locked
    // card.
    s.env->service().clearRequests();
    QTest::mouseClick(locked, Qt::LeftButton);
    QVERIFY(s.settle());
    QTRY_COMPARE(s.env->service().requestsTo("POST", "/api/v1/subscriptions/request").size(), size_t(1));

    QVERIFY(s.settle());
    // Fetched after the membership request and its reload have settled, so no chip pointer is
    // carried across the reload. The label is checked before the click to make sure that index 1
    // is the right chip.
    ContactChip* telegram = s.header()->chips().at(1);
    QCOMPARE(telegram->link().label, QStringLiteral("Telegram"));
    QTest::mouseClick(telegram, Qt::LeftButton);
    QCOMPARE(launcher->opened, QList<QUrl>{QUrl(QStringLiteral("https://t.me/tomas_teaches"))});
  }

  // A teacher without contacts and collections: no chip row, "0 available"
  // and the empty text.
  void noContactsAndNoCollections() {
    Shown s(QStringLiteral("user_teacher2"));
    // One collection does arrive, but it has a parent and is left out of the list. The count reads
    // "0 available" because it follows the listed collections and not the ones read.
    answerOnce(s.env->service(), "/api/v1/folders/teachers/.*",
               R"([{"id":"x","parent_folder_id":"p","title":"X","created_at":"2026-01-01T00:00:00Z"}])");
    QVERIFY(s.show());
    QVERIFY(s.header()->chips().isEmpty());
    QVERIFY(!s.header()->findChild<QWidget*>(QStringLiteral("teacher-profile-chips")));
    QVERIFY(!s.header()->findChild<QWidget*>(QStringLiteral("teacher-profile-bio")));  // blank bio
    QCOMPARE(s.screen->availableText()->text(), QStringLiteral("0 available"));
    QVERIFY(s.screen->emptyText() && s.screen->emptyText()->isVisible());
    QCOMPARE(s.screen->grid()->count(), 0);
    QCOMPARE(static_cast<StyledButton*>(s.header()->membershipView())->text(), QStringLiteral("Member"));
  }

  void failureShowsOnlyTryAgain() {
    Shown s(QStringLiteral("user_teacher"));
    // The final 1 limits the fault to one request, so the read made by "Try again" gets the real
    // answer.
    s.env->service().addFault(dev::Fault{"GET", "/api/v1/folders/teachers/.*", 500, "{}", "application/json", 0, 1});
    QVERIFY(s.show());
    QCOMPARE(s.screen->bodyState(), QStringLiteral("failed"));
    auto* retry = s.screen->findChild<StyledButton*>(QStringLiteral("teacher-profile-retry"));
    QVERIFY(retry && retry->isVisible());
    QCOMPARE(retry->text(), QStringLiteral("Try again"));
    // The failure area has no text at all, so the button is the only thing the user is offered.
    QVERIFY(s.screen->findChild<QWidget*>(QStringLiteral("teacher-profile-failure"))->findChildren<TextView*>().isEmpty());
    QTest::mouseClick(retry, Qt::LeftButton);
    // Works only if the click sets the page back to "loading" at once. With the old "failed" still
    // in place settle() would return immediately and the next check would fail.
    QVERIFY(s.settle());
    QCOMPARE(s.screen->bodyState(), QStringLiteral("page"));
  }
};

// Widgets need a full QApplication, unlike the view model tests, which get by without a GUI.
QTEST_MAIN(TestTeacherProfileScreen)
#include "tst_teacher_profile_screen.moc"
