/*
 * Checks MediaTools mostly against two shell scripts named ffprobe and ffmpeg, placed first in
 * PATH, so exact arguments and chosen outcomes can be tested without the real programs. fake()
 * writes the answer files a script reads when it runs; args() and runs() read back what it
 * recorded. init() sets up fresh scripts for each test, and cleanup() restores PATH and the time
 * limit. realTools() goes the other way: it builds small media files with the installed programs
 * and skips itself when they are missing.
 */
#include "core/base/json.h"
#include "core/media_tools/media_tools.h"
#include "core/media_tools/tool_runner.h"
#include "support/core/await.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

namespace {

// Lines pile up until clear() is called. Tests with several steps clear it in between, because
// contains() would otherwise find a line from an earlier step.
QStringList g_console;
void captureConsole(const QString& line) { g_console << line; }

// A fake ffprobe or ffmpeg: records each run's arguments (one per line) in
// NAME.args.N and answers from NAME.out, NAME.err and NAME.code, or from
// NAME.out.N and so on for run N. With NAME.create, it writes that file's
// bytes to its last argument; with NAME.hang, it never ends.
const char* kFakeTool = R"(#!/bin/sh
d=$(dirname "$0"); t=$(basename "$0")
n=$(cat "$d/$t.count" 2>/dev/null || echo 0); n=$((n+1)); echo $n > "$d/$t.count"
for a in "$@"; do printf '%s\n' "$a"; done > "$d/$t.args.$n"
[ -f "$d/$t.hang" ] && exec sleep 1000
pick() { if [ -f "$d/$t.$1.$n" ]; then cat "$d/$t.$1.$n"; elif [ -f "$d/$t.$1" ]; then cat "$d/$t.$1"; fi; }
pick out
pick err >&2
if [ -f "$d/$t.create" ]; then for last; do :; done; cp "$d/$t.create" "$last"; fi
code=$(pick code); exit ${code:-0}
)";

// Opening for writing truncates, so a second fake() with the same name replaces the earlier answer
// entirely.
void writeText(const QString& path, const QByteArray& text) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text);
}

// A missing file reads as empty, which is how a tool that was never started shows up as zero runs
// and an empty argument list.
QByteArray readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Strings come back without quotes and other values as their JSON text, so a boolean can be
// compared with "true".
QString str(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>())
                           : QString::fromStdString(value.dump());
}

// False covers a program that did not start, one still running after 60 seconds and one with a
// non-zero exit code.
bool runReal(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  return process.waitForFinished(60000) && process.exitCode() == 0;
}

}  // namespace

