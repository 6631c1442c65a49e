// Renders the feed's states into PNG files (see galleryDir()) so that the
// look can be checked by eye, on the demo data of the development service.

#include "community_state.h"
#include "core/net/api_client.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/community/feed_screen.h"
#include "ui/kit/network_image.h"

#include <QTest>

#include <functional>

namespace {

// Waits for each image that exists at the moment of the call; images created later are not in the
// list. A failed picture counts as done, since only the loading state is waited out. Each image
// gets qWaitFor's own default timeout, and the first one still loading after it ends the call with
// false.
bool waitForPictures(QWidget* window) {
  const auto images = window->findChildren<NetworkImage*>();
  for (auto* image : images) {
    if (!QTest::qWaitFor([image] { return image->state() != NetworkImage::State::loading; })) return false;
  }
  return true;
}

}  // namespace

class FeedGallery : public QObject {
  Q_OBJECT

  // The feed of `email` in a window of `size`, after `prepare` changed the
  // service; `settled` false takes the picture while the first load runs.
  bool render(const QString& name, QSize size = QSize(1280, 800),
              const std::string& email = dev::DevService::demoEmail(),
              const std::function<void(dev::DevService&)>& prepare = {}, bool settled = true) {
    // The order matters: account and service changes must be in place before the FeedScreen is
    // built, because its construction already starts the first load.
    auto env = TestEnv::signedIn();
    if (email != dev::DevService::demoEmail()) env->signIn(email);
    // The default argument is an empty std::function, which tests as false, so the service keeps
    // its demo data.
    if (prepare) prepare(env->service());
    KitWindow window(size);
    auto* screen = new FeedScreen;
    window.setPage(screen);
    if (!window.showAndWait()) return false;
    // Grid, list, empty and failed bodies all end this wait. With settled false it is skipped,
    // otherwise the delayed answer would arrive before the picture.
    if (settled &&
        !QTest::qWaitFor([screen] { return screen->bodyState() != QLatin1String("loading"); }, 8000)) {
      return false;
    }
    if (!waitForPictures(&window)) return false;
    // qWait keeps the event loop running, so pending repaints happen before the grab. In the
    // loading case these 300 ms stay well below the fault's delay of 3000 ms.
    QTest::qWait(300);
    // The result is kept in a variable so that the client is reset before returning even when
    // saving fails.
    const bool saved = saveScreenshot(&window, name);
    ApiClient::resetForTesting();
    return saved;
  }

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void feed() {
    QVERIFY(render(QStringLiteral("feed-grid.png")));
    // 800 is the widest window that still gets the list; one pixel more gives the grid.
    QVERIFY(render(QStringLiteral("feed-list.png"), QSize(800, 800)));
    QVERIFY(render(QStringLiteral("feed-moderation.png"), QSize(1280, 800), dev::DevService::teacherEmail()));
    QVERIFY(render(QStringLiteral("feed-empty.png"), QSize(1280, 800), "admin@quorvane.test"));
    QVERIFY(render(
        QStringLiteral("feed-loading.png"), QSize(1280, 800), dev::DevService::demoEmail(),
        [](dev::DevService& service) {
          // Status 0 with a delay holds the answer back for 3000 ms, long enough to catch the
          // loading body.
          service.addFault(dev::Fault{"GET", "/api/v1/posts", 0, "", "application/json", 3000, 1});
        },
        false));
    QVERIFY(render(QStringLiteral("feed-failed.png"), QSize(1280, 800), dev::DevService::demoEmail(),
                   [](dev::DevService& service) {
                     service.addFault(dev::Fault{"GET", "/api/v1/posts", 500,
                                                 R"({"detail":"The feed is resting"})", "application/json", 0,
                                                 1});
                   }));
    // Every picture fails or is missing: the gradient and the badge.
    QVERIFY(render(QStringLiteral("feed-no-thumbnail.png"), QSize(1280, 800), dev::DevService::demoEmail(),
                   [](dev::DevService& service) {
                     // The lock is held to the end of the lambda, because the references into the
                     // state below are used until then.
                     auto lock = service.lock();
                     auto& posts = service.module<dev::CommunityState>().posts;
                     // Two cases in one picture: the first post names a thumbnail that the service
                     // cannot deliver, the others have none at all.
                     for (auto& post : posts) post.thumbnailUrl.reset();
                     posts[0].thumbnailUrl = "/media/thumbnails/not-there.png";
                   }));
    QVERIFY(render(QStringLiteral("feed-long-texts.png"), QSize(800, 800), dev::DevService::demoEmail(),
                   [](dev::DevService& service) {
                     auto lock = service.lock();
                     auto& posts = service.module<dev::CommunityState>().posts;
                     std::string longText;
                     // 13 characters 2000 times give 26,000, far more than a card can show, so
                     // both title and body must be cut.
                     for (int i = 0; i < 2000; ++i) longText += "lesson words ";
                     posts[0].title = "<i>Not italic</i> " + longText;
                     posts[0].body = longText;
                     // Right-to-left text in the second card, next to the left-to-right first one,
                     // shows alignment and shaping.
                     posts[1].title =
                         "درس امروز: سفارش قهوه در کافه‌ای شلوغ با جمله‌های کوتاه و روشن برای "
                         "تمرین";
                     posts[1].body =
                         "این درس را دو بار ببینید و جمله‌ها را با صدای بلند تکرار "
                         "کنید.";
                   }));
  }
};

QTEST_MAIN(FeedGallery)
#include "tst_feed_gallery_gl.moc"
