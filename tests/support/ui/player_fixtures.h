#pragma once

// What the player page's tests set up in the development service and around
// the view-model: videos of the three kinds (local, the service's stream, a
// direct address), transcripts as SRT text or as the service's own lines
// with their contexts, a workspace that resolves to a fixed file, and a
// one-shot timer that the test fires against the settable clock.

#include "core/base/json.h"
#include "core/library/library_workspace.h"
#include "core/platform/clock.h"
#include "dev_service.h"
#include "library_state.h"
#include "support/core/fake_video_backend.h"
#include "transcript_state.h"
#include "ui/player/subtitle_selection.h"
#include "ui/player/video_player_view_model.h"
#include "video_stream_state.h"

#include <QCoroTask>
#include <QFile>
#include <QString>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace player_fixtures {

using dev::Json;

inline QCoro::Task<std::optional<SubtitleSelectionResult>> answerDialog(
    std::optional<SubtitleSelectionResult> answer) {
  co_return answer;
}

inline QCoro::Task<void> closedSheet() { co_return; }

// The rows of a clip's start time from outside a video 60 s long, played
// without a transcript: "seconds" and the first "seek" in microseconds
// (-1: none, and no clip). Past the end the clip starts at the end, before
// the start at the start.
inline void clipStartsOutsideTheMedia() {
  QTest::addColumn<double>("seconds");
  QTest::addColumn<qlonglong>("seek");
  QTest::newRow("1e13 s") << 1e13 << 60'000'000LL;
  QTest::newRow("1e16 s") << 1e16 << 60'000'000LL;
  QTest::newRow("largest double") << std::numeric_limits<double>::max() << 60'000'000LL;
  QTest::newRow("negative") << -5.0 << 0LL;
  QTest::newRow("NaN") << std::nan("") << -1LL;
}

inline QCoro::Task<std::optional<QString>> givePath(std::optional<QString> path) { co_return path; }

// The workspace folder as a local video sees it: one fixed answer.
class FixedWorkspace final : public LibraryWorkspace {
 public:
  explicit FixedWorkspace(std::optional<QString> path) : m_path(std::move(path)) {}
  QCoro::Task<std::optional<QString>> resolveWorkspacePath(QString) override { return givePath(m_path); }

 private:
  std::optional<QString> m_path;
};

// The seek feedback's timer, fired by the test against the settable clock.
class ManualTimer final : public PlayerTimer {
 public:
  void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) override {
    m_deadline = Clock::instance().now().addMSecs(interval.count());
    m_onTimeout = std::move(onTimeout);
  }
  void cancel() override { m_deadline.reset(); }
  bool isActive() const override { return m_deadline.has_value(); }
  void fireIfDue() {
    if (m_deadline && Clock::instance().now() >= *m_deadline) {
      m_deadline.reset();
      m_onTimeout();
    }
  }

 private:
  std::optional<QDateTime> m_deadline;
  std::function<void()> m_onTimeout;
};

// One step of a clip rig's batch, reported without letting the event loop
// run: "r" lands the seeks in flight, "end" ends the media, "t=S" is a
// position in seconds.
inline void reportOnly(FakeVideoBackend& backend, qint64 textureId, const QString& step) {
  if (step == QLatin1String("r")) {
    QVERIFY(backend.completeSeeks(textureId) > 0);
  } else if (step == QLatin1String("end")) {
    backend.pushEvent(textureId, VideoEvent::completed());
  } else {
    backend.pushPosition(textureId, Duration{static_cast<qint64>(std::llround(step.mid(2).toDouble() * 1e6))});
  }
}

struct Cue {
  double start;
  double end;
  std::string text;
};

// Cues written "start-end text;..." (a text may hold spaces); none for "".
inline std::vector<Cue> cuesFrom(const QString& written) {
  std::vector<Cue> cues;
  if (written.isEmpty()) return cues;
  for (const QString& entry : written.split(QLatin1Char(';'))) {
    const QString times = entry.section(QLatin1Char(' '), 0, 0);
    cues.push_back({times.section(QLatin1Char('-'), 0, 0).toDouble(),
                    times.section(QLatin1Char('-'), 1, 1).toDouble(), entry.section(QLatin1Char(' '), 1).toStdString()});
  }
  return cues;
}

// A video 59.7 s long, for clips at its end.
inline constexpr Duration kShortMedia{59'700'000};

// Clips in a video kShortMedia long whose line ends, rounded up to the whole
// second, past the media's end, so that no position reaches it: "cues" as
// cuesFrom reads them ("" for no transcript), the clip's "start", and
// "seek", where each pass starts (microseconds).
inline void clipsPastTheMediaEnd() {
  QTest::addColumn<QString>("cues");
  QTest::addColumn<double>("start");
  QTest::addColumn<qlonglong>("seek");
  QTest::newRow("the last line, 56.5-59.3") << "40-42 earlier;56.5-59.3 the last line" << 56.5 << 56'500'000LL;
  QTest::newRow("a cue past a trimmed video's end") << "40-42 earlier;55-62 cut short" << 56.0 << 55'000'000LL;
  QTest::newRow("the five-second window near the end") << "" << 57.0 << 57'000'000LL;
}

