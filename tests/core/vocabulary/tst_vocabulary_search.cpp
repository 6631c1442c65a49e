// The search of the vocabulary panels: which step finds a line and what it
// shows, over lines with and without expressions; and the time label.
#include "core/base/json.h"
#include "core/vocabulary/vocabulary_search.h"

#include <QTest>

#include <limits>

using namespace vocabulary;

namespace {

// A line with `text`; "|"-separated expression texts become its expression
// map in that order (one token each); "-" is a line without a map.
SubtitleLine lineOf(const QString& text, const QString& expressions) {
  // The tokens merely number the expressions 0, 1, 2 to give them an order: "Give it up|give up"
  // becomes tokens 0 and 1.
  SubtitleLine line;
  line.text = text;
  // Leaves before the map is set. An empty string would be different: it gives the line a map with
  // no entries.
  if (expressions == QLatin1String("-")) return line;
  QList<MweMap::Entry> entries;
  qint64 token = 0;
  for (const QString& expression : expressions.split('|', Qt::SkipEmptyParts)) {
    entries.push_back({token++, Json{{"text", expression.toStdString()}, {"mwe_type", "phrasal_verb"}}});
  }
  line.tokenToMwe = MweMap::fromEntries(entries);
  return line;
}

// Written by its code because it cannot be told from an ordinary blank in the source.
const QChar kNoBreakSpace(0x00A0);

}  // namespace

