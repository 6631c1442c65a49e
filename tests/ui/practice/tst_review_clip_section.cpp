// The clip section on the back of a word card in the session modal, with the
// fake playback back end against the development service: its faces
// (loading, "Load Video", the clip box with or without its strip), the turn
// to the front and back with the round play button, and "Open full video
// player", which closes the modal and replaces the location.
#include "core/base/json.h"
#include "core/library/library_workspace.h"
#include "core/player/video_player_backend.h"
#include "core/routing/router.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/fake_video_backend.h"
#include "support/core/test_env.h"
#include "support/ui/player_fixtures.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/app_dialog.h"
#include "ui/practice/review_card_clip.h"
#include "ui/practice/review_card_content.h"
#include "ui/practice/review_card_view_model.h"
#include "ui/practice/review_clip_model.h"
#include "ui/practice/review_clip_section.h"
#include "ui/practice/review_session_dialogs.h"
#include "ui/practice/small_subtitle_overlay.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace player_fixtures;

namespace {

constexpr auto kWait = 10s;

struct Stage {
  Stage() : env(TestEnv::signedIn()), backend(FakeVideoBackend::install()) {
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    backend.plainBehaviour = true;
    backend.initializeOnCreate = std::make_pair(Duration{60'000'000}, QSizeF(640, 360));
    ReviewClipModel::setConsoleSinkForTesting([this](const QString& line) { console << line; });
    ReviewCardContent::setFadeDurationForTesting(0);
  }
  ~Stage() {
    if (card) closeAppDialog(card);
    spinUntil([this] { return closed->finished; });
    ReviewCardContent::setFadeDurationForTesting(std::nullopt);
    ReviewClipModel::setConsoleSinkForTesting({});
    VideoPlayerController::resetTestSeams();
    LibraryWorkspace::setInstance(nullptr);
    VideoPlayerBackend::resetForTesting();
  }

  PlayerData data() { return {env->service(), env->userId(), env->tempPath()}; }
  Json record(const std::string& id) {
    auto guard = env->service().lock();
    for (const auto& item : env->service().module<dev::LibraryState>().videos) {
      if (item.value("id", std::string()) == id) return item;
    }
    return Json{{"id", id}};
  }

  // The word card "hello" of `videoId` at 12 s, in the session modal.
  bool open(const std::string& videoId) {
    ReviewCardArgs args;
    args.frontText = QStringLiteral("hello");
    args.video = SharedJson(record(videoId));
    args.timestamp = 12.0;
    args.onGrade = [](bool) -> QCoro::Task<void> { return delay(1ms); };
    if (!window.showAndWait()) return false;
    test_detail::capture<void>(closed, showReviewSessionModal(&window, args, &modal));
    if (!waitForOverlaysIdle(window.host()) || !modal) return false;
    card = modal->findChild<ReviewCardContent*>();
    return card != nullptr;
  }
  ReviewCardViewModel* model() const { return card->viewModel(); }
  ReviewClipModel* clip() const { return static_cast<ReviewSourceClip*>(model()->clip())->model(); }
  ReviewClipSection* section() const { return card ? card->findChild<ReviewClipSection*>() : nullptr; }
  ReviewClipSection::Face face() const {
    return section() ? section()->face() : ReviewClipSection::Face::none;
  }
  int count(const char* method) const {
    return static_cast<int>(backend.callsNamed(QString::fromLatin1(method)).size());
  }

  std::unique_ptr<TestEnv> env;
  FakeVideoBackend& backend;
  KitWindow window;
  std::shared_ptr<Outcome<void>> closed = std::make_shared<Outcome<void>>();
  QPointer<QWidget> modal;
  QPointer<ReviewCardContent> card;
  QStringList console;
};

}  // namespace

