/*
 * Checks how subtitle and transcript records are read from JSON, how a line is written back, and
 * how font sizes map to names and pixels. One table drives most of it: each row sets a single key
 * of a record or removes it, the record's fromJson runs, and a helper such as lineField shows the
 * field as text. A FormatError shows as "fail", so values and failures share one expected column.
 * "none" stands for an absent optional and differs from an empty text. The remaining tests cover
 * toJson, the copy methods of SubtitleLine, its placeholder and the font sizes.
 */
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/subtitles/subtitle_line.h"
#include "core/subtitles/subtitle_settings_service.h"
#include "core/subtitles/transcript.h"

#include <QStringList>
#include <QTest>

#include <functional>

namespace {

QString none() { return QStringLiteral("none"); }

// T cannot be deduced from a plain function such as showWords, so those calls name it; `same` and
// `number` are already std::function objects and need no such help.
template <typename T>
QString optText(const std::optional<T>& value, std::function<QString(const T&)> show) {
  return value ? show(*value) : none();
}

// number() writes up to 6 significant digits and no trailing zeros, so 1.0 shows as 1. Table
// values must fit in that.
QString num(double value) { return QString::number(value); }

// The brackets keep an empty list, "[]", apart from an absent one, "none". '#' appears only when a
// word has an index: "Hi@1-1.5#0", but "@0-0" for a word whose only key is a null text.
QString showWords(const QList<SubtitleWord>& words) {
  QStringList out;
  for (const auto& w : words) {
    out << w.word + '@' + num(w.start) + '-' + num(w.end) +
               (w.charIndex ? '#' + QString::number(*w.charIndex) : QString());
  }
  return '[' + out.join(',') + ']';
}

// Nothing is sorted here: the tokens come out in the map's own order, so a row can check that
// order as well as the texts.
QString showTokens(const TokenMap& tokens) {
  QStringList out;
  for (const auto& [index, token] : tokens) out << QString::number(index) + ':' + token.text;
  return out.join(',');
}

QString showMwe(const MweMap& map) {
  QStringList out;
  for (const auto& [index, mwe] : map)
    out << QString::number(index) + ':' + json::text(mwe.value("text", Json()));
  return out.join(',');
}

// Marks come out in the map's order, so a row expects "look up" before "run" though its JSON has
// "run" first. An absent label shows as "none", and the word text is not shown.
QString showHighlights(const HighlightMap& marks) {
  QStringList out;
  for (auto it = marks.cbegin(); it != marks.cend(); ++it) out << it.key() + '=' + it->label.value_or(none());
  return out.join(',');
}

// The field that `key` is read into, as text.
QString lineField(const SubtitleLine& line, const QString& key) {
  const std::function<QString(const QString&)> same = [](const QString& s) { return s; };
  if (key == "id") return QString::number(line.id);
  if (key == "start") return num(line.start);
  if (key == "end") return num(line.end);
  if (key == "text") return line.text;
  if (key == "words") return optText<QList<SubtitleWord>>(line.words, showWords);
  if (key == "highlights") return optText<HighlightMap>(line.highlights, showHighlights);
  if (key == "subtitle_id") return optText(line.subtitleId, same);
  if (key == "subtitle_context_id") return optText(line.subtitleContextId, same);
  if (key == "tokens") return optText<TokenMap>(line.tokens, showTokens);
  if (key == "token_to_mwe") return optText<MweMap>(line.tokenToMwe, showMwe);
  // No row expects "?", so a key misspelled in the table fails here instead of passing unnoticed.
  return QStringLiteral("?");
}

QString wordField(const SubtitleWord& word, const QString& key) {
  if (key == "word") return word.word;
  if (key == "start") return num(word.start);
  if (key == "end") return num(word.end);
  if (key == "char_index") return word.charIndex ? QString::number(*word.charIndex) : none();
  return QStringLiteral("?");
}

QString tokenField(const NlpToken& token, const QString& key) {
  const std::function<QString(const QString&)> same = [](const QString& s) { return s; };
  const std::function<QString(const qint64&)> number = [](const qint64& n) { return QString::number(n); };
  if (key == "token_index") return QString::number(token.tokenIndex);
  if (key == "text") return token.text;
  if (key == "lemma") return optText(token.lemma, same);
  if (key == "upos") return optText(token.upos, same);
  if (key == "head") return optText(token.head, number);
  if (key == "deprel") return optText(token.deprel, same);
  return QStringLiteral("read");  // a key that is checked and dropped
}

QString transcriptField(const Transcript& t, const QString& key) {
  if (key == "id") return t.id;
  if (key == "language") return t.language;
  if (key == "format") return t.format;
  if (key == "json_payload") return QString::fromUtf8(json::dump(t.jsonPayload));
  if (key == "contexts") return QString::number(t.contexts.size());
  return QStringLiteral("read");
}

// A transcript that reads without error, so only the key a row changes can make it fail. language,
// format and created_at must be there: a row that removes one of them expects "fail".
Json transcriptBase() {
  return Json{{"id", "s1"},
              {"video_id", "v1"},
              {"language", "en"},
              {"format", "srt"},
              {"json_payload", Json::object()},
              {"alignment_status", "completed"},
              {"created_at", "2026-12-01T10:00:00Z"},
              {"updated_at", nullptr},
              {"contexts", Json::array()}};
}

}  // namespace