class TestMediaTools : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  // useFakes() deletes and rebuilds this directory, so nothing that must outlive a test belongs
  // here; lasting inputs go into media.
  QString fakes;
  QString media;
  // Plain text is enough for the scripts, which never read it. The file only has to exist, as
  // paths that are not files are turned away before a tool runs.
  QString video;
  QByteArray originalPath;

  // Removing the directory also removes the counters, recorded arguments and answers, so run
  // numbers start at 1 again. Tests call it midway to begin a new scenario.
  void useFakes() {
    QDir(fakes).removeRecursively();
    QDir().mkpath(fakes);
    for (const char* name : {"ffprobe", "ffmpeg"}) {
      const QString path = fakes + "/" + name;
      writeText(path, kFakeTool);
      // A file created by QFile is not executable, and the search through PATH passes over such
      // files.
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The rest of PATH has to stay, because the scripts call cat, cp and sleep. Starting from the
    // saved value keeps repeated calls from piling up and also undoes a PATH set to a missing
    // directory.
    qputenv("PATH", fakes.toLocal8Bit() + ":" + originalPath);
  }
  // The file name selects the answer: "ffmpeg.err.3" is used for the third run only, while
  // "ffmpeg.err" serves the runs that have no numbered file.
  void fake(const QString& file, const QByteArray& content) { writeText(fakes + "/" + file, content); }
  // The script writes one argument per line, so splitting at line breaks gives the list back. Runs
  // count from 1: the second ffprobe call is read from ffprobe.args.2.
  QStringList args(const char* tool, int run) {
    return QString::fromUtf8(readText(QStringLiteral("%1/%2.args.%3").arg(fakes, tool).arg(run)))
        .split('\n', Qt::SkipEmptyParts);
  }
  // The script raises its counter before it does anything else, so failed and hanging runs count
  // too. Without a counter file the empty text converts to 0.
  int runs(const char* tool) { return readText(fakes + "/" + tool + ".count").trimmed().toInt(); }

 private Q_SLOTS:
  void initTestCase() {
    originalPath = qgetenv("PATH");
    fakes = dir.filePath("fakes");
    media = dir.filePath("media");
    QDir().mkpath(media);
    video = media + "/clip.mp4";
    writeText(video, "not really a video");
    media_console::setSinkForTesting(&captureConsole);
  }
  void init() {
    g_console.clear();
    useFakes();
  }
  void cleanup() {
    qputenv("PATH", originalPath);
    // Takes back the short limit of hungToolIsStopped(), also when that test fails midway.
    ToolRunner::setTimeLimitForTesting(std::chrono::milliseconds(0));
  }
  void cleanupTestCase() { media_console::setSinkForTesting(nullptr); }

  // Three answers in turn: a duration, valid JSON without one, and a failed run. ffprobe gives the
  // number as a string, so "12.345" has to be parsed; the latter two both yield 0.0.
  void durationAndItsArguments() {
    fake("ffprobe.out", R"({"format":{"duration":"12.345"}})");
    QCOMPARE(awaitTask(MediaTools::getVideoDuration(video)).get(), 12.345);
    QCOMPARE(args("ffprobe", 1), QStringList({"-v", "error", "-show_entries", "format=duration", "-of",
                                              "json", QFileInfo(video).absoluteFilePath()}));
    QVERIFY(g_console.contains("✅ Duration extracted: 12.35 seconds"));

    fake("ffprobe.out", R"({"format":{}})");
    g_console.clear();
    QCOMPARE(awaitTask(MediaTools::getVideoDuration(video)).get(), 0.0);
    // No success line may appear for a duration that was not found, although the run itself ended
    // with code 0.
    QVERIFY(g_console.filter("✅").isEmpty());

    fake("ffprobe.out", "");
    // Of 400 characters, 300 are printed. contains() compares whole lines, so both a longer and a
    // shorter excerpt would fail.
    fake("ffprobe.err", QByteArray(400, 'e'));
    fake("ffprobe.code", "1");
    g_console.clear();
    QCOMPARE(awaitTask(MediaTools::getVideoDuration(video)).get(), 0.0);
    QVERIFY(g_console.contains("⚠️ FFprobe failed to extract duration (exit code: 1)"));
    QVERIFY(g_console.contains("   Stderr: " + QString(300, 'e')));
  }

  void noToolOrNoFileRunsNothing() {
    qputenv("PATH", QByteArray("/nonexistent"));
    QCOMPARE(awaitTask(MediaTools::getVideoDuration(video)).get(), 0.0);
    QVERIFY(!g_console.filter("❌ Error extracting video duration: ffprobe was not found").isEmpty());
    QVERIFY(!awaitTask(MediaTools::extractThumbnail(video)).get().has_value());
    // With the duration unknown, and so 0.00, the frame is requested at one second. The attempt is
    // still made and only then fails for lack of the tool.
    QVERIFY(g_console.contains("   Extracting random frame at 1.00s (of 0.00s total)"));
    // The scripts have to be back in PATH here; with no tool to find, the count of zero runs would
    // prove nothing.
    useFakes();
    // These look like an option, a protocol and a web address, and the last is a directory. None
    // names an existing file, so each gives 0.0 without ffprobe being started.
    for (const QString& input :
         {QStringLiteral("-i-x"), QStringLiteral("concat:a|b"), QStringLiteral("http://host/x.mp4"), media}) {
      QCOMPARE(awaitTask(MediaTools::getVideoDuration(input)).get(), 0.0);
    }
    QCOMPARE(runs("ffprobe"), 0);
  }

  // The frame lies between 10 and 90 percent of the duration but at least half a second from
  // either end. For 4 s that turns 0.4 to 3.6 into 0.5 to 3.5, and 100 s keeps 10 to 90. At 1.5 s
  // the middle, 0.75, is used.
  void randomFrameTimes_data() {
    QTest::addColumn<QByteArray>("duration");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("1.5 s: the middle") << QByteArray("1.5") << 0.75 << 0.75;
    QTest::newRow("4 s: clamped bounds") << QByteArray("4") << 0.5 << 3.5;
    QTest::newRow("100 s: 10 to 90 %") << QByteArray("100") << 10.0 << 90.0;
  }
  void randomFrameTimes() {
    QFETCH(QByteArray, duration);
    QFETCH(double, low);
    QFETCH(double, high);
    fake("ffprobe.out", R"({"format":{"duration":")" + duration + R"("}})");
    // The script copies these bytes to its last argument, which is the output path, so the
    // thumbnail exists afterwards.
    fake("ffmpeg.create", "jpeg");
    // The time is random, so twenty runs are tried against the bounds. The loop starts at 1 to
    // match the script's run numbers.
    for (int i = 1; i <= 20; ++i) {
      const auto path = awaitTask(MediaTools::extractThumbnail(video)).get();
      QVERIFY(path && QFileInfo(*path).fileName().startsWith("thumbnail_"));
      QFile::remove(*path);
      const QStringList a = args("ffmpeg", i);
      // mid(2) leaves out the first two arguments, because the second is the random time that is
      // checked separately below.
      QCOMPARE(a.mid(2), QStringList({"-i", QFileInfo(video).absoluteFilePath(), "-vframes", "1", "-q:v", "5",
                                      "-an", "-vsync", "0", "-y", *path}));
      const double at = a.at(1).toDouble();
      QVERIFY2(at >= low && at <= high, qPrintable(a.at(1)));
      // The time must be written with exactly two decimals, such as 0.75.
      QVERIFY(a.at(1).split('.').last().size() == 2);
    }
  }

  void thumbnailOutcomes() {
    fake("ffmpeg.code", "1");
    fake("ffmpeg.err", "bad");
    QVERIFY(!awaitTask(MediaTools::_extractThumbnailWithDuration(video, 10)).get());
    QVERIFY(g_console.contains("❌ FFmpeg thumbnail extraction failed (exit code: 1)"));
    // Exit code 0 alone does not count as success: with no ffmpeg.create the script writes
    // nothing, and the missing file has to be noticed.
    fake("ffmpeg.code", "0");
    QVERIFY(!awaitTask(MediaTools::_extractThumbnailWithDuration(video, 10)).get());
    QVERIFY(g_console.contains("⚠️ Thumbnail file not created"));
  }

  // Each entry of lumas is the error output of one probe, in order. probes is the number of
  // brightness checks expected before the run that takes the picture.
  void nonBlackSearch_data() {
    QTest::addColumn<QByteArray>("duration");
    QTest::addColumn<QList<QByteArray>>("lumas");  // per probe
    QTest::addColumn<int>("probes");
    QTest::addColumn<QString>("takenAt");
    QTest::newRow("1.5 s: no probe, the middle") << QByteArray("1.5") << QList<QByteArray>{} << 0 << "0.75";
    // The limit for black lies at or above 31.0 and below 31.5. The third probe is the first to
    // pass, so the picture is taken at second 3; the lower-case name shows that case is ignored.
    QTest::newRow("16 and 31.0 are black, 31.5 is not")
        << QByteArray("10") << QList<QByteArray>{"YAVG=16", "YAVG=31.0", "yavg=31.5"} << 3 << "3.00";
    // The probes stop after second 59 however long the video is, and the middle is used instead:
    // 7200 / 2 = 3600.00.
    QList<QByteArray> black(59, "YAVG=16");
    QTest::newRow("two hours of black: 59 probes, then the middle")
        << QByteArray("7200") << black << 59 << "3600.00";
  }
  void nonBlackSearch() {
    QFETCH(QByteArray, duration);
    QFETCH(QList<QByteArray>, lumas);
    QFETCH(int, probes);
    QFETCH(QString, takenAt);
    fake("ffprobe.out", R"({"format":{"duration":")" + duration + R"("}})");
    fake("ffmpeg.err", "YAVG=16");
    // The list counts from 0 and the script's runs from 1, hence i + 1. Numbered answers win over
    // the plain one written above.
    for (int i = 0; i < lumas.size(); ++i) fake(QStringLiteral("ffmpeg.err.%1").arg(i + 1), lumas.at(i));
    // Only the thumbnail run writes a file.
    fake(QStringLiteral("ffmpeg.create"), "jpeg");
    const auto path =
        awaitTask(MediaTools::extractFirstNonBlackThumbnail(video), std::chrono::minutes(2)).get();
    QVERIFY(path && QFileInfo(*path).fileName().startsWith("video_thumb_"));
    // One run more than the probes: the last one takes the thumbnail.
    QCOMPARE(runs("ffmpeg"), probes + 1);
    // Probe i looks at second i, so the run number gives the expected time directly.
    for (int i = 1; i <= probes; ++i) {
      QCOMPARE(args("ffmpeg", i),
               QStringList({"-ss", QString::number(i) + ".00", "-i", QFileInfo(video).absoluteFilePath(),
                            "-frames:v", "1", "-vf", "signalstats,metadata=print", "-f", "null", "-"}));
    }
    QCOMPARE(args("ffmpeg", probes + 1),
             QStringList({"-ss", takenAt, "-i", QFileInfo(video).absoluteFilePath(), "-vframes", "1", "-vf",
                          "scale=512:512:force_original_aspect_ratio=increase,crop=512:512", "-q:v", "5",
                          "-an", "-vsync", "0", "-y", *path}));
    QFile::remove(*path);
  }

  // The square is prepared in a single ffmpeg run with no time argument and no duration lookup
  // before it, so the same call works for pictures and videos.
  void squareThumbnailArguments() {
    fake("ffmpeg.create", "jpeg");
    const auto path = awaitTask(MediaTools::prepareSquareThumbnail(video)).get();
    QVERIFY(path && QFileInfo(*path).fileName().startsWith("thumb_square_"));
    QCOMPARE(args("ffmpeg", 1),
             QStringList({"-i", QFileInfo(video).absoluteFilePath(), "-vf",
                          "scale=512:512:force_original_aspect_ratio=increase,crop=512:512", "-q:v", "5",
                          "-frames:v", "1", "-y", *path}));
    QFile::remove(*path);
  }

  void trackRecordsAndMethods() {
    // The first stream has its tag in capitals and no title, so the language is found regardless
    // of case and is reused as the title. The second lacks index and tags and gets -1 and
    // "Unknown".
    fake("ffprobe.out.1", R"({"streams":[
        {"index":2,"codec_name":"subrip","codec_long_name":"SubRip","tags":{"LANGUAGE":"ger"}},
        {"codec_name":"ass"}]})");
    const auto tracks = awaitTask(MediaTools::detectSubtitleTracks(video)).get();
    QCOMPARE(tracks.size(), 2);
    QCOMPARE(tracks[0].dump(),
             R"({"index":2,"codec":"subrip","codec_long_name":"SubRip","language":"ger","title":"ger"})");
    QCOMPARE(tracks[1].dump(),
             R"({"index":-1,"codec":"ass","codec_long_name":"","language":"Unknown","title":"Unknown"})");
    QCOMPARE(args("ffprobe", 1).at(5), "stream=index,codec_name,codec_long_name:stream_tags=language,title");

    // Method 1 finds nothing: method 2 keeps only the subtitle streams.
    useFakes();
    // Valid JSON without a "streams" member, so the first method yields nothing and a second
    // ffprobe run must follow.
    fake("ffprobe.out.1", R"({"programs":[]})");
    fake("ffprobe.out.2", R"({"streams":[{"index":0,"codec_type":"video"},
        {"index":3,"codec_type":"subtitle","codec_name":"mov_text","tags":{"language":"eng","title":"Main"}}]})");
    g_console.clear();
    const auto second = awaitTask(MediaTools::detectSubtitleTracks(video)).get();
    QCOMPARE(second.size(), 1);
    QCOMPARE(str(second[0]["title"]), QStringLiteral("Main"));
    QCOMPARE(args("ffprobe", 2), QStringList({"-v", "error", "-show_streams", "-of", "json",
                                              QFileInfo(video).absoluteFilePath()}));
    QVERIFY(g_console.contains("   JSON keys: [programs]"));
    QVERIFY(g_console.contains("✅ Found 1 subtitle track(s) using method 2"));

    useFakes();
    // Both methods get this answer. Unreadable output ends in an empty list and not in a failed
    // task.
    fake("ffprobe.out", "not json");
    QVERIFY(awaitTask(MediaTools::detectSubtitleTracks(video)).get().isEmpty());
  }

  void extractionOutcomes_data() {
    QTest::addColumn<int>("track");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("ffmpegErr");
    QTest::addColumn<QByteArray>("ffmpegCode");
    QTest::addColumn<QByteArray>("file");   // written by ffmpeg; "-" for none
    QTest::addColumn<QString>("expected");  // error text, or "OK <format>"
    QTest::addColumn<int>("ffmpegRuns");
    QTest::newRow("subrip as SRT") << 0 << QByteArray("subrip") << QByteArray() << QByteArray("0")
                                   << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHi\n") << "OK SRT" << 1;
    QTest::newRow("ass stays ASS") << 0 << QByteArray("ass") << QByteArray() << QByteArray("0")
                                   << QByteArray("[Script Info]") << "OK ASS" << 1;
    // Track numbers count from 0, so with two tracks 1 is the last valid one. The check comes
    // before extraction, hence no ffmpeg run.
    QTest::newRow("out of range") << 2 << QByteArray("subrip") << QByteArray() << QByteArray("0")
                                  << QByteArray("-") << "Track index 2 is out of range. Found 2 track(s)."
                                  << 0;
    QTest::newRow("negative") << -1 << QByteArray("subrip") << QByteArray() << QByteArray("0")
                              << QByteArray("-") << "Track index must not be negative: -1" << 0;
    // Rejected by codec name alone: ffprobe has answered, but ffmpeg is not started.
    QTest::newRow("image-based, no run")
        << 0 << QByteArray("hdmv_pgs_subtitle") << QByteArray() << QByteArray("0") << QByteArray("-")
        << "Image-based subtitle format (hdmv_pgs_subtitle) detected. These subtitles cannot be directly "
           "extracted as text. They require OCR processing which is not supported in this version."
        << 0;
    // The message holds both numbers: 4 is the stream index reported by ffprobe, 0 the position in
    // the list of subtitle tracks.
    QTest::newRow("matches no streams")
        << 0 << QByteArray("subrip") << QByteArray("Stream map '0:4' matches no streams.") << QByteArray("1")
        << QByteArray("-") << "Video does not have subtitle stream at index 4 (track index 0)" << 1;
    QTest::newRow("another exit code")
        << 0 << QByteArray("subrip") << QByteArray("oops") << QByteArray("69") << QByteArray("-")
        << "Failed to extract subtitles. Exit code: 69" << 1;
    QTest::newRow("no file") << 0 << QByteArray("subrip") << QByteArray() << QByteArray("0")
                             << QByteArray("-")
                             << "Subtitle file was not created. Video may not have embedded subtitles." << 1;
    // A single byte 0xE9 at the end opens a multi-byte UTF-8 sequence that never finishes. The
    // text is refused, not passed on with a replacement character.
    QTest::newRow("invalid UTF-8") << 0 << QByteArray("subrip") << QByteArray() << QByteArray("0")
                                   << QByteArray("caf\xe9") << "The subtitle file is not valid UTF-8" << 1;
  }
  void extractionOutcomes() {
    QFETCH(int, track);
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, ffmpegErr);
    QFETCH(QByteArray, ffmpegCode);
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QFETCH(int, ffmpegRuns);
    // The first stream has index 4 and the codec of the row. The gap between track 0 and stream 4
    // exposes code that mixes up the two numbers. The second stream only makes the count two.
    fake("ffprobe.out",
         R"({"streams":[{"index":4,"codec_name":")" + codec + R"("},{"index":5,"codec_name":"x"}]})");
    fake("ffmpeg.err", ffmpegErr);
    fake("ffmpeg.code", ffmpegCode);
    if (file != "-") fake("ffmpeg.create", file);
    // Failures also arrive as an ordinary result, with subtitle_extracted false and an error text,
    // so get() is used in either case.
    const Json result = awaitTask(MediaTools::extractSubtitleLocally(track, video)).get();
    QCOMPARE(runs("ffmpeg"), ffmpegRuns);
    if (expected.startsWith("OK ")) {
      QCOMPARE(str(result["subtitle_extracted"]), QStringLiteral("true"));
      QCOMPARE(QString::fromStdString(result["subtitle_data"].get<std::string>()), QString::fromUtf8(file));
      QCOMPARE(QString::fromStdString(result["subtitle_format"].get<std::string>()), expected.mid(3));
      const QStringList a = args("ffmpeg", 1);
      // Track 0 has to be turned into the map "0:4". The first seven arguments are fixed; the
      // eighth is the temporary output path.
      QCOMPARE(a.mid(0, 7), QStringList({"-i", QFileInfo(video).absoluteFilePath(), "-map", "0:4", "-f",
                                         expected.mid(3).toLower(), "-y"}));
      QVERIFY(!QFile::exists(a.at(7)));  // the temporary file is deleted
    } else {
      QCOMPARE(str(result["subtitle_extracted"]), QStringLiteral("false"));
      QCOMPARE(QString::fromStdString(result["error"].get<std::string>()), expected);
    }
  }

  void hungToolIsStopped() {
    // The script replaces itself with sleep through exec, so stopping the started process ends the
    // wait itself and leaves no child behind.
    fake("ffprobe.hang", "");
    ToolRunner::setTimeLimitForTesting(std::chrono::milliseconds(300));
    QCOMPARE(awaitTask(MediaTools::getVideoDuration(video)).get(), 0.0);
    QVERIFY(!g_console.filter("did not finish").isEmpty());
  }

  void realTools() {
    // init() has put the scripts first in PATH; this brings the installed programs back.
    qputenv("PATH", originalPath);
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() ||
        QStandardPaths::findExecutable("ffprobe").isEmpty())
      QSKIP("ffmpeg and ffprobe are not installed");
    const QString srt = media + "/a.srt";
    const QString ass = media + "/b.ass";
    writeText(srt, "1\n00:00:00,500 --> 00:00:02,000\nBonjour\n");
    writeText(ass,
              "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize\nStyle: "
              "Default,Arial,20\n\n[Events]\nFormat: Layer, Start, End, Style, Text\nDialogue: "
              "0,0:00:00.50,0:00:02.00,Default,Hello\n");
    // The leading "-" would read as an option if the bare name reached ffprobe. Here the path is
    // absolute, so ffmpeg can create the file.
    const QString mkv = media + "/-tracks.mkv";
    // The maps keep the order video, SRT, ASS. Among the subtitles, track 0 is therefore the SRT
    // one with language and title, and track 1 the ASS one.
    QVERIFY(runReal("ffmpeg", {"-v",
                               "error",
                               "-f",
                               "lavfi",
                               "-i",
                               "testsrc=d=3:s=160x120:r=10",
                               "-i",
                               srt,
                               "-i",
                               ass,
                               "-map",
                               "0",
                               "-map",
                               "1",
                               "-map",
                               "2",
                               "-c:v",
                               "mpeg4",
                               "-c:s:0",
                               "srt",
                               "-c:s:1",
                               "ass",
                               "-metadata:s:s:0",
                               "language=fre",
                               "-metadata:s:s:0",
                               "title=Sous-titres",
                               "-y",
                               mkv}));
    // A relative name starting with "-" is still read as a file.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(media);
    const double duration = awaitTask(MediaTools::getVideoDuration("-tracks.mkv")).get();
    // The working directory belongs to the whole process. It is restored before the check, because
    // a failing QVERIFY returns at once.
    QDir::setCurrent(previous);
    // The tolerance allows for a container that stores a length slightly off the three seconds
    // asked for.
    QVERIFY(qAbs(duration - 3.0) < 0.2);

    const auto tracks = awaitTask(MediaTools::detectSubtitleTracks(mkv)).get();
    QCOMPARE(tracks.size(), 2);
    QVERIFY(g_console.contains("✅ Found 2 subtitle track(s)"));  // method 1 itself
    QCOMPARE(str(tracks[0]["language"]), QStringLiteral("fre"));
    QCOMPARE(str(tracks[0]["title"]), QStringLiteral("Sous-titres"));
    QCOMPARE(str(tracks[1]["codec"]), QStringLiteral("ass"));
    const Json first = awaitTask(MediaTools::extractSubtitleLocally(0, mkv)).get();
    QCOMPARE(str(first["subtitle_format"]), QStringLiteral("SRT"));
    QVERIFY(QString::fromStdString(first["subtitle_data"].get<std::string>()).contains("Bonjour"));
    const Json second = awaitTask(MediaTools::extractSubtitleLocally(1, mkv)).get();
    QCOMPARE(str(second["subtitle_format"]), QStringLiteral("ASS"));
    QVERIFY(QString::fromStdString(second["subtitle_data"].get<std::string>()).contains("Hello"));

    // Black for 1.5 seconds, then bright: the frame at second 2 is taken.
    const QString fade = media + "/fade.mp4";
    QVERIFY(runReal("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=black:s=320x180:r=10:d=4", "-vf",
                               "drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='gte(t,1.5)'", "-c:v",
                               "mpeg4", "-y", fade}));
    // Second 1 lies before the change at 1.5, so the frame is black. Black video measures 16 and
    // not 0 here, which is why the search needs a limit above zero.
    QCOMPARE(awaitTask(MediaTools::_frameAverageLuma(fade, 1)).get(), 16.0);
    g_console.clear();
    const auto thumb = awaitTask(MediaTools::extractFirstNonBlackThumbnail(fade)).get();
    QVERIFY(thumb.has_value());
    // Reads the brightness of the thumbnail itself. value_or(0) turns a missing measurement into a
    // failure of this check.
    QVERIFY(awaitTask(MediaTools::_frameAverageLuma(*thumb, 0)).get().value_or(0) > 200);
    QCOMPARE(imageSize(*thumb), QStringLiteral("512x512"));
    QFile::remove(*thumb);

    const QString png = media + "/wide.png";
    // A wide picture shows both steps of the filter: 300x120 is enlarged until the shorter side is
    // 512, giving 1280x512, and then cropped to 512x512.
    QVERIFY(runReal("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=red:s=300x120", "-frames:v", "1",
                               "-y", png}));
    const auto square = awaitTask(MediaTools::prepareSquareThumbnail(png)).get();
    QVERIFY(square.has_value());
    QCOMPARE(imageSize(*square), QStringLiteral("512x512"));
    QFile::remove(*square);
  }

 private:
  // Declared outside the slots section, so QTest does not run it as a test. ffprobe joins width
  // and height with "x"; if it fails, the output is empty and the caller's comparison fails.
  static QString imageSize(const QString& path) {
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                            "-of", "csv=s=x:p=0", path});
    probe.waitForFinished(30000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
  }
};

// The tests wait on processes and tasks, so they need an event loop but no display; this main
// function creates a QCoreApplication.
QTEST_GUILESS_MAIN(TestMediaTools)
#include "tst_media_tools.moc"
