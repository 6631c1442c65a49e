// The source clip of a word card with real libmpv and its picture under the
// X server: streamed from the service with the token, its line three times
// with the strip (the card's word in yellow, a labelled expression in its
// label's colour), then paused with the play button; a direct address on
// another server gets no token; and the gallery of the section's faces
// (build/gallery, or $QUORVANE_GALLERY_DIR).
#include "core/auth/auth_provider.h"
#include "core/base/json.h"
#include "core/net/session_store.h"
#include "core/player/video_player_backend.h"
#include "media/libmpv_player.h"
#include "media/mpv_video_output.h"
#include "media/mpv_video_player.h"
#include "support/core/await.h"
#include "support/core/media_fixtures.h"
#include "support/core/test_env.h"
#include "support/ui/player_fixtures.h"
#include "support/ui/ui_harness.h"
#include "transcript_state.h"
#include "ui/app/app_practice_views.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/window_capture.h"
#include "ui/player/video_surface.h"
#include "ui/practice/practice_embedded_views.h"
#include "ui/practice/review_card_clip.h"
#include "ui/practice/review_card_content.h"
#include "ui/practice/review_card_view_model.h"
#include "ui/practice/review_clip_model.h"
#include "ui/practice/review_clip_section.h"
#include "ui/practice/review_session_dialogs.h"
#include "ui/practice/small_subtitle_overlay.h"
#include "video_stream_state.h"

#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace player_fixtures;

namespace {

constexpr auto kWait = 30s;
// The line the card's time stamp (2.0 s) falls in; each play runs on to 3 s.
constexpr double kLineStart = 1.0;
constexpr double kLineEnd = 2.6;
const std::string kLine = "Hello, the plane will take off";

// Six seconds of the moving test picture with a tone (the tone makes the
// player keep time as a listener hears it).
QString testsrcClip(const QString& folder) {
  const QString out = folder + QStringLiteral("/testsrc.mp4");
  if (QFile::exists(out)) return out;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=6",
                "-f", "lavfi", "-i", "sine=frequency=330:duration=6", "-c:v", "libx264", "-preset", "ultrafast",
                "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", out});
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
  return out;
}

bool hasPicture(QWidget* area) {
  auto* surface = area ? area->findChild<VideoSurface*>() : nullptr;
  return surface && surface->output() && surface->output()->hasFrame();
}

// The colour at `at` of `widget` in the window as the window system shows it.
QColor shownColour(QWidget* widget, QPoint at) {
  const QImage shot = captureAsShown(widget->window()).toImage();
  const QPoint point = widget->mapTo(widget->window(), at) * shot.devicePixelRatio();
  return shot.pixelColor(point);
}

struct Stage {
  Stage() : env(TestEnv::signedIn()), window(QSize(1280, 800)) {
    awaitTask(AuthProvider::instance().loadUser());
    ReviewCardContent::setFadeDurationForTesting(0);
    clip = testsrcClip(env->tempPath());
  }
  ~Stage() {
    if (card) closeAppDialog(card);
    spinUntil([this] { return closed->finished; });
    ReviewCardContent::setFadeDurationForTesting(std::nullopt);
  }

  PlayerData data() { return {env->service(), env->userId(), env->tempPath()}; }
  Json record(const std::string& id) {
    auto guard = env->service().lock();
    for (const auto& item : env->service().module<dev::LibraryState>().videos) {
      if (item.value("id", std::string()) == id) return item;
    }
    return Json{{"id", id}};
  }
  // A streamed video of the test picture; with a line the learner saved
  // "take off" on, under the label "Phrasal verb".
  void addVideo(const std::string& id, bool withLine) {
    data().addStreamVideo(id, clip);
    if (!withLine) return;
    auto guard = env->service().lock();
    Json& transcript = env->service().module<dev::TranscriptState>().addTranscript(
        env->service(), id, "en", {{0.0, 0.8, "Good morning", ""}, {kLineStart, kLineEnd, kLine, "c-line"}});
    transcript["json_payload"]["subtitles"][1]["highlights"] =
        Json{{"take off", Json{{"word_text", "take off"}, {"label", "Phrasal verb"}}}};
  }

