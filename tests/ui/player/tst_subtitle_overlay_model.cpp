// The subtitle overlay's logic with the fake back end driving the position:
// which line shows, the 100 ms rule, tokens, groups, marks, tooltips, taps.
#include "core/base/json.h"
#include "core/player/video_player_backend.h"
#include "support/core/await.h"
#include "support/core/fake_video_backend.h"
#include "ui/player/subtitle_overlay_model.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// One call of the tap callback, kept field by field so wordTaps() can check it after the model has
// returned. The start value of -1 matches no line start used here, and an empty line means the tap
// came while nothing was shown.
struct Tap {
  QString word;
  double seconds = -1;
  std::optional<qint64> index;
  std::optional<qint64> token;
  std::optional<SubtitleLine> line;
};

// Builds a line from plain values; start and end are in seconds, so 1.0 to 2.0 is shown at
// position 1000 ms. Empty tokens, mwes or highlights leave the optional field unset instead of
// storing an empty map, which is how badInputAndUnsortedLines() gets words without tokens.
SubtitleLine line(qint64 id, double start, double end, QString text, QList<NlpToken> tokens = {},
                  QList<std::pair<qint64, Json>> mwes = {}, HighlightMap highlights = {}) {
  SubtitleLine out;
  out.id = id;
  out.start = start;
  out.end = end;
  out.text = std::move(text);
  out.subtitleContextId = QStringLiteral("ctx%1").arg(id);
  if (!tokens.isEmpty()) {
    QList<TokenMap::Entry> entries;
    // The map key is the token's own index, which the expression entries refer to as well.
    for (auto& t : tokens) entries.push_back({t.tokenIndex, t});
    out.tokens = TokenMap::fromEntries(entries);
  }
  if (!mwes.isEmpty()) out.tokenToMwe = MweMap::fromEntries(mwes);
  if (!highlights.isEmpty()) out.highlights = highlights;
  return out;
}

// Numbers the tokens by list position, and punctuation takes a number too. For "Well", ",",
// "Hello" the word Hello is token 2, although it is word 1 on screen.
QList<NlpToken> tokens(const QStringList& texts) {
  QList<NlpToken> out;
  for (qsizetype i = 0; i < texts.size(); ++i) out.push_back(NlpToken{i, texts[i], {}, {}, {}, {}});
  return out;
}

// Builds an expression's JSON and leaves out keys that have no value. Without mwe_type the tooltip
// falls back to "(MWE)"; without token_indices the words cannot be grouped, and _sameMwe() has no
// indices to compare.
Json mwe(const char* text, std::vector<int> indices, const char* type = nullptr) {
  Json j = Json::object();
  j["text"] = text;
  if (type) j["mwe_type"] = type;
  if (!indices.empty()) j["token_indices"] = indices;
  return j;
}

// Installs the fake back end and makes a controller on it. Install runs in the initialiser list,
// so it is done before the body creates the controller. The models get a raw pointer to that
// controller, so a test must declare its Rig before its models; locals are destroyed in reverse
// order.
class Rig {
 public:
  Rig() : backend(FakeVideoBackend::install()) {
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    // Duration counts microseconds, so this clip lasts 600 s, well beyond the largest position
    // used here, 20 s.
    backend.initializeOnCreate = std::make_pair(Duration(600'000'000), QSizeF(64, 48));
    controller = VideoPlayerController::file(QStringLiteral("/tmp/clip.mp4"));
  }
  bool initialize() { return awaitTask(controller->initialize()).ok(); }
  // Turns milliseconds into microseconds, pushes the position through the fake and spins the event
  // loop until the controller reports it. The tests call initialize() first. A timeout in
  // QTRY_COMPARE marks the test failed but returns only from moveTo(), so the caller's next lines
  // still run.
  void moveTo(qint64 ms) {
    backend.pushPosition(controller->textureId(), Duration(ms * 1000));
    QTRY_COMPARE(controller->value().position, Duration(ms * 1000));
  }
  FakeVideoBackend& backend;
  std::unique_ptr<VideoPlayerController> controller;
};

}  // namespace

class TestSubtitleOverlayModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The back end registration is static, so it is cleared on both sides of a test and no test sees
  // the fake of another.
  void init() { VideoPlayerBackend::resetForTesting(); }
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    VideoPlayerController::resetTestSeams();
  }

  void positionPicksTheLine() {
    Rig rig;
    const QList<SubtitleLine> lines{line(1, 1.0, 2.0, QStringLiteral("one")),
                                    line(2, 3.0, 4.0, QStringLiteral("two")),
                                    line(3, 4.5, 6.0, QStringLiteral("three"))};
    SubtitleOverlayModel model(rig.controller.get(), lines);
    QVERIFY(!model.shownLine());  // before initialisation
    QVERIFY(rig.initialize());
    struct Case {
      qint64 ms;
      std::optional<qint64> id;
    };
    // Both ends inclusive; a gap shows nothing; each step is 100 ms or more.
    for (const Case& c : {Case{1000, 1}, Case{2000, 1}, Case{2500, {}}, Case{3000, 2}, Case{4000, 2},
                          Case{4200, {}}, Case{4500, 3}, Case{9000, {}}}) {
      rig.moveTo(c.ms);
      // Reduced to an optional id so that a gap and a shown line go through the same comparison
      // below. At 4200 ms, between 4.0 s and 4.5 s, both sides are empty.
      const auto shown = model.shownLine() ? std::optional<qint64>(model.shownLine()->id) : std::nullopt;
      QVERIFY2(shown == c.id, qPrintable(QStringLiteral("at %1 ms").arg(c.ms)));
    }
  }

  // Every Unicode white space ends a tappable word, not only the ASCII ones.
  void wordsSplitAtEveryWhiteSpace_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("ideographic space") << QStringLiteral("日本語\u3000です") << QStringList{"日本語", "です"};
    // The mark stands behind a no-break space, so it becomes a word of its own.
    QTest::newRow("no-break space before a mark") << QStringLiteral("un mot\u00a0!") << QStringList{"un", "mot", "!"};
    QTest::newRow("thin space") << QStringLiteral("10\u2009000 km") << QStringList{"10", "000", "km"};
    // Leading, trailing and repeated white space must not produce empty words, since a word's
    // place in this list is the index used for hovering and tapping.
    QTest::newRow("tab and a run of spaces") << QStringLiteral("\tone\t \u3000two ") << QStringList{"one", "two"};
  }
  void wordsSplitAtEveryWhiteSpace() {
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    Rig rig;
    // The line has no tokens, so the words can come from its text alone.
    SubtitleOverlayModel model(rig.controller.get(), {line(1, 1.0, 2.0, text)});
    QVERIFY(rig.initialize());
    rig.moveTo(1500);
    QVERIFY(model.shownLine());
    QCOMPARE(model.displayedWords(), words);
  }

  void hundredMillisecondRuleAndNewMarks() {
    Rig rig;
    QVERIFY(rig.initialize());
    // The first line ends at 1.1 s and the second starts at 1.15 s, so 1120 ms falls into the gap
    // between them.
    QList<SubtitleLine> lines{line(1, 1.0, 1.1, QStringLiteral("short")),
                              line(2, 1.15, 3.0, QStringLiteral("next"))};
    SubtitleOverlayModel model(rig.controller.get(), lines);
    rig.moveTo(1000);
    QCOMPARE(model.shownLine()->id, 1);
    model.hoverWord(0);
    rig.moveTo(1060);  // within 100 ms: no lookup beyond the shown line's marks
    // The first line is still right at 1060 ms, so only the unchanged processed position proves
    // that the lookup was skipped.
    QCOMPARE(model.lastProcessedPosition(), Duration(1'000'000));
    QCOMPARE(model.shownLine()->id, 1);
    rig.moveTo(1120);  // 120 ms after the processed position: full lookup
    // The distance counts from the last processed position, not the last reported one: 1120 - 1000
    // = 120 ms passes the limit, while 1120 - 1060 = 60 ms would not.
    QCOMPARE(model.lastProcessedPosition(), Duration(1'120'000));
    QVERIFY(!model.shownLine());
    // A hover index refers to the words of one line, so it must go when that line does.
    QVERIFY(!model.hoveredWordIndex());

    // New marks on the shown line appear without the position moving.
    rig.moveTo(1500);
    QCOMPARE(model.shownLine()->id, 2);
    lines[1] =
        lines[1].withHighlights(HighlightMap{{QStringLiteral("next"), WordHighlight{QStringLiteral("A")}}});
    // There is no moveTo() after this, so the marks can only come from setLines() refreshing the
    // line already shown.
    model.setLines(lines);
    QVERIFY(model.shownLine()->highlights);
    QCOMPARE(model.shownLine()->highlights->size(), 1);
  }

  void tokensGroupsMarksAndTooltips() {
    Rig rig;
    QVERIFY(rig.initialize());
    // These are token indices, not word positions. In the second line the token "x" has no word in
    // the text, so "pick" is token 4 but word 3, and the spans below must come out one lower than
    // the indices here.
    const Json phrase = mwe("pick up on", {4, 5, 6}, "phrasal_verb");
    const Json other = mwe("as well", {7, 8});
    const QList<SubtitleLine> lines{
        line(1, 0.0, 1.0, QStringLiteral("Look out, look out!"),
             tokens({"look", "out", ",", "look", "out", "!"})),
        line(2, 2.0, 3.0, QStringLiteral("we w w pick up on as well"),
             tokens({"we", "w", "w", "x", "pick", "up", "on", "as", "well"}),
             {{4, phrase}, {5, phrase}, {6, phrase}, {7, other}, {8, other}},
             HighlightMap{{QStringLiteral("pick up on"), WordHighlight{QStringLiteral("Known")}},
                          {QStringLiteral("we"), WordHighlight{QStringLiteral("Missing")}},
                          {QStringLiteral("w"), WordHighlight{}}}),
        line(3, 4.0, 5.0, QStringLiteral("Break the ice."), tokens({"Break", "the", "ice", "."}),
             {{0, mwe("break the ice", {})}})};
    // The empty braces leave out the tap callback; the last argument is the given word that
    // markOf() reports.
    SubtitleOverlayModel model(rig.controller.get(), lines, {}, QStringLiteral("Ice"));
    model.setLabelColors({{QStringLiteral("Known"), QColor(Qt::green)}});

    rig.moveTo(500);
    model._updateTokenCache();
    // The key joins the line's id and its context id, here 1 and ctx1.
    QCOMPARE(model.tokenCacheKey(), QStringLiteral("1_ctx1"));
    QList<qint64> assigned;
    for (qsizetype i = 0; i < 4; ++i) assigned.push_back(model.tokenCache().value(i).token->tokenIndex);
    // Matching ignores case and outer punctuation and starts from the first token for each word.
    // The third word, "look", therefore gets token 0 again and not token 3.
    QCOMPARE(assigned, (QList<qint64>{0, 1, 0, 1}));

    rig.moveTo(2500);
    const auto spans = model._computeWordSpans();
    // we | w | w | pick up on | as well
    QCOMPARE(spans.size(), 5);
    // First and last are inclusive word positions: tokens 4 to 6 become words 3 to 5.
    QCOMPARE(std::make_pair(spans[3].first, spans[3].last), std::make_pair(qsizetype(3), qsizetype(5)));
    QCOMPARE(std::make_pair(spans[4].first, spans[4].last), std::make_pair(qsizetype(6), qsizetype(7)));
    // The mark is found by the text of the whole expression, "pick up on", and its label Known has
    // a colour in the map set above.
    QCOMPARE(model.markOf(spans[3]).label, QColor(Qt::green));
    QCOMPARE(model.markOf(spans[0]).label, SubtitleOverlayModel::kBlueAccent);  // header not cached
    QCOMPARE(model.markOf(spans[1]).label, SubtitleOverlayModel::kBlueAccent);  // no label
    // With no highlight for "as well" there is no colour at all; the blue fallback is for marked
    // words only.
    QVERIFY(!model.markOf(spans[4]).label);
    for (qsizetype i = 3; i <= 5; ++i)
      QCOMPARE(model.tooltipOf(i), QStringLiteral("pick up on (phrasal verb)"));
    // An expression without a type reads "(MWE)", while phrasal_verb above has its underscore
    // turned into a space.
    QCOMPARE(model.tooltipOf(6), QStringLiteral("as well (MWE)"));
    QCOMPARE(model.tooltipOf(0), QString());
    // Hover lights the whole expression.
    model.hoverWord(4);
    QVERIFY(model.isWordHovered(3) && model.isWordHovered(5) && !model.isWordHovered(6));
    model.clearHover();
    QVERIFY(!model.isWordHovered(4));

    rig.moveTo(4500);
    const auto iceSpans = model._computeWordSpans();
    // The entry on token 0 carries no token indices, so nothing is grouped and each of the three
    // words keeps its own span.
    QCOMPARE(iceSpans.size(), 3);
    // The given word "Ice" matches "ice." because case and the full stop do not count.
    QVERIFY(model.markOf(iceSpans[2]).given);
    QVERIFY(!model.markOf(iceSpans[0]).given);
    // Built while the position already stands at 4500 ms, so it has to pick up its line without a
    // position change. The given phrase matches the expression's text, although span 0 covers only
    // "Break".
    SubtitleOverlayModel phraseModel(rig.controller.get(), lines, {}, QStringLiteral("break the ice"));
    const auto phraseSpans = phraseModel._computeWordSpans();
    QVERIFY(phraseModel.markOf(phraseSpans[0]).given);
  }

  void wordTaps() {
    Rig rig;
    std::vector<Tap> taps;
    // Captures taps by reference, so taps is declared before the model that keeps this callback.
    auto record = [&taps](const QString& w, double s, std::optional<qint64> i, std::optional<qint64> t,
                          std::optional<SubtitleLine> l) {
      taps.push_back(Tap{w, s, i, t, l});
    };
    const QList<SubtitleLine> lines{line(1, 12.0, 14.0, QStringLiteral("Well, Hello, friend"),
                                         tokens({"Well", ",", "Hello", ",", "friend"}))};
    SubtitleOverlayModel model(rig.controller.get(), lines, record);
    model.tapWord(2);
    QVERIFY(taps.empty());  // before initialisation
    QVERIFY(rig.initialize());
    rig.moveTo(12900);
    model.tapWord(1);
    QCOMPARE(taps.size(), std::size_t(1));
    QCOMPARE(taps[0].word, QStringLiteral("Hello"));
    // The callback gets the start of the line, 12.0 s, not the playing position of 12.9 s.
    QCOMPARE(taps[0].seconds, 12.0);
    QCOMPARE(taps[0].index, 1);
    // The comma is token 1, so word 1 belongs to token 2.
    QCOMPARE(taps[0].token, 2);
    QCOMPARE(taps[0].line->id, 1);
    // The line changed under the click: the index is repaired, the token found anew.
    model._handleWordTap(QStringLiteral("friend"), 0, NlpToken{0, QStringLiteral("Well"), {}, {}, {}, {}});
    // The call passed index 0 and the token of "Well", which do not fit "friend". The word is
    // looked up in the shown line and gives word 2 and token 4.
    QCOMPARE(taps.back().index, 2);
    QCOMPARE(taps.back().token, 4);
    // No line shown: no line passed.
    rig.moveTo(20000);
    model._handleWordTap(QStringLiteral("x"), 3, std::nullopt);
    QVERIFY(!taps.back().line);
    // At 20 s the line has ended, so there is nothing to check the index against and it is passed
    // on as given.
    QCOMPARE(taps.back().index, 3);
  }

  void cleaningAndSameExpression() {
    QCOMPARE(SubtitleOverlayModel::_cleanWordForLookup(QStringLiteral("(\"Hello!\")")),
             QStringLiteral("Hello"));
    // Curly quotes stay on the word; only the ASCII quotes, brackets and marks tried here are
    // stripped.
    QCOMPARE(SubtitleOverlayModel::_cleanWordForLookup(QStringLiteral("\u201cquoted\u201d")),
             QStringLiteral("\u201cquoted\u201d"));
    QCOMPARE(SubtitleOverlayModel::_cleanWordForLookup(QStringLiteral("...")), QString());
    const Json a = mwe("a b", {1, 2});
    // Equal token indices make two entries the same expression even when their texts differ, and
    // the next check shows that an equal text does not help when the indices differ.
    QVERIFY(SubtitleOverlayModel::_sameMwe(a, mwe("other", {1, 2})));
    QVERIFY(!SubtitleOverlayModel::_sameMwe(a, mwe("a b", {1, 3})));
    const Json untyped = mwe("a b", {});
    QVERIFY(SubtitleOverlayModel::_sameMwe(untyped, untyped));
    // Without token indices equal contents are not enough: an object matches itself, but not a
    // second one built from the same values.
    QVERIFY(!SubtitleOverlayModel::_sameMwe(untyped, mwe("a b", {})));
  }

  void badInputAndUnsortedLines() {
    Rig rig;
    QVERIFY(rig.initialize());
    // Out of order, an empty text, words without tokens.
    const QList<SubtitleLine> lines{line(3, 5.0, 6.0, QStringLiteral("late")), line(1, 1.0, 2.0, QString()),
                                    line(2, 3.0, 4.0, QStringLiteral("middle words"))};
    SubtitleOverlayModel model(rig.controller.get(), lines);
    rig.moveTo(5500);
    QCOMPARE(model.shownLine()->id, 3);
    // A jump back of 2000 ms counts like one forward, so the lookup runs again.
    rig.moveTo(3500);
    QCOMPARE(model.shownLine()->id, 2);
    // Words without tokens still get one span each.
    QCOMPARE(model._computeWordSpans().size(), 2);
    rig.moveTo(1500);
    QCOMPARE(model.shownLine()->id, 1);
    // A line with empty text is still the shown line; it just has no spans.
    QVERIFY(model._computeWordSpans().isEmpty());
    SubtitleOverlayModel empty(rig.controller.get(), {});
    QVERIFY(!empty.shownLine());
  }
};

// Runs on a QCoreApplication, so the model is tested without a display.
QTEST_GUILESS_MAIN(TestSubtitleOverlayModel)
#include "tst_subtitle_overlay_model.moc"
