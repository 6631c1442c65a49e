/*
 * Tests how a pasted AI answer is cut out of its surrounding text, decoded and checked against the
 * word-details structure. Parsing rows feed raw text to parseAiWordDetails(), while schema rows
 * hand ready values to validateAiWordDetails(). Most start from the one valid answer in the
 * fixtures and damage it in a single place. Failures arrive as FormatException, and outcomeOf()
 * reduces them to their bare message so that a row can compare text.
 */
#include "core/ai/ai_word_details.h"
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "support/core/ai_fixtures.h"

#include <QTest>

namespace {

// "ok" when the call returns, else the bare message of its FormatException.
template <typename Call>
QString outcomeOf(Call call) {
  try {
    call();
    return QStringLiteral("ok");
  } catch (const FormatException& error) {
    // Other exception types are not caught here, so a decoder error that was not translated into a
    // FormatException fails the test instead of passing as a message.
    return error.message();
  }
}

QString validText() { return QString::fromStdString(validWordDetails().dump(2)); }

// nested(2) gives "[[]]": balanced lists, so only their depth can be at fault.
QString nested(int depth) { return QString(depth, '[') + QString(depth, ']'); }

}  // namespace

class TestAiWordDetails : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void formatExceptionTextForm() {
    const FormatException error(QStringLiteral("Invalid AI example"));
    QCOMPARE(error.message(), QString("Invalid AI example"));
    // message() is bare while exceptionText() puts the type name in front. The form taking an
    // exception_ptr has to give the same text as the one taking the exception.
    QCOMPARE(exceptionText(error), QString("FormatException: Invalid AI example"));
    QCOMPARE(exceptionText(std::make_exception_ptr(error)), QString("FormatException: Invalid AI example"));
    // Still a FormatError for the code that catches those.
    bool caught = false;
    try {
      throw FormatException(QStringLiteral("x"));
    } catch (const FormatError&) {
      caught = true;
    }
    QVERIFY(caught);
  }

  // Each row: what the user copied -> "ok" or the message. No message may
  // carry a piece of the text: every failing row holds "SECRET".
  void parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString valid = validText();
    // The same answer on a single line, for rows that embed it in other text.
    const QString object = QString::fromStdString(validWordDetails().dump());

    QTest::newRow("blanks") << " \n\t  "
                            << "The copied AI response is empty";
    // Both braces are present, but no closing one follows the opening one, so there is no span to
    // cut out.
    QTest::newRow("closing brace before opening") << "SECRET } x {"
                                                  << "Copied text does not contain a JSON object";
    QTest::newRow("no brace") << "SECRET words only"
                              << "Copied text does not contain a JSON object";
    // The language tag is matched regardless of case, and the first block is used. Reading the
    // second one would fail the schema check.
    QTest::newRow("two fences, JSON in upper case")
        << "Here:\n```JSON\n" + valid + "\n```\nand also\n```json\n{\"SECRET\": 1}\n```"
        << "ok";
    QTest::newRow("fence without a language") << "```\n" + valid + "```"
                                              << "ok";
    QTest::newRow("prose before and after a bare object")
        << "Sure! Here it is: " + valid + "\nHope that helps."
        << "ok";
    // Without a fence the text is taken from the first "{" to the last "}", so the prose up to
    // "{smile}" belongs to it and the parser stops where SECRET begins.
    QTest::newRow("a brace in the prose after the object") << valid + "\nSECRET {smile}"
                                                           << "Invalid JSON at line 51, column 1";
    QTest::newRow("unclosed fence falls back to braces") << "```json\n" + valid << "ok";
    // Once a fence is found its whole content has to be JSON; the search for braces is not tried
    // inside it.
    QTest::newRow("prose inside the fence") << "```json\nSECRET here: " + object + "\n```"
                                            << "Invalid JSON at line 1, column 1";
    QTest::newRow("syntax error on a later line") << "```json\n{\n  \"a\": 1,\n  SECRET\n}\n```"
                                                  << "Invalid JSON at line 3, column 3";
    // SECRET is the eighth character. The two Persian letters take two bytes each in UTF-8, so
    // counting bytes would report column 10.
    QTest::newRow("column counts characters") << "{\"یخ\": SECRET}"
                                              << "Invalid JSON at line 1, column 8";
    QTest::newRow("fence holding a number") << "```\n42\n```"
                                            << "AI response must be a JSON object";
    QTest::newRow("fenced list") << "```json\n[" + object + "]\n```"
                                 << "AI response must be a JSON object";
    // 64 levels are still decoded, and the value is then refused for being a list. One level more,
    // in the next row, is refused for its depth.
    QTest::newRow("64 levels decode") << "```" + nested(64) + "```"
                                      << "AI response must be a JSON object";
    QTest::newRow("65 levels refused") << "```" + nested(65) + "```"
                                       << "AI response is nested too deeply";
    // The lists are never closed, yet the message is about depth: the limit applies before the
    // missing brackets are noticed, so the decoder does not follow the nesting down.
    QTest::newRow("100,000 open lists") << "{\"SECRET\": " + QString(100000, '[') + "}"
                                        << "AI response is nested too deeply";
    // 1e400 is well-formed JSON but too large for a double, so it gets a message of its own
    // without a line and column.
    QTest::newRow("number beyond a double") << "{\"detected_term\": 1e400, \"SECRET\": 1}"
                                            << "Copied text is not valid AI word details";
    QTest::newRow("NUL character") << QString("{\"SECRET\": ") + QChar(0) + "}"
                                   << "Invalid JSON at line 1, column 12";
    // The bytes before the "{" are dropped with the rest of the surrounding text, so the brace is
    // column 1 and the first bad character column 2.
    QTest::newRow("binary junk") << QString::fromLatin1("\x01\x02{\x7f\xfeSECRET}\x03")
                                 << "Invalid JSON at line 1, column 2";
    // With no brace anywhere, the search for braces would have reported a missing object. The
    // syntax error shows that the run of backquotes was taken as a fence with content.
    QTest::newRow("ten thousand backquotes") << QString(10000, '`') << "Invalid JSON at line 1, column 1";
    QTest::newRow("a megabyte of prose") << QString(1 << 20, 'a') + " SECRET"
                                         << "Copied text does not contain a JSON object";
    // The fence is never closed and over a million blanks follow it. A search that starts again at
    // each blank would need time growing with the square of the length.
    QTest::newRow("a megabyte of blanks in an open fence") << "```SECRET" + QString(1 << 20, ' ') + "x"
                                                           << "Copied text does not contain a JSON object";
    // The first field is present and valid, so the check stops at the next one and names the
    // field, not its content.
    QTest::newRow("schema break") << "{\"detected_term\": \"SECRET\"}"
                                  << "Invalid AI field: expression_type";
  }

  void parse() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString outcome = outcomeOf([&] { parseAiWordDetails(text); });
    QCOMPARE(outcome, expected);
    QVERIFY(!outcome.contains(QStringLiteral("SECRET")));
  }

  // The first fenced block wins, duplicated keys keep the last value, and
  // extra keys come back in their place.
  void parsedAnswerKeepsEveryKey() {
    Json answer = validWordDetails();
    answer["id"] = "r1";
    answer["feedback"] = nullptr;
    answer["notes"] = Json{{"deep", Json::array({1, 2.5, "x"})}};
    // The second block is an empty object that would fail validation, so getting the answer back
    // proves that the first block was read.
    const QString text = "```json\n" + QString::fromStdString(answer.dump()) + "\n```\n```json\n{}\n```";
    QVERIFY(parseAiWordDetails(text) == answer);

    // mid(1) drops the answer's own "{", so its keys follow the added one and detected_term occurs
    // twice in a single object.
    const QString duplicated =
        "{\"detected_term\": \"first\", " + QString::fromStdString(answer.dump()).mid(1);
    QVERIFY(parseAiWordDetails(duplicated)["detected_term"] == "break the ice");
  }

  // A broken character pasted inside a text value: it reads as U+FFFD and
  // every character around it stays as pasted.
  void loneSurrogates_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("expected");
    // The first code unit of the high range and the first of the low range. Either one alone is
    // not a character and has no valid UTF-8 form.
    const QChar high(0xD800);
    const QChar low(0xDC00);
    const QChar replacement(0xFFFD);
    QTest::newRow("high half before a letter") << QString("a") + high + "b" << QString("a") + replacement + "b";
    // The half stands directly before the closing quote. Code that takes the next unit as its
    // partner would swallow the quote and break the JSON.
    QTest::newRow("high half before the closing quote") << QString("a") + high << QString("a") + replacement;
    QTest::newRow("low half alone") << QString("a") + low + "b" << QString("a") + replacement + "b";
    QTest::newRow("a whole pair stays") << QString("a") + QChar(0xD83D) + QChar(0xDE00) + "b"
                                        << QString("a") + QChar(0xD83D) + QChar(0xDE00) + "b";
  }

  void loneSurrogates() {
    QFETCH(QString, term);
    QFETCH(QString, expected);
    QString text = QString::fromStdString(validWordDetails().dump());
    const QString marker = QStringLiteral("\"break the ice\"");
    // Without a match indexOf() would return -1 and the replacement below would have no valid
    // position.
    QVERIFY(text.contains(marker));
    // Replaces the first occurrence only, quotes included; the last check relies on that being the
    // value of detected_term.
    text.replace(text.indexOf(marker), marker.size(), '"' + term + '"');
    Json parsed;
    QCOMPARE(outcomeOf([&] { parsed = parseAiWordDetails(text); }), QString("ok"));
    QCOMPARE(json::toQ(parsed["detected_term"].get<std::string>()), expected);
  }

  // Single breaks of a valid answer (RFC 6902 patches) -> "ok" or the message.
  void schema_data() {
    QTest::addColumn<QString>("patch");
    QTest::addColumn<QString>("expected");
    const QString example = QString::fromStdString(validWordDetails()["examples"][0].dump());
    const char* three = "AI response must contain exactly 3 examples";

    QTest::newRow("valid") << "[]"
                           << "ok";
    QTest::newRow("two examples") << R"([{"op":"remove","path":"/examples/2"}])" << three;
    // In a JSON patch the index "-" means the place after the last element, so this appends a
    // fourth example.
    QTest::newRow("four examples") << R"([{"op":"add","path":"/examples/-","value":)" + example + "}]"
                                   << three;
    QTest::newRow("examples missing") << R"([{"op":"remove","path":"/examples"}])" << three;
    QTest::newRow("examples an object") << R"([{"op":"replace","path":"/examples","value":{}}])" << three;
    QTest::newRow("an example as text") << R"([{"op":"replace","path":"/examples/1","value":"x"}])"
                                        << "Invalid AI example";
    QTest::newRow("example without translation list")
        << R"([{"op":"remove","path":"/examples/2/translation_bold_terms"}])"
        << "Invalid AI field: translation_bold_terms";
    // The type is compared with the allowed values exactly, capitals included. A value that is not
    // a text, as in the next row, is reported as a bad field instead.
    QTest::newRow("type Idiom") << R"([{"op":"replace","path":"/expression_type","value":"Idiom"}])"
                                << "Invalid AI expression type";
    QTest::newRow("type a number") << R"([{"op":"replace","path":"/expression_type","value":3}])"
                                   << "Invalid AI field: expression_type";
    QTest::newRow("bold term a number") << R"([{"op":"replace","path":"/definition/bold_terms","value":[1]}])"
                                        << "Invalid AI field: bold_terms";
    QTest::newRow("bold terms missing") << R"([{"op":"remove","path":"/definition/bold_terms"}])"
                                        << "Invalid AI field: bold_terms";
    // The list has to be there and hold only texts, but it may be empty.
    QTest::newRow("bold terms empty") << R"([{"op":"replace","path":"/definition/bold_terms","value":[]}])"
                                      << "ok";
    // Both fields are gone and only the first is reported, so the order of the checks decides
    // which message the user sees.
    QTest::newRow("first check wins")
        << R"([{"op":"remove","path":"/detected_term"},{"op":"remove","path":"/examples"}])"
        << "Invalid AI field: detected_term";
    QTest::newRow("null definition text") << R"([{"op":"replace","path":"/definition/text","value":null}])"
                                          << "Invalid AI field: text";
    QTest::newRow("definition a list") << R"([{"op":"replace","path":"/definition","value":[]}])"
                                       << "Invalid AI field: definition";
    QTest::newRow("sentence a text") << R"([{"op":"replace","path":"/translation/sentence","value":"s"}])"
                                     << "Invalid AI field: sentence";
    QTest::newRow("sentence english missing") << R"([{"op":"remove","path":"/translation/sentence/english"}])"
                                              << "Invalid AI field: english";
    // Presence and type are checked, not content, so an empty text is accepted.
    QTest::newRow("empty strings pass") << R"([{"op":"replace","path":"/detected_term","value":""}])"
                                        << "ok";
  }

  void schema() {
    QFETCH(QString, patch);
    QFETCH(QString, expected);
    // patch() returns a changed copy. Removing or replacing a path that does not exist throws, so
    // a mistyped row cannot end up testing the intact answer.
    const Json value = validWordDetails().patch(Json::parse(patch.toStdString()));
    QCOMPARE(outcomeOf([&] { validateAiWordDetails(value); }), expected);
  }

  void schemaTopLevel() {
    QCOMPARE(outcomeOf([] { validateAiWordDetails(Json::array({validWordDetails()})); }),
             QString("AI response must be a JSON object"));
    QCOMPARE(outcomeOf([] { validateAiWordDetails(Json("text")); }),
             QString("AI response must be a JSON object"));
    Json answer = validWordDetails();
    answer["id"] = "r7";
    answer["feedback"] = "like";
    // On success the checked value comes back whole, including the id and feedback keys that the
    // schema does not ask for.
    QVERIFY(validateAiWordDetails(answer) == answer);
  }
};

QTEST_GUILESS_MAIN(TestAiWordDetails)
#include "tst_ai_word_details.moc"
