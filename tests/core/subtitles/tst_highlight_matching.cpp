/*
 * Checks how marked words get onto subtitle lines and are found in their text, and how the line
 * for a playback time is looked up. Most tables hold their cases as short strings: small readers
 * build lines or marks from them, the function under test runs, and writers turn a list of lines
 * or ranges back into text for one comparison. Marks go through the key of their word and the
 * context id of a line, while the range search works on plain text. The time lookups need lines in
 * order of their start and are tested with chosen times and against a plain scan.
 */
#include "core/subtitles/subtitle_highlight_mapper.h"
#include "core/subtitles/subtitle_line_lookup.h"
#include "core/subtitles/text_highlight.h"

#include <QStringList>
#include <QTest>

namespace {

// "c1{run=A,look up=-};c2;-" : context id (or "-" for none) and the marks a
// line starts with ("-" for a mark without label); no braces for none.
QList<SubtitleLine> linesFrom(const QString& text) {
  QList<SubtitleLine> lines;
  // Counting ids from 1 gives each line its own id and text, so lines that share a context id can
  // still be told apart.
  qint64 id = 1;
  for (const QString& part : text.split(';')) {
    SubtitleLine line;
    line.id = id++;
    line.text = "line " + QString::number(line.id);
    // Without a brace, section returns the whole part, so "c2" and "c2{x=A}" both give "c2".
    const QString context = part.section('{', 0, 0);
    if (context != "-") line.subtitleContextId = context;
    // The braces decide between an empty map and none: "c1{}" gets a map without marks, "c1"
    // leaves the field unset.
    if (part.contains('{')) {
      HighlightMap marks;
      // For "c1{run=A}" the section after the brace is "run=A}", and chopping one character leaves
      // "run=A".
      const QString inner = part.section('{', 1).chopped(1);
      for (const QString& mark : inner.split(',', Qt::SkipEmptyParts)) {
        // The key is taken as written, without normalising, so rows must give it in its final
        // form, such as "look up".
        const QString label = mark.section('=', 1);
        marks.insert(mark.section('=', 0, 0),
                     WordHighlight{label == "-" ? std::nullopt : std::optional(label)});
      }
      // Set after the loop, so that "{}" with no marks still leaves a map on the line.
      line.highlights = marks;
    }
    lines << line;
  }
  return lines;
}

// The inverse of linesFrom. Marks come out in the order of the map, and the rows with several
// write them by ascending key: "run" before "run out", "x" before "y".
QString describe(const QList<SubtitleLine>& lines) {
  QStringList parts;
  for (const auto& line : lines) {
    QString part = line.subtitleContextId.value_or("-");
    // An empty map is written as "{}", which keeps it apart from a line with no map.
    if (line.highlights) {
      QStringList marks;
      for (auto it = line.highlights->cbegin(); it != line.highlights->cend(); ++it)
        marks << it.key() + '=' + it->label.value_or("-");
      part += '{' + marks.join(',') + '}';
    }
    parts << part;
  }
  return parts.join(';');
}

// "c1|  Break   The Ice |Idioms" per mark, joined by ";"; a label "-" is none.
QList<SubtitleHighlightData> marksFrom(const QString& text) {
  QList<SubtitleHighlightData> marks;
  for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
    // Word and label are passed on untrimmed, so the blanks in "  Break   The Ice " reach the
    // mapper and normalising is left to it.
    const QString label = part.section('|', 2);
    marks << SubtitleHighlightData{part.section('|', 0, 0), part.section('|', 1, 1),
                                   label == "-" ? std::nullopt : std::optional(label)};
  }
  return marks;
}

// The end of a range is exclusive, so its length is end minus start. The start is written too,
// because the same word can occur several times.
QString rangesText(const QString& text, const QList<HighlightRange>& ranges) {
  QStringList out;
  for (const auto& r : ranges) out << text.mid(r.start, r.end - r.start) + '@' + QString::number(r.start);
  return out.join(" | ");
}