  // The word card "hello" of the video at 2 s in the session modal, turned
  // to its back.
  bool openBack(Json video) {
    ReviewCardArgs args;
    args.frontText = QStringLiteral("hello");
    args.video = SharedJson(std::move(video));
    args.timestamp = 2.0;
    args.sourceSentence = Json{{"id", "c-line"}, {"text", kLine}};
    args.labelHeader = QStringLiteral("Phrasal verb");
    args.studyLanguage = QStringLiteral("en");
    args.translationLanguage = QStringLiteral("fa");
    args.position = 2;
    args.total = 6;
    args.onGrade = [](bool) -> QCoro::Task<void> { return delay(1ms); };
    if (!window.showAndWait()) return false;
    test_detail::capture<void>(closed, showReviewSessionModal(&window, args, &modal));
    if (!waitForOverlaysIdle(window.host()) || !modal) return false;
    route = ModalRoute::of(modal);
    opaqueBeforeThePicture = route && route->testAttribute(Qt::WA_OpaquePaintEvent);
    card = modal->findChild<ReviewCardContent*>();
    if (!card) return false;
    card->viewModel()->_flipCard();
    return spinUntil([this] { return section() != nullptr; }, kWait);
  }
  ReviewClipModel* model() const { return static_cast<ReviewSourceClip*>(card->viewModel()->clip())->model(); }
  ReviewClipSection* section() const { return card ? card->findChild<ReviewClipSection*>() : nullptr; }
  ReviewClipSection::Face face() const {
    return section() ? section()->face() : ReviewClipSection::Face::none;
  }
  // The chips of the strip: text, "#ARGB" when coloured, "!" when semi-bold.
  QString chips() const {
    ReviewClipBox* box = section() ? section()->clipBox() : nullptr;
    if (!box || !box->strip()) return {};
    QStringList out;
    for (const QWidget* chip : box->strip()->findChildren<QWidget*>(QStringLiteral("small-subtitle-word"))) {
      QString item = chip->property("text").toString();
      const QVariant argb = chip->property("argb");
      if (argb.isValid()) item += QStringLiteral("#") + QString::number(argb.toUInt(), 16).toUpper();
      if (chip->property("semiBold").toBool()) item += QStringLiteral("!");
      out << item;
    }
    return out.join(QLatin1Char(' '));
  }
  // Scrolls the back so that the clip section is in view.
  void showSection() {
    if (auto* scroll = card->findChild<QScrollArea*>(QStringLiteral("review-card-back-scroll")))
      scroll->ensureWidgetVisible(section(), 0, 24);
  }
  bool shot(const QString& name) {
    QTest::qWait(300);
    return saveScreenshot(&window, name);
  }

  std::unique_ptr<TestEnv> env;
  KitWindow window;
  QString clip;
  std::shared_ptr<Outcome<void>> closed = std::make_shared<Outcome<void>>();
  QPointer<QWidget> modal;
  QPointer<ModalRoute> route;
  bool opaqueBeforeThePicture = false;
  QPointer<ReviewCardContent> card;
};

}  // namespace

