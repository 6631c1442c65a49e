// Renders a teacher's profile and the application to teach in their states
// into PNG files (see galleryDir()) so that the look can be checked by eye,
// on the demo data of the development service.

#include "core/auth/auth_provider.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/community/teacher_profile_screen.h"
#include "ui/community/teacher_profile_view_model.h"
#include "ui/community/teacher_profile_views.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/network_image.h"
#include "ui/kit/styled_button.h"
#include "ui/settings/teacher_application_panel.h"
#include "ui/settings/teacher_application_panel_model.h"

#include <QTest>

#include <functional>

namespace {

// Waits for the images one after the other, each with Qt's default limit, so the longest possible
// wait grows with their number. An image that failed counts as done, because only the loading
// state is waited out.
bool waitForPictures(QWidget* window) {
  const auto images = window->findChildren<NetworkImage*>();
  for (auto* image : images) {
    if (!QTest::qWaitFor([image] { return image->state() != NetworkImage::State::loading; })) return false;
  }
  return true;
}

using Prepare = std::function<void(dev::DevService&)>;
using Make = std::function<QWidget*()>;
using Settled = std::function<bool(QWidget*)>;
using Then = std::function<void(QWidget*)>;

// Filled by position in braces, so the order of the members is part of how it is used. "prepare"
// changes the service before the screen exists, while "then" acts on the settled screen just
// before the picture. Either may be left empty.
struct Shot {
  QString name;
  std::string account;  // empty: the demo learner
  Make make;
  Settled settled;
  Prepare prepare;
  QSize size = QSize(1280, 800);
  Then then;
};

// Returns a factory because the screen may be built only after render() has set up the service and
// the user. The id is captured by value since the factory outlives the argument.
Make profile(const QString& teacher) {
  return [teacher]() -> QWidget* { return new TeacherProfileScreen(teacher); };
}
// A failed page counts as settled too, which the picture of the failure relies on. The cast is
// unchecked, so this must be paired with profile().
bool profileSettled(QWidget* w) {
  auto* screen = static_cast<TeacherProfileScreen*>(w);
  return screen->bodyState() != QLatin1String("loading") && !screen->viewModel()->isBusy();
}
Make panel() {
  return []() -> QWidget* { return new TeacherApplicationPanel; };
}
// Shown with the refresh of the user done.
bool panelSettled(QWidget* w) {
  // Unchecked cast: this predicate belongs with screens made by panel().
  auto* panel = static_cast<TeacherApplicationPanel*>(w);
  return !panel->isWaiting() && !panel->model()->isSubmitting();
}

}  // namespace

class TeacherProfileGallery : public QObject {
  Q_OBJECT

