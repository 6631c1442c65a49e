// A teacher's profile without widgets, against the development service: the
// two reads side by side, what a failure of either does, the membership
// button's states and actions with their reloads and notices, the locations
// pushed, and the contact links with what opening one hands the launcher.
#include "core/net/api_client.h"
#include "support/core/client_answers.h"
#include "support/core/platform_fakes.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "ui/community/teacher_profile_view_model.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Limit in milliseconds for the longer waits. A passing test does not use it up, as the waits end
// once their condition holds.
constexpr int kWait = 8000;
using Button = TeacherProfileViewModel::MembershipButton;

// One "METHOD path" string for each logged request, in log order. Tests that let requests run side
// by side compare the size or use actionThenReload().
QStringList wire(const dev::DevService& service) {
  QStringList out;
  for (const auto& r : service.requests()) out << QString::fromStdString(r.method + " " + r.path);
  return out;
}

// The action, then the two reads of the reload in whichever order they landed.
QStringList actionThenReload(const dev::DevService& service) {
  QStringList out = wire(service);
  // Sorts all but the first entry, so the action keeps its place and a reload sent ahead of it
  // would still be noticed. After sorting, folders come before subscriptions, which is why the
  // expected lists name kFoldersPath first. The size check keeps begin() + 1 valid for an empty
  // log.
  if (out.size() > 1) std::sort(out.begin() + 1, out.end());
  return out;
}

// Both flags matter: after the first load an action sets busy, and looking at loading alone could
// end the wait while the action is still running.
bool settled(const TeacherProfileViewModel& vm) { return !vm.isLoading() && !vm.isBusy(); }

const QString kTeacherPath = QStringLiteral("GET /api/v1/subscriptions/teachers/user_teacher");
const QString kFoldersPath = QStringLiteral("GET /api/v1/folders/teachers/user_teacher/folders");

// The extra text must begin with its own comma, as it is put straight behind the username:
// ,"subscription_status":"none" gives a valid object, and so does an empty string.
QString profileJson(const QString& extra) {
  return QStringLiteral(R"({"id":"user_teacher","username":"tomas")") + extra + QLatin1Char('}');
}

}  // namespace

