// The subtitle panel's state with the fake back end driving the position:
// which line shows, words and their tokens, marks and colours, pointing,
// the tree toggle and word taps.
#include "core/base/json.h"
#include "core/labels/label_service.h"
#include "core/platform/key_value_store.h"
#include "core/player/video_player_backend.h"
#include "core/subtitles/subtitle_settings_service.h"
#include "support/core/await.h"
#include "support/core/fake_video_backend.h"
#include "support/core/memory_key_value_store.h"
#include "ui/player/subtitle_panel_model.h"
#include "ui/theme/material_colors.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// One recorded word tap. The fields stand in the argument order of the panel's tap callback,
// because Rig::panel() fills the struct from the forwarded arguments by position.
struct Tap {
  QString word;
  double seconds = -1;
  std::optional<qint64> index;
  std::optional<qint64> token;
  std::optional<SubtitleLine> line;
};

// Sets index, text and, when given, part of speech; the remaining token fields stay empty.
NlpToken tok(qint64 index, const QString& text, std::optional<QString> upos = {}) {
  return NlpToken{index, text, {}, std::move(upos), {}, {}};
}

// Times are in seconds. Tokens, expressions and highlights are assigned only when given, so a line
// built without them keeps what a fresh SubtitleLine holds there.
SubtitleLine line(qint64 id, double start, double end, QString text, QList<NlpToken> tokens = {},
                  QList<std::pair<qint64, Json>> mwes = {}, HighlightMap highlights = {}) {
  SubtitleLine out;
  out.id = id;
  out.start = start;
  out.end = end;
  out.text = std::move(text);
  if (!tokens.isEmpty()) {
    // Entries are keyed by the token's own index, not by its place in the list.
    QList<TokenMap::Entry> entries;
    for (auto& t : tokens) entries.push_back({t.tokenIndex, t});
    out.tokens = TokenMap::fromEntries(entries);
  }
  if (!mwes.isEmpty()) out.tokenToMwe = MweMap::fromEntries(mwes);
  if (!highlights.isEmpty()) out.highlights = highlights;
  return out;
}

// Gives the index of the token paired with a word. value() returns a default entry for a word past
// the end, so that case reads as "no token" too.
std::optional<qint64> tokenAt(const SubtitlePanelModel& model, qsizetype word) {
  const auto& token = model.wordTokens().value(word);
  return token ? std::optional<qint64>(token->tokenIndex) : std::nullopt;
}

// Installs the fake back end before the controller is made. The tap callback holds a pointer to
// the Rig and the model a raw pointer to its controller, so the Rig has to outlive its panels;
// tests declare it first.
class Rig {
 public:
  Rig() : backend(FakeVideoBackend::install()) {
    // Set again for each Rig, because cleanup() resets the controller's test seams after every
    // test.
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    // Duration counts microseconds: 600'000'000 is 600 s, well past the last position a test moves
    // to.
    backend.initializeOnCreate = std::make_pair(Duration(600'000'000), QSizeF(64, 48));
    controller = VideoPlayerController::file(QStringLiteral("/tmp/clip.mp4"));
  }
  bool initialize() { return awaitTask(controller->initialize()).ok(); }
  // Takes milliseconds and waits until the controller reports the position, so 1500 is awaited as
  // 1'500'000. Call it after initialize(). A timeout leaves this helper only; the calling test
  // runs on, already marked as failed.
  void moveTo(qint64 ms) {
    backend.pushPosition(controller->textureId(), Duration(ms * 1000));
    QTRY_COMPARE(controller->value().position, Duration(ms * 1000));
  }
  // Returns a started model whose taps land in `taps`. A callback argument without a field in Tap
  // would not compile.
  std::unique_ptr<SubtitlePanelModel> panel(QList<SubtitleLine> lines, bool paused = false) {
    auto model = std::make_unique<SubtitlePanelModel>(
        controller.get(), std::move(lines), [this](auto... args) { taps.push_back(Tap{args...}); }, paused);
    model->start();
    return model;
  }
  FakeVideoBackend& backend;
  std::unique_ptr<VideoPlayerController> controller;
  QList<Tap> taps;
};

}  // namespace

class TestSubtitlePanelModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs before every data row as well. The new in-memory store keeps a setting such as the font
  // size from reaching the next test.
  void init() {
    VideoPlayerBackend::resetForTesting();
    KeyValueStore::setInstance(std::make_unique<MemoryKeyValueStore>());
  }
  // The test's Rig is a local and already destroyed here, so no controller of its own is left when
  // the back end is reset.
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    VideoPlayerController::resetTestSeams();
  }

  void positionPicksTheLine() {
    Rig rig;
    // Line 3 starts inside line 2 and ends first: past its end nothing shows
    // although line 2 still covers the time.
    const QList<SubtitleLine> lines{line(1, 1.0, 2.0, "one"), line(2, 3.0, 8.0, "two"),
                                    line(3, 4.0, 5.0, "three")};
    auto model = rig.panel(lines);
    QVERIFY(!model->currentSubtitle());  // before initialisation
    QVERIFY(rig.initialize());
    struct Case {
      qint64 ms;
      std::optional<qint64> id;
    };
    for (const Case& c : {Case{999, {}}, Case{1000, 1}, Case{2000, 1}, Case{2001, {}}, Case{3500, 2},
                          Case{4000, 3}, Case{5000, 3}, Case{5001, {}}, Case{7000, {}}, Case{1500, 1}}) {
      rig.moveTo(c.ms);
      const auto shown =
          model->currentSubtitle() ? std::optional<qint64>(model->currentSubtitle()->id) : std::nullopt;
      QVERIFY2(shown == c.id, qPrintable(QStringLiteral("at %1 ms").arg(c.ms)));
    }
    // The same line object again changes nothing: the pointer stays.
    QSignalSpy changes(model.get(), &SubtitlePanelModel::changed);
    // The spy is already listening, so the count of 0 below covers this hover as well as the move
    // to 1600 ms.
    model->hoverWord(0);
    rig.moveTo(1600);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(model->hoveredWordIndex(), 0);
    // A new list with new line objects refreshes the words and the pointer.
    model->setSubtitles({line(1, 1.0, 2.0, "one again")});
    QCOMPARE(model->words(), QStringList({"one", "again"}));
    QVERIFY(!model->hoveredWordIndex());
    // Another controller takes the listener with it.
    auto other = VideoPlayerController::file(QStringLiteral("/tmp/other.mp4"));
    QVERIFY(awaitTask(other->initialize()).ok());
    rig.backend.pushPosition(other->textureId(), Duration(1'900'000));
    QTRY_COMPARE(other->value().position, Duration(1'900'000));
    model->setController(other.get());
    // The old controller goes past the end of the line; the model must not follow it.
    rig.moveTo(9000);
    QCOMPARE(model->currentSubtitle()->id, 1);
    rig.backend.pushPosition(other->textureId(), Duration(9'000'000));
    QTRY_VERIFY(!model->currentSubtitle());
    // `other` is declared after the model and would be destroyed before it, so the model that
    // points at it goes first by hand.
    model.reset();
    awaitTask(other->dispose());
  }

  void wordsAndTokens_data() {
    QTest::addColumn<SubtitleLine>("subtitle");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QList<qint64>>("tokens");  // -1: none
    // "Hello," takes token 0; "world!" passes over the comma, token 1, and takes 2.
    QTest::newRow("marks never taken")
        << line(1, 0, 10, "Hello, world!", {tok(0, "Hello"), tok(1, ","), tok(2, "world"), tok(3, "!")})
        << QStringList{"Hello,", "world!"} << QList<qint64>{0, 2};
    // "gonna" equals no token and takes the one at the cursor, 0. "go" then passes over "to" and
    // matches 2.
    QTest::newRow("no match takes the cursor")
        << line(1, 0, 10, "gonna go home", {tok(0, "going"), tok(1, "to"), tok(2, "go"), tok(3, "home")})
        << QStringList{"gonna", "go", "home"} << QList<qint64>{0, 2, 3};
    // Two content tokens serve "a" and "b" in order. The full stop is not handed out, so "c" and
    // "d" get none.
    QTest::newRow("beyond the last content token")
        << line(1, 0, 10, "a b c d", {tok(0, "x"), tok(1, "y"), tok(2, ".")})
        << QStringList{"a", "b", "c", "d"} << QList<qint64>{0, 1, -1, -1};
    // "e" matches only token 4, the fifth from the cursor and outside the window of 0 to 3, so it
    // takes token 0. The cursor does not go back, which leaves "q" with token 1 although token 0
    // has its text.
    QTest::newRow("window of four") << line(1, 0, 10, "e q",
                                            {tok(0, "q"), tok(1, "r"), tok(2, "s"), tok(3, "t"), tok(4, "e")})
                                    << QStringList{"e", "q"} << QList<qint64>{0, 1};
    QTest::newRow("no tokens") << line(1, 0, 10, "  plain   words ") << QStringList{"plain", "words"}
                               << QList<qint64>{-1, -1};
    QTest::newRow("ideographic space") << line(1, 0, 10, "日本語\u3000です", {tok(0, "日本語"), tok(1, "です")})
                                       << QStringList{"日本語", "です"} << QList<qint64>{0, 1};
    // The no-break space splits too, so the mark becomes a word of its own; marks take no token,
    // hence -1.
    QTest::newRow("no-break space before a mark")
        << line(1, 0, 10, "un mot\u00a0!", {tok(0, "un"), tok(1, "mot"), tok(2, "!")})
        << QStringList{"un", "mot", "!"} << QList<qint64>{0, 1, -1};
    QTest::newRow("thin space and a tab") << line(1, 0, 10, "10\u2009000\tkm") << QStringList{"10", "000", "km"}
                                          << QList<qint64>{-1, -1, -1};
  }
  void wordsAndTokens() {
    QFETCH(SubtitleLine, subtitle);
    QFETCH(QStringList, words);
    QFETCH(QList<qint64>, tokens);
    Rig rig;
    QVERIFY(rig.initialize());
    // The position is set before the panel exists, so start() has to pick up the current line by
    // itself.
    rig.moveTo(1000);
    auto model = rig.panel({subtitle});
    QCOMPARE(model->words(), words);
    // Compared first, because tokenAt() turns an absent entry into -1, which a row could take for
    // its expected "none".
    QCOMPARE(model->wordTokens().size(), words.size());
    for (qsizetype i = 0; i < words.size(); ++i) QCOMPARE(tokenAt(*model, i).value_or(-1), tokens[i]);
  }

  void colours() {
    struct Case {
      std::optional<QString> upos;
      std::optional<QRgb> colour;
    };
    // Tags match exactly and by case: CONJ has a colour while CCONJ and SCONJ have none, and
    // neither has lower-case "noun".
    const QList<Case> cases{
        {"NOUN", 0xFF9C27B0}, {"VERB", 0xFFFF9800}, {"ADJ", 0xFF4CAF50},  {"ADV", 0xFF009688},
        {"PRON", 0xFFE91E63}, {"DET", 0xFF607D8B},  {"ADP", 0xFF3F51B5},  {"CONJ", 0xFF795548},
        {"NUM", 0xFFFFC107},  {"PART", 0xFF00BCD4}, {"INTJ", 0xFFF44336}, {"PROPN", {}},
        {"CCONJ", {}},        {"SCONJ", {}},        {"noun", {}},         {{}, {}}};
    for (const Case& c : cases) {
      const auto colour = SubtitlePanelModel::_getPosColor(c.upos);
      // Once both sides agree on having a colour, *c.colour below cannot be empty.
      QCOMPARE(colour.has_value(), c.colour.has_value());
      if (colour) QCOMPARE(colour->rgba(), *c.colour);
    }

    // Label colour over part of speech; an unknown header is blue accent;
    // an expression is marked through its normalised text.
    LabelService().storeLabels(Json::array({{{"id", "l1"}, {"header", "Learning"}, {"color", "#FFC107"}}}),
                               QStringLiteral("user-1"));
    Rig rig;
    QVERIFY(rig.initialize());
    rig.moveTo(1000);
    // The capitals and the double space test the normalising: "Pick  Up" has to find the highlight
    // "pick up". Membership follows the keys of the map passed below, 1 and 3, not token_indices:
    // token 2 is listed here, yet "it" keeps its pronoun colour.
    const Json phrasal = {{"text", "Pick  Up"}, {"mwe_type", "phrasal_verb"}, {"token_indices", {1, 2}}};
    auto model = rig.panel({line(1, 0, 10, "Please pick it up now",
                                 {tok(0, "Please", "INTJ"), tok(1, "pick", "VERB"), tok(2, "it", "PRON"),
                                  tok(3, "up", "ADP"), tok(4, "now", "ADV")},
                                 {{1, phrasal}, {3, phrasal}},
                                 {{"pick up", WordHighlight{QStringLiteral("Learning")}},
                                  {"now", WordHighlight{QStringLiteral("Gone")}}})});
    // The label colours arrive some time after start(), and the checks on words 1 and 3 depend on
    // them.
    QTRY_VERIFY(!model->labelColors().isEmpty());
    QCOMPARE(model->colorOf(0), QColor::fromRgb(0xFFF44336));  // INTJ
    QCOMPARE(model->colorOf(1), QColor::fromRgb(0xFFFFC107));  // through the expression
    QCOMPARE(model->colorOf(2), QColor::fromRgb(0xFFE91E63));  // not in the expression
    QCOMPARE(model->colorOf(3), QColor::fromRgb(0xFFFFC107));
    QCOMPARE(model->colorOf(4), MaterialColors::blueAccent());  // header not in the cache
    QCOMPARE(model->lookOf(2), WordChipLook::coloured);
    // The tooltip keeps the text as written, double space included; the underscore of the type
    // becomes a space.
    QCOMPARE(model->tooltipOf(1), QStringLiteral("Pick  Up (phrasal verb)"));
    QCOMPARE(model->tooltipOf(2), QString());
  }

  void pointingAndTheTree() {
    // Stored before the panel is made, which reads it later: "large" ends up as 18.
    KeyValueStore::instance().setString(QString::fromLatin1(SubtitleSettingsService::kFontSizeKey),
                                        QStringLiteral("large"));
    Rig rig;
    QVERIFY(rig.initialize());
    rig.moveTo(1000);
    // Without an "mwe_type" the tooltip falls back to "(MWE)".
    const Json fixed = {{"text", "as well"}, {"token_indices", {2, 3}}};
    const QList<SubtitleLine> lines{
        line(1, 0, 2, "me too as well", {tok(0, "me"), tok(1, "too"), tok(2, "as"), tok(3, "well")},
             {{2, fixed}, {3, fixed}}),
        line(2, 3, 4, "no tokens here"), line(3, 5, 6, "back again", {tok(0, "back"), tok(1, "again")})};
    auto model = rig.panel(lines);
    QTRY_COMPARE(model->treeFontSize(), 18);
    model->hoverWord(3);  // an expression: both of its words
    QCOMPARE(model->hoveredTokenIndices(), QSet<qint64>({2, 3}));
    QList<WordChipLook> looks;
    for (int i = 0; i < 4; ++i) looks << model->lookOf(i);
    QCOMPARE(looks, QList<WordChipLook>({WordChipLook::plain, WordChipLook::plain, WordChipLook::pointed,
                                         WordChipLook::pointed}));
    QCOMPARE(model->tooltipOf(2), QStringLiteral("as well (MWE)"));
    model->hoverWord(0);
    QCOMPARE(model->hoveredTokenIndices(), QSet<qint64>({0}));
    model->clearHover();
    QVERIFY(!model->isPointed(0));
    // A tree tap points the word at the token's position, whichever it is.
    model->onTreeTokenTap(3);
    // Token 3 belongs to the expression, but a tap in the tree marks it alone, where hoverWord(3)
    // marked token 2 as well.
    QVERIFY(model->isPointed(3) && !model->isPointed(2));

    QVERIFY(model->hasTreeToggle() && !model->showsTree());
    model->toggleDependencyTree();
    QVERIFY(model->showsTree());
    rig.moveTo(3500);  // a line without tokens: no toggle, no tree
    QVERIFY(!model->hasTreeToggle() && !model->showsTree());
    rig.moveTo(5500);  // back on the next line with tokens, still on
    QVERIFY(model->hasTreeToggle() && model->showsTree());
  }

  void taps() {
    Rig rig;
    QVERIFY(rig.initialize());
    const QList<SubtitleLine> lines{
        line(4, 12.0, 14.0, "Hello, world!", {tok(0, "Hello"), tok(1, ","), tok(2, "world"), tok(3, "!")})};
    auto model = rig.panel(lines);
    // 900 ms into the line. The callback is to receive the line's start, 12.0, not this position.
    rig.moveTo(12'900);
    model->_onWordTap(1);  // playing: nothing
    QVERIFY(rig.taps.isEmpty());
    model->setIsPaused(true);
    model->_onWordTap(1);
    QCOMPARE(rig.taps.size(), 1);
    // A reference into the list, not read again after the next tap, which may move the list's
    // storage.
    const Tap& tap = rig.taps.front();
    QCOMPARE(tap.word, QStringLiteral("world"));
    QCOMPARE(tap.seconds, 12.0);
    // The word index and the token index differ: "world!" is word 1, but the comma holds token 1,
    // so its token is 2.
    QCOMPARE(tap.index, 1);
    QCOMPARE(tap.token, 2);
    QCOMPARE(tap.line->id, 4);
    // A word without a token is passed without one; case is kept.
    model->setSubtitles({line(5, 12.0, 14.0, "\"Quoted\" word")});
    // The model is still paused after setSubtitles(), and 12.9 s lies in the new line. Only the
    // closing quote is removed from the word.
    model->_onWordTap(0);
    QCOMPARE(rig.taps.back().word, QStringLiteral("\"Quoted"));
    QVERIFY(!rig.taps.back().token);
  }

  void cleanWordsAndPunctuation() {
    // Only the tail is trimmed: `...)"]` goes, the opening bracket stays.
    QCOMPARE(SubtitlePanelModel::_cleanWordForLookup(QStringLiteral("(wait...)\"]")),
             QStringLiteral("(wait"));
    QCOMPARE(SubtitlePanelModel::_cleanWordForLookup(QStringLiteral("it's")), QStringLiteral("it's"));
    QVERIFY(SubtitlePanelModel::_punctuationOnlyPattern().match(QStringLiteral("([\"")).hasMatch());
    // A hyphen is not in the pattern's set, so a lone "-" does not count as punctuation.
    QVERIFY(!SubtitlePanelModel::_punctuationOnlyPattern().match(QStringLiteral("-")).hasMatch());
  }
};

QTEST_MAIN(TestSubtitlePanelModel)
#include "tst_subtitle_panel_model.moc"