// Ends of the media around a pass's seek, in a video kShortMedia long with
// every seek held. Ends that end no pass: a line wholly past the media's end
// (its pass starts at the end, where play starts the video over, so it plays
// the video once and is over), and an end reported while a seek is in flight
// (from before the seek; it counts neither then nor once the seek has
// landed). An end reported after the landing ends its pass, also when both
// are read in one batch (a busy UI thread). "cues" as cuesFrom reads them
// ("" for no transcript), the clip's "start", a "script" of steps ("r" lets
// the held seeks land, "p:S" reports position S seconds, "end" the media's
// end, "pause" the pause the back end makes there, "playing" its report that
// it plays; steps joined by "+" are read in one batch); then the "seeks"
// sent (microseconds), the "plays" and "pauses" sent, the "passes" ended and
// whether the clip still "runs".
inline void mediaEndsAroundASeek() {
  QTest::addColumn<QString>("cues");
  QTest::addColumn<double>("start");
  QTest::addColumn<QString>("script");
  QTest::addColumn<QList<qlonglong>>("seeks");
  QTest::addColumn<int>("plays");
  QTest::addColumn<int>("pauses");
  QTest::addColumn<int>("passes");
  QTest::addColumn<bool>("runs");
  const QList<qlonglong> endThenStart{59'700'000, 0};
  QTest::newRow("a line wholly past the end: the video once")
      << "40-42 earlier;61-63 past the end" << 61.0 << "r p:0.5 p:30 p:59.69 end end" << endThenStart << 1 << 1 << 0
      << false;
  QTest::newRow("the five-second window past the end: the video once")
      << "" << 62.0 << "r p:30 end end" << endThenStart << 1 << 1 << 0 << false;
  const QString lastLine = QStringLiteral("40-42 earlier;56.5-59.3 the last line");
  const QList<qlonglong> threeSeeks(3, 56'500'000);
  QTest::newRow("an end while a pass's seek is in flight")
      << lastLine << 56.5 << "r p:59.0 p:59.69 end end r p:59.69 end end r" << threeSeeks << 3 << 0 << 2 << true;
  // libmpv reports the pause it makes at the end before or after the end,
  // and the pass's play once it has taken it.
  QTest::newRow("its pause first") << lastLine << 56.5
                                   << "r p:59.0 p:59.69 end pause end playing r p:59.69 end pause end playing r"
                                   << threeSeeks << 3 << 0 << 2 << true;
  QTest::newRow("an end while the first seek is in flight")
      << lastLine << 56.5 << "end r p:59.69 end r p:59.69 end r" << threeSeeks << 3 << 0 << 2 << true;
  QTest::newRow("an end read in the same batch as the landing")
      << lastLine << 56.5 << "r+p:59.0+p:59.69+end r+p:59.69+end r+p:59.69+end" << threeSeeks << 3 << 1 << 0
      << false;
}

inline std::string srtTime(double seconds) {
  const auto ms = static_cast<long>(seconds * 1000 + 0.5);
  char out[32];
  std::snprintf(out, sizeof out, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                ms % 1000);
  return out;
}

// Adds videos and transcripts for one owner; files go to `folder`.
struct PlayerData {
  dev::DevService& service;
  std::string owner;
  QString folder;

  void addVideo(const std::string& id, const std::string& type, const std::string& ref,
                const std::string& title = {}) const {
    auto guard = service.lock();
    service.module<dev::LibraryState>().videos.push_back(Json{{"id", id},
                                                              {"owner_id", owner},
                                                              {"folder_id", nullptr},
                                                              {"type", type},
                                                              {"storage_ref", ref},
                                                              {"duration", 60.0},
                                                              {"title", title.empty() ? "Clip " + id : title},
                                                              {"description", "A test clip"},
                                                              {"visibility", "private"},
                                                              {"is_published", false}});
  }
  QString writeFile(const QString& name, const QByteArray& bytes) const {
    const QString file = folder + QLatin1Char('/') + name;
    QFile out(file);
    if (out.open(QIODevice::WriteOnly)) out.write(bytes);
    return file;
  }
  // A service video whose stream serves `file` (a small file by default).
  void addStreamVideo(const std::string& id, QString file = {}) const {
    addVideo(id, "uploaded", "videos/" + id + ".mp4");
    if (file.isEmpty()) file = writeFile(QStringLiteral("stream.mp4"), QByteArray(4096, 'x'));
    auto guard = service.lock();
    service.module<dev::VideoStreamState>().files[id] = file.toStdString();
  }
  // A local video whose workspace file exists (installs the workspace).
  void addLocalVideo(const std::string& id) const {
    addVideo(id, "local", "Clips/" + id + ".mp4");
    LibraryWorkspace::setInstance(
        std::make_unique<FixedWorkspace>(writeFile(QStringLiteral("local.mp4"), "x")));
  }
  // An SRT transcript; its contexts are set by the caller.
  Json& addSrt(const std::string& videoId, const std::vector<Cue>& cues) const {
    std::string text;
    int n = 0;
    for (const Cue& cue : cues) {
      text += std::to_string(++n) + "\n" + srtTime(cue.start) + " --> " + srtTime(cue.end) + "\n" + cue.text +
              "\n\n";
    }
    auto guard = service.lock();
    return service.module<dev::TranscriptState>().addRawTranscript(service, videoId, "en", "srt", text);
  }
  // A transcript of the service's own line objects, with their contexts.
  void addLines(const std::string& videoId, const std::vector<dev::TranscriptState::Line>& lines) const {
    auto guard = service.lock();
    service.module<dev::TranscriptState>().addTranscript(service, videoId, "en", lines);
  }
  static Json context(const std::string& id, int index, const std::string& text, int firstToken = 0) {
    Json mwe;
    Json tokens = dev::TranscriptState::analyse(text, id, mwe);
    for (auto& token : tokens) token["token_index"] = token["token_index"].get<int>() + firstToken;
    return Json{{"id", id}, {"subtitle_index", index}, {"tokens", tokens}, {"token_to_mwe", Json::object()}};
  }
};

}  // namespace player_fixtures