// "10-12,12.5-15" as lines sorted by start.
QList<SubtitleLine> timedLines(const QString& text) {
  // Nothing is sorted here: a row must list its lines by start, as the lookups expect. The "-"
  // separates start from end, so negative times cannot be written.
  QList<SubtitleLine> lines;
  for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
    SubtitleLine line;
    line.id = lines.size() + 1;
    line.start = part.section('-', 0, 0).toDouble();
    line.end = part.section('-', 1).toDouble();
    lines << line;
  }
  return lines;
}

}  // namespace

class TestHighlightMatching : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void keys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("trim, lower, one blank") << "  Break   The Ice "
                                            << "break the ice";
    QTest::newRow("tabs and line feeds") << "Look\t\n Up"
                                         << "look up";
    // QChar::isSpace does not count U+FEFF as a blank, so the byte order mark needs handling of
    // its own. The no-break space becomes an ordinary one.
    QTest::newRow("no-break space and BOM") << QString(QChar(0xFEFF)) + "Run" + QChar(0x00A0) + "Out"
                                            << "run out";
    // An empty key means there is no word to mark; the mapping skips such marks.
    QTest::newRow("only blanks") << " \t "
                                 << "";
    QTest::newRow("non-ASCII") << "ÉCOLE"
                               << "école";
  }

  void keys() {
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(highlightKey(text), key);
  }

  // The replace column lists context ids, separated by commas, whose lines lose their old marks
  // before the new ones are set.
  void mapping_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("expected");

    QTest::newRow("the key of a spaced phrase") << "c1;c2"
                                                << "c1|  Break   The Ice |Idioms"
                                                << ""
                                                << "c1{break the ice=Idioms};c2";
    // "Run" has the same key as "run", so the third mark overwrites Verbs with Nouns, while "run
    // out" is a key of its own.
    QTest::newRow("two words of one line, a third relabels the first")
        << "c1"
        << "c1|run|Verbs;c1|run out|Phrasal;c1|Run|Nouns"
        << ""
        << "c1{run=Nouns,run out=Phrasal}";
    QTest::newRow("a mark of no line changes nothing") << "c1;-;c2{x=A}"
                                                       << "c9|run|Verbs"
                                                       << ""
                                                       << "c1;-;c2{x=A}";
    // An id to replace clears its line even if no new mark names it. "c2" is not listed and keeps
    // its mark.
    QTest::newRow("replaced without marks: an empty map, not none") << "c1{run=A,go=B};c2{x=A}"
                                                                    << ""
                                                                    << "c1"
                                                                    << "c1{};c2{x=A}";
    // "c1" loses both run and go before go=C is set; "c2" is not replaced, so y=D joins the old
    // x=A.
    QTest::newRow("replaced lines take the new marks, others keep theirs") << "c1{run=A,go=B};c2{x=A}"
                                                                           << "c1|go|C;c2|y|D"
                                                                           << "c1"
                                                                           << "c1{go=C};c2{x=A,y=D}";
    QTest::newRow("replacing an unknown id does nothing") << "c1{run=A}"
                                                          << ""
                                                          << "c9"
                                                          << "c1{run=A}";
    QTest::newRow("a word that normalises to nothing is skipped") << "c1"
                                                                  << "c1|   |A"
                                                                  << ""
                                                                  << "c1";
    QTest::newRow("no label") << "c1"
                              << "c1|Look Up|-"
                              << ""
                              << "c1{look up=-}";
    // Clearing follows the same rule as marking: only the later line is touched, so the first
    // stays "c1" and does not become "c1{}".
    QTest::newRow("a shared context id: the later line wins") << "c1;c1"
                                                              << "c1|run|A"
                                                              << "c1"
                                                              << "c1;c1{run=A}";
  }

  void mapping() {
    QFETCH(QString, lines);
    QFETCH(QString, marks);
    QFETCH(QString, replace);
    QFETCH(QString, expected);
    QList<SubtitleLine> list = linesFrom(lines);
    // The mapper changes the list in place. QList copies on write, so this one keeps the lines as
    // they were.
    const QList<SubtitleLine> before = list;
    QSet<QString> replaceIds;
    for (const QString& id : replace.split(',', Qt::SkipEmptyParts)) replaceIds.insert(id);
    mapSubtitleHighlights(list, marksFrom(marks), replaceIds);
    QCOMPARE(describe(list), expected);
    // Copies keep every other field, and the list its length and order.
    QCOMPARE(list.size(), before.size());
    // With the old highlights put back, a line must equal its former self, so a difference in
    // another compared field shows here.
    for (qsizetype i = 0; i < list.size(); ++i)
      QCOMPARE(list[i].withHighlights(before[i].highlights), before[i]);
  }

  void ranges_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("expected");  // each range's text and start

    // Words of a phrase may have others between them, and the range covers those as well: "look it
    // up" starts at 11.
    QTest::newRow("one word between") << "She didn't look it up at all."
                                      << "look up"
                                      << "look it up@11";
    // Five words stand between "look" and "up", which is too many; the next row shows that two are
    // allowed.
    QTest::newRow("too far apart") << "look at the big red sign up there"
                                   << "look up"
                                   << "";
    QTest::newRow("two words between") << "look at the up"
                                       << "look up"
                                       << "look at the up@0";
    // Text and phrase are compared word by word, so a hyphen in the text matches the blank in the
    // phrase, and the range keeps the hyphen.
    QTest::newRow("hyphen separates") << "Well-known facts are well known"
                                      << "well known"
                                      << "Well-known@0 | well known@21";
    QTest::newRow("U+2019 separates") << QString("rock’n’roll") << "rock n roll" << QString("rock’n’roll@0");
    // The opening quote belongs to the word, so the phrase must contain it as well. The row after
    // this one shows that "tis" alone finds nothing.
    QTest::newRow("U+2018 does not") << QString("‘tis the season") << QString("‘TIS") << QString("‘tis@0");
    QTest::newRow("U+2018 stays in the word") << QString("‘tis the season") << "tis"
                                              << "";
    // The phrase contains no word, so nothing is found although "--" itself occurs in the text.
    QTest::newRow("separators only") << "a -- b"
                                     << "--"
                                     << "";
    QTest::newRow("empty text") << ""
                                << "look"
                                << "";
    // Punctuation around a word stays outside the range: "(run)" gives 6, the place of the r.
    // "rerun" and "running" are other words.
    QTest::newRow("one word, every place, case and punctuation") << "Run! (run) \"RUN\" rerun running"
                                                                 << "run"
                                                                 << "Run@0 | run@6 | RUN@12";
    // The search resumes behind the first match, at the second "look" at 9, so ranges do not
    // overlap.
    QTest::newRow("scanning goes on after a match") << "look up, look it up"
                                                    << "look up"
                                                    << "look up@0 | look it up@9";
    // The second "look" counts as a word in between. The range starts at 0, although a shorter
    // match starts at 5.
    QTest::newRow("the first match decides the start") << "look look up"
                                                       << "look up"
                                                       << "look look up@0";
    // From the first "give" four words come before "up", which fails. The search then tries the
    // following words as starts and matches at 16.
    QTest::newRow("a failed start moves one word on") << "give me a hand, give up"
                                                      << "give up"
                                                      << "give up@16";
    QTest::newRow("no partial words") << "looking upward"
                                      << "look up"
                                      << "";
    // The emoji takes two UTF-16 units and the blank one, so "look" starts at 3. QString::mid
    // counts the same way.
    QTest::newRow("UTF-16 offsets") << QString("😀 look up") << "look up"
                                    << "look up@3";
    // The long dash, the double curly quotes, the slash and the backslash all separate words. The
    // doubled backslash is a single one in the text.
    QTest::newRow("dashes and quotes")
        << QString("a—b “c” d/e\\f") << "b c d e f" << QString("b “c” d/e\\f@2");
    // Running out of text with "now" still to be found is no match; there are no ranges for part
    // of a phrase.
    QTest::newRow("the phrase ends the text") << "we take off"
                                              << "take off now"
                                              << "";
  }

  void ranges() {
    QFETCH(QString, text);
    QFETCH(QString, phrase);
    QFETCH(QString, expected);
    QCOMPARE(rangesText(text, findHighlightRanges(text, phrase)), expected);
  }

  // Lines [10-12], [12.5-15], [20-22]; and a long line that an inner one follows.
  void lookups_data() {
    // The last three columns are line positions, with -1 for none: the line containing t, the
    // first starting after t and the last starting before t.
    QTest::addColumn<QString>("lines");
    QTest::addColumn<double>("t");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("before");

    const QString three = "10-12,12.5-15,20-22";
    QTest::newRow("before the first") << three << 9.0 << -1 << 0 << -1;
    QTest::newRow("a line's start") << three << 10.0 << 0 << 1 << -1;
    QTest::newRow("inside") << three << 11.5 << 0 << 1 << 0;
    QTest::newRow("a line's end") << three << 12.0 << 0 << 1 << 0;
    QTest::newRow("a gap") << three << 12.2 << -1 << 1 << 0;
    QTest::newRow("the next start") << three << 12.5 << 1 << 2 << 0;
    QTest::newRow("a long gap") << three << 17.0 << -1 << 2 << 1;
    QTest::newRow("the last end") << three << 22.0 << 2 << -1 << 2;
    QTest::newRow("after the last") << three << 30.0 << -1 << -1 << 2;
    QTest::newRow("no lines") << "" << 5.0 << -1 << -1 << -1;
    // Past the inner line's end, the longer earlier line is not considered.
    QTest::newRow("overlap, inside both") << "0-30,5-6" << 5.5 << 1 << -1 << 1;
    QTest::newRow("overlap, only the long one") << "0-30,5-6" << 7.0 << -1 << -1 << 1;
    QTest::newRow("overlap, before the inner one") << "0-30,5-6" << 4.0 << 0 << 1 << 0;
    // Of the two lines starting at 1 the later one counts. It lasts until 5, so 3.0 is inside.
    QTest::newRow("equal starts: the last one") << "1-2,1-5,8-9" << 3.0 << 1 << 2 << 1;
  }

  void lookups() {
    QFETCH(QString, lines);
    QFETCH(double, t);
    QFETCH(int, at);
    QFETCH(int, after);
    QFETCH(int, before);
    const QList<SubtitleLine> list = timedLines(lines);
    // QCOMPARE wants the same type on both sides, hence the int columns are cast to qsizetype.
    QCOMPARE(findSubtitleIndexAt(list, t), qsizetype(at));
    QCOMPARE(findFirstSubtitleAfter(list, t), qsizetype(after));
    QCOMPARE(findLastSubtitleBefore(list, t), qsizetype(before));
  }

  // Every length from none to 40 lines, starts repeating in pairs, asked at
  // each start and end, between them and outside: the answers of a plain scan.
  void lookupsMatchAScan() {
    for (int count = 0; count <= 40; ++count) {
      QList<SubtitleLine> list;
      for (int i = 0; i < count; ++i) {
        SubtitleLine line;
        // Lines start at 0, 0, 3, 3, 6, 6 and so on. The first of a pair lasts one second and the
        // second two, which leaves a gap of a second before the next pair.
        line.start = (i / 2) * 3.0;
        line.end = line.start + 1.0 + (i % 2);
        list << line;
      }
      // Times run from -1 in half seconds to past the last end: 40 lines end at 59 and are asked
      // up to 61. Halves are exact in binary, so starts and ends are hit precisely.
      for (int step = -2; step <= count * 3 + 2; ++step) {
        const double t = step * 0.5;
        qsizetype at = -1, after = -1, before = -1;
        for (qsizetype i = 0; i < list.size(); ++i) {
          // Later lines overwrite earlier ones, so at and before end on the last match, while
          // after keeps its first.
          if (list[i].start <= t) at = i;
          if (list[i].start < t) before = i;
          if (after < 0 && list[i].start > t) after = i;
        }
        // Only the end of that last started line is tested, with no step back to an earlier one
        // that may last longer.
        if (at >= 0 && !(t <= list[at].end)) at = -1;
        // Names the count and the time in a failure, since this loop has no data rows to tell its
        // cases apart.
        const QByteArray where = QByteArray::number(count) + " lines at " + QByteArray::number(t);
        QVERIFY2(findSubtitleIndexAt(list, t) == at, where.constData());
        QVERIFY2(findFirstSubtitleAfter(list, t) == after, where.constData());
        QVERIFY2(findLastSubtitleBefore(list, t) == before, where.constData());
      }
    }
  }
};

QTEST_GUILESS_MAIN(TestHighlightMatching)
#include "tst_highlight_matching.moc"
