// Network sources against the development service's stream: the bearer
// token goes with every request to the service's own origin and never to
// another one; error answers, a cut body and a silent server fail
// initialisation with a readable text; a server whose certificate the
// system does not trust gets no request from the player; a file whose body
// names other media opens nothing else.
#include "core/config/app_config.h"
#include "core/library/video_service.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "core/player/open_video_controller.h"
#include "core/player/video_player_backend.h"
#include "core/player/video_player_controller.h"
#include "media/libmpv_player.h"
#include "media/mpv_video_player.h"
#include "support/core/await.h"
#include "support/core/media_fixtures.h"
#include "support/core/test_env.h"
#include "support/core/test_tls.h"
#include "support/ui/player_fixtures.h"
#include "video_stream_state.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace std::chrono_literals;

namespace {

QString streamUrl(dev::DevService& service, const std::string& id) {
  return QString::fromStdString(service.baseUrl() + "/api/v1/videos/" + id + "/stream");
}

dev::VideoStreamState& streams(dev::DevService& service) { return service.module<dev::VideoStreamState>(); }

QMap<QString, QString> bearer(const QString& token) {
  return {{QStringLiteral("Authorization"), "Bearer " + token}};
}

// openVideoController's answer in a form the test's await can hold.
QCoro::Task<std::shared_ptr<VideoPlayerController>> openShared(Video video) {
  auto opening = openVideoController(std::move(video));
  std::shared_ptr<VideoPlayerController> controller = co_await opening;
  co_return controller;
}

// The media library names itself in its requests; Qt's check before opening
// does not.
std::vector<dev::RecordedRequest> playerRequests(const std::vector<dev::RecordedRequest>& requests) {
  std::vector<dev::RecordedRequest> out;
  for (const auto& request : requests) {
    if (QString::fromStdString(request.userAgent).contains(QStringLiteral("mpv"), Qt::CaseInsensitive))
      out.push_back(request);
  }
  return out;
}

}  // namespace

