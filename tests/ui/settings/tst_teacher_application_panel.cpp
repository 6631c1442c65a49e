// The application to teach against the development service: filling the
// fields once per user, the one refresh after the first paint, the look for
// each role and state, what a submit sends and tells, the check on blank
// fields, and a sign-out while the application is on its way.
#include "core/auth/auth_provider.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/after_frame.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/settings/settings_slots.h"
#include "ui/settings/teacher_application_panel.h"
#include "ui/settings/teacher_application_panel_model.h"

#include <QSignalSpy>
#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr int kWait = 8000;
const std::string kApplicant = "applicant@quorvane.test";
using Field = TeacherApplicationPanelModel::Field;

struct World {
  explicit World(const std::string& email = dev::DevService::demoEmail()) : env(TestEnv::signedIn()) {
    AuthProvider::resetForTesting();
    if (email != dev::DevService::demoEmail()) env->signIn(email);
    awaitTask(AuthProvider::instance().loadUser());
    env->service().clearRequests();
  }
  ~World() {
    AuthProvider::resetForTesting();
    ApiClient::resetForTesting();
  }
  size_t reads() { return env->service().requestsTo("GET", "/api/v1/auth/me").size(); }
  dev::Json& profile(const std::string& email) { return env->service().findUserByEmail(email)->profile; }

  std::unique_ptr<TestEnv> env;
};

// True once `widget` has been painted and the work queued behind that frame
// (the panel's refresh) has run.
bool frameHandled(QWidget* widget) {
  auto handled = std::make_shared<bool>(false);
  runAfterNextFrame(widget, [handled] { QTimer::singleShot(0, [handled] { *handled = true; }); });
  widget->update();
  return QTest::qWaitFor([&] { return *handled; }, kWait);
}

// The panel shown in a window with an overlay host, for the toasts.
struct ShownPanel {
  ShownPanel() : window(std::make_unique<KitWindow>()), panel(new TeacherApplicationPanel) {
    window->setPage(panel);
  }
  bool show() { return window->showAndWait(); }
  void type(Field which, const QString& text) {
    AppTextField* field = panel->field(int(which));
    field->setText(text);
  }
  static QString toastText() {
    QWidget* toast = GlassNotification::current();
    if (!toast) return QString();
    QStringList texts;
    for (auto* text : toast->findChildren<TextView*>()) texts << text->text();
    return texts.join('|');
  }
  static int toastKind() {
    QWidget* toast = GlassNotification::current();
    return toast ? toast->property("notificationType").toInt() : -1;
  }

  std::unique_ptr<KitWindow> window;
  TeacherApplicationPanel* panel;
};

}  // namespace