class TestReviewClipSection : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  // What the back shows as the clip loads and after: the progress box, then
  // the box with the picture, the strip only with lines, the play button
  // only while paused; a failed opening leaves "Load Video", which tries again.
  void faces_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("lines") << "lines";
    QTest::newRow("no transcript") << "none";
    QTest::newRow("stream 401") << "401";
  }
  void faces() {
    QFETCH(QString, kind);
    Stage s;
    s.data().addStreamVideo("vid-f1");
    if (kind == QLatin1String("lines")) s.data().addSrt("vid-f1", {{11, 13, "Hello, world"}});
    if (kind == QLatin1String("401")) {
      s.env->service().addFault(
          {.method = "GET", .pathRegex = "/api/v1/videos/vid-f1/stream", .status = 401});
    }
    s.env->service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/videos/vid-f1", .status = 0, .delayMs = 400});
    QVERIFY(s.open("vid-f1"));
    QVERIFY(!s.section());  // the front
    s.model()->_flipCard();
    QVERIFY(spinUntil([&] { return s.face() == ReviewClipSection::Face::loading; }, kWait));
    QVERIFY(s.section()->findChild<QWidget*>(QStringLiteral("review-clip-loading")));
    QVERIFY(s.section()->findChild<QWidget*>(QStringLiteral("review-clip-open-player"))->isVisible());

    if (kind == QLatin1String("401")) {
      QVERIFY(spinUntil([&] { return s.face() == ReviewClipSection::Face::loadButton; }, kWait));
      QCOMPARE(s.console.size(), 1);
      QVERIFY2(s.console.front().startsWith(QStringLiteral("Error loading video: ")),
               qPrintable(s.console.front()));
      auto* load = s.section()->findChild<QAbstractButton*>(QStringLiteral("review-clip-load-video"));
      QVERIFY(load && load->isVisible());
      QCOMPARE(load->text(), QStringLiteral("Load Video"));
      QTest::mouseClick(load, Qt::LeftButton);
      QCOMPARE(s.face(), ReviewClipSection::Face::loading);
      QVERIFY(spinUntil([&] { return s.face() == ReviewClipSection::Face::loadButton; }, kWait));
      QCOMPARE(s.console.size(), 2);
      return;
    }
    QVERIFY(spinUntil([&] { return s.clip()->isClipActive(); }, kWait));
    ReviewClipBox* box = s.section()->clipBox();
    QVERIFY(box);
    QCOMPARE(box->height(), ReviewClipBox::kHeight);
    QVERIFY(box->picture()->isVisible());
    // 640 x 360 in a box 200 high: the picture keeps its ratio.
    QCOMPARE(box->picture()->height(), std::min(200, box->width() * 360 / 640));
    QCOMPARE(box->strip() != nullptr, kind == QLatin1String("lines"));
    QTRY_VERIFY(box->playButton()->isHidden());
    s.clip()->stop();
    QTRY_VERIFY(box->playButton()->isVisible());
    // The box was kept through all of it: the picture is never rebuilt.
    QCOMPARE(s.section()->clipBox(), box);
  }

  // The turn to the front pauses the clip; back again it is still paused
  // with the play button, which plays the line again (three more times).
  void turningPausesAndThePlayButtonPlays() {
    Stage s;
    s.data().addLocalVideo("vid-t1");
    s.data().addSrt("vid-t1", {{11, 12.4, "hello there"}});
    QVERIFY(s.open("vid-t1"));
    s.model()->_flipCard();
    QVERIFY(spinUntil([&] { return s.clip()->isClipActive(); }, kWait));
    QTRY_COMPARE(s.count("play"), 1);
    const int seeks = s.count("seekTo");
    const int pauses = s.count("pause");
    s.model()->_flipCard();
    QVERIFY(!s.clip()->isClipActive());
    QTRY_COMPARE(s.count("pause"), pauses + 1);
    s.model()->_flipCard();
    // No second load and no restart: a load would have asked the service
    // before it opened anything.
    QVERIFY(clientSettled());
    QCOMPARE(s.count("create"), 1);
    QCOMPARE(s.count("seekTo"), seeks);
    ReviewClipBox* box = s.section()->clipBox();
    QVERIFY(box);
    QTRY_VERIFY(box->playButton()->isVisible());
    QTest::mouseClick(box->playButton(), Qt::LeftButton);
    QVERIFY(s.clip()->isClipActive());
    QCOMPARE(s.clip()->playCount(), 0);
    QTRY_COMPARE(s.count("seekTo"), seeks + 1);
    QCOMPARE(s.backend.callsNamed(QStringLiteral("seekTo")).back().args.value(0).toLongLong(), 11'000'000);
    QTRY_VERIFY(box->playButton()->isHidden());
    // The three plays of the line once more.
    const qint64 id = s.clip()->player()->textureId();
    for (int pass = 1; pass <= 3; ++pass) {
      s.backend.pushPosition(id, Duration{13'000'000});
      QTRY_COMPARE(s.count("seekTo"), seeks + 1 + std::min(pass, 2));
    }
    QVERIFY(!s.clip()->isClipActive());
    QTRY_VERIFY(box->playButton()->isVisible());
  }

  // "Open full video player" closes the modal without a result and then
  // replaces the location with the player at the card's time stamp; the id
  // stays one path segment.
  void openFullPlayer_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("location");
    QTest::newRow("plain id") << "vid-n1"
                              << "/video/vid-n1?t=12.0";
    QTest::newRow("slash and question mark") << "a/b?c"
                                             << "/video/a%2Fb%3Fc?t=12.0";
  }
  void openFullPlayer() {
    QFETCH(QString, id);
    QFETCH(QString, location);
    Stage s;
    s.data().addLocalVideo(id.toStdString());
    Router router(QStringLiteral("/review"));
    for (const char* pattern : {"/review", "/video/:videoId"})
      router.addRoute(
          {.pattern = QString::fromLatin1(pattern), .build = [](const RouteState&) { return new QObject; }});
    router.start();
    Router::setPrimary(&router);
    QVERIFY(s.open(id.toStdString()));
    s.model()->_flipCard();
    QVERIFY(spinUntil([&] { return s.face() == ReviewClipSection::Face::clip; }, kWait));
    auto* open = s.section()->findChild<QAbstractButton*>(QStringLiteral("review-clip-open-player"));
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("Open full video player"));
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(spinUntil([&] { return s.closed->finished; }, kWait));
    QVERIFY(s.closed->ok());
    QTRY_COMPARE(router.currentLocation(), location);
    QCOMPARE(router.stack().size(), 1);
    QCOMPARE(router.stack().last().state.param(QStringLiteral("videoId")), id);
    Router::setPrimary(nullptr);
    // The card went with its modal, and its player with it.
    QTRY_VERIFY(!s.card);
    QTRY_COMPARE(s.backend.aliveCount(), 0u);
  }
};

QTEST_MAIN(TestReviewClipSection)
#include "tst_review_clip_section.moc"
