// Reading an answer pasted from an external AI chat: the fence search runs a
// regular expression over whatever the clipboard holds. A 1 MB text (prose,
// a fenced block holding a valid answer with one long extra key, prose
// again) through parseAiWordDetails, against the least work any reader must
// do in the same run: decoding the block's JSON text alone.
//
// Both run with glibc's large-block thresholds fixed (mallopt below). Left
// dynamic, glibc returns the reader's megabyte buffers to the system in one
// loop and keeps them in the other, depending on what else was freed
// before; on this virtual machine a page fault is dear, and that choice
// alone moved the ratio between 1.5x and 8x. With --default-malloc the
// thresholds stay as glibc sets them.
#include "core/ai/ai_word_details.h"
#include "core/base/json.h"
#include "support/core/ai_fixtures.h"

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include <malloc.h>

namespace {

constexpr int kProseChars = 200 * 1024;
constexpr int kExtraChars = 600 * 1024;

QString prose(int chars) {
  static const QString sentence = QStringLiteral(
      "Here is the explanation you asked for, with the definition, a translation and three examples. ");
  QString out;
  while (out.size() < chars) out += sentence;
  out.truncate(chars);
  return out;
}

// The answer as the chat writes it, pretty-printed, with a long note.
const QString& candidate() {
  static const QString text = [] {
    Json answer = validWordDetails();
    std::string note;
    while (note.size() < kExtraChars) note += "A note on usage, register and common collocations. ";
    answer["usage_notes"] = note;
    return QString::fromStdString(answer.dump(2));
  }();
  return text;
}

const QString& pasted() {
  static const QString text =
      prose(kProseChars) + "\n\n```json\n" + candidate() + "\n```\n\n" + prose(kProseChars);
  return text;
}

void BM_ParsePastedAnswer(benchmark::State& state) {
  const QString& text = pasted();
  for (auto _ : state) {
    const Json details = parseAiWordDetails(text);
    benchmark::DoNotOptimize(&details);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParsePastedAnswer)->Unit(benchmark::kMillisecond);

void BM_DecodeJsonReference(benchmark::State& state) {
  const QByteArray utf8 = candidate().toUtf8();
  for (auto _ : state) {
    const Json value = Json::parse(utf8.constBegin(), utf8.constEnd());
    benchmark::DoNotOptimize(&value);
  }
  state.SetBytesProcessed(state.iterations() * utf8.size());
}
BENCHMARK(BM_DecodeJsonReference)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bool defaultMalloc = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--default-malloc") == 0) {
      defaultMalloc = true;
      argv[i] = argv[--argc];
    }
  }
  if (!defaultMalloc) {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
  }
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  std::printf("pasted text: %lld characters, JSON block %lld characters\n",
              static_cast<long long>(pasted().size()), static_cast<long long>(candidate().size()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