class TestTeacherApplicationPanel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  void init() { SessionStatus::instance().resetForTesting(); }

  // The fields take the user's contacts once per user id: a changed user of
  // the same id keeps what was typed, another user refills them.
  void fillsOncePerUser() {
    World w(kApplicant);
    TeacherApplicationPanelModel model;
    QCOMPARE(model.field(Field::instagram), QStringLiteral("  @amir.teaches  "));
    QCOMPARE(model.field(Field::telegram), QStringLiteral("amir_t"));
    QCOMPARE(model.field(Field::whatsapp), QString());
    QCOMPARE(model.field(Field::other), QStringLiteral("Office hours on Fridays"));
    model.setField(Field::telegram, QStringLiteral("typed"));
    w.profile(kApplicant)["teacher_telegram"] = "changed";
    QSignalSpy filled(&model, &TeacherApplicationPanelModel::fieldsFilled);
    QVERIFY(awaitTask(AuthProvider::instance().refreshUser()).get());
    QCOMPARE(model.field(Field::telegram), QStringLiteral("typed"));
    QCOMPARE(filled.count(), 0);

    w.env->signIn(dev::DevService::demoEmail());
    QVERIFY(awaitTask(AuthProvider::instance().loadUser()).ok());
    QCOMPARE(filled.count(), 1);
    QCOMPARE(model.filledUserId(), std::optional<QString>(QStringLiteral("user_demo")));
    for (const Field f : {Field::instagram, Field::telegram, Field::whatsapp, Field::other})
      QCOMPARE(model.field(f), QString());
  }

  // Exactly one read of the account, and only once the panel has been
  // painted; a panel that is never shown reads nothing.
  void oneRefreshAfterTheFirstPaint() {
    World w;
    TeacherApplicationPanel hidden;
    ShownPanel s;
    QVERIFY(clientSettled());
    QCOMPARE(w.reads(), size_t(0));
    QVERIFY(s.show());
    QTRY_COMPARE_WITH_TIMEOUT(w.reads(), size_t(1), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(s.panel->model()->isRefreshed(), kWait);
    QVERIFY(awaitTask(AuthProvider::instance().refreshUser()).get());  // another change of the user
    // A second refresh would go out after the frame that shows the change.
    QVERIFY(frameHandled(s.panel));
    QVERIFY(clientSettled());
    QCOMPARE(w.reads(), size_t(2));
    s.panel->hide();
    s.panel->show();
    QVERIFY(frameHandled(s.panel));
    QVERIFY(clientSettled());
    QCOMPARE(w.reads(), size_t(2));
  }

  // A failed refresh leaves the user and the panel as they were.
  void failedRefreshChangesNothing() {
    World w(kApplicant);
    w.env->service().addFault(dev::Fault{"GET", "/api/v1/auth/me", 500, "{}", "application/json", 0, 1});
    ShownPanel s;
    QVERIFY(s.show());
    QTRY_COMPARE_WITH_TIMEOUT(w.reads(), size_t(1), kWait);
    QVERIFY(clientSettled());
    QVERIFY(AuthProvider::instance().isAuthenticated());
    QCOMPARE(s.panel->statusCard()->state(), QStringLiteral("pending"));
  }

  // Card, heading, button and whether the form shows, by role and state.
  void looks_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("heading");  // "" when the form is not shown
    QTest::addColumn<QString>("button");
    const QString apply = QStringLiteral("Apply to become a teacher");
    const QString update = QStringLiteral("Update your contact details");
    const QString approvedText = QStringLiteral("Your account can access Creator Studio.");
    QTest::newRow("admin, rejected") << R"("role":"admin","teacher_application_status":"rejected")"
                                     << "approved"
                                     << "Teacher account approved" << approvedText << ""
                                     << "";
    QTest::newRow("teacher, none") << R"("role":"teacher")"
                                   << "approved"
                                   << "Teacher account approved" << approvedText << ""
                                   << "";
    QTest::newRow("learner, none") << R"("role":"learner")"
                                   << "none"
                                   << "Teach with Quorvane"
                                   << "Apply for a verified teacher account and Creator Studio access." << apply
                                   << "Submit application";
    QTest::newRow("learner, pending")
        << R"("role":"learner","teacher_application_status":"pending")"
        << "pending"
        << "Application under review"
        << "An admin will review your details. You can update them below while you wait." << update
        << "Update application";
    QTest::newRow("learner, rejected, blank reason")
        << R"("role":"learner","teacher_application_status":"rejected","teacher_application_rejection_reason":"  ")"
        << "rejected"
        << "Application needs an update"
        << "Review your details and submit the application again." << update << "Submit application";
    QTest::newRow("learner, rejected, reason")
        << R"("role":"learner","teacher_application_status":"rejected","teacher_application_rejection_reason":" Add a link. ")"
        << "rejected"
        << "Application needs an update"
        << "Add a link." << update << "Submit application";
    QTest::newRow("learner, approved") << R"("role":"learner","teacher_application_status":"approved")"
                                       << "approved"
                                       << "Teacher account approved" << approvedText << update
                                       << "Submit application";
  }
  void looks() {
    QFETCH(QString, user);
    QFETCH(QString, state);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, heading);
    QFETCH(QString, button);
    World w;
    answerOnce(w.env->service(), "/api/v1/auth/me",
               R"({"id":"u1","email":"u@q.test","username":"u","created_at":"2026-01-01T00:00:00Z",)" +
                   user.toStdString() + "}");
    QVERIFY(awaitTask(AuthProvider::instance().loadUser()).ok());
    TeacherApplicationPanel panel;  // never shown: no refresh replaces the answer
    QCOMPARE(panel.statusCard()->state(), state);
    QCOMPARE(panel.statusCard()->title(), title);
    QCOMPARE(panel.statusCard()->text(), text);
    QCOMPARE(panel.studioButton()->isVisibleTo(&panel), heading.isEmpty());
    QCOMPARE(panel.form()->isVisibleTo(&panel), !heading.isEmpty());
    if (!heading.isEmpty()) {
      QCOMPARE(panel.heading()->text(), heading);
      QCOMPARE(panel.submitButton()->text(), button);
    }
  }

  void studioButtonGoesToTheStudio() {
    World w(dev::DevService::teacherEmail());
    TeacherApplicationPanel panel;
    QSignalSpy went(panel.model(), &TeacherApplicationPanelModel::navigationRequested);
    panel.studioButton()->click();
    QCOMPARE(went.count(), 1);
    QCOMPARE(went.at(0).at(0).toString(), QStringLiteral("/teacher/dashboard"));
  }

  // Only "Other" filled: the check passes, three empty texts and the trimmed
  // website go out, and the answer turns the page to the pending state.
  void onlyOtherFilledSubmits() {
    World w;
    ShownPanel s;
    QVERIFY(s.show());
    QTRY_COMPARE_WITH_TIMEOUT(w.reads(), size_t(1), kWait);
    s.type(Field::other, QStringLiteral("  https://me.example  "));
    w.env->service().addFault(
        dev::Fault{"PUT", "/api/v1/auth/me/teacher-application", 0, "", "application/json", 300, 1});
    QTest::mouseClick(s.panel->submitButton(), Qt::LeftButton);
    QVERIFY(s.panel->model()->isSubmitting());
    QVERIFY(s.panel->submitButton()->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(!s.panel->model()->isSubmitting(), kWait);
    const auto sent = w.env->service().requestsTo("PUT", "/api/v1/auth/me/teacher-application");
    QCOMPARE(sent.size(), size_t(1));
    const dev::Json expected{{"teacher_instagram", ""},
                             {"teacher_telegram", ""},
                             {"teacher_whatsapp", ""},
                             {"teacher_other_contacts", "https://me.example"}};
    QCOMPARE(sent.front().body, expected.dump());
    QCOMPARE(s.toastText(), QStringLiteral("Your teacher application was submitted for review."));
    QCOMPARE(s.toastKind(), int(GlassNotificationType::success));
    QCOMPARE(s.panel->statusCard()->title(), QStringLiteral("Application under review"));
    QCOMPARE(s.panel->heading()->text(), QStringLiteral("Update your contact details"));
    QCOMPARE(s.panel->submitButton()->text(), QStringLiteral("Update application"));
    QVERIFY(!s.panel->submitButton()->isLoading());
    // The panel's refresh and the read just before the PUT; the answer is
    // the user: no read after it, which would go out while the answer is
    // handled or after the frame that shows it.
    QVERIFY(frameHandled(s.panel));
    QVERIFY(clientSettled());
    QCOMPARE(w.reads(), size_t(2));
    QCOMPARE(w.env->service().requests().back().method, "PUT");
  }

  // A contact changed on another device after the account loaded, another
  // edited in the panel, "Update application": the service holds both, and
  // the fields show what it holds.
  void aContactChangedElsewhereSurvivesTheUpdate_data() {
    QTest::addColumn<bool>("beforeOpening");
    QTest::addColumn<int>("elsewhere");  // the field changed on the other device
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("edited");  // the field edited in the panel
    QTest::newRow("telegram changed before the panel opened")
        << true << int(Field::telegram) << "amir_new" << int(Field::instagram);
    QTest::newRow("whatsapp added while the panel is open")
        << false << int(Field::whatsapp) << "+1 555 0100" << int(Field::other);
  }
  void aContactChangedElsewhereSurvivesTheUpdate() {
    QFETCH(bool, beforeOpening);
    QFETCH(int, elsewhere);
    QFETCH(QString, value);
    QFETCH(int, edited);
    static const char* const kKeys[] = {"teacher_instagram", "teacher_telegram", "teacher_whatsapp",
                                        "teacher_other_contacts"};
    World w(kApplicant);
    const auto changeElsewhere = [&] {
      auto guard = w.env->service().lock();
      w.profile(kApplicant)[kKeys[elsewhere]] = value.toStdString();
    };
    if (beforeOpening) changeElsewhere();
    ShownPanel s;
    QVERIFY(s.show());
    QTRY_VERIFY_WITH_TIMEOUT(s.panel->model()->isRefreshed(), kWait);
    QVERIFY(clientSettled());
    QCOMPARE(s.panel->submitButton()->text(), QStringLiteral("Update application"));
    if (!beforeOpening) changeElsewhere();
    QVERIFY(s.panel->field(elsewhere)->text() != value);
    s.type(Field(edited), QStringLiteral("typed here"));
    QTest::mouseClick(s.panel->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!s.panel->model()->isSubmitting(), kWait);
    QCOMPARE(s.toastText(), QStringLiteral("Your teacher application was submitted for review."));

    const auto sent = w.env->service().requestsTo("PUT", "/api/v1/auth/me/teacher-application");
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent.front().json()[kKeys[elsewhere]], dev::Json(value.toStdString()));
    QCOMPARE(sent.front().json()[kKeys[edited]], dev::Json("typed here"));
    {
      auto guard = w.env->service().lock();
      QCOMPARE(w.profile(kApplicant)[kKeys[elsewhere]], dev::Json(value.toStdString()));
      QCOMPARE(w.profile(kApplicant)[kKeys[edited]], dev::Json("typed here"));
      // A contact changed nowhere goes back as it was, trimmed.
      QCOMPARE(w.profile(kApplicant)["teacher_instagram"],
               dev::Json(edited == int(Field::instagram) ? "typed here" : "@amir.teaches"));
    }
    QCOMPARE(s.panel->field(elsewhere)->text(), value);
    QCOMPARE(s.panel->field(edited)->text(), QStringLiteral("typed here"));
  }

  // Blanks only: the message under Instagram and nothing sent.
  void blanksOnlyAreRefused() {
    World w;
    ShownPanel s;
    QVERIFY(s.show());
    s.type(Field::instagram, QStringLiteral("   "));
    s.type(Field::other, QStringLiteral("\n \t"));
    QVERIFY(s.panel->field(0)->shownError().isEmpty());  // no check while typing
    QTest::mouseClick(s.panel->submitButton(), Qt::LeftButton);
    QCOMPARE(s.panel->field(0)->shownError(), QStringLiteral("Add at least one contact method"));
    QVERIFY(clientSettled());
    QVERIFY(w.env->service().requestsTo("PUT", "/api/v1/auth/me/teacher-application").empty());
    QVERIFY(!s.panel->model()->isSubmitting());
  }

  // A refused or failed application: the error notice, the fields as typed.
  void failedSubmitKeepsTheFields_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");
    QTest::newRow("500") << 500 << "Out of service";
    QTest::newRow("409") << 409 << "You already have access to the Studio";
  }
  void failedSubmitKeepsTheFields() {
    QFETCH(int, status);
    QFETCH(QString, detail);
    World w;
    ShownPanel s;
    QVERIFY(s.show());
    s.type(Field::telegram, QStringLiteral("@me"));
    w.env->service().addFault(dev::Fault{"PUT", "/api/v1/auth/me/teacher-application", status,
                                         R"({"detail":")" + detail.toStdString() + R"("})", "application/json", 0, 1});
    QTest::mouseClick(s.panel->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!s.panel->model()->isSubmitting(), kWait);
    QTRY_COMPARE(s.toastText(), QStringLiteral("Could not submit your application: ") + detail);
    QCOMPARE(s.toastKind(), int(GlassNotificationType::error));
    QCOMPARE(s.panel->field(1)->text(), QStringLiteral("@me"));
    QCOMPARE(s.panel->statusCard()->state(), QStringLiteral("none"));
  }

  // Signing out while the application is on its way: the panel waits for a
  // user, nothing is said, and the answer does not sign the user back in.
  void signOutDuringTheSubmit() {
    World w;
    ShownPanel s;
    QVERIFY(s.show());
    QTRY_COMPARE_WITH_TIMEOUT(w.reads(), size_t(1), kWait);
    dev::Json answer = w.profile(dev::DevService::demoEmail());
    answer["teacher_application_status"] = "pending";
    auto held = std::make_shared<dev::FaultGate>();
    w.env->service().addFault(dev::Fault{.method = "PUT",
                                         .pathRegex = "/api/v1/auth/me/teacher-application",
                                         .status = 200,
                                         .body = answer.dump(),
                                         .times = 1,
                                         .gate = held});
    s.type(Field::instagram, QStringLiteral("@dana"));
    QSignalSpy notices(s.panel->model(), &TeacherApplicationPanelModel::noticeRequested);
    QTest::mouseClick(s.panel->submitButton(), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return held->held() == 1; }));
    QVERIFY(awaitTask(AuthProvider::instance().logout()).ok());
    QVERIFY(s.panel->isWaiting());
    QVERIFY(s.panel->model()->isSubmitting());
    held->open();
    QTRY_VERIFY_WITH_TIMEOUT(!s.panel->model()->isSubmitting(), kWait);
    QVERIFY(!AuthProvider::instance().user());
    QVERIFY(s.panel->isWaiting());
    QCOMPARE(notices.count(), 0);
  }

  void theSlotBuildsThePanel() {
    World w;
    std::unique_ptr<QWidget> page(SettingsSlots::instance().teacherApplicationPanel());
    QVERIFY(qobject_cast<TeacherApplicationPanel*>(page.get()));
  }
};

QTEST_MAIN(TestTeacherApplicationPanel)
#include "tst_teacher_application_panel.moc"