class TestVideoStream : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    if (!MediaFixtures::get().available()) QSKIP(qPrintable(MediaFixtures::get().error()));
    MpvVideoPlayer::initializeEngine();
  }
  void init() {
    MpvVideoPlayer::registerWith(
        LibmpvPlayer::factory(LibmpvConfig{QStringLiteral("null"), QStringLiteral("null")}));
    VideoPlayerController::resetTestSeams();
  }
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    QTRY_COMPARE(LibmpvPlayer::liveHandleCount(), 0);
  }

  void streamAnswersByteRanges() {
    TestEnv env;
    const QString token = env.signIn();
    streams(env.service()).files["v1"] = MediaFixtures::get().colourClip().toStdString();
    const qint64 size = QFileInfo(MediaFixtures::get().colourClip()).size();
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(streamUrl(env.service(), "v1"))};
    request.setRawHeader("Authorization", ("Bearer " + token).toUtf8());
    request.setRawHeader("Range", "bytes=100-199");
    QNetworkReply* reply = network.get(request);
    QVERIFY(spinUntil([reply] { return reply->isFinished(); }));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
    QCOMPARE(reply->rawHeader("Content-Range"), QStringLiteral("bytes 100-199/%1").arg(size).toUtf8());
    QCOMPARE(reply->rawHeader("Accept-Ranges"), QByteArray("bytes"));
    QCOMPARE(reply->readAll().size(), 100);
    reply->deleteLater();

    QNetworkReply* anonymous = network.get(QNetworkRequest(QUrl(streamUrl(env.service(), "v1"))));
    QVERIFY(spinUntil([anonymous] { return anonymous->isFinished(); }));
    QCOMPARE(anonymous->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    anonymous->deleteLater();
  }

  void bearerGoesOnlyToItsOwnOrigin_data() {
    QTest::addColumn<QString>("kind");  // direct, same-origin redirect, other-origin redirect
    QTest::newRow("direct") << "direct";
    QTest::newRow("redirect on the same origin") << "same";
    QTest::newRow("redirect to another origin") << "other";
  }
  void bearerGoesOnlyToItsOwnOrigin() {
    QFETCH(QString, kind);
    TestEnv env;
    dev::DevService other;
    other.start();
    const QString token = env.signIn();
    const std::string clip = MediaFixtures::get().colourClip().toStdString();
    streams(env.service()).files["v1"] = clip;
    streams(other).files["cdn"] = clip;
    streams(other).publicIds.insert("cdn");
    std::string id = "v1";
    if (kind == "same") {
      streams(env.service()).redirects["hop"] = streamUrl(env.service(), "v1").toStdString();
      id = "hop";
    } else if (kind == "other") {
      streams(env.service()).redirects["away"] = streamUrl(other, "cdn").toStdString();
      id = "away";
    }
    auto controller = VideoPlayerController::networkUrl(QUrl(streamUrl(env.service(), id)), bearer(token));
    const auto outcome = awaitTask(controller->initialize());
    QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
    QCOMPARE(controller->value().size, QSizeF(64, 48));

    const auto own = env.service().requestsTo("GET", ".*/stream");
    QVERIFY(!own.empty());
    for (const auto& request : own) QCOMPARE(request.authorization, "Bearer " + token.toStdString());
    const auto away = other.requestsTo("GET", ".*/stream");
    QCOMPARE(away.empty(), kind != "other");
    for (const auto& request : away) QVERIFY2(request.authorization.empty(), request.authorization.c_str());
    QVERIFY(awaitTask(controller->dispose()).ok());
  }

  // The service over https with a certificate that only this process's Qt
  // trusts: the check before opening passes, as it does when only the
  // player's own connections are answered by another party. The player
  // checks each connection it opens against the system's trust and opens
  // none of them; the token never goes out on one, and the failure says why.
  void anUntrustedCertificateStopsThePlayer_data() {
    QTest::addColumn<bool>("withToken");
    QTest::newRow("the service's stream, with its token") << true;
    QTest::newRow("a direct address") << false;
  }
  void anUntrustedCertificateStopsThePlayer() {
    QFETCH(bool, withToken);
    const TestCertificate certificate;
    QVERIFY2(certificate.isValid(), qPrintable(certificate.error()));
    TestEnv env(false);
    dev::DevService service(certificate.files());
    service.seedDemo();
    service.start();
    certificate.trustInThisProcess();
    AppConfig::setServerBaseUrlForTesting(QString::fromStdString(service.baseUrl()));
    ApiClient::resetForTesting();
    const std::string token = service.issueToken(service.findUserByEmail(dev::DevService::demoEmail())->id);
    QVERIFY(awaitTask(SessionStore().saveAccessToken(QString::fromStdString(token))).ok());
    QTemporaryDir folder;
    const player_fixtures::PlayerData data{service, service.findUserByEmail(dev::DevService::demoEmail())->id,
                                           folder.path()};
    data.addStreamVideo("v-tls", MediaFixtures::get().colourClip());
    streams(service).files["pub"] = MediaFixtures::get().colourClip().toStdString();
    streams(service).publicIds.insert("pub");
    data.addVideo("v-direct", "uploaded", streamUrl(service, "pub").toStdString());

    const auto video = awaitTask(VideoService().getVideo(withToken ? "v-tls" : "v-direct"));
    QVERIFY2(video.ok(), qPrintable(video.errorText()));
    QCOMPARE(video.get().playbackRequiresAuthentication(), withToken);
    service.clearRequests();
    const auto opened = awaitTask(openShared(video.get()));
    QVERIFY2(opened.ok(), qPrintable(opened.errorText()));
    const auto& controller = opened.get();
    QCOMPARE(controller->dataSource().httpHeaders.contains(QStringLiteral("Authorization")), withToken);
    const auto outcome = awaitTask(controller->initialize(), 15s);
    QVERIFY(outcome.finished);
    QVERIFY(outcome.failed());
    QCOMPARE(outcome.errorText(),
             QStringLiteral("The video could not be opened: its server's certificate is not trusted"));
    QVERIFY(!controller->value().isInitialized);
    QCOMPARE(controller->value().errorDescription, std::optional<QString>(outcome.errorText()));

    const auto requests = service.requestsTo("GET", ".*/stream");
    QVERIFY(playerRequests(requests).empty());
    // The check before opening went out through Qt only where a token goes.
    QCOMPARE(requests.empty(), !withToken);
    QVERIFY(awaitTask(controller->dispose()).ok());
    ApiClient::resetForTesting();
    AppConfig::setServerBaseUrlForTesting(QString());
  }

  // A lesson (or a local file) whose body names media elsewhere instead of
  // being media: a teacher's upload would otherwise make every viewer's
  // player send its token to the host the file names. The player opens the
  // one source it was given and nothing it names, and fails with a readable
  // text instead of waiting for its start-up limit.
  void aFileNamingOtherMediaOpensNothingElse_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("stream");  // the service's stream with its token, else a local file
    const std::pair<const char*, const char*> bodies[] = {
        {"a plain playlist", "plain"},
        {"a live-streaming playlist", "hls"},
        {"a session description", "sdp"},
    };
    for (const auto& [name, body] : bodies) {
      QTest::newRow(qPrintable(QStringLiteral("%1, the service's stream").arg(name))) << body << true;
      QTest::newRow(qPrintable(QStringLiteral("%1, a local file").arg(name))) << body << false;
    }
  }
  void aFileNamingOtherMediaOpensNothingElse() {
    QFETCH(QString, body);
    QFETCH(bool, stream);
    TestEnv env;
    dev::DevService other;
    other.start();
    const QString token = env.signIn();
    streams(other).files["cdn"] = MediaFixtures::get().colourClip().toStdString();
    streams(other).publicIds.insert("cdn");
    const QString elsewhere = streamUrl(other, "cdn");
    QString text;
    if (body == "plain") text = "#EXTM3U\n#EXTINF:2,lesson\n" + elsewhere + "\n";
    if (body == "hls") {
      text =
          "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
          "#EXTINF:2.0,\n" +
          elsewhere + "\n#EXT-X-ENDLIST\n";
    }
    if (body == "sdp") {
      // A port that was free a moment ago, for the core to listen on.
      QUdpSocket probe;
      QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
      const quint16 port = probe.localPort() & ~1;
      probe.close();
      text = QStringLiteral(
                 "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=lesson\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                 "m=video %1 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n")
                 .arg(port);
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lesson.mp4"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    streams(env.service()).files["lesson"] = path.toStdString();
    // Before the mend the session description held the player until this.
    VideoPlayerController::setInitializationTimeoutForTesting(10s);

    auto controller =
        stream ? VideoPlayerController::networkUrl(QUrl(streamUrl(env.service(), "lesson")), bearer(token))
               : VideoPlayerController::file(path);
    const auto outcome = awaitTask(controller->initialize(), 15s);
    QVERIFY(outcome.finished);
    QVERIFY(outcome.failed());
    qInfo() << "failure text:" << outcome.errorText();
    QVERIFY2(outcome.errorText().startsWith(QStringLiteral("The video could not be opened: ")),
             qPrintable(outcome.errorText()));
    QVERIFY(!controller->value().isInitialized);
    QCOMPARE(controller->value().errorDescription, std::optional<QString>(outcome.errorText()));
    QCOMPARE(playerRequests(env.service().requestsTo("GET", ".*/stream")).empty(), !stream);
    QVERIFY(awaitTask(controller->dispose()).ok());
    QCOMPARE(other.requests().size(), std::size_t{0});
  }

  void badStreamsFailInitialisation_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected");  // start of the text
    QTest::newRow("401 for a wrong token") << "token"
                                           << "The video stream answered HTTP 401";
    QTest::newRow("500") << "500"
                         << "The video stream answered HTTP 500";
    QTest::newRow("body stops half-way") << "cut"
                                         << "";
    QTest::newRow("server never answers") << "silent"
                                          << "The video stream did not answer";
    QTest::newRow("redirect loop") << "loop"
                                   << "The video stream redirects in a loop";
    QTest::newRow("too many redirects") << "hops"
                                        << "The video stream redirects more than 5 times";
  }
  void badStreamsFailInitialisation() {
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    TestEnv env;
    QString token = env.signIn();
    auto& state = streams(env.service());
    state.files["v1"] = MediaFixtures::get().colourClip().toStdString();
    // Only a stream that stops answering ends by the start-up limit; the
    // others fail by what the stream says, with the usual limit.
    std::shared_ptr<dev::FaultGate> silence;
    if (fault == "silent" || fault == "cut") {
      VideoPlayerController::setInitializationTimeoutForTesting(
          std::chrono::milliseconds(quorvane_tests::scaledWait(1500)));
    }
    if (fault == "silent") silence = std::make_shared<dev::FaultGate>();
    if (fault == "token") token = QStringLiteral("not-a-token");
    if (fault == "500")
      env.service().addFault(dev::Fault{"GET", ".*/videos/v1/stream", 500, R"({"detail":"x"})"});
    if (fault == "cut") state.stopHalfWay.insert("v1");
    if (fault == "silent")
      env.service().addFault(dev::Fault{"GET", ".*/videos/v1/stream", 0, "", "", 0, 1, silence});
    std::string id = "v1";
    if (fault == "loop") {
      state.redirects["a"] = streamUrl(env.service(), "b").toStdString();
      state.redirects["b"] = streamUrl(env.service(), "a").toStdString();
      id = "a";
    }
    if (fault == "hops") {
      for (int i = 0; i < 6; ++i) {
        state.redirects["h" + std::to_string(i)] =
            streamUrl(env.service(), "h" + std::to_string(i + 1)).toStdString();
      }
      state.redirects["h6"] = streamUrl(env.service(), "v1").toStdString();
      id = "h0";
    }
    auto controller = VideoPlayerController::networkUrl(QUrl(streamUrl(env.service(), id)), bearer(token));
    const auto outcome = awaitTask(controller->initialize(), 10s);
    if (silence) silence->open();
    QVERIFY(outcome.finished);
    QVERIFY(outcome.failed());
    qInfo() << "failure text:" << outcome.errorText();
    QVERIFY(!outcome.errorText().isEmpty());
    if (!expected.isEmpty())
      QVERIFY2(outcome.errorText().startsWith(expected), qPrintable(outcome.errorText()));
    QVERIFY(awaitTask(controller->dispose()).ok());
  }
};

QTEST_GUILESS_MAIN(TestVideoStream)
#include "tst_video_stream.moc"
