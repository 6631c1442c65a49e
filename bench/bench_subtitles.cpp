// Reading a two-hour SRT file into subtitle lines, and the line lookup by
// time that runs on every key press and position event. Each has a
// reference in the same run: decoding the same bytes and splitting them at
// line feeds (the least work any parse must do), and a plain scan of the
// same lines for the same times.
#include "core/base/json.h"
#include "core/subtitles/subtitle_line_lookup.h"
#include "core/subtitles/subtitle_service.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kCues = 2000;

QString timeText(int ms) {
  char buf[32];  // room for any int, which g++ checks for under the sanitizers
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                ms % 1000);
  return QString::fromLatin1(buf);
}

// 2,000 two-line cues over two hours, with a byte-order mark and CRLF line
// ends, about 120 KB.
QByteArray twoHourSrt() {
  static const char* first[] = {"I never", "Look here,", "She left", "We ran out", "Don't stop,"};
  static const char* second[] = {"thought so.", "right now.", "too early.", "of coffee.", "keep going."};
  QString text = QString(QChar(0xFEFF));
  for (int i = 0; i < kCues; ++i) {
    const int start = i * 3600;
    text += QString::number(i + 1) + "\r\n" + timeText(start) + " --> " + timeText(start + 3000) + "\r\n" +
            QLatin1String(first[i % 5]) + "\r\n" + QLatin1String(second[(i / 5) % 5]) + "\r\n\r\n";
  }
  return text.toUtf8();
}

const QByteArray& srtBytes() {
  static const QByteArray bytes = twoHourSrt();
  return bytes;
}

Transcript rawTranscript() {
  Transcript transcript;
  transcript.language = "en";
  transcript.format = "srt";
  transcript.jsonPayload = Json{{"raw", srtBytes().toStdString()}};
  return transcript;
}

void BM_ParseSrt2000(benchmark::State& state) {
  Transcript transcript = rawTranscript();
  for (auto _ : state) {
    const QList<SubtitleLine> lines = SubtitleService::parseSubtitleLines(transcript, {});
    if (lines.size() != kCues) state.SkipWithError("wrong number of lines");
    benchmark::DoNotOptimize(lines.constData());
  }
  state.SetBytesProcessed(state.iterations() * srtBytes().size());
}
BENCHMARK(BM_ParseSrt2000)->Unit(benchmark::kMillisecond);

void BM_SplitSrtReference2000(benchmark::State& state) {
  const std::string bytes = srtBytes().toStdString();
  for (auto _ : state) {
    const QStringList rows =
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).split(QLatin1Char('\n'));
    benchmark::DoNotOptimize(rows.constData());
  }
  state.SetBytesProcessed(state.iterations() * srtBytes().size());
}
BENCHMARK(BM_SplitSrtReference2000)->Unit(benchmark::kMillisecond);

// The same 1,000 times, in the lines and in the gaps, for both lookups.
struct LookupFixture {
  QList<SubtitleLine> lines;
  QList<double> times;
  LookupFixture() {
    Transcript transcript = rawTranscript();
    lines = SubtitleService::parseSubtitleLines(transcript, {});
    for (int i = 0; i < 1000; ++i) times << i * 7.2 + 0.35;
  }
};

const LookupFixture& lookup() {
  static const LookupFixture fixture;
  return fixture;
}

qsizetype findLinear(const QList<SubtitleLine>& lines, double t) {
  qsizetype found = -1;
  for (qsizetype i = 0; i < lines.size() && lines[i].start <= t; ++i) found = i;
  return found >= 0 && t <= lines[found].end ? found : -1;
}

void BM_FindLineBisect2000(benchmark::State& state) {
  const auto& f = lookup();
  for (auto _ : state) {
    qsizetype sum = 0;
    for (double t : f.times) sum += findSubtitleIndexAt(f.lines, t);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * f.times.size());
}
BENCHMARK(BM_FindLineBisect2000)->Unit(benchmark::kMicrosecond);

void BM_FindLineLinear2000(benchmark::State& state) {
  const auto& f = lookup();
  for (auto _ : state) {
    qsizetype sum = 0;
    for (double t : f.times) sum += findLinear(f.lines, t);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * f.times.size());
}
BENCHMARK(BM_FindLineLinear2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  std::printf("SRT file: %lld bytes\n", static_cast<long long>(srtBytes().size()));
  lookup();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