// The letters in the row names are the steps of the search: a looks for the whole query inside a
// single word, b for the query's words in order within a stored expression, and c for them in
// order within the line. Step b goes before c, and a query of one word ends after a.
class TestVocabularySearch : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void search_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expressions");
    QTest::addColumn<QString>("expected");  // "<none>" for no hit

    const QString none = QStringLiteral("<none>");
    // Case is ignored, and the result is the line's own word with its punctuation, not the query.
    QTest::newRow("a: first word holding the needle, as written") << "run"
                                                                  << "Running, running!"
                                                                  << "-"
                                                                  << "Running,";
    QTest::newRow("a: needle of two words is no single word; c finds it") << "look up"
                                                                          << "Look up the word"
                                                                          << "-"
                                                                          << "Look up";
    // The match runs from the first "look" to the last "up" after it. The nearer "up," does not
    // end it, so all six words are returned.
    QTest::newRow("c: first query word to the last later match") << "look up"
                                                                 << "Look up, then look it up"
                                                                 << "-"
                                                                 << "Look up, then look it up";
    QTest::newRow("b: two words match first and last of a longer expression")
        << "take off"
        << "Please take something off the shelf"
        << "take something off"
        << "take something off";
    // The capital shows which step answered: the stored expression is "Take off", while the line
    // itself has "take off".
    QTest::newRow("b: equal forms give the stored text") << "take off"
                                                         << "The plane will take off soon"
                                                         << "Take off"
                                                         << "Take off";
    // The second expression equals the query, but the first already holds "give" and "up" in order
    // and wins by its place in the map.
    QTest::newRow("b before c, expressions in map order") << "give up"
                                                          << "Never give up, they give it up"
                                                          << "Give it up|give up"
                                                          << "Give it up";
    // No word of the line equals "known", since "well-known" is one word. The expected text is the
    // query's words joined by a blank, the same fallback that operations() expects for "Say it
    // up".
    QTest::newRow("c: a word that loses its hyphen is no word of the line") << "known fact"
                                                                            << "It is a well-known fact"
                                                                            << "-"
                                                                            << "known fact";
    // Even a stored expression equal to the query does not help here. The next row finds the same
    // accented word on its own, because step a only looks for the needle inside a word.
    QTest::newRow("accented query never matches b or c") << "está bien"
                                                         << "Todo está bien"
                                                         << "está bien" << none;
    QTest::newRow("accented word matches by substring") << "está"
                                                        << "Todo está bien"
                                                        << "-"
                                                        << "está";
    QTest::newRow("blanks find nothing") << "   "
                                         << "a b c"
                                         << "-" << none;
    QTest::newRow("three words in order among the expression's") << "look forward to"
                                                                 << "I look forward very much to it"
                                                                 << "look forward very much to"
                                                                 << "look forward very much to";
    // Three query words cannot be found in order among the two words of the stored expression.
    QTest::newRow("q not below m: no variation, c fails too") << "lift off now"
                                                              << "Lift-off!"
                                                              << "lift off" << none;
    // Read as a regular expression, this query could match the empty text in any line, so it has
    // to be compared character by character.
    QTest::newRow("pattern characters are text") << "(a+b)*c?"
                                                 << "Solve (a+b)*c? now"
                                                 << "-"
                                                 << "(a+b)*c?";
    QTest::newRow("a dot is a dot") << "."
                                    << "Wait what"
                                    << "-" << none;
    QTest::newRow("a backslash and a bracket") << "\\[x"
                                               << "C:\\[x]\\y"
                                               << "-"
                                               << "C:\\[x]\\y";
    // Tab and no-break space both separate words, and the words found are joined again with
    // ordinary blanks.
    QTest::newRow("a tab in the query, a no-break space in the line")
        << "look\tup" << QStringLiteral("Look") + kNoBreakSpace + "up the word"
        << "-"
        << "Look up";
    // The stored expression contains the query, but expressions are not consulted for a single
    // word.
    QTest::newRow("one query word skips b and c") << "off"
                                                  << "Nothing here"
                                                  << "off" << none;
    // Punctuation is dropped from the line's words but not from the query's, so "look," equals no
    // word.
    QTest::newRow("a query word with punctuation never matches in order") << "look, up"
                                                                          << "look up"
                                                                          << "-" << none;
    // The word in the line goes on after a zero-width non-joiner, which does not split it, so the
    // whole word is returned.
    QTest::newRow("Persian by substring") << "کتاب"
                                          << "این کتاب‌ها خوب است"
                                          << "-"
                                          << "کتاب‌ها";
  }

  void search() {
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(QString, expressions);
    QFETCH(QString, expected);
    const TranscriptSearch transcript(QList<SubtitleLine>{lineOf(text, expressions)});
    const QList<SearchHit> hits = transcript.search(SearchQuery::from(query));
    // The list may be empty, in which case first() must not be called.
    QCOMPARE(hits.isEmpty() ? QStringLiteral("<none>") : hits.first().matchedText, expected);
    QVERIFY(hits.size() <= 1);
  }

  // Hits keep the lines' order, one per line, and say which line.
  void hitsPerLine() {
    const TranscriptSearch transcript(QList<SubtitleLine>{lineOf("Run, run", "-"), lineOf("walk", "-"),
                                                          lineOf("They ran", "-"), lineOf("RUNNER", "-")});
    // The blanks around the query and its capitals must not matter. "Run, run" gives one hit with
    // its first word, and "RUNNER" keeps index 3, its place among all lines and not among the
    // hits.
    const QList<SearchHit> hits = transcript.search(SearchQuery::from(" RUN "));
    QCOMPARE(hits.size(), 2);
    QCOMPARE(hits[0].index, 0);
    QCOMPARE(hits[0].matchedText, QStringLiteral("Run,"));
    QCOMPARE(hits[1].index, 3);
    QCOMPARE(hits[1].matchedText, QStringLiteral("RUNNER"));
    // A thousand characters of query find nothing and do not fail.
    QVERIFY(transcript.search(SearchQuery::from(QString(1000, 'r'))).isEmpty());
  }

  // The operations on their own, where the panel's steps never reach.
  void operations() {
    QVERIFY(!_wordsAppearInOrder({"a", "b"}, {}));
    // The first list holds the line's words, the second the words looked for. A single word has to
    // match exactly; from two on, punctuation at the end of the line's words is ignored.
    QVERIFY(_wordsAppearInOrder({"a", "b"}, {"b"}));
    QVERIFY(!_wordsAppearInOrder({"a", "b."}, {"b"}));  // one word: exact only
    QVERIFY(_wordsAppearInOrder({"x", "a.", "y", "b!"}, {"a", "b"}));
    QVERIFY(!_wordsAppearInOrder({"b", "a"}, {"a", "b"}));
    QVERIFY(_matchesMweVariation("take off", "take it off"));
    // A variation must have more words than the query, so equal texts do not count as one.
    QVERIFY(!_matchesMweVariation("take off", "take off"));
    QVERIFY(!_matchesMweVariation("take off", "take it out"));
    QVERIFY(!_matchesMweVariation("look to forward", "look forward very much to"));
    // "look" is not in the line, so the query comes back in lower case. In the next case only the
    // second word is missing, and the word that was found is returned as written.
    QCOMPARE(_findPhraseInSubtitle("Say it up", {"LOOK", "up"}), QStringLiteral("look up"));
    QCOMPARE(_findPhraseInSubtitle("Look, there", {"look", "up"}), QStringLiteral("Look,"));
  }

  void formatTime_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "00:00";
    QTest::newRow("just under a minute") << 59.99 << "00:59";
    QTest::newRow("minutes and seconds") << 125.7 << "02:05";
    // 3725 seconds are 62 × 60 + 5, and the fraction is cut, as it is for 59.99.
    QTest::newRow("minutes do not wrap at an hour") << 3725.4 << "62:05";
    // Starts from outside take the seek's clamp: at most the longest time the
    // player's clock holds, never below zero.
    QTest::newRow("1e13 s") << 1e13 << "76861433640:27";
    QTest::newRow("1e16 s") << 1e16 << "76861433640:27";
    QTest::newRow("the largest double") << std::numeric_limits<double>::max() << "76861433640:27";
    QTest::newRow("negative") << -75.5 << "00:00";
    // Comparisons with NaN are false, so a plain limit on both sides might let it through; it has
    // to end at zero.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "00:00";
  }

  void formatTime() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(_formatTime(seconds), text);
  }
};

// Provides an application object without a window system, which is enough for tests that only work
// on text and numbers.
QTEST_GUILESS_MAIN(TestVocabularySearch)
#include "tst_vocabulary_search.moc"
