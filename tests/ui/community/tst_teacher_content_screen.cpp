// A teacher's collections offscreen against the development service: the
// breadcrumb before and after the answers, the vocabulary panel beside the
// lessons from 1000 wide (a recording factory) and what its navigate pushes,
// the locked notice's button, the list of collections and the failure.
#include "core/net/api_client.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/community/teacher_content_screen.h"
#include "ui/community/teacher_content_view_model.h"
#include "ui/community/teacher_content_views.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/library/library_embedded_views.h"
#include "ui/shell/section_breadcrumb.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Limit in milliseconds for each wait on the service's answers.
constexpr int kWait = 8000;

// Stands in for the real embedded views and notes the arguments of each vocabulary panel asked
// for. The log is shared because install() takes over the factory, while the test goes on reading
// the log.
class RecordingViews final : public LibraryEmbeddedViews {
 public:
  explicit RecordingViews(std::shared_ptr<QList<VocabularyPanelArgs>> log) : m_log(std::move(log)) {}
  // Records first, then returns a bare widget with no parent, leaving its placement to the caller.
  // The arguments keep the navigate callback, which a test can call as if a line had been chosen.
  QWidget* createVocabularyPanel(const VocabularyPanelArgs& args) override {
    *m_log << args;
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("fake-panel"));
    return panel;
  }
  // Later changes of the lessons are not recorded, so the log's size counts created panels and
  // nothing else.
  void setPanelVideos(QWidget*, const QList<Video>&) override {}
  QWidget* createClipPlayer(const ClipPlayerArgs&) override { return new QWidget; }

 private:
  std::shared_ptr<QList<VocabularyPanelArgs>> m_log;
};

// One test's environment, window and screen, with the recording factory installed. The screen is
// built in the constructor, so the breadcrumb can be read in its first state before show() waits
// for the answers.
struct Shown {
  Shown(QSize size, QString teacher, std::optional<QString> folder)
      : env(TestEnv::signedIn()), window(std::make_unique<KitWindow>(size)) {
    // Must come before the screen is built, so that a panel it asks for comes from the recording
    // factory.
    LibraryEmbeddedViews::install(std::make_unique<RecordingViews>(panels));
    screen = new TeacherContentScreen(std::move(teacher), std::move(folder));
    window->setPage(screen);
  }
  // The factory is installed globally, so it is taken out again here, or the next test would
  // inherit this one's log. The body runs before the members are destroyed, so window and screen
  // still exist at this point.
  ~Shown() { LibraryEmbeddedViews::resetForTesting(); }
  bool show() {
    // The lambda reads the screen member at each try, so show() can be used again after a test has
    // put another screen in its place.
    return window->showAndWait() &&
           QTest::qWaitFor([this] { return screen->bodyState() != QLatin1String("loading"); }, kWait);
  }
  // The crumbs from left to right by their accessible names. The section in front of them is not
  // included; it is read through section().
  QStringList crumbs() const {
    QStringList out;
    for (QWidget* item : screen->breadcrumb()->crumbItems()) out << item->accessibleName();
    return out;
  }

  std::shared_ptr<QList<VocabularyPanelArgs>> panels = std::make_shared<QList<VocabularyPanelArgs>>();
  std::unique_ptr<TestEnv> env;
  std::unique_ptr<KitWindow> window;
  TeacherContentScreen* screen = nullptr;
};

}  // namespace

