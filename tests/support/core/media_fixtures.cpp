/*
 * Builds the playback media by running ffmpeg once per clip, then derives the damaged, mislabelled
 * and oddly named files with plain file operations. All of it happens in the constructor on the
 * first get(). The first ffmpeg failure ends the work and leaves its message in m_error, which is
 * what makes the fixtures unavailable.
 */
#include "support/core/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const char* kOddName = "odd name #1 ?x 100% \xc3\xa9t\xc3\xa9 \xd0\xba\xd0\xb8\xd0\xbd\xd0\xbe.mp4";

// Returns an empty string on success, otherwise a message with ffmpeg's own output; merging the
// channels brings its error text into that. A program that cannot start or runs past 60 seconds
// counts as failed.
QString runFfmpeg(const QStringList& args) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    return QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(process.readAll());
  }
  return {};
}

}  // namespace

const MediaFixtures& MediaFixtures::get() {
  static const MediaFixtures fixtures;
  return fixtures;
}

QString MediaFixtures::path(const char* name) const {
  return m_folder + QLatin1Char('/') + QString::fromUtf8(name);
}

QString MediaFixtures::oddNameClip() const { return path(kOddName); }

MediaFixtures::MediaFixtures() {
  // Static, so that the folder lasts until the process ends; a local one would delete it when the
  // constructor returns.
  static QTemporaryDir dir;
  m_folder = dir.path();
  if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
    m_error = QStringLiteral("ffmpeg is not on the search path");
    return;
  }
  // The colour must match kClipRed, kClipGreen and kClipBlue in the header. At 25 frames a second
  // for 2 s, the clip has 50 frames.
  const QString colour = QStringLiteral("color=c=0x2080ff:s=64x48:r=25:d=2");
  const QString tone = QStringLiteral("sine=frequency=440:sample_rate=44100:duration=2");
  const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
  // In the concatenated clip, 25 black frames come before 50 of the pattern, so the first picture
  // that is not black is at 1 s.
  const QList<QStringList> jobs = {
      QStringList{"-f", "lavfi", "-i", colour, "-f", "lavfi", "-i", tone} + h264 +
          QStringList{"-c:a", "aac", "-shortest", colourClip()},
      QStringList{"-f", "lavfi", "-i", colour} + h264 + QStringList{silentClip()},
      QStringList{"-f", "lavfi", "-i", "testsrc=s=160x120:r=25:d=2"} + h264 + QStringList{patternClip()},
      QStringList{"-f", "lavfi", "-i", "color=c=black:s=160x120:r=25:d=1", "-f", "lavfi", "-i",
                  "testsrc=s=160x120:r=25:d=2", "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0"} +
          h264 + QStringList{blackThenPatternClip()},
      QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1.5", "-ac", "1",
                  toneWav()},
  };
  for (const auto& job : jobs) {
    m_error = runFfmpeg(job);
    if (!m_error.isEmpty()) return;
  }
  QFile srt(path("subtitles.srt"));
  if (srt.open(QIODevice::WriteOnly)) {
    srt.write("1\n00:00:00,000 --> 00:00:01,500\nHello there\n\n2\n00:00:02,000 --> 00:00:03,000\nBye\n");
    // Closing flushes the text to disk before ffmpeg, a separate process, reads it.
    srt.close();
  }
  m_error = runFfmpeg({"-i", srt.fileName(), "-c:s", "srt", subtitlesOnlyMkv()});
  if (!m_error.isEmpty()) return;

  QFile whole(colourClip());
  if (whole.open(QIODevice::ReadOnly)) {
    QFile cut(truncatedClip());
    if (cut.open(QIODevice::WriteOnly)) cut.write(whole.read(4096));
  }
  QFile text(textAsVideo());
  if (text.open(QIODevice::WriteOnly)) text.write("These are notes, not a video.\n");
  // Copied last, since it needs the finished colour clip.
  QFile::copy(colourClip(), oddNameClip());
}
