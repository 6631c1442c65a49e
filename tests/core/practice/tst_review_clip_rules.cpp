// The rules of a word card's source clip: the line it repeats, the seek of
// each pass, the pass counter over position reports, and the strip's words
// with their tokens, normal forms, highlights and colours.
#include "core/base/decimal_text.h"
#include "core/base/json.h"
#include "core/labels/label_service.h"
#include "core/player/clip_repeat_rule.h"
#include "core/player/player_positions.h"
#include "core/practice/review_clip_rules.h"
#include "core/routing/app_routes.h"

#include <QTest>

#include <cmath>

// The strip rows carry a whole SubtitleLine as a column, and QTest passes columns through Qt's
// meta-type system.
Q_DECLARE_METATYPE(SubtitleLine)

using namespace review_clip;

namespace {

SubtitleLine line(qint64 id, double start, double end, const QString& text = {}) {
  SubtitleLine out;
  out.id = id;
  out.start = start;
  out.end = end;
  out.text = text;
  return out;
}

// "a-b" spans per line, ids from 1.
QList<SubtitleLine> lines(const QString& spans) {
  QList<SubtitleLine> out;
  qint64 id = 1;
  // Skipping empty parts makes "" give no lines at all, which the fallback rows rely on.
  for (const QString& span : spans.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    // The minus sign is the separator, so a span cannot hold a negative time.
    const QStringList ends = span.split(QLatin1Char('-'));
    out << line(id++, ends[0].toDouble(), ends[1].toDouble());
  }
  return out;
}

// Duration counts microseconds. Rounding rather than truncating keeps a value like 12.9 at
// 12'900'000 even if the product lands just under it.
Duration at(double seconds) { return Duration{static_cast<qint64>(std::llround(seconds * 1e6))}; }

// One line with tokens (index, text) and expressions (token index, text).
SubtitleLine analysed(const QString& text, const QList<std::pair<qint64, QString>>& tokens,
                      const QStringList& highlighted,
                      const QList<std::pair<qint64, std::string>>& expressions = {},
                      const QString& label = QStringLiteral("Verbs")) {
  // The times are fillers; the strip tests look only at words and marks.
  SubtitleLine out = line(1, 0, 1, text);
  QList<TokenMap::Entry> tokenEntries;
  for (const auto& [index, tokenText] : tokens) {
    NlpToken token;
    token.tokenIndex = index;
    token.text = tokenText;
    // Entries stay in the order the test gives them, which may differ from index order.
    tokenEntries << TokenMap::Entry{index, token};
  }
  // With no tokens given the line keeps its default, like one that was never analysed. The
  // expressions below are treated the same way.
  if (!tokens.isEmpty()) out.tokens = TokenMap::fromEntries(tokenEntries);
  HighlightMap marks;
  // All highlights of one line share a label, so a row can test only one label colour.
  for (const QString& key : highlighted) marks.insert(key, WordHighlight{label});
  out.highlights = marks;
  QList<MweMap::Entry> mweEntries;
  for (const auto& [index, mweText] : expressions)
    mweEntries << MweMap::Entry{index, Json{{"text", mweText}}};
  if (!expressions.isEmpty()) out.tokenToMwe = MweMap::fromEntries(mweEntries);
  return out;
}

// Writes a word as its text, then "*" if it is the target, then "#" and its colour in hex.
// "Run*#FFFF0000" is a target in opaque red, and a bare word has neither mark nor colour.
QString describe(const QList<StripWord>& words) {
  QStringList out;
  for (const StripWord& word : words) {
    QString item = word.text;
    if (word.isTarget) item += QStringLiteral("*");
    if (word.color) item += QStringLiteral("#") + QString::number(*word.color, 16).toUpper();
    out << item;
  }
  return out.join(QLatin1Char(' '));
}

}  // namespace