  bool render(const Shot& shot) {
    auto env = TestEnv::signedIn();
    if (!shot.account.empty()) env->signIn(shot.account);
    // The user is held in a process-wide object, so the one from the previous picture is cleared
    // and the account just signed in is loaded. Doing this before signIn() would load the wrong
    // user.
    AuthProvider::resetForTesting();
    SessionStatus::instance().resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    // Runs after the user was loaded, so its faults and data changes meet only the requests made
    // by the screen itself.
    if (shot.prepare) shot.prepare(env->service());
    KitWindow window(shot.size);
    QWidget* screen = shot.make();
    window.setPage(screen);
    if (!window.showAndWait()) return false;
    if (!QTest::qWaitFor([&] { return shot.settled(screen); }, 8000)) return false;
    QTest::qWait(200);  // the panel's refresh after its first frame
    // A refresh that began during the pause can unsettle the screen again, so the first wait alone
    // is not enough.
    if (!QTest::qWaitFor([&] { return shot.settled(screen); }, 8000)) return false;
    // The screen is not waited on afterwards. That is intended: the busy pictures need the action
    // still running.
    if (shot.then) shot.then(screen);
    if (!waitForPictures(&window)) return false;
    QTest::qWait(300);
    const bool saved = saveScreenshot(&window, shot.name);
    // Takes the screen off the window before the user and the client it works with are reset.
    window.setPage(new QWidget);
    AuthProvider::resetForTesting();
    ApiClient::resetForTesting();
    return saved;
  }

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void profileStates() {
    QVERIFY(render({QStringLiteral("teacher-profile.png"), {}, profile("user_teacher"), profileSettled}));
    QVERIFY(render({QStringLiteral("teacher-profile-member.png"), {}, profile("user_teacher2"), profileSettled}));
    QVERIFY(render({QStringLiteral("teacher-profile-pending.png"), {}, profile("user_teacher"), profileSettled,
                    [](dev::DevService& s) {
                      // The pending state is put into the profile's answer, so no membership
                      // request has to be made for this picture.
                      s.addFault(dev::Fault{"GET", "/api/v1/subscriptions/teachers/.*", 200,
                                            R"({"id":"user_teacher","username":"teacher","full_name":"Tomas Teacher",)"
                                            R"("is_verified":true,"subscription_status":"pending","subscription_id":"s1",)"
                                            R"("public_collection_count":2,"member_collection_count":1,"subscriber_count":0,)"
                                            R"("instagram":"@tomas.teaches","bio":"I teach everyday English."})"});
                    }}));
    QVERIFY(render({QStringLiteral("teacher-profile-busy.png"), {}, profile("user_teacher"), profileSettled,
                    [](dev::DevService& s) {
                      // The answer is delayed by 2000 ms. The picture is taken after 300 ms here
                      // and 300 ms in render(), plus the wait for images, so the request is still
                      // running.
                      s.addFault(dev::Fault{"POST", "/api/v1/subscriptions/request", 0, "", "application/json", 2000, 1});
                    },
                    QSize(1280, 800), [](QWidget* w) {
                      static_cast<TeacherProfileScreen*>(w)->viewModel()->requestMembership();
                      QTest::qWait(300);
                    }}));
    QVERIFY(render({QStringLiteral("teacher-profile-no-collections.png"), {}, profile("user_teacher2"),
                    profileSettled, [](dev::DevService& s) {
                      // An empty array is a successful answer, so the page appears with its empty
                      // text and not as a failure.
                      s.addFault(dev::Fault{"GET", "/api/v1/folders/teachers/.*/folders", 200, "[]"});
                    }}));
    QVERIFY(render({QStringLiteral("teacher-profile-failed.png"), {}, profile("user_teacher"), profileSettled,
                    [](dev::DevService& s) {
                      s.addFault(dev::Fault{"GET", "/api/v1/folders/teachers/.*/folders", 500, "{}"});
                    }}));
    // The empty braces stand for "prepare" and are needed to reach the size that follows it.
    QVERIFY(render({QStringLiteral("teacher-profile-narrow.png"), {}, profile("user_teacher"), profileSettled, {},
                    QSize(600, 900)}));
  }

  void applicationStates() {
    QVERIFY(render({QStringLiteral("application-new.png"), {}, panel(), panelSettled}));
    QVERIFY(render({QStringLiteral("application-pending.png"), "applicant@quorvane.test", panel(), panelSettled}));
    QVERIFY(render({QStringLiteral("application-rejected.png"), "rejected@quorvane.test", panel(), panelSettled}));
    QVERIFY(render({QStringLiteral("application-approved-learner.png"), "rejected@quorvane.test", panel(),
                    panelSettled, [](dev::DevService& s) {
                      // Held to the end of the lambda, since the service's own data is changed in
                      // place through a reference. The user loaded earlier does not have this
                      // status yet; the panel gets it by its refresh.
                      auto g = s.lock();
                      auto& profile = s.findUserByEmail("rejected@quorvane.test")->profile;
                      profile["teacher_application_status"] = "approved";
                    }}));
    QVERIFY(render({QStringLiteral("application-teacher.png"), dev::DevService::teacherEmail(), panel(),
                    panelSettled}));
    // The form is submitted untouched, which brings up the complaint about the contact.
    QVERIFY(render({QStringLiteral("application-no-contact.png"), {}, panel(), panelSettled, {}, QSize(1280, 800),
                    [](QWidget* w) { static_cast<TeacherApplicationPanel*>(w)->submitButton()->click(); }}));
    QVERIFY(render({QStringLiteral("application-submitting.png"), {}, panel(), panelSettled,
                    [](dev::DevService& s) {
                      s.addFault(dev::Fault{"PUT", "/api/v1/auth/me/teacher-application", 0, "", "application/json",
                                            2000, 1});
                    },
                    QSize(1280, 800), [](QWidget* w) {
                      auto* p = static_cast<TeacherApplicationPanel*>(w);
                      // A contact is filled in first, because submitting the form without one is
                      // the case pictured above and would not show a running request.
                      p->field(3)->setText(QStringLiteral("https://dana.example"));
                      p->submitButton()->click();
                      // Together with the 300 ms in render() this stays well below the 2000 ms for
                      // which the answer is delayed.
                      QTest::qWait(200);
                    }}));
  }
};

QTEST_MAIN(TeacherProfileGallery)
#include "tst_teacher_profile_gallery_gl.moc"
