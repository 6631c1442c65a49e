/*
 * Makes small test videos by running ffmpeg on a generated picture, a tone and a subtitle file
 * written here. demoVideoFile first looks for a finished file in the cache folder; otherwise srtOf
 * turns the lines into timed cues, ffmpeg writes a hidden partial file, and a rename publishes it.
 */
#include "demo_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdio>

namespace dev {

namespace {

// SubRip time, with a comma before the milliseconds: 3725.5 seconds is 3725500 ms and gives
// "01:02:05,500".
QString srtTime(double seconds) {
  const int ms = static_cast<int>(seconds * 1000);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d,%03d", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60,
                ms % 1000);
  return QString::fromLatin1(text);
}

// Cues start at second 1 and every 4 seconds after, and last 3: the third runs from 9 to 12. So n
// lines need a video of at least 4n seconds to show in full.
QByteArray srtOf(const std::vector<std::string>& lines) {
  QByteArray srt;
  double at = 1.0;
  int n = 0;
  for (const auto& line : lines) {
    srt += QByteArray::number(++n) + '\n' + srtTime(at).toLatin1() + " --> " + srtTime(at + 3.0).toLatin1() +
           '\n' + QByteArray::fromStdString(line) + "\n\n";
    at += 4.0;
  }
  return srt;
}

}  // namespace

std::optional<std::string> demoVideoFile(const std::string& name, double seconds,
                                         const std::vector<std::string>& lines) {
  const QString folder = QDir::tempPath() + QStringLiteral("/quorvane-demo-media");
  const QString target = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".mkv");
  // The cache goes by name alone: new lines or another length need a new name or an emptied
  // folder.
  if (QFileInfo(target).isFile()) return QFileInfo(target).absoluteFilePath().toStdString();
  if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() || !QDir().mkpath(folder))
    return std::nullopt;
  // Written under names of this run and renamed into place, so that runs in
  // parallel never see half a file.
  const QString stamp = QString::number(QRandomGenerator::global()->generate64(), 16);
  const QString srt =
      folder + QStringLiteral("/.") + QString::fromStdString(name) + stamp + QStringLiteral(".srt");
  // Keeps the .mkv ending because ffmpeg chooses the container from it.
  const QString partial =
      folder + QStringLiteral("/.") + QString::fromStdString(name) + stamp + QStringLiteral(".mkv");
  QFile subtitles(srt);
  if (!subtitles.open(QIODevice::WriteOnly)) return std::nullopt;
  subtitles.write(srtOf(lines));
  // Closing flushes the cues to disk before ffmpeg opens the file.
  subtitles.close();
  QProcess ffmpeg;
  ffmpeg.setStandardInputFile(QProcess::nullDevice());
  // The -map numbers count the -i options from 0: picture, tone, subtitles. Reordering the inputs
  // means reordering the maps.
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"),
                QStringLiteral("error"),
                QStringLiteral("-f"),
                QStringLiteral("lavfi"),
                QStringLiteral("-i"),
                QStringLiteral("testsrc=size=320x180:rate=10:duration=%1").arg(seconds),
                QStringLiteral("-f"),
                QStringLiteral("lavfi"),
                QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                QStringLiteral("-i"),
                srt,
                QStringLiteral("-map"),
                QStringLiteral("0"),
                QStringLiteral("-map"),
                QStringLiteral("1"),
                QStringLiteral("-map"),
                QStringLiteral("2"),
                QStringLiteral("-c:v"),
                QStringLiteral("mpeg4"),
                QStringLiteral("-q:v"),
                QStringLiteral("12"),
                QStringLiteral("-c:a"),
                QStringLiteral("aac"),
                QStringLiteral("-c:s"),
                QStringLiteral("srt"),
                QStringLiteral("-metadata:s:s:0"),
                QStringLiteral("language=eng"),
                QStringLiteral("-y"),
                partial});
  const bool made = ffmpeg.waitForFinished(120'000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
                    ffmpeg.exitCode() == 0;
  QFile::remove(srt);
  // QFile::rename does not overwrite. When a parallel run has published the target first, the
  // rename fails, this run's copy is dropped and the other file is used.
  if (!made || !QFile::rename(partial, target)) {
    QFile::remove(partial);
    if (!QFileInfo(target).isFile()) return std::nullopt;
  }
  return QFileInfo(target).absoluteFilePath().toStdString();
}

}  // namespace dev