class TestSubtitleRecords : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each key of each record: absent, null, the right kind, other kinds, and
  // 3.0 where an integer is wanted. "fail" means the read raises FormatError.
  void readings_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");  // JSON text, or "absent"
    QTest::addColumn<QString>("expected");

    // `value` is JSON text, so a string carries its own quotes: a bare 7 is a number, a quoted one
    // is text. The bare word absent is not valid JSON and so cannot clash with a value.
    struct Row {
      const char* record;
      const char* key;
      const char* value;
      const char* expected;
    };
    // Numbers are strict one way: 3.0 is no integer, though the integer 2 will do for a time.
    // subtitle_id takes other kinds too and keeps their JSON text, so 3.0 stays "3.0". Keys of
    // token_to_mwe must read as integers to the last character: "+2" gives 2 and "03" replaces
    // "3", while "x", "1x" and "2.0" are passed over without an error, as is a value that is not
    // an object. Where a key has rows for both, null gives the same result as absent.
    const Row rows[] = {
        {"line", "id", "absent", "0"},
        {"line", "id", "null", "0"},
        {"line", "id", "7", "7"},
        {"line", "id", "-1", "-1"},
        // Past 64 bits: the largest id, never a negative one (no line).
        {"line", "id", "18446744073709551615", "9223372036854775807"},
        {"line", "id", "3.0", "fail"},
        {"line", "id", "\"7\"", "fail"},
        {"line", "id", "true", "fail"},
        {"line", "start", "absent", "0"},
        {"line", "start", "null", "0"},
        {"line", "start", "2", "2"},
        {"line", "start", "1.25", "1.25"},
        {"line", "start", "\"1.0\"", "fail"},
        {"line", "end", "[1]", "fail"},
        {"line", "text", "absent", ""},
        {"line", "text", "null", ""},
        {"line", "text", "\"Hi there\"", "Hi there"},
        {"line", "text", "5", "fail"},
        {"line", "words", "absent", "none"},
        {"line", "words", "null", "none"},
        {"line", "words", "[]", "[]"},
        {"line", "words", R"([{"word":"Hi","start":1,"end":1.5,"char_index":0},{"word":null}])",
         "[Hi@1-1.5#0,@0-0]"},
        {"line", "words", "[3]", "fail"},
        {"line", "words", "{}", "fail"},
        {"line", "words", R"([{"char_index":1.0}])", "fail"},
        {"line", "highlights", "absent", "none"},
        {"line", "highlights", R"({"run":{"label":"Verbs"},"look up":{"label":null,"word_text":"Look up"}})",
         "look up=none,run=Verbs"},
        {"line", "highlights", R"({"run":"Verbs"})", "fail"},
        {"line", "highlights", R"({"run":{"label":3}})", "fail"},
        {"line", "highlights", R"({"run":{"word_text":3}})", "fail"},
        {"line", "highlights", "[]", "fail"},
        {"line", "subtitle_id", "absent", "none"},
        {"line", "subtitle_id", "null", "none"},
        {"line", "subtitle_id", "\"s1\"", "s1"},
        {"line", "subtitle_id", "12", "12"},
        {"line", "subtitle_id", "1.5", "1.5"},
        {"line", "subtitle_id", "3.0", "3.0"},
        {"line", "subtitle_id", "false", "false"},
        {"line", "subtitle_context_id", R"({"a":[1,"b"]})", R"({"a":[1,"b"]})"},
        {"line", "subtitle_context_id", "\"ctx_1\"", "ctx_1"},
        {"line", "tokens", "absent", "none"},
        {"line", "tokens", "null", "none"},
        // A later token under an index replaces the value in the first one's place.
        {"line", "tokens",
         R"([{"token_index":2,"text":"b"},{"token_index":1,"text":"a"},{"token_index":2,"text":"c"}])",
         "2:c,1:a"},
        {"line", "tokens", R"([{"text":"x"}])", "0:x"},
        {"line", "tokens", R"([{"token_index":1.0}])", "fail"},
        {"line", "tokens", R"(["x"])", "fail"},
        {"line", "tokens", "{}", "fail"},
        {"line", "token_to_mwe", "absent", "none"},
        {"line", "token_to_mwe", R"({"3":{"text":"give up"},"x":{"text":"y"},"4":"give up"})", "3:give up"},
        {"line", "token_to_mwe",
         R"({"-1":{"text":"a"},"+2":{"text":"b"},"2.0":{"text":"c"},"1x":{"text":"d"}})", "-1:a,2:b"},
        {"line", "token_to_mwe", R"({"3":{"text":"a"},"03":{"text":"b"}})", "3:b"},
        {"line", "token_to_mwe", "[]", "fail"},

        {"word", "word", "absent", ""},
        {"word", "word", "null", ""},
        {"word", "word", "\"go\"", "go"},
        {"word", "word", "3", "fail"},
        {"word", "start", "1", "1"},
        {"word", "start", "\"1\"", "fail"},
        {"word", "end", "null", "0"},
        {"word", "char_index", "absent", "none"},
        {"word", "char_index", "null", "none"},
        {"word", "char_index", "4", "4"},
        {"word", "char_index", "4.0", "fail"},
        {"word", "char_index", "\"4\"", "fail"},

        {"token", "token_index", "absent", "0"},
        {"token", "token_index", "2", "2"},
        {"token", "token_index", "2.0", "fail"},
        {"token", "text", "null", ""},
        {"token", "text", "1", "fail"},
        {"token", "lemma", "null", "none"},
        {"token", "lemma", "\"go\"", "go"},
        {"token", "lemma", "1", "fail"},
        {"token", "upos", "\"VERB\"", "VERB"},
        {"token", "upos", "[]", "fail"},
        {"token", "head", "1", "1"},
        {"token", "head", "null", "none"},
        {"token", "head", "1.0", "fail"},
        {"token", "deprel", "\"root\"", "root"},
        {"token", "deprel", "{}", "fail"},
        {"token", "id", R"({"x":1})", "read"},
        {"token", "subtitle_context_id", "5", "read"},
        {"token", "pos", "\"NOUN\"", "read"},
        {"token", "pos", "1", "fail"},
        {"token", "xpos", "true", "fail"},
        {"token", "feats", R"({"Number":"Sing"})", "read"},
        {"token", "feats", "null", "read"},
        {"token", "feats", "\"Number=Sing\"", "fail"},
        {"token", "start_char", "1.5", "fail"},
        {"token", "end_char", "\"3\"", "fail"},
        {"token", "end_char", "3", "read"},

        {"transcript", "id", "absent", ""},
        {"transcript", "id", "12", "12"},
        {"transcript", "video_id", R"({"x":1})", "read"},
        {"transcript", "language", "absent", "fail"},
        {"transcript", "language", "null", "fail"},
        {"transcript", "language", "3", "fail"},
        {"transcript", "format", "absent", "fail"},
        {"transcript", "format", "\"vtt\"", "vtt"},
        {"transcript", "created_at", "absent", "fail"},
        {"transcript", "created_at", "5", "fail"},
        {"transcript", "json_payload", "absent", "{}"},
        {"transcript", "json_payload", "null", "{}"},
        {"transcript", "json_payload", R"({"raw":"x"})", R"({"raw":"x"})"},
        {"transcript", "json_payload", "[]", "fail"},
        {"transcript", "alignment_status", "absent", "read"},
        {"transcript", "alignment_status", "3", "fail"},
        {"transcript", "updated_at", "\"2026-12-01T10:00:00Z\"", "read"},
        {"transcript", "updated_at", "3", "fail"},
        {"transcript", "contexts", "absent", "0"},
        {"transcript", "contexts", "null", "0"},
        {"transcript", "contexts", R"([{"id":"c1","subtitle_index":0}])", "1"},
        {"transcript", "contexts", R"(["c1"])", "fail"},
        {"transcript", "contexts", "{}", "fail"},
    };
    for (const Row& row : rows) {
      // The tag names the case, as in "line id=3.0", and can be given on the command line to run
      // that row alone.
      QTest::addRow("%s %s=%s", row.record, row.key, row.value)
          << row.record << row.key << QString::fromUtf8(row.value) << QString::fromUtf8(row.expected);
    }
  }

  void readings() {
    QFETCH(QString, record);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    // Lines, words and tokens have no required key, so an empty object will do as their start.
    Json object = record == "transcript" ? transcriptBase() : Json::object();
    const std::string k = key.toStdString();
    if (value == "absent") {
      object.erase(k);
    } else {
      // Parsed outside the try block, so a typing error in the table's JSON stops the test and is
      // not taken for an expected "fail".
      object[k] = Json::parse(value.toStdString());
    }
    QString actual;
    // Only FormatError counts as "fail". Any other exception leaves the slot and ends the test in
    // failure, even in a row that expects "fail".
    try {
      if (record == "line") actual = lineField(SubtitleLine::fromJson(object), key);
      if (record == "word") actual = wordField(SubtitleWord::fromJson(object), key);
      if (record == "token") actual = tokenField(NlpToken::fromJson(object), key);
      if (record == "transcript") actual = transcriptField(Transcript::fromJson(object), key);
    } catch (const FormatError&) {
      actual = QStringLiteral("fail");
    }
    QCOMPARE(actual, expected);
  }

  void aLineIsWrittenWithItsTimingAndWordsOnly() {
    // The input fills every field that lineField knows, but highlights, subtitle and context ids,
    // tokens and token_to_mwe must be missing from the output.
    const Json in = Json::parse(R"({"id":4,"start":1,"end":2.5,"text":"Give up","words":[
        {"word":"Give","start":1,"end":1.5,"char_index":0},{"word":"up","start":1.5,"end":2.5}],
        "highlights":{"give up":{"label":"Idioms"}},"subtitle_id":"s1","subtitle_context_id":"c1",
        "tokens":[{"token_index":0,"text":"Give"}],"token_to_mwe":{"0":{"text":"Give up"}}})");
    const SubtitleLine line = SubtitleLine::fromJson(in);
    const Json expected = Json::parse(R"({"id":4,"start":1.0,"end":2.5,"text":"Give up","words":[
        {"word":"Give","start":1.0,"end":1.5,"char_index":0},{"word":"up","start":1.5,"end":2.5}]})");
    // Comparing the dumps checks more than comparing the objects: the start read as 1 must be
    // written as 1.0, and the keys must keep their order. The second word has no char_index, and
    // none is written.
    QCOMPARE(json::dump(line.toJson()), json::dump(expected));

    // Without a word list the "words" key is left out, and the untouched times are written as 0.0.
    SubtitleLine bare;
    bare.id = 2;
    bare.text = "x";
    QCOMPARE(json::dump(bare.toJson()), QByteArray(R"({"id":2,"start":0.0,"end":0.0,"text":"x"})"));
  }

  void copiesChangeOneFieldAndKeepTheOthers() {
    // Each optional field is filled, so a copy that loses one differs from what is expected.
    const SubtitleLine line =
        SubtitleLine::fromJson(Json::parse(R"({"id":4,"start":1,"end":2,"text":"Give up",
        "words":[{"word":"Give"}],"highlights":{"give":{"label":"A"}},"subtitle_id":"s1",
        "subtitle_context_id":"c1","tokens":[{"token_index":0,"text":"Give"}],
        "token_to_mwe":{"0":{"text":"Give up"}}})"));

    // `expected` starts again from `line` before each check, so the two differ in one field only.
    // As `line` is const, the copy methods must be callable without changing their source.
    SubtitleLine expected = line;
    expected.highlights = HighlightMap{{"up", WordHighlight{QString("B")}}};
    QCOMPARE(line.withHighlights(expected.highlights), expected);

    expected = line;
    expected.subtitleContextId = QString("c2");
    QCOMPARE(line.withSubtitleContextId(QString("c2")), expected);

    expected = line;
    // nullopt clears the tokens; it does not mean "leave them as they are".
    expected.tokens = std::nullopt;
    QCOMPARE(line.withTokens(std::nullopt), expected);

    expected = line;
    expected.tokenToMwe = MweMap();
    QCOMPARE(line.withTokenToMwe(MweMap()), expected);
  }

  void thePlaceholderIsNoLine() {
    const SubtitleLine none = SubtitleLine::placeholder();
    QCOMPARE(none.id, qint64(-1));
    QCOMPARE(none.start, 0.0);
    QCOMPARE(none.end, 0.0);
    QVERIFY(none.text.isEmpty());
    QVERIFY(none.isPlaceholder());
    // A placeholder is known by a negative id, not just by -1, while a missing id reads as 0 and
    // is a line. This is why the table wants a too large id held at the maximum:
    // 18446744073709551615 taken as a signed 64-bit number would be -1.
    QVERIFY(SubtitleLine::fromJson(Json::parse(R"({"id":-3})")).isPlaceholder());
    QVERIFY(!SubtitleLine::fromJson(Json::object()).isPlaceholder());
  }

  void fontSizes() {
    // The expected lists below follow this order. Nothing here finds the enum's values by itself,
    // so a new size must be added to this list and to each of those.
    const QList<SubtitleFontSize> all{SubtitleFontSize::small, SubtitleFontSize::medium,
                                      SubtitleFontSize::large};
    QStringList names, texts;
    QList<int> pixels;
    for (auto size : all) {
      names << subtitleFontSizeName(size);
      texts << toString(size);
      pixels << subtitleFontPixelSize(size);
      QVERIFY(subtitleFontSizeFromName(subtitleFontSizeName(size)) == size);
    }
    QCOMPARE(names, QStringList({"small", "medium", "large"}));
    QCOMPARE(texts,
             QStringList({"SubtitleFontSize.small", "SubtitleFontSize.medium", "SubtitleFontSize.large"}));
    QCOMPARE(pixels, QList<int>({14, 16, 18}));
    QVERIFY(!subtitleFontSizeFromName("Large"));
    QVERIFY(!subtitleFontSizeFromName(" large"));
  }
};

// Runs under QCoreApplication, so no display is needed. The moc file must follow the class,
// because Q_OBJECT stands in a source file and the generated code needs the full class.
QTEST_GUILESS_MAIN(TestSubtitleRecords)
#include "tst_subtitle_records.moc"