class TestReviewClipGl : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    if (!MediaFixtures::get().available()) QSKIP(qPrintable(MediaFixtures::get().error()));
    applyKitTheme();
    MpvVideoPlayer::initializeEngine();
    PracticeEmbeddedViews::install(std::make_unique<AppPracticeViews>());
    ReviewClipModel::setConsoleSinkForTesting([this](const QString& line) { m_console << line; });
  }
  void cleanupTestCase() {
    ReviewClipModel::setConsoleSinkForTesting({});
    PracticeEmbeddedViews::resetForTesting();
  }
  void init() {
    m_console.clear();
    MpvVideoPlayer::registerWith(
        LibmpvPlayer::factory(LibmpvConfig{QStringLiteral("libmpv"), QStringLiteral("null")}));
  }
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    QTRY_COMPARE_WITH_TIMEOUT(LibmpvPlayer::liveHandleCount(), 0, 10000);
  }

  // As a learner: the back of a word card streams its clip with the token,
  // shows the line's words over the picture (the card's word in yellow, the
  // saved expression in its label's colour), plays the line three times and
  // stops paused with the play button; the button plays it again.
  void playsItsLineThreeTimes() {
    Stage s;
    QVERIFY(!s.clip.isEmpty());
    s.addVideo("vid-e2e", true);
    QVERIFY(s.openBack(s.record("vid-e2e")));
    QVERIFY(spinUntil([&] { return s.model()->isClipActive(); }, kWait));
    // The modal at rest spares the window beneath it its painting until the
    // picture makes the window compose through OpenGL, where a view marked
    // opaque is left out of the window.
    QVERIFY(s.opaqueBeforeThePicture);
    QVERIFY(spinUntil([&] { return hasPicture(s.section()); }, kWait));
    QVERIFY(!s.route->testAttribute(Qt::WA_OpaquePaintEvent));
    const auto stream = s.env->service().requestsTo("GET", "/api/v1/videos/vid-e2e/stream");
    QVERIFY(!stream.empty());
    const auto token = awaitTask(SessionStore().getAccessToken());
    QVERIFY(token.ok() && token.get());
    for (const auto& request : stream)
      QCOMPARE(QString::fromStdString(request.authorization), QStringLiteral("Bearer ") + *token.get());

    QList<int> counts;
    bool sawLine = false;
    bool playingShot = false;
    QObject::connect(s.model(), &ReviewClipModel::changed, s.section(), [&] {
      const int count = s.model()->playCount();
      if (counts.isEmpty() || counts.back() != count) counts << count;
    });
    const QString expected = QStringLiteral("Hello,#FFFFEB3B! the plane will take#FFAB47BC! off#FFAB47BC!");
    s.showSection();
    QVERIFY(spinUntil(
        [&] {
          if (hasPicture(s.section()) && s.chips() == expected) {
            sawLine = true;
            if (!playingShot && s.model()->player()->value().isPlaying) {
              playingShot = s.shot(QStringLiteral("review-clip-playing.png"));
            }
          }
          return counts.contains(2) && !s.model()->isClipActive();
        },
        kWait));
    QVERIFY2(sawLine, qPrintable(s.chips()));
    QVERIFY(playingShot);
    QCOMPARE(counts, (QList<int>{1, 2, 0}));
    VideoPlayerController* player = s.model()->player();
    QTRY_VERIFY(!player->value().isPlaying);
    const Duration at = player->value().position;
    QVERIFY2(at >= Duration{3'000'000} && at < Duration{3'500'000}, qPrintable(QString::number(at.count())));
    ReviewClipBox* box = s.section()->clipBox();
    QTRY_VERIFY(box->playButton()->isVisible());
    QVERIFY(s.shot(QStringLiteral("review-clip-paused.png")));
    // The window as shown, not only its widgets: the dialog with its buttons
    // stands over the page and the clip box is black beside the picture.
    QWidget* know = s.card->findChild<QWidget*>(QStringLiteral("review-grade-correct"));
    const QColor green = shownColour(know, QPoint(6, know->height() / 2));
    QVERIFY2(green.green() > 150 && green.red() < 60, qPrintable(green.name()));
    const QColor bar = shownColour(box, QPoint(box->picture()->x() / 2, box->height() / 2));
    QVERIFY2(box->picture()->x() > 4 && bar.lightness() < 10, qPrintable(bar.name()));
    QVERIFY2(m_console.isEmpty(), qPrintable(m_console.join(QLatin1Char('\n'))));

    // The play button: the line from its start again.
    QTest::mouseClick(box->playButton(), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return player->value().isPlaying; }, kWait));
    QVERIFY(box->playButton()->isHidden());
    QVERIFY(spinUntil([&] { return counts.size() > 3 && counts.back() == 1; }, kWait));
  }

  // A video whose storage address is another server's plays from there
  // without the learner's token.
  void aDirectAddressGetsNoToken() {
    Stage s;
    dev::DevService other;
    other.start();
    {
      auto guard = other.lock();
      auto& streams = other.module<dev::VideoStreamState>();
      streams.publicIds.insert("elsewhere");
      streams.files["elsewhere"] = s.clip.toStdString();
    }
    const std::string address = other.baseUrl() + "/api/v1/videos/elsewhere/stream";
    s.data().addVideo("vid-direct", "uploaded", address);
    QVERIFY(s.openBack(s.record("vid-direct")));
    QVERIFY(spinUntil([&] { return s.model()->isClipActive(); }, kWait));
    const auto requests = other.requestsTo("GET", "/api/v1/videos/elsewhere/stream");
    QVERIFY(!requests.empty());
    for (const auto& request : requests) QVERIFY(request.authorization.empty());
    // The service is not asked for the video: its address is known.
    QVERIFY(s.env->service().requestsTo("GET", "/api/v1/videos/vid-direct").empty());
    other.stop();
  }

  // The faces for looking at them: loading, "Load Video" after a failed
  // opening, a clip without lines, and the whole back of the card.
  void gallery() {
    {
      Stage s;
      s.addVideo("vid-slow", true);
      s.env->service().addFault(
          {.method = "GET", .pathRegex = "/api/v1/videos/vid-slow", .status = 0, .delayMs = 3000});
      QVERIFY(s.openBack(s.record("vid-slow")));
      QVERIFY(spinUntil([&] { return s.face() == ReviewClipSection::Face::loading; }, kWait));
      s.showSection();
      QVERIFY(s.shot(QStringLiteral("review-clip-loading.png")));
      QVERIFY(spinUntil([&] { return s.model()->isClipActive(); }, kWait));
    }
    {
      Stage s;
      s.addVideo("vid-refused", true);
      s.env->service().addFault(
          {.method = "GET", .pathRegex = "/api/v1/videos/vid-refused/stream", .status = 401});
      QVERIFY(s.openBack(s.record("vid-refused")));
      QVERIFY(spinUntil([&] { return s.face() == ReviewClipSection::Face::loadButton; }, kWait));
      s.showSection();
      QVERIFY(s.shot(QStringLiteral("review-clip-load-button.png")));
    }
    {
      Stage s;
      s.addVideo("vid-bare", false);
      QVERIFY(s.openBack(s.record("vid-bare")));
      QVERIFY(spinUntil([&] { return s.model()->isClipActive() && hasPicture(s.section()); }, kWait));
      QVERIFY(!s.section()->clipBox()->strip());
      s.showSection();
      QVERIFY(s.shot(QStringLiteral("review-clip-no-subtitles.png")));
    }
    {
      Stage s;
      s.addVideo("vid-back", true);
      QVERIFY(s.openBack(s.record("vid-back")));
      // The details come first, then the dictionary's answer.
      QVERIFY(spinUntil([&] { return !s.env->service().requestsTo("GET", "/api/v1/dictionary/lookup").empty(); },
                        kWait));
      QVERIFY(spinUntil([&] { return !s.chips().isEmpty() && hasPicture(s.section()); }, kWait));
      QVERIFY(s.shot(QStringLiteral("review-card-back-clip.png")));
    }
  }

 private:
  QStringList m_console;
};

QTEST_MAIN(TestReviewClipGl)
#include "tst_review_clip_gl.moc"