class TestTeacherProfileViewModel : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

  // Loads the demo teacher's profile and clears the request log.
  void loadTeacher(TeacherProfileViewModel& vm) {
    vm.load();
    // On a timeout the macro returns from this helper only. The calling test runs on, already
    // marked as failed.
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    // After this the log holds just what the test itself causes, so exact counts and lists can be
    // compared.
    env->service().clearRequests();
  }

 private Q_SLOTS:
  void init() {
    env = TestEnv::signedIn();
    env->service().clearRequests();
  }
  void cleanup() {
    env.reset();
    ApiClient::resetForTesting();
    // A test may have installed a recording launcher; it is removed so that it does not reach into
    // the next test.
    UrlLauncher::setInstance(nullptr);
  }

  // Both reads are on the wire while the profile's answer is still held back;
  // only the top-level collections are listed and counted.
  void bothReadsGoOutTogether() {
    dev::Fault heldProfile{"GET", "/api/v1/subscriptions/teachers/.*", 0, "", "application/json", 0, 1};
    heldProfile.gate = std::make_shared<dev::FaultGate>();
    env->service().addFault(heldProfile);
    TeacherProfileViewModel vm(QStringLiteral("user_teacher"));
    // The page counts as loading even before load() is called, so a screen has something to show
    // from its first frame.
    QCOMPARE(vm.bodyState(), QStringLiteral("loading"));
    QCOMPARE(vm.title(), QStringLiteral("Teacher profile"));
    vm.load();
    // The profile cannot have been answered yet, as its gate is closed. If the collections waited
    // for the profile, the log would stay at one entry and this would time out.
    QTRY_COMPARE(wire(env->service()).size(), 2);
    QTRY_COMPARE(heldProfile.gate->held(), 1);
    // The whole page keeps loading as long as the profile is out, whether or not the collections
    // have already arrived.
    QVERIFY(vm.isLoading());
    heldProfile.gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QCOMPARE(vm.bodyState(), QStringLiteral("page"));
    QCOMPARE(vm.title(), QStringLiteral("Tomas Teacher"));
    // collections() keeps all three that were read, while the list and the "2 available" text
    // leave out the one that has a parent.
    QCOMPARE(vm.collections().size(), 3);
    QStringList listed;
    for (const TeacherFolder& f : vm.listedCollections()) listed << f.id;
    QCOMPARE(listed, QStringList({"teacher-c01", "teacher-c02"}));
    QCOMPARE(vm.availableText(), QStringLiteral("2 available"));
  }

  // Either read failing, or answering what the readers refuse, fails the page.
  void eitherFailureFailsThePage_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("profile 500") << "/api/v1/subscriptions/teachers/.*" << 500 << "{}";
    QTest::newRow("collections 500") << "/api/v1/folders/teachers/.*" << 500 << "{}";
    // Status 200 with an array where an object is expected: the request succeeds and the reader
    // refuses the content.
    QTest::newRow("profile malformed") << "/api/v1/subscriptions/teachers/.*" << 200 << "[1]";
    // The collection has an id but no title, which is enough for the reader to refuse the whole
    // answer.
    QTest::newRow("collections malformed") << "/api/v1/folders/teachers/.*" << 200 << R"([{"id":"x"}])";
  }
  void eitherFailureFailsThePage() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, body);
    // The fault applies to one request only, so the second load below runs against the untouched
    // service.
    env->service().addFault(
        dev::Fault{"GET", path.toStdString(), status, body.toStdString(), "application/json", 0, 1});
    TeacherProfileViewModel vm(QStringLiteral("user_teacher"));
    vm.load();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QCOMPARE(vm.bodyState(), QStringLiteral("failed"));
    QVERIFY(vm.loadFailure());
    // Both reads are logged whichever of them fails, as neither waits for the other's result.
    QCOMPARE(wire(env->service()).size(), 2);
    // "Try again" loads anew.
    vm.load();
    // A new load must clear the earlier failure; otherwise the page would stay "failed" although
    // both reads succeed this time.
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QCOMPARE(vm.bodyState(), QStringLiteral("page"));
  }

  void membershipButtonStates_data() {
    QTest::addColumn<QString>("extra");
    // The enum travels through the data table as an int, and both sides are converted for the
    // comparison.
    QTest::addColumn<int>("button");
    QTest::newRow("accepted") << R"(,"subscription_status":"accepted","subscription_id":"s1")"
                              << int(Button::member);
    QTest::newRow("pending") << R"(,"subscription_status":"pending","subscription_id":"s1")"
                             << int(Button::pending);
    QTest::newRow("none") << R"(,"subscription_status":"none")" << int(Button::request);
    QTest::newRow("absent") << "" << int(Button::request);
    // Only "accepted" and "pending" have a button of their own. A rejected learner gets the same
    // button as one who never asked, and may ask again.
    QTest::newRow("rejected") << R"(,"subscription_status":"rejected")" << int(Button::request);
  }
  void membershipButtonStates() {
    QFETCH(QString, extra);
    QFETCH(int, button);
    answerOnce(env->service(), "/api/v1/subscriptions/teachers/.*", profileJson(extra).toStdString());
    TeacherProfileViewModel vm(QStringLiteral("user_teacher"));
    vm.load();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QCOMPARE(int(vm._membershipButton()), button);
  }

  // A request: busy, the POST, then both reads, then the notice; the button
  // then says the request is pending, and pressing it withdraws it.
  void requestThenWithdraw() {
    TeacherProfileViewModel vm(QStringLiteral("user_teacher"));
    loadTeacher(vm);
    QCOMPARE(vm._membershipButton(), Button::request);
    QSignalSpy notices(&vm, &TeacherProfileViewModel::noticeRequested);
    // Added after the first load. The 300 ms delay keeps the button busy while the test looks at
    // it.
    env->service().addFault(
        dev::Fault{"POST", "/api/v1/subscriptions/request", 0, "", "application/json", 300, 1});
    vm.pressMembershipButton();
    // Checked directly after the press with no event loop in between, so busy must be set before
    // pressMembershipButton() returns. This is what stops a quick second press from sending
    // another request.
    QCOMPARE(vm._membershipButton(), Button::busy);
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    // The POST must come first: reads sent before or alongside it could still bring back the old
    // status.
    QCOMPARE(actionThenReload(env->service()),
             QStringList({"POST /api/v1/subscriptions/request", kFoldersPath, kTeacherPath}));
    QCOMPARE(env->service().requests().front().body, std::string(R"({"teacher_id":"user_teacher"})"));
    // By the time the page has settled the notice is already out, exactly once.
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Membership request sent"));
    QCOMPARE(vm._membershipButton(), Button::pending);

    // Copied now, because the reload after the withdrawal replaces the profile. The id is present
    // since the reload after the request brought it along with the pending status.
    const QString id = *vm.profile()->subscriptionId;
    env->service().clearRequests();
    vm.pressMembershipButton();
    // Besides being settled, all three requests must be in the log, so that the comparison below
    // does not run too early.
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm) && wire(env->service()).size() == 3, kWait);
    QCOMPARE(actionThenReload(env->service()),
             QStringList({QStringLiteral("DELETE /api/v1/subscriptions/") + id, kFoldersPath, kTeacherPath}));
    // Still 1 from the request before: a withdrawal that succeeds gives no notice of its own.
    QCOMPARE(notices.count(), 1);
    QCOMPARE(vm._membershipButton(), Button::request);
  }

  // "Member" ends the membership at once, without a notice.
  void memberEndsTheMembership() {
    TeacherProfileViewModel vm(QStringLiteral("user_teacher2"));
    vm.load();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    env->service().clearRequests();
    QCOMPARE(vm._membershipButton(), Button::member);
    QSignalSpy notices(&vm, &TeacherProfileViewModel::noticeRequested);
    // The same press has a different effect in each state: it sends a request, or deletes the
    // subscription when the learner is a member or has a request pending. No question is asked
    // first.
    vm.pressMembershipButton();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm) && wire(env->service()).size() == 3, kWait);
    QCOMPARE(actionThenReload(env->service()), QStringList({"DELETE /api/v1/subscriptions/sub-demo-mira",
                                                            "GET /api/v1/folders/teachers/user_teacher2/folders",
                                                            "GET /api/v1/subscriptions/teachers/user_teacher2"}));
    QCOMPARE(notices.count(), 0);
    QCOMPARE(vm._membershipButton(), Button::request);
  }

  void memberWithoutSubscriptionIdSendsNothing() {
    // The status says "accepted", but no subscription id comes with it, so there is nothing the
    // DELETE could name.
    answerOnce(env->service(), "/api/v1/subscriptions/teachers/.*",
               profileJson(R"(,"subscription_status":"accepted")").toStdString());
    TeacherProfileViewModel vm(QStringLiteral("user_teacher"));
    loadTeacher(vm);
    QSignalSpy changes(&vm, &TeacherProfileViewModel::changed);
    vm.pressMembershipButton();
    // Absence can only be checked after a wait: a request wrongly sent by the press gets the time
    // to show up in the log.
    QVERIFY(clientSettled());
    QVERIFY(wire(env->service()).isEmpty());
    // The page is not even redrawn, so the button does not flash into its busy state.
    QCOMPARE(changes.count(), 0);
  }

  // A refused request or cancellation: the notice with the service's text;
  // the page is kept and not read again.
  void failedActionsKeepThePage_data() {
    QTest::addColumn<QString>("teacher");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("notice");
    // The teacher decides what the press does: the demo learner is no member of "user_teacher" and
    // so asks, but is a member of "user_teacher2" and so cancels.
    QTest::newRow("request") << "user_teacher"
                             << "POST"
                             << "Could not request membership: ";
    QTest::newRow("cancel") << "user_teacher2"
                            << "DELETE"
                            << "Could not update membership: ";
  }
  void failedActionsKeepThePage() {
    QFETCH(QString, teacher);
    QFETCH(QString, method);
    QFETCH(QString, notice);
    TeacherProfileViewModel vm(teacher);
    loadTeacher(vm);
    // The pattern matches both the request's path and a subscription's own path; the method picks
    // the one meant. It is added after the load, which uses paths under the same prefix.
    env->service().addFault(dev::Fault{method.toStdString(), "/api/v1/subscriptions.*", 500,
                                       R"({"detail":"Out of service"})", "application/json", 0, 1});
    QSignalSpy notices(&vm, &TeacherProfileViewModel::noticeRequested);
    vm.pressMembershipButton();
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, kWait);
    // The notice joins the view model's prefix with the "detail" text taken from the service's
    // error body.
    QCOMPARE(notices.at(0).at(0).toString(), notice + QStringLiteral("Out of service"));
    // Not waited for: busy has to be over once the notice is seen, so that the user can press
    // again.
    QVERIFY(settled(vm));
    QCOMPARE(vm.bodyState(), QStringLiteral("page"));
    // One entry is the refused action alone; a failed action changes nothing on the service, so no
    // reload follows.
    QCOMPARE(wire(env->service()).size(), 1);
  }

  // The request went through but the reload failed: the notice still says
  // so, and the page offers "Try again".
  void failedReloadAfterARequestStillTells() {
    TeacherProfileViewModel vm(QStringLiteral("user_teacher"));
    loadTeacher(vm);
    // Added after loadTeacher() so that it hits the reload that follows the request and not the
    // first load.
    env->service().addFault(dev::Fault{"GET", "/api/v1/folders/teachers/.*", 500, "{}", "application/json", 0, 1});
    QSignalSpy notices(&vm, &TeacherProfileViewModel::noticeRequested);
    vm.requestMembership();
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, kWait);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Membership request sent"));
    // The notice and the end of the reload are waited for separately, so the test does not depend
    // on which comes first.
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QCOMPARE(vm.bodyState(), QStringLiteral("failed"));
  }

  // A locked card asks again even while a request is pending; the service
  // refuses the second one.
  void lockedCardWhilePendingAsksAgain() {
    TeacherProfileViewModel vm(QStringLiteral("user_teacher"));
    loadTeacher(vm);
    vm.requestMembership();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm) && vm._membershipButton() == Button::pending, kWait);
    // Taken as a copy, since a later reload replaces the list it came from.
    const TeacherFolder locked = vm.listedCollections().at(1);
    QVERIFY(locked.isLocked);
    // Both spies start after the first request has finished, so they see only what the two cards
    // do.
    QSignalSpy notices(&vm, &TeacherProfileViewModel::noticeRequested);
    QSignalSpy pushed(&vm, &TeacherProfileViewModel::navigationRequested);
    vm.openCollection(locked);
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, kWait);
    QCOMPARE(notices.at(0).at(0).toString(),
             QStringLiteral("Could not request membership: Membership already requested"));
    // The log was last cleared before the first request, so 2 counts both: the view model sends
    // the second one and leaves the refusal to the service.
    QCOMPARE(env->service().requestsTo("POST", "/api/v1/subscriptions/request").size(), size_t(2));
    // A locked collection is never opened from its card; the click means asking for membership
    // instead.
    QCOMPARE(pushed.count(), 0);

    // The free collection navigates at once and without a request, even while a membership is
    // pending.
    vm.openCollection(vm.listedCollections().at(0));
    QCOMPARE(pushed.count(), 1);
    QCOMPARE(pushed.at(0).at(0).toString(), QStringLiteral("/teacher/user_teacher/folders/teacher-c01"));
  }

  // The chip a contact value makes, or none.
  void contactLinks_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("link");  // "" for no chip
    QTest::newRow("instagram at") << "instagram" << "@tutor.one" << "https://www.instagram.com/tutor.one";
    // Each "@" is taken out and not just a leading one, so "a@b" becomes the name "ab".
    QTest::newRow("instagram at inside") << "instagram" << "a@b" << "https://www.instagram.com/ab";
    QTest::newRow("instagram url") << "instagram" << "https://instagram.com/tutor.one"
                                   << "https://instagram.com/tutor.one";
    QTest::newRow("instagram host") << "instagram" << "instagram.com/tutor.one" << "https://instagram.com/tutor.one";
    QTest::newRow("instagram www host") << "instagram" << " www.instagram.com/tutor.one "
                                        << "https://www.instagram.com/tutor.one";
    // A value with a foreign scheme makes no chip at all; it is not turned into a user name
    // either.
    QTest::newRow("instagram file") << "instagram" << "file:///etc/passwd" << "";
    // Nothing is left once the "@" is removed, and an empty name must not produce a link to the
    // bare site.
    QTest::newRow("instagram only at") << "instagram" << "@" << "";
    QTest::newRow("instagram blanks") << "instagram" << "   " << "";
    // A name of 5000 letters is beyond what is accepted. It is dropped and not shortened, as a cut
    // name could belong to someone else.
    QTest::newRow("instagram long") << "instagram" << QString(5000, QLatin1Char('a')) << "";
    QTest::newRow("instagram spaces") << "instagram" << "tutor one" << "";
    QTest::newRow("telegram host") << "telegram" << "t.me/tutor_two" << "https://t.me/tutor_two";
    // Besides web links, Telegram's own scheme is let through unchanged, query included.
    QTest::newRow("telegram scheme") << "telegram" << "tg://resolve?domain=tutor_two"
                                     << "tg://resolve?domain=tutor_two";
    QTest::newRow("telegram name") << "telegram" << "@tutor_two" << "https://t.me/tutor_two";
    // Blanks and hyphens are removed while the plus and the digits stay: " +1 555-12 34 " becomes
    // "+15551234".
    QTest::newRow("whatsapp number") << "whatsapp" << " +1 555-12 34 " << "https://wa.me/+15551234";
    QTest::newRow("whatsapp words") << "whatsapp" << "call me" << "";
    // Unlike for Instagram and Telegram there is no known host to recognise here, so a bare host
    // gets no scheme added and makes no chip.
    QTest::newRow("other bare host") << "other_contacts" << "example.com" << "";
    QTest::newRow("other sentence") << "other_contacts" << "Office hours on Fridays" << "";
    QTest::newRow("other https") << "other_contacts" << " https://x.example " << "https://x.example";
    // Free contacts allow mailto as well as web links. The rows below show that other schemes,
    // which could run code or start a local program, make no chip.
    QTest::newRow("other mailto") << "other_contacts" << "mailto:a@b.example" << "mailto:a@b.example";
    QTest::newRow("other javascript") << "other_contacts" << "javascript:alert(1)" << "";
    QTest::newRow("other settings") << "other_contacts" << "ms-settings:" << "";
    QTest::newRow("other file") << "other_contacts" << "file:///C:/Windows/notepad.exe" << "";
  }
  void contactLinks() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, link);
    Json object = Json::parse(R"({"id":"t1","username":"t"})");
    object[key.toStdString()] = value.toStdString();
    const QList<ContactLink> links = TeacherProfileViewModel::_contactLinks(TeacherProfile::fromJson(object));
    if (link.isEmpty()) {
      // On failure the first link's address is printed; value(0) gives an empty link if there is
      // none, so building the message is always possible.
      QVERIFY2(links.isEmpty(), qPrintable(links.value(0).url.toString()));
      return;
    }
    QCOMPARE(links.size(), 1);
    // Compared in fully encoded form, so that differences in escaping are not hidden by a
    // prettified display of the address.
    QCOMPARE(links.at(0).url.toString(QUrl::FullyEncoded), link);
  }

  // The chips in their order with their icons; opening one hands the
  // launcher exactly its link, and a link of another scheme is never opened.
  void chipsInOrderAndOpening() {
    // Built as an object: moc reads a raw string with "//" inside as a comment.
    Json object = Json::parse(R"({"id":"t","username":"t","instagram":"@tomas.teaches"})");
    object["telegram"] = "t.me/tomas_teaches";
    object["whatsapp"] = "+1 555-12 34";
    object["other_contacts"] = "https://tomas.example";
    const TeacherProfile profile = TeacherProfile::fromJson(object);
    const QList<ContactLink> links = TeacherProfileViewModel::_contactLinks(profile);
    QCOMPARE(links,
             QList<ContactLink>({{"Instagram", "round/photo_camera", QUrl("https://www.instagram.com/tomas.teaches")},
                                 {"Telegram", "round/send", QUrl("https://t.me/tomas_teaches")},
                                 {"WhatsApp", "round/chat", QUrl("https://wa.me/+15551234")},
                                 {"Website", "round/link", QUrl("https://tomas.example")}}));
    // A profile with nothing but an id gives an empty list, not chips with empty links.
    QVERIFY(TeacherProfileViewModel::_contactLinks(TeacherProfile::fromJson(Json::parse(R"({"id":"t"})")))
                .isEmpty());

    RecordingUrlLauncher* launcher = RecordingUrlLauncher::install();
    // The profile is never loaded here: openLink() works from the address it is given and checks
    // that address itself.
    TeacherProfileViewModel vm(QStringLiteral("t"));
    vm.openLink(links.at(2).url);
    // This address does not appear among the opened ones below, so openLink() refuses the scheme
    // on its own and does not rely on the link having come from _contactLinks().
    vm.openLink(QUrl(QStringLiteral("file:///etc/passwd")));
    // The recorder still notes an address before throwing, which is why the Instagram link is in
    // the list below. The exception must end inside openLink(), or it would leave this test
    // function.
    launcher->throws = true;
    vm.openLink(links.at(0).url);  // a broken launcher is logged, not raised
    QCOMPARE(launcher->opened, QList<QUrl>({QUrl("https://wa.me/+15551234"),
                                            QUrl("https://www.instagram.com/tomas.teaches")}));
  }
};

// No GUI is needed, because opening links goes through the replaceable launcher and the page's
// states are read directly from the view model.
QTEST_GUILESS_MAIN(TestTeacherProfileViewModel)
#include "tst_teacher_profile_view_model.moc"
