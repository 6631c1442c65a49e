/*
 * Checks how SubtitleService::parseSubtitleLines turns a transcript's JSON payload into subtitle
 * lines, from a ready "subtitles" list or from "raw" SRT text. The payload and SRT tables compare
 * the result as one string made by summary(), so a failure prints whole lines. LogCapture takes
 * over the log's sink and must exist before the parse it watches. A payload of the wrong kind
 * costs the whole list and logs one warning, while SRT text that holds no cue is skipped in
 * silence. The later tests check exact times against findSubtitleIndexAt and feed in random and
 * very large text.
 */
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/subtitles/subtitle_line_lookup.h"
#include "core/subtitles/subtitle_service.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

namespace {

// "id@start-end:text[context id]" for each line, joined by " | ".
QString summary(const QList<SubtitleLine>& lines) {
  QStringList out;
  for (const auto& line : lines) {
    QString text = line.text;
    // A CR or LF left in the text shows as a visible \r or \n, so an expected string can tell a
    // kept line break from a stray CR.
    text.replace('\r', "\\r").replace('\n', "\\n");
    out << QString::number(line.id) + '@' + QString::number(line.start) + '-' + QString::number(line.end) +
               ':' + text + (line.subtitleContextId ? '[' + *line.subtitleContextId + ']' : QString());
  }
  return out.join(" | ");
}

// "0=c0;2=c2"
QHash<QString, QString> contextMap(const QString& text) {
  QHash<QString, QString> map;
  // Only the first '=' splits a pair. An empty text gives an empty map, and a position named twice
  // keeps its last value.
  for (const QString& pair : text.split(';', Qt::SkipEmptyParts))
    map.insert(pair.section('=', 0, 0), pair.section('=', 1));
  return map;
}

Transcript transcriptWith(const Json& payload) {
  Transcript t;
  t.id = "s1";
  t.language = "en";
  t.format = "srt";
  t.jsonPayload = payload;
  return t;
}

QList<SubtitleLine> parseRaw(const QString& srt) {
  Transcript t = transcriptWith(Json{{"raw", srt.toStdString()}});
  return SubtitleService::parseSubtitleLines(t, {});
}

// Captures log lines without their time stamp: "[LEVEL] Quorvane: message ...".
struct LogCapture {
  QStringList lines;
  LogCapture() {
    // The sink holds `this`, so the capture must stay where it was built: a copy or move would
    // leave the sink writing to the old object. section() drops all up to the first "] " and keeps
    // later ones, so "[time] [LEVEL] text" becomes "[LEVEL] text".
    AppLogger::setSinkForTesting([this](LogLevel, const QString& line) { lines << line.section("] ", 1); });
  }
  // The sink outlives this object unless it is replaced, and the next log line would then write
  // into a dead list.
  ~LogCapture() { AppLogger::setSinkForTesting({}); }
  QStringList matching(const QString& part) const { return lines.filter(part); }
};

}  // namespace