class TestTeacherContentScreen : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  void cleanup() { ApiClient::resetForTesting(); }

  void breadcrumbFollowsTheAnswers() {
    Shown shown(QSize(1280, 800), QStringLiteral("user_teacher2"), QStringLiteral("mira-c01"));
    shown.env->service().addFault(
        dev::Fault{"GET", "/api/v1/subscriptions/teachers/.*", 0, "", "application/json", 300, 1});
    // Before any answer the crumbs have general names, which the teacher's and the collection's
    // own names replace.
    QCOMPARE(shown.crumbs(), QStringList({"Creator", "Collections"}));
    QCOMPARE(shown.screen->breadcrumb()->section().label, QStringLiteral("Discover"));
    QVERIFY(shown.show());
    QCOMPARE(shown.crumbs(), QStringList({"Mira Okafor", "City Life in English"}));
    QSignalSpy pushed(shown.screen->viewModel(), &TeacherContentViewModel::navigationRequested);
    // The first crumb leads to the teacher's list of collections, so the location has no folder
    // part.
    QTest::mouseClick(shown.screen->breadcrumb()->crumbItems().at(0), Qt::LeftButton);
    QCOMPARE(pushed.count(), 1);
    QCOMPARE(pushed.at(0).at(0).toString(), QStringLiteral("/teacher/user_teacher2"));
  }

  // Below 1000 the list fills the page; from 1000 the panel over the lessons
  // stands beside it, and a chosen line opens its lesson at the line's start.
  void panelFromAThousandWide_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("panel");
    // The rows stand on both sides of the limit: 999 has no panel, 1000 already has one.
    QTest::newRow("999") << 999 << false;
    QTest::newRow("1000") << 1000 << true;
  }
  void panelFromAThousandWide() {
    QFETCH(int, width);
    QFETCH(bool, panel);
    Shown shown(QSize(width, 800), QStringLiteral("user_teacher2"), QStringLiteral("mira-c01"));
    QVERIFY(shown.show());
    QCOMPARE(shown.screen->bodyState(), QStringLiteral("content"));
    QCOMPARE(shown.screen->isPanelShown(), panel);
    // Below the limit the panel must not even be created, which is more than being hidden.
    QCOMPARE(shown.panels->size(), panel ? 1 : 0);
    if (!panel) return;
    // A reference into the log: it stays valid because no second panel is added, which the last
    // line of this test confirms.
    const VocabularyPanelArgs& args = shown.panels->first();
    QStringList lessons;
    for (const Video& lesson : args.videos) lessons << lesson.id;
    // The panel gets the collection's lessons in their order; the navigate call below relies on
    // index 1 being the second lesson.
    QCOMPARE(lessons, QStringList({"mira001-lesson", "mira002-lesson"}));
    // Three fifths and two fifths around the divider.
    QTRY_VERIFY(shown.screen->panel()->width() > 0);
    // The divider is left out of the sum. A panel of 400 beside a list of 600 gives 400 / 1000 =
    // 0.4; the tolerance of 0.02 leaves room for rounding and the divider.
    const double share = double(shown.screen->panel()->width()) /
                         (shown.screen->panel()->width() + shown.screen->contentList()->width());
    QVERIFY2(qAbs(share - 0.4) < 0.02, qPrintable(QString::number(share)));
    QSignalSpy pushed(shown.screen->viewModel(), &TeacherContentViewModel::navigationRequested);
    // Plays the part of a line chosen in the panel. The lesson and the start of 75.5 seconds go
    // into the location; the word "lost" does not appear in it.
    args.onNavigate(args.videos.at(1), 75.5, QStringLiteral("lost"));
    QCOMPARE(pushed.at(0).at(0).toString(), QStringLiteral("/video/mira002-lesson?t=75.5"));
    // Narrower again: the panel goes, and comes back when wide.
    shown.window->resize(999, 800);
    QTRY_VERIFY(!shown.screen->isPanelShown());
    shown.window->resize(1100, 800);
    QTRY_VERIFY(shown.screen->isPanelShown());
    // Still one creation after going narrow and wide again: the panel is kept and shown again, not
    // built anew.
    QCOMPARE(shown.panels->size(), 1);
  }

  void lessonRowsAndSubCollections() {
    Shown shown(QSize(1280, 800), QStringLiteral("user_teacher"), QStringLiteral("teacher-c01"));
    QVERIFY(shown.show());
    FolderContentList* list = shown.screen->contentList();
    // Waits for the third row, since rows can appear after the body has changed; the rows below it
    // are used without a further wait.
    QTRY_VERIFY(list->rowAt(2));
    QVERIFY(list->findChild<QWidget*>(QStringLiteral("teacher-collections-heading")));
    QVERIFY(list->findChild<QWidget*>(QStringLiteral("teacher-header")));
    QCOMPARE(qobject_cast<ContentRow*>(list->rowAt(1))->title(), QStringLiteral("Untitled lesson"));
    QSignalSpy pushed(shown.screen->viewModel(), &TeacherContentViewModel::navigationRequested);
    // The three clicks work on the same page, because the navigation signal is only recorded here
    // and nothing leaves the screen. Their order gives the order of the expected locations:
    // lesson, sub-collection, teacher.
    QTest::mouseClick(list->rowAt(0), Qt::LeftButton);
    QTest::mouseClick(list->findChild<QWidget*>(QStringLiteral("teacher-subfolder-teacher-c05")),
                      Qt::LeftButton);
    QTest::mouseClick(list->findChild<QWidget*>(QStringLiteral("teacher-header")), Qt::LeftButton);
    QStringList locations;
    for (const auto& call : pushed) locations << call.at(0).toString();
    QCOMPARE(locations, QStringList({"/video/teach001-lesson", "/teacher/user_teacher/folders/teacher-c05",
                                     "/teacher/user_teacher"}));
  }

  void lockedNoticeButton() {
    Shown shown(QSize(1280, 800), QStringLiteral("user_teacher"), QStringLiteral("teacher-c02"));
    QVERIFY(shown.show());
    auto* button = shown.screen->findChild<StyledButton*>(QStringLiteral("teacher-membership-button"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Request membership"));
    QVERIFY(button->isEnabled());
    // A locked collection shows neither the lessons' heading nor the panel, although 1280 is wide
    // enough for one.
    QVERIFY(!shown.screen->findChild<QWidget*>(QStringLiteral("teacher-lessons-heading")));
    QVERIFY(!shown.screen->isPanelShown());
    QTest::mouseClick(button, Qt::LeftButton);
    // The service must have received the request before the screen is opened again, or the new
    // screen could still load the old membership state.
    QTRY_VERIFY_WITH_TIMEOUT(
        !shown.env->service().requestsTo("POST", "/api/v1/subscriptions/request").empty(), kWait);

    // Opened again: the profile now says "pending".
    shown.screen = new TeacherContentScreen(QStringLiteral("user_teacher"), QStringLiteral("teacher-c02"));
    shown.window->setPage(shown.screen);
    QVERIFY(shown.show());
    auto* pending = shown.screen->findChild<StyledButton*>(QStringLiteral("teacher-membership-button"));
    QCOMPARE(pending->text(), QStringLiteral("Request pending"));
    // A pending request leaves the button visible but disabled, so it cannot be sent twice by
    // clicking.
    QVERIFY(!pending->isEnabled());
  }

  void listOfCollections() {
    // Without a folder the screen shows the teacher's collections as a grid, and its body is
    // called "list".
    Shown shown(QSize(1280, 800), QStringLiteral("user_teacher"), std::nullopt);
    QVERIFY(shown.show());
    QCOMPARE(shown.screen->bodyState(), QStringLiteral("list"));
    CardGrid* grid = shown.screen->grid();
    QCOMPARE(grid->count(), 2);
    QTRY_VERIFY(grid->cellAt(1));
    QCOMPARE(grid->cellRect(0).height(), 220);
    QCOMPARE(grid->cellRect(0).left(), 20);
    QCOMPARE(grid->cellRect(0).top(), 20);
    // The gap between neighbours is 16, smaller than the margin of 20 around the grid; the 1 is
    // there because right() is the last pixel inside.
    QCOMPARE(grid->cellRect(1).left() - grid->cellRect(0).right() - 1, 16);
    // 280 is the widest a cell may get, so its real width depends on how many columns fit.
    QVERIFY(grid->cellRect(0).width() <= 280);
    QSignalSpy pushed(shown.screen->viewModel(), &TeacherContentViewModel::navigationRequested);
    QTest::mouseClick(grid->cellAt(1), Qt::LeftButton);
    QCOMPARE(pushed.at(0).at(0).toString(), QStringLiteral("/teacher/user_teacher/folders/teacher-c02"));
  }

  void failureHasNoRetry() {
    // No teacher has this id, so the service's refusal supplies the second half of the message
    // checked below.
    Shown shown(QSize(1280, 800), QStringLiteral("nobody"), QStringLiteral("teacher-c01"));
    QVERIFY(shown.show());
    QCOMPARE(shown.screen->bodyState(), QStringLiteral("failed"));
    QCOMPARE(shown.screen->failureText()->text(),
             QStringLiteral("Could not load creator content: Teacher not found"));
    // The search covers the whole screen, so a StyledButton added anywhere on the failed page, for
    // whatever purpose, breaks this check.
    QVERIFY(shown.screen->findChildren<StyledButton*>().isEmpty());
  }
};

QTEST_MAIN(TestTeacherContentScreen)
#include "tst_teacher_content_screen.moc"
