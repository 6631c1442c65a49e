// Opening the word panel, which happens on every word click, offscreen.
// `BM_WordPanelOpen`: a state handed a stored explanation and a dictionary
// answer (three entries, six sounds) without the network, the view built
// over it, laid out at 640 x 720 and painted. Its anchor
// `BM_PlainSheetReference` (same run) lays out and paints a widget of plain
// labels holding the same texts; `vs_plain_sheet` is the panel's time over
// the anchor's. Target: at most 3x and under 50 ms. `players` counts the
// media players created while opening (the pronunciations make theirs only
// when pressed): 0.
#include "core/ai/ai_display_maps.h"
#include "core/player/video_player_backend.h"
#include "support/core/ai_fixtures.h"
#include "support/core/fake_video_backend.h"
#include "support/ui/ui_harness.h"
#include "support/ui/word_panel_fixtures.h"
#include "ui/word_lookup/word_panel.h"
#include "view_bench_main.h"
#include "view_timing.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

constexpr QSize kSize(640, 720);

DictionaryLookupResult dictionaryAnswer() {
  Json entries = Json::array();
  int sound = 0;
  for (const char* pos : {"verb", "noun", "adjective"}) {
    Json sounds = Json::array();
    for (int i = 0; i < 2; ++i, ++sound) {
      sounds.push_back(Json{{"ipa", "/teɪk ɒf " + std::to_string(sound) + "/"},
                            {"mp3_url", "http://127.0.0.1:1/" + std::to_string(sound) + ".mp3"}});
    }
    entries.push_back(Json{
        {"pos", pos},
        {"senses",
         Json::array({Json{{"glosses", {"(of an aircraft) To leave the ground and begin to fly."}},
                           {"tags", {"intransitive"}},
                           {"examples", {"The plane took off on time."}}},
                      Json{{"glosses", {"To remove (clothing)."}}, {"examples", {"Take off your coat."}}}})},
        {"sounds", sounds},
        {"synonyms", {"lift off", "depart"}},
        {"antonyms", {"land"}},
        {"etymology_text", "From take + off."}});
  }
  return DictionaryLookupResult::fromJson(Json{{"source", "wiktionary"},
                                               {"matched_term", "take off"},
                                               {"match_type", "exact"},
                                               {"pos_entries", entries}});
}

// Every text the panel shows, for the plain reference.
QStringList panelTexts(const DictionaryLookupResult& result, const Json& details) {
  QStringList texts{QStringLiteral("take off"), QStringLiteral("Phrasal Verb")};
  for (const DictionaryPosEntry& entry : result.posEntries()) {
    texts << entry.pos();
    for (const DictionarySense& sense : entry.senses()) texts << sense.glosses() << sense.examples();
    for (const DictionarySound& sound : entry.sounds()) texts << sound.ipa().value_or(QString());
  }
  Json definition;
  Json translation;
  buildAiDisplayMaps(details, definition, translation);
  texts << QString::fromStdString(definition.value("definition", std::string()));
  for (const auto& example : definition["examples"])
    texts << QString::fromStdString(example.value("sentence", ""));
  return texts;
}

double g_anchor = 0;

template <typename Build>
double timed(benchmark::State& state, Build build) {
  return timeBuildAndPaint(state, kSize, build);
}

void BM_PlainSheetReference(benchmark::State& state) {
  const QStringList texts = panelTexts(dictionaryAnswer(), validWordDetails());
  g_anchor = timed(state, [&] {
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    for (const QString& text : texts) {
      auto* label = new QLabel(text);
      label->setWordWrap(true);
      column->addWidget(label);
    }
    return sheet;
  });
}
BENCHMARK(BM_PlainSheetReference)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_WordPanelOpen(benchmark::State& state) {
  const DictionaryLookupResult answer = dictionaryAnswer();
  Json details = validWordDetails();
  details["detected_term"] = "take off";
  details["expression_type"] = "phrasal_verb";
  auto& backend = FakeVideoBackend::install();
  backend.clearCalls();
  const double mean = timed(state, [&] {
    auto* panelState = new WordPanelState(word_panel_fixtures::takeOffClick());
    panelState->_applyDictionaryResult(answer, panelState->dictionaryRequestId());
    panelState->_applyWordDetails(details, panelState->aiRequestId());
    return new WordPanel(panelState);
  });
  if (g_anchor > 0) state.counters["vs_plain_sheet"] = mean / g_anchor;
  state.counters["players"] = static_cast<double>(backend.callsNamed(QStringLiteral("create")).size());
  VideoPlayerBackend::resetForTesting();
}
BENCHMARK(BM_WordPanelOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