// Qt Test finds the tests through the private slots. A slot ending in _data fills the table for
// the slot of the same name without the ending, so the two names must change together.
class TestSubtitleParsing : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void payloads_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("contexts");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("warnings");

    const char* three = R"({"subtitles":[
        {"id":1,"start":1,"end":2,"text":"One","subtitle_context_id":"own1"},
        {"id":2,"start":2,"end":3,"text":"Two","subtitle_context_id":"own2"},
        {"id":3,"start":3,"end":4,"text":"Three"}]})";
    // The map goes by position from 0, not by id: 0 replaces own1 on id 1, position 1 has no entry
    // and keeps own2, and 2 gives id 3 its first context.
    QTest::newRow("subtitles, contexts 0 and 2") << three << "0=c0;2=c2"
                                                 << "1@1-2:One[c0] | 2@2-3:Two[own2] | 3@3-4:Three[c2]" << 0;
    QTest::newRow("subtitles, no contexts") << three << ""
                                            << "1@1-2:One[own1] | 2@2-3:Two[own2] | 3@3-4:Three" << 0;
    // The \n here are JSON escapes, which the JSON parser turns into line ends. A line read from
    // raw text takes no context, even with c0 mapped to its position.
    QTest::newRow("raw") << R"({"raw":"1\n00:00:01,000 --> 00:00:02,000\nHi"})"
                         << "0=c0"
                         << "1@1-2:Hi" << 0;
    QTest::newRow("subtitles win over raw")
        << R"({"raw":"1\n00:00:01,000 --> 00:00:02,000\nHi","subtitles":[{"id":9,"text":"Mine"}]})"
        << ""
        << "9@0-0:Mine" << 0;
    QTest::newRow("neither") << R"({"lines":[{"id":1}]})"
                             << ""
                             << "" << 0;
    QTest::newRow("empty payload") << "{}"
                                   << ""
                                   << "" << 0;
    // A null list counts as absent, whereas a null "raw" further down is a wrong kind and logs a
    // warning.
    QTest::newRow("null list") << R"({"subtitles":null})"
                               << ""
                               << "" << 0;
    QTest::newRow("subtitles not a list") << R"({"subtitles":{"id":1}})"
                                          << ""
                                          << "" << 1;
    QTest::newRow("raw not text") << R"({"raw":["1"]})"
                                  << ""
                                  << "" << 1;
    QTest::newRow("raw null") << R"({"raw":null})"
                              << ""
                              << "" << 1;
    // One bad item loses the good one before it too: the result is all lines or none, with a
    // single warning.
    QTest::newRow("an item not an object") << R"({"subtitles":[{"id":1,"text":"ok"},"two"]})"
                                           << ""
                                           << "" << 1;
    QTest::newRow("start as text loses the transcript")
        << R"({"subtitles":[{"id":1,"start":0,"end":1},{"id":2,"start":"1.0","end":2}]})"
        << ""
        << "" << 1;
    QTest::newRow("a context for a missing position") << R"({"subtitles":[{"id":1}]})"
                                                      << "5=c5"
                                                      << "1@0-0:" << 0;
  }

  void payloads() {
    QFETCH(QString, payload);
    QFETCH(QString, contexts);
    QFETCH(QString, expected);
    QFETCH(int, warnings);

    LogCapture log;
    Transcript t = transcriptWith(Json::parse(payload.toStdString()));
    QCOMPARE(summary(SubtitleService::parseSubtitleLines(t, contextMap(contexts))), expected);
    QCOMPARE(log.lines.size(), warnings);
    for (const QString& line : log.lines) {
      QVERIFY2(line.startsWith(
                   "[⚠️  WARN] Quorvane: SubtitleService: Error parsing subtitle lines\n📦 Data: error: "),
               qPrintable(line));
    }
  }

  // The mapped ids go into the transcript's own payload, which keeps them.
  void thePayloadKeepsTheMappedIds() {
    Transcript t = transcriptWith(Json::parse(R"({"subtitles":[
        {"id":1,"text":"One","subtitle_context_id":"own1"},{"id":2,"text":"Two"},{"id":3,"text":"Three"}]})"));
    SubtitleService::parseSubtitleLines(t, contextMap("0=c0;2=c2"));
    // A reference into the transcript, taken after the parse, so the checks see what the parse
    // stored there.
    const Json& list = t.jsonPayload["subtitles"];
    QVERIFY(list[0]["subtitle_context_id"] == Json("c0"));
    QVERIFY(!list[1].contains("subtitle_context_id"));
    QVERIFY(list[2]["subtitle_context_id"] == Json("c2"));
    // A second reading without the map still finds them.
    QCOMPARE(summary(SubtitleService::parseSubtitleLines(t, {})),
             "1@0-0:One[c0] | 2@0-0:Two | 3@0-0:Three[c2]");
  }

  void srt_data() {
    QTest::addColumn<QString>("srt");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain")
        << "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n"
        << "1@1-2.5:Hello | 2@3-4:World";
    // CRLF and a lone CR are line ends: each file reads like its LF twin.
    const QString twoCues =
        "1\n00:00:01,000 --> 00:00:02,000\nFirst line\nSecond line\n\n2\n00:00:03,000 --> 00:00:04,000\nLast\n";
    const QString twoCuesRead = "1@1-2:First line\\nSecond line | 2@3-4:Last";
    QTest::newRow("LF") << twoCues << twoCuesRead;
    // The mark stands right before the first cue's number, and that cue must still be read. The
    // inner QString is a copy, since replace() changes the string it is called on.
    QTest::newRow("BOM and CRLF") << QString(QChar(0xFEFF)) + QString(twoCues).replace("\n", "\r\n")
                                  << twoCuesRead;
    QTest::newRow("lone CR") << QString(twoCues).replace('\n', '\r') << twoCuesRead;
    QTest::newRow("mixed line ends")
        << "1\r00:00:01,000 --> 00:00:02,000\r\nFirst line\nSecond line\r\r\n2\n00:00:03,000 --> "
           "00:00:04,000\r\nLast\r"
        << twoCuesRead;
    // A blank line of CRs only still separates cues.
    QTest::newRow("CR blank line between LF cues")
        << "1\n00:00:01,000 --> 00:00:02,000\nA\r\r2\n00:00:03,000 --> 00:00:04,000\nB"
        << "1@1-2:A | 2@3-4:B";
    QTest::newRow("points instead of commas") << "1\n00:00:01.500 --> 00:00:03.000\nDot"
                                              << "1@1.5-3:Dot";
    QTest::newRow("no space around the arrow") << "1\n00:00:01,000-->00:00:02,000\nTight"
                                               << "1@1-2:Tight";
    QTest::newRow("text around the times") << "1\nat 00:00:01,000 -->  00:00:02,000 X:1 Y:2\nPos"
                                           << "1@1-2:Pos";
    // The middle block has no number line and is skipped. Ids count the cues that are kept, so the
    // one numbered 3 gets id 2.
    QTest::newRow("no number line, ids without gaps")
        << "1\n00:00:01,000 --> 00:00:02,000\nA\n\n00:00:03,000 --> 00:00:04,000\nB\n\n"
           "3\n00:00:05,000 --> 00:00:06,000\nC"
        << "1@1-2:A | 2@5-6:C";
    QTest::newRow("one-digit hours")
        << "1\n0:00:01,000 --> 0:00:02,000\nNo\n\n2\n00:00:03,000 --> 00:00:04,000\nYes"
        << "1@3-4:Yes";
    // After the arrow only two digits may stand before the colon, so the end "100:" cannot match
    // and the cue is dropped.
    QTest::newRow("three-digit hours on both sides") << "1\n100:00:00,000 --> 100:00:05,000\nNo"
                                                     << "";
    // The match starts at the start's second digit: hours 00.
    QTest::newRow("three-digit hours on the start only") << "1\n100:00:00,000 --> 00:00:05,000\nYes"
                                                         << "1@0-5:Yes";
    QTest::newRow("a cue without text")
        << "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB"
        << "1@1-2: | 2@3-4:B";
    // The file's 7 is not used: the id is a count from 1.
    QTest::newRow("a cue of two lines only") << "7\n00:00:01,000 --> 00:00:02,000"
                                             << "1@1-2:";
    // Minutes and seconds are not held below 60: 75 * 60 + 90.25 = 4590.25, and 3600 + 61 = 3661.
    QTest::newRow("minutes and seconds of 60 and more") << "1\n00:75:90,250 --> 01:00:61,000\nOdd"
                                                        << "1@4590.25-3661:Odd";
    QTest::newRow("blank lines with spaces and several in a row")
        << "\n\n1\n00:00:01,000 --> 00:00:02,000\nA\n \t\n\n  \n2\n00:00:03,000 --> 00:00:04,000\n  B  \n\n\n"
        << "1@1-2:A | 2@3-4:B";
    QTest::newRow("file order, not time order")
        << "1\n00:00:05,000 --> 00:00:06,000\nLater\n\n2\n00:00:01,000 --> 00:00:02,000\nEarlier"
        << "1@5-6:Later | 2@1-2:Earlier";
    QTest::newRow("a lone arrow") << "-->"
                                  << "";
    QTest::newRow("only a number") << "1"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
    // U+0661 is a digit to QChar::isDigit, yet a time takes only 0 to 9, so this cue is skipped.
    QTest::newRow("Unicode digits are no digits")
        << QString("1\n00:00:0") + QChar(0x0661) + ",000 --> 00:00:02,000\nNo"
        << "";
  }

  void srt() {
    QFETCH(QString, srt);
    QFETCH(QString, expected);
    LogCapture log;
    QCOMPARE(summary(parseRaw(srt)), expected);
    QCOMPARE(log.lines, QStringList());
  }

  // A time reads as its whole milliseconds over 1000, so a line is found at
  // its own start and end, as a position of `ms / 1000.0` gives them.
  void exactTimes_data() {
    QTest::addColumn<int>("ms");
    QTest::addColumn<bool>("isStart");
    for (int ms : {4560, 2720, 1128, 1118}) {
      QTest::addRow("start %d", ms) << ms << true;
      QTest::addRow("end %d", ms) << ms << false;
    }
    QTest::addRow("start of hours") << 3723004 << true;
    QTest::addRow("end of hours") << 3723004 << false;
  }
  void exactTimes() {
    QFETCH(int, ms);
    QFETCH(bool, isStart);
    const auto time = [](int t) {
      return QString::asprintf("%02d:%02d:%02d,%03d", t / 3600000, t / 60000 % 60, t / 1000 % 60, t % 1000);
    };
    const int start = isStart ? ms : ms - 1000;
    const int end = isStart ? ms + 1000 : ms;
    const QList<SubtitleLine> lines = parseRaw("1\n" + time(start) + " --> " + time(end) + "\nLine");
    QCOMPARE(lines.size(), 1);
    // Compared with == because QCOMPARE allows doubles a small difference. 17 digits are enough to
    // tell two neighbouring doubles apart in the message.
    QVERIFY2(lines[0].start == start / 1000.0, qPrintable(QString::number(lines[0].start, 'g', 17)));
    QVERIFY2(lines[0].end == end / 1000.0, qPrintable(QString::number(lines[0].end, 'g', 17)));
    QCOMPARE(findSubtitleIndexAt(lines, ms / 1000.0), qsizetype(0));
    QCOMPARE(findSubtitleIndexAt(lines, (isStart ? ms - 1 : ms + 1) / 1000.0), qsizetype(-1));
  }

  // No input hangs or crashes the reader; anything not a cue is skipped.
  void hostileInputs() {
    LogCapture log;
    QRandomGenerator random(25);
    QByteArray junk(1 << 20, Qt::Uninitialized);
    // fillRange counts 32-bit numbers: 1048576 / 4 = 262144 of them cover the whole uninitialized
    // buffer. The size must stay a multiple of 4.
    random.fillRange(reinterpret_cast<quint32*>(junk.data()), junk.size() / 4);
    QCOMPARE(parseRaw(QString::fromUtf8(junk)).size(), 0);

    QCOMPARE(parseRaw(QString("\n").repeated(10000)).size(), 0);
    QCOMPARE(parseRaw(QString("\n \r\n").repeated(10000) + "1\n00:00:01,000 --> 00:00:02,000\nA").size(), 1);
    // The times match all along this one line, but it has no number line above it, so there is no
    // cue.
    QCOMPARE(parseRaw(QString("00:00:01,000 --> ").repeated(20000)).size(), 0);

    // 50 MB in one block after a cue, and 5 MB of small cues.
    const QString cue = "1\n00:00:01,000 --> 00:00:02,000\nsome words of text\n\n";
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(parseRaw(cue + QString("word ").repeated(10 * 1024 * 1024)).size(), 1);
    // restart() also sets the timer back to zero, so the next figure includes building the 5 MB
    // text. The times are printed, not checked.
    qInfo("50 MB block read in %lld ms", timer.restart());
    // Whole division: the cue has 52 characters, so 5242880 / 52 gives 100824 copies, and the
    // check below gets the same number back.
    const QString cues = cue.repeated(5 * 1024 * 1024 / cue.size());
    QCOMPARE(parseRaw(cues).size(), cues.size() / cue.size());
    qInfo("5 MB of cues read in %lld ms", timer.elapsed());
    QCOMPARE(log.lines, QStringList());
  }
};

QTEST_GUILESS_MAIN(TestSubtitleParsing)
#include "tst_subtitle_parsing.moc"
