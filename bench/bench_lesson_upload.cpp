// The lesson posting dialog's submit against a bare multipart post. Both
// send the same 52,428,800-byte video and the same WebVTT file to the
// in-process development service's upload route over loopback. Ours runs
// from the press to the dialog's true answer (the upload, then the post);
// the anchor is one QHttpMultiPart over QFile parts with the same query and
// token. BM_LessonSubmit50MiB alternates the two and reports vs_bare_post
// (our best time over the anchor's best), the figure kept in the README;
// BM_BareMultipartPost times the anchor alone.
#include "core/base/logger.h"
#include "core/config/app_config.h"
#include "library_state.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "ui/kit/text_controller.h"
#include "ui/studio/create_post_dialog_model.h"
#include "video_stream_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace {

constexpr qint64 kVideoBytes = 52'428'800;

struct Fixture {
  Fixture() : env(TestEnv::signedIn()) {
    token = env->signIn(dev::DevService::teacherEmail());
    video = dir.filePath(QStringLiteral("lesson.mp4"));
    subtitles = dir.filePath(QStringLiteral("lesson.vtt"));
    QFile file(video);
    if (file.open(QIODevice::WriteOnly)) {
      QByteArray block(1 << 20, Qt::Uninitialized);
      for (qint64 written = 0; written < kVideoBytes; written += block.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        file.write(block);
      }
    }
    QFile vtt(subtitles);
    if (vtt.open(QIODevice::WriteOnly)) vtt.write("WEBVTT\n\n00:00.000 --> 00:02.000\nHello there\n");
  }
  // Drops what the last upload left in the service: the recorded request
  // holds the whole file, the stream keeps a copy on disk.
  void forgetUploads() {
    auto lock = env->service().lock();
    env->service().clearRequests();
    auto& videos = env->service().module<dev::LibraryState>().videos;
    for (const auto& video : videos) {
      if (video.value("type", std::string()) == "uploaded")
        env->service().module<dev::VideoStreamState>().forget(video.value("id", std::string()));
    }
  }

  std::unique_ptr<TestEnv> env;
  QTemporaryDir dir;
  QString token;
  QString video;
  QString subtitles;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

QCoro::Task<std::optional<QString>> noFrame(QString) { co_return std::nullopt; }

// The picker seam hands out the next path of the list.
struct ScriptedPicks {
  QStringList paths;
  QCoro::Task<std::optional<PlatformFile>> pick(FileType, std::optional<QStringList>) {
    const QString path = paths.takeFirst();
    co_return PlatformFile::fromLocalPath(path);
  }
};

qint64 timeOurs() {
  Fixture& f = fixture();
  ScriptedPicks picks{{f.video, f.subtitles}};
  CreatePostDialogModel::Seams seams;
  seams.pickFile = [&picks](FileType type, std::optional<QStringList> extensions) {
    return picks.pick(type, std::move(extensions));
  };
  seams.extractFrame = &noFrame;
  CreatePostDialogModel model({}, QStringLiteral("teacher-c01"), seams);
  model.pickVideo();
  model.pickSubtitle();
  model.titleController()->setText(QStringLiteral("Benchmark lesson"));
  QSignalSpy closed(&model, &CreatePostDialogModel::closeRequested);
  QElapsedTimer timer;
  timer.start();
  model.submit();
  spinUntil([&] { return !closed.isEmpty() || (!model.isUploading() && model.errorText()); },
            std::chrono::minutes(2));
  const qint64 elapsed = timer.nsecsElapsed();
  if (closed.isEmpty()) qFatal("submit failed: %s", qPrintable(model.errorText().value_or("time-out")));
  f.forgetUploads();
  return elapsed;
}

qint64 timeBare(QNetworkAccessManager& network) {
  Fixture& f = fixture();
  QElapsedTimer timer;
  timer.start();
  auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  const QList<std::pair<QString, QString>> parts{{QStringLiteral("file"), f.video},
                                                 {QStringLiteral("subtitle_file"), f.subtitles}};
  for (const auto& [field, path] : parts) {
    QHttpPart part;
    part.setHeader(
        QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(field, QFileInfo(path).fileName()));
    auto* device = new QFile(path, multi);
    device->open(QIODevice::ReadOnly);
    part.setBodyDevice(device);
    multi->append(part);
  }
  QUrl url(AppConfig::apiBaseUrl() + QStringLiteral("/videos/teacher/upload"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("folder_id"), QStringLiteral("teacher-c01"));
  query.addQueryItem(QStringLiteral("title"), QStringLiteral("Benchmark lesson"));
  query.addQueryItem(QStringLiteral("language"), QStringLiteral("en"));
  url.setQuery(query);
  QNetworkRequest request(url);
  request.setRawHeader("Authorization", "Bearer " + f.token.toUtf8());
  QNetworkReply* reply = network.post(request, multi);
  multi->setParent(reply);
  QSignalSpy finished(reply, &QNetworkReply::finished);
  spinUntil([&] { return !finished.isEmpty(); }, std::chrono::minutes(2));
  const qint64 elapsed = timer.nsecsElapsed();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status != 201) qFatal("bare post answered %d", status);
  reply->deleteLater();
  f.forgetUploads();
  return elapsed;
}

// Alternates the two so that both see the same machine load; the best of
// each decides the ratio.
void BM_LessonSubmit50MiB(benchmark::State& state) {
  QNetworkAccessManager network;
  qint64 ours = std::numeric_limits<qint64>::max();
  qint64 bare = std::numeric_limits<qint64>::max();
  for (auto _ : state) {
    ours = std::min(ours, timeOurs());
    bare = std::min(bare, timeBare(network));
  }
  state.counters["ours_ms"] = static_cast<double>(ours) / 1e6;
  state.counters["bare_ms"] = static_cast<double>(bare) / 1e6;
  state.counters["vs_bare_post"] = static_cast<double>(ours) / static_cast<double>(bare);
}
BENCHMARK(BM_LessonSubmit50MiB)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_BareMultipartPost(benchmark::State& state) {
  QNetworkAccessManager network;
  qint64 bare = std::numeric_limits<qint64>::max();
  for (auto _ : state) bare = std::min(bare, timeBare(network));
  state.counters["bare_ms"] = static_cast<double>(bare) / 1e6;
}
BENCHMARK(BM_BareMultipartPost)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  AppLogger::setSinkForTesting([](LogLevel, const QString&) {});
  fixture();  // the files written and the service started before any timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
