// Renders Discover's and a teacher's collections' states into PNG files (see
// galleryDir()) so that the look can be checked by eye, on the demo data of
// the development service.

#include "core/net/api_client.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/community/teacher_content_screen.h"
#include "ui/community/teachers_screen.h"
#include "ui/community/teachers_view_model.h"
#include "ui/kit/expandable_search_field.h"
#include "ui/kit/network_image.h"

#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

// Builds each screen state against a fresh signed-in service, waits until it has settled and saves
// the window as a picture. A slot names the file and hands render() small functions: one creates
// the screen, one tells when it is settled, and optional ones prepare the service or act on the
// screen. Faults put into the service produce the states that the demo data does not, such as
// empty or failed. The tests fail if a state does not settle or a picture cannot be saved; the
// look itself is not compared. Network images are waited for last, and one that ended in failure
// counts as finished too.
bool waitForPictures(QWidget* window) {
  const auto images = window->findChildren<NetworkImage*>();
  for (auto* image : images) {
    if (!QTest::qWaitFor([image] { return image->state() != NetworkImage::State::loading; })) return false;
  }
  return true;
}

using Prepare = std::function<void(dev::DevService&)>;
// Made once the service is ready; answers the screen and whether it has settled.
using Make = std::function<QWidget*()>;
using Settled = std::function<bool(QWidget*)>;

}  // namespace

class DiscoverGallery : public QObject {
  Q_OBJECT

  bool render(const QString& name, const Make& make, const Settled& settled, const Prepare& prepare = {},
              QSize size = QSize(1280, 800), const std::function<void(QWidget*)>& then = {}) {
    auto env = TestEnv::signedIn();
    if (prepare) prepare(env->service());
    KitWindow window(size);
    QWidget* screen = make();
    window.setPage(screen);
    if (!window.showAndWait()) return false;
    if (!QTest::qWaitFor([&] { return settled(screen); }, 8000)) return false;
    // The action works on a settled screen and may send it back to loading, as a search does,
    // hence the second wait.
    if (then) {
      then(screen);
      if (!QTest::qWaitFor([&] { return settled(screen); }, 8000)) return false;
    }
    if (!waitForPictures(&window)) return false;
    QTest::qWait(300);
    const bool saved = saveScreenshot(&window, name);
    ApiClient::resetForTesting();
    return saved;
  }

  static QWidget* discover() { return new TeachersScreen; }
  // Every state other than loading counts as settled, including empty and failed, so the same test
  // serves the good and the bad pictures. The cast relies on being paired with discover().
  static bool discoverSettled(QWidget* w) {
    return static_cast<TeachersScreen*>(w)->bodyState() != QLatin1String("loading");
  }
  // For the picture of the loading state itself: waiting for loading to end would miss it.
  static bool loadingShown(QWidget*) { return true; }
  // Types into the field and lets the debounced search run.
  static std::function<void(QWidget*)> search(const QString& text) {
    return [text](QWidget* w) {
      auto* screen = static_cast<TeachersScreen*>(w);
      QTest::keyClicks(screen->searchField()->lineEdit(), text);
      screen->viewModel()->firePendingSearch();
    };
  }
  // Without a folder the screen shows the teacher's collections, with one it shows that single
  // collection. Both arguments are copied into the function, which render() calls after this one
  // has returned.
  static Make content(const QString& teacher, std::optional<QString> folder) {
    return [teacher, folder]() -> QWidget* { return new TeacherContentScreen(teacher, folder); };
  }
  static bool contentSettled(QWidget* w) {
    return static_cast<TeacherContentScreen*>(w)->bodyState() != QLatin1String("loading");
  }

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void discoverStates() {
    QVERIFY(render(QStringLiteral("discover-grid.png"), discover, discoverSettled));
    QVERIFY(render(QStringLiteral("discover-search.png"), discover, discoverSettled, {}, QSize(1280, 800),
                   search(QStringLiteral("members"))));
    QVERIFY(render(QStringLiteral("discover-no-match.png"), discover, discoverSettled, {}, QSize(1280, 800),
                   search(QStringLiteral("quantum"))));
    // A successful answer without items, and no search text: this is the empty state, distinct
    // from the search without a match above.
    QVERIFY(render(QStringLiteral("discover-empty.png"), discover, discoverSettled, [](dev::DevService& s) {
      s.addFault(dev::Fault{"GET", "/api/v1/folders/discover", 200, R"({"items":[],"total":0})"});
    }));
    QVERIFY(render(QStringLiteral("discover-failed.png"), discover, discoverSettled, [](dev::DevService& s) {
      s.addFault(dev::Fault{"GET", "/api/v1/folders/discover", 500, R"({"detail":"resting"})"});
    }));
    // The fault holds the answer back, so the screen is still loading when it is saved.
    QVERIFY(render(QStringLiteral("discover-loading.png"), discover, loadingShown, [](dev::DevService& s) {
      s.addFault(dev::Fault{"GET", "/api/v1/folders/discover", 0, "", "application/json", 3000, 1});
    }));
  }

  void teacherStates() {
    QVERIFY(render(QStringLiteral("teacher-collections.png"), content("user_teacher", std::nullopt),
                   contentSettled));
    QVERIFY(render(QStringLiteral("teacher-collections-empty.png"), content("user_teacher", std::nullopt),
                   contentSettled, [](dev::DevService& s) {
                     s.addFault(dev::Fault{"GET", "/api/v1/folders/teachers/.*/folders", 200, "[]"});
                   }));
    QVERIFY(render(QStringLiteral("teacher-collection-wide.png"), content("user_teacher", "teacher-c01"),
                   contentSettled));
    QVERIFY(render(QStringLiteral("teacher-collection-narrow.png"), content("user_teacher", "teacher-c01"),
                   contentSettled, {}, QSize(900, 800)));
    // The demo data alone makes this collection appear locked; no fault is needed.
    QVERIFY(render(QStringLiteral("teacher-collection-locked.png"), content("user_teacher", "teacher-c02"),
                   contentSettled));
    // Same collection as the locked picture, but the teacher's details are replaced by ones with a
    // pending subscription. The adjacent literals join into one JSON object.
    QVERIFY(render(QStringLiteral("teacher-collection-pending.png"), content("user_teacher", "teacher-c02"),
                   contentSettled, [](dev::DevService& s) {
                     s.addFault(
                         dev::Fault{"GET", "/api/v1/subscriptions/teachers/.*", 200,
                                    R"({"id":"user_teacher","username":"teacher","full_name":"Tara Teacher",)"
                                    R"("is_verified":true,"subscription_status":"pending"})"});
                   }));
    // The teacher id is one the demo data does not know, so the failure comes from the service's
    // own answer and not from an added fault.
    QVERIFY(render(QStringLiteral("teacher-content-failed.png"), content("nobody", "teacher-c01"),
                   contentSettled));
  }
};

QTEST_MAIN(DiscoverGallery)
#include "tst_discover_gallery_gl.moc"