class TestReviewClipRules : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void clipLine_data() {
    QTest::addColumn<QString>("spans");
    QTest::addColumn<double>("timestamp");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::newRow("inside a line") << "10-11.5 12-14" << 12.3 << qint64(2) << 12.0 << 14.0;
    // A line's end belongs to it: 12.3 is still inside 10-12.3.
    QTest::newRow("at an end") << "10-12.3 13-14" << 12.3 << qint64(1) << 10.0 << 12.3;
    // In a gap the distance is taken to each line's start: 2.3 s back to 10 against 0.7 s on to
    // 13.
    QTest::newRow("between: nearer start after") << "10-11.5 13-14" << 12.3 << qint64(2) << 13.0 << 14.0;
    // Both starts are 1.0 s from 12.5, and a tie goes to the line listed first. Measured to the
    // nearest edge the first would be closer anyway, at 0.5 s.
    QTest::newRow("between: equally near, first") << "11.5-12 13.5-14" << 12.5 << qint64(1) << 11.5 << 12.0;
    QTest::newRow("overlapping: the earlier") << "11-14 12-13" << 12.5 << qint64(1) << 11.0 << 14.0;
    // Both 12-13 and 11-14 contain the stamp. The one met first in the list wins, even though the
    // other starts earlier.
    QTest::newRow("list order, not time order") << "20-21 12-13 11-14" << 12.5 << qint64(2) << 12.0 << 13.0;
    // The nearest start is 20, so the second line is taken although it is not first in the list.
    QTest::newRow("before every line") << "30-31 20-21" << 0.0 << qint64(2) << 20.0 << 21.0;
    QTest::newRow("no lines: five seconds") << "" << 12.3 << qint64(-1) << 12.3 << 17.3;
    // The stamp is not clamped to zero: -2 + 5 gives an end of 3.
    QTest::newRow("no lines, negative stamp") << "" << -2.0 << qint64(-1) << -2.0 << 3.0;
  }
  void clipLine() {
    QFETCH(QString, spans);
    QFETCH(double, timestamp);
    QFETCH(qint64, id);
    QFETCH(double, start);
    QFETCH(double, end);
    const SubtitleLine chosen = chooseClipLine(lines(spans), timestamp);
    QCOMPARE(chosen.id, id);
    QCOMPARE(chosen.start, start);
    QCOMPARE(chosen.end, end);
    if (chosen.id == -1) QVERIFY(chosen.text.isEmpty());
  }

  // Rounded to the nearest millisecond, not cut off: 12.3456 s is 12345.6 ms and becomes 12346,
  // while 12.0004 s falls back to 12000.
  void passStartInWholeMilliseconds() {
    QCOMPARE(ClipRepeatRule(12.3456, 14).startPosition(Duration{60'000'000}), Duration{12'346'000});
    QCOMPARE(ClipRepeatRule(12.0004, 14).startPosition(Duration{60'000'000}), Duration{12'000'000});
    QCOMPARE(millisecondsFromSeconds(12.3456), 12346);
  }

  // A script of position reports in media 59.7 s long ("12.9", "~13" for
  // one that arrives while a seek is in flight, "!59.7" for the media's end)
  // and the steps the rule answers, r(eplay) s(top) -.
  void repeatRule_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<QString>("reports");
    QTest::addColumn<QString>("steps");
    // A pass ends at the line's end rounded up to a whole second, so 12.4 becomes 13 and a report
    // of 12.9 is still too early.
    QTest::newRow("end 12.4 waits for 13 s") << 11.0 << 12.4 << "12.4 12.9 13"
                                             << "- - r";
    QTest::newRow("three passes, then stop") << 11.0 << 12.4 << "13 13 13"
                                             << "r r s";
    // The stop also resets the counter, so the fourth report begins a new round of three instead
    // of stopping again.
    QTest::newRow("counter starts over after the stop") << 11.0 << 12.4 << "13 13 13 13"
                                                        << "r r s r";
    // After the first replay the player still reports 13.1 and 13.2 from before the seek landed.
    // Counted, they would use up the other two passes at once.
    QTest::newRow("stale report while seeking counts nothing") << 11.0 << 12.4 << "13 ~13.1 ~13.2 11 13"
                                                               << "r - - - r";
    // Start, end and rounded end are all 12, so the report at the start already completes a pass.
    QTest::newRow("a line ending at its start plays three times") << 12.0 << 12.0 << "12 12 12"
                                                                  << "r r s";
    QTest::newRow("before the start nothing") << 20.0 << 21.0 << "0 5 19.99"
                                              << "- - -";
    // The end 59.3 rounds up to 60, which media 59.7 s long never reaches. A position of 59.69
    // does not count, so the report of the media's end has to close each pass.
    QTest::newRow("an end rounded past the media's: its end ends each pass")
        << 56.5 << 59.3 << "59 59.69 !59.7 !59.7 !59.7"
        << "- - r r s";
    QTest::newRow("the media's end while seeking counts nothing") << 56.5 << 59.3 << "!59.7 ~!59.7 !59.7"
                                                                  << "r - r";
    // Its pass starts at the end, where play starts the video over: the
    // whole video is its one pass.
    QTest::newRow("a line wholly past the media's end: each end stops")
        << 61.0 << 63.0 << "30 59.69 !59.7 !59.7"
        << "- - s s";
    // The line starts exactly where the media ends, which is treated like one lying past it: the
    // first end report stops, with no replay.
    QTest::newRow("a line from the media's end on") << 59.7 << 61.0 << "59 !59.7"
                                                    << "- s";
  }
  void repeatRule() {
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QString, reports);
    QFETCH(QString, steps);
    // One rule object takes the whole script, since the pass count lives in it between reports.
    ClipRepeatRule rule(start, end);
    QStringList answered;
    for (QString report : reports.split(QLatin1Char(' '))) {
      // The marks are stripped in a fixed order, "~" and then "!", so a report with both must be
      // written "~!59.7".
      const bool seeking = report.startsWith(QLatin1Char('~'));
      if (seeking) report.remove(0, 1);
      const bool atMediaEnd = report.startsWith(QLatin1Char('!'));
      if (atMediaEnd) report.remove(0, 1);
      switch (rule.onPosition(at(report.toDouble()), at(59.7), seeking, atMediaEnd)) {
        case ClipRepeatRule::Step::none:
          answered << QStringLiteral("-");
          break;
        case ClipRepeatRule::Step::replay:
          answered << QStringLiteral("r");
          break;
        case ClipRepeatRule::Step::stop:
          answered << QStringLiteral("s");
          break;
      }
    }
    QCOMPARE(answered.join(QLatin1Char(' ')), steps);
  }

  void punctuationTokens() {
    for (const QChar c : QStringLiteral(".,;:!?\"')]}([{")) {
      QVERIFY2(isPunctuationToken(QString(c)), qPrintable(QString(c)));
    }
    // A token of several characters counts when all of them are punctuation; one letter, as in
    // "a." below, is enough to rule it out.
    QVERIFY(isPunctuationToken(QStringLiteral("?!\"")));
    QVERIFY(!isPunctuationToken(QStringLiteral("-")));
    QVERIFY(!isPunctuationToken(QStringLiteral("a.")));
    // The empty text has to be excluded explicitly, because "every character is punctuation" would
    // hold for it.
    QVERIFY(!isPunctuationToken(QString()));
  }

  // Only ASCII letters, digits and the underscore survive, in lower case. An accented letter is
  // removed, not turned into its base letter, and a word in another script is left with an empty
  // form.
  void normalForms_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("form");
    QTest::newRow("comma and capital") << "Hello,"
                                       << "hello";
    QTest::newRow("accent dropped") << "café"
                                    << "caf";
    QTest::newRow("other script gone") << "привет"
                                       << "";
    QTest::newRow("apostrophe") << "don't"
                                << "dont";
    QTest::newRow("digits and underscore") << "A_1!"
                                           << "a_1";
  }
  void normalForms() {
    QFETCH(QString, word);
    QFETCH(QString, form);
    QCOMPARE(normalForm(word), form);
  }

  // Colours: Verbs is red, Nouns has eight digits (its alpha kept).
  void strip_data() {
    QTest::addColumn<SubtitleLine>("line");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("words");
    // The word matches through its normal form "hello" but is shown as written. A target without a
    // highlight gets the yellow FFFFEB3B.
    QTest::newRow("target as written, comma kept")
        << analysed(QStringLiteral("Hello, world"), {}, {}) << "hello"
        << "Hello,*#FFFFEB3B world";
    // The word is looked up as "caf", while the target and the highlight key keep their accent, so
    // neither matches.
    QTest::newRow("accented target never marked")
        << analysed(QStringLiteral("un café noir"), {}, {QStringLiteral("café")}) << "café"
        << "un café noir";
    QTest::newRow("whitespace runs and ends") << analysed(QStringLiteral("  a \t b\n"), {}, {}) << "x"
                                              << "a b";
    // The word is both target and highlighted. It keeps its target mark, but the label's red
    // replaces the yellow.
    QTest::newRow("direct highlight beats target colour")
        << analysed(QStringLiteral("Run fast"), {}, {QStringLiteral("run")}) << "run"
        << "Run*#FFFF0000 fast";
    // Words pair with tokens in index order once punctuation is skipped: tokens 0, 2 and 3 go with
    // "Take,", "off" and "now", whatever order they were stored in. The expressions at 0 and 2
    // both reduce to "take off" after lowering case and collapsing whitespace, which is the
    // highlighted key.
    QTest::newRow("expression through punctuation-skipped tokens")
        << analysed(QStringLiteral("Take, off now"),
                    {{2, QStringLiteral("off")},
                     {1, QStringLiteral(",")},
                     {0, QStringLiteral("Take")},
                     {3, QStringLiteral("now")}},
                    {QStringLiteral("take off")}, {{0, "Take  Off "}, {2, "take\toff"}})
        << "x"
        << "Take,#FFFF0000 off#FFFF0000 now";
    // Only the first word has a token. The expression at index 1 is not used for "off", because a
    // word without a token has no index to look it up by.
    QTest::newRow("more words than tokens")
        << analysed(QStringLiteral("take off now"), {{0, QStringLiteral("take")}},
                    {QStringLiteral("take off")}, {{0, "take off"}, {1, "take off"}})
        << "x"
        << "take#FFFF0000 off now";
    // The blank text would reduce to the empty key, which is highlighted here; it must still
    // colour nothing.
    QTest::newRow("blank expression text")
        << analysed(QStringLiteral("a b"), {{0, QStringLiteral("a")}}, {QString()}, {{0, "  "}}) << "x"
        << "a b";
    // The label has no entry in the colour map, so the word gets the blue accent rather than going
    // unmarked.
    QTest::newRow("label without colour: blue accent")
        << analysed(QStringLiteral("go"), {}, {QStringLiteral("go")}, {}, QStringLiteral("Unknown")) << "x"
        << "go#FF448AFF";
    QTest::newRow("eight digits keep their alpha")
        << analysed(QStringLiteral("dog"), {}, {QStringLiteral("dog")}, {}, QStringLiteral("Nouns")) << "x"
        << "dog#80112233";
  }
  void strip() {
    QFETCH(SubtitleLine, line);
    QFETCH(QString, target);
    QFETCH(QString, words);
    LabelColors colors;
    // The colours go through the label service's own hex reading, so the alpha row also checks
    // that 80 survives that step.
    colors.set(QStringLiteral("Verbs"), LabelService::_hexToColor(QStringLiteral("#FF0000")));
    colors.set(QStringLiteral("Nouns"), LabelService::_hexToColor(QStringLiteral("#80112233")));
    QCOMPARE(describe(stripWords(line, target, colors)), words);
  }

  // No label, a label without a colour and an empty map all end in the same blue; only a label
  // found in the map gives its own colour.
  void highlightColors() {
    LabelColors colors;
    colors.set(QStringLiteral("Verbs"), 0xFF00FF00);
    QCOMPARE(highlightColor(std::nullopt, colors), 0xFF448AFFu);
    QCOMPARE(highlightColor(QStringLiteral("Nouns"), colors), 0xFF448AFFu);
    QCOMPARE(highlightColor(QStringLiteral("Verbs"), colors), 0xFF00FF00u);
    QCOMPARE(highlightColor(QStringLiteral("Verbs"), LabelColors()), 0xFF448AFFu);
  }

  void fullPlayerLocation_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<double>("t");
    QTest::addColumn<QString>("location");
    // A whole number of seconds keeps its ".0" in the address, matching the form decimalText
    // gives.
    QTest::newRow("whole") << "v1" << 12.0 << "/video/v1?t=12.0";
    QTest::newRow("half") << "v1" << 12.5 << "/video/v1?t=12.5";
    QTest::newRow("quarter") << "v1" << 0.25 << "/video/v1?t=0.25";
    // The slash and question mark in the id are percent-encoded. Left bare, they would split the
    // path or start the query early, and the id could not be read back.
    QTest::newRow("one encoded segment") << "a/b?c" << 12.0 << "/video/a%2Fb%3Fc?t=12.0";
  }
  void fullPlayerLocation() {
    QFETCH(QString, id);
    QFETCH(double, t);
    QFETCH(QString, location);
    QCOMPARE(AppRoutes::videoLocation(id, t), location);
  }
};

QTEST_GUILESS_MAIN(TestReviewClipRules)
#include "tst_review_clip_rules.moc"
