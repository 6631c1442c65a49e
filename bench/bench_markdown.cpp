// Drawing a long Ask-AI answer: `BM_MarkdownLongAnswer` builds MarkdownText
// for a 20 KB answer (30 sections, 10 tables of 4 x 8, 20 lists, Persian
// runs, inline code), lays it out at the dialog's width (672) and paints it
// once into an image, offscreen. The anchor `BM_PlainTextDocumentReference`
// puts the same text as plain text into a document of the same width, lays
// it out and paints it; the counter `vs_plain_text` is our time divided by
// the anchor's in the same run (bench/markdown.sh prints it). Target: at most 4x. `BM_ParseMarkdownBlocks`
// is the parser alone.
#include "support/ui/ui_harness.h"
#include "ui/kit/markdown_blocks.h"
#include "ui/kit/markdown_text.h"
#include "view_bench_main.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 672;

QString longAnswer() {
  QString out;
  int tables = 0;
  int lists = 0;
  for (int section = 0; section < 30; ++section) {
    out += QStringLiteral("## Section %1 about **give up**\n\n").arg(section + 1);
    out += QStringLiteral(
               "To *give up* means to stop trying; in Persian \u062f\u0633\u062a \u06a9\u0634\u06cc\u062f\u0646. "
               "Compare `give up` with `give in` and note the **object** position in sentence %1. A learner "
               "who keeps going is said to *persist* or *carry on*, the opposite of giving up; the phrasal "
               "verb is separable, so both *give it up* and *give up the habit* are correct.\n\n")
               .arg(section);
    if (tables < 10 && section % 3 == 0) {
      ++tables;
      out += QStringLiteral("| Form | Example | Register | Count |\n|:---|---|:---:|---:|\n");
      for (int row = 0; row < 8; ++row) {
        out += QStringLiteral("| form %1 | She gave **up** %1 | neutral | %2 |\n").arg(row).arg(row * 7);
      }
      out += QLatin1Char('\n');
    }
    if (lists < 20 && section % 3 != 2) {
      ++lists;
      for (int item = 0; item < 4; ++item) {
        out += (section % 2 ? QStringLiteral("%1) ").arg(item + 1) : QStringLiteral("- ")) +
               QStringLiteral("Item %1 with `code` and \u0641\u0627\u0631\u0633\u06cc text in a short example\n").arg(item);
      }
      out += QLatin1Char('\n');
    }
    if (section % 5 == 4) out += QStringLiteral("---\n\n");
  }
  return out;
}

const QString& answer() {
  static const QString text = longAnswer();
  return text;
}

void BM_PlainTextDocumentReference(benchmark::State& state) {
  QImage image(kWidth, 100, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QTextDocument document;
    document.setPlainText(answer());
    document.setTextWidth(kWidth);
    QPainter painter(&image);
    document.drawContents(&painter);
    benchmark::DoNotOptimize(document.size());
  }
}
BENCHMARK(BM_PlainTextDocumentReference)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_MarkdownLongAnswer(benchmark::State& state) {
  QImage image(kWidth, 100, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    MarkdownText view(answer(), TextStyles::body().withColor(QColor(0x9C, 0xA3, 0xAF)).withHeight(1.5),
                      QColor(Qt::white));
    view.resize(kWidth, 100);  // takes its content's height
    view.render(&image);
    benchmark::DoNotOptimize(view.height());
  }
  state.counters["answer_bytes"] = static_cast<double>(answer().toUtf8().size());
}
BENCHMARK(BM_MarkdownLongAnswer)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ParseMarkdownBlocks(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parseMarkdownBlocks(answer()).size());
}
BENCHMARK(BM_ParseMarkdownBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
