/*
 * Pins down how the strict readers turn one key of a JSON object into a typed value, and when they
 * refuse it with a FormatError. Each row names a kind of reader; reader() turns that name into a
 * function that reads "k" and gives the result as text, so that kinds() can compare all kinds in
 * one way. A refusal is turned into text as well, marked by "!", and goes through the same
 * comparison. Defaults are not part of the table and have a slot of their own.
 */
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/strict_json.h"

#include <QTest>

#include <functional>

namespace {

using Read = std::function<QString(const Json&)>;

QString shown(const std::optional<QString>& v) { return v ? *v : QStringLiteral("<none>"); }
template <typename T>
QString shown(const std::optional<T>& v) {
  if (!v) return QStringLiteral("<none>");
  // bool has to be asked first: it is an integral type too, and the next branch would take it and
  // lose the words true and false.
  if constexpr (std::is_same_v<T, bool>) {
    return *v ? QStringLiteral("true") : QStringLiteral("false");
  } else if constexpr (std::is_integral_v<T>) {
    return QString::number(*v);
  } else {
    // 17 significant digits tell any two doubles apart, and the g form drops trailing zeros, so
    // 3.0 shows as 3 and 2.5 as 2.5.
    return QString::number(*v, 'g', 17);
  }
}

// A kind not named here falls through to the object list at the end, so a misspelled kind in a row
// is read as that one instead of being reported.
Read reader(const QString& kind) {
  if (kind == "text") return [](const Json& o) { return shown(strict::text(o, "k")); };
  if (kind == "requiredText") return [](const Json& o) { return strict::requiredText(o, "k"); };
  if (kind == "textForm") return [](const Json& o) { return shown(strict::textForm(o, "k")); };
  if (kind == "jsonText") return [](const Json& o) { return shown(strict::jsonText(o, "k")); };
  if (kind == "flag") return [](const Json& o) { return shown(strict::flag(o, "k")); };
  if (kind == "number") return [](const Json& o) { return shown(strict::number(o, "k")); };
  if (kind == "integer") return [](const Json& o) { return shown(strict::integer(o, "k")); };
  if (kind == "wholePart") return [](const Json& o) { return shown(strict::wholePart(o, "k")); };
  // An empty list joins to an empty text, which is also what the rows expect for an absent or null
  // key.
  if (kind == "textList")
    return [](const Json& o) { return strict::textList(o, "k").join(QLatin1Char('|')); };
  // Only the presence of a list is shown, not its elements; the rows for this kind are about what
  // is accepted.
  return [](const Json& o) {
    return strict::objectList(o, "k") ? QStringLiteral("list") : QStringLiteral("<none>");
  };
}

}  // namespace

class TestStrictJson : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each kind over right and wrong JSON values; "!" marks a FormatError,
  // whose text must name the key and the kind expected.
  void kinds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("expected");
    // The same input is read by several kinds to show where they differ. 18446744073709551615, the
    // largest unsigned 64-bit number, keeps its digits in text form, is rounded to a double as a
    // number, and is clamped to 9223372036854775807 as an integer. A real without a fraction loses
    // it in text form (12.0 gives 12), keeps it in JSON text (3.0) and is refused as an integer.
    // The whole part cuts toward zero, so -1.9 gives -1, not -2.
    const QList<std::tuple<const char*, const char*, const char*, const char*>> rows = {
        {"text: string", "text", R"({"k":"a"})", "a"},
        {"text: absent", "text", R"({})", "<none>"},
        {"text: null", "text", R"({"k":null})", "<none>"},
        {"text: number refused", "text", R"({"k":12})", "!text"},
        {"text: flag refused", "text", R"({"k":true})", "!text"},
        {"required text: string", "requiredText", R"({"k":""})", ""},
        {"required text: absent", "requiredText", R"({})", "!Missing required key"},
        {"required text: null refused", "requiredText", R"({"k":null})", "!text, got null"},
        {"required text: number refused", "requiredText", R"({"k":1})", "!text, got number"},
        {"text form: integer", "textForm", R"({"k":12})", "12"},
        {"text form: real without fraction", "textForm", R"({"k":12.0})", "12"},
        {"text form: real", "textForm", R"({"k":12.5})", "12.5"},
        {"text form: shortest round trip", "textForm", R"({"k":0.1})", "0.1"},
        {"text form: negative", "textForm", R"({"k":-3})", "-3"},
        {"text form: big unsigned", "textForm", R"({"k":18446744073709551615})", "18446744073709551615"},
        {"text form: flag", "textForm", R"({"k":true})", "true"},
        {"text form: object", "textForm", R"({"k":{"b":1,"a":[1,2]}})", R"({"b":1,"a":[1,2]})"},
        {"text form: null", "textForm", R"({"k":null})", "<none>"},
        {"JSON text: string", "jsonText", R"({"k":"a"})", "a"},
        {"JSON text: real keeps its fraction", "jsonText", R"({"k":3.0})", "3.0"},
        {"JSON text: integer", "jsonText", R"({"k":12})", "12"},
        {"JSON text: flag", "jsonText", R"({"k":false})", "false"},
        {"JSON text: object", "jsonText", R"({"k":{"b":1,"a":[1,"x"]}})", R"({"b":1,"a":[1,"x"]})"},
        {"JSON text: null", "jsonText", R"({"k":null})", "<none>"},
        {"flag: true", "flag", R"({"k":true})", "true"},
        {"flag: 1 refused", "flag", R"({"k":1})", "!a flag"},
        {"flag: text refused", "flag", R"({"k":"true"})", "!a flag"},
        {"number: integer", "number", R"({"k":3})", "3"},
        {"number: real", "number", R"({"k":2.5})", "2.5"},
        {"number: big unsigned keeps its value", "number", R"({"k":18446744073709551615})",
         "1.8446744073709552e+19"},
        {"number: text refused", "number", R"({"k":"12"})", "!a number"},
        {"integer: integer", "integer", R"({"k":3})", "3"},
        {"integer: big unsigned clamped", "integer", R"({"k":18446744073709551615})", "9223372036854775807"},
        {"integer: 3.0 refused", "integer", R"({"k":3.0})", "!an integer"},
        {"integer: text refused", "integer", R"({"k":"3"})", "!an integer"},
        {"whole part: 1.9", "wholePart", R"({"k":1.9})", "1"},
        {"whole part: -1.9", "wholePart", R"({"k":-1.9})", "-1"},
        {"whole part: huge real clamped", "wholePart", R"({"k":1e300})", "9223372036854775807"},
        {"whole part: text refused", "wholePart", R"({"k":"1"})", "!a number"},
        {"text list: texts", "textList", R"({"k":["a","b"]})", "a|b"},
        {"text list: absent", "textList", R"({})", ""},
        {"text list: null", "textList", R"({"k":null})", ""},
        {"text list: a number element refused", "textList", R"({"k":["a",1]})",
         "!a list of texts, got number"},
        {"text list: a text refused", "textList", R"({"k":"a"})", "!a list of texts, got string"},
        {"object list: objects", "objectList", R"({"k":[{},{}]})", "list"},
        {"object list: an object refused", "objectList", R"({"k":{"a":1}})", "!a list of objects"},
        {"object list: element refused", "objectList", R"({"k":[{},1]})", "!a list of objects"},
    };
    for (const auto& [name, kind, object, expected] : rows) {
      QTest::newRow(name) << QString(kind) << QString(object) << QString::fromUtf8(expected);
    }
  }

  void kinds() {
    QFETCH(QString, kind);
    QFETCH(QString, object);
    QFETCH(QString, expected);
    // Parsed before the try, so that only a refusal by the reader itself can become a "!" text.
    const Json value = Json::parse(object.toStdString());
    QString got;
    try {
      got = reader(kind)(value);
    } catch (const FormatError& e) {
      // Holds for every refusal, a missing key included: the message must quote the key.
      QVERIFY2(e.message().contains(QStringLiteral("\"k\"")), qPrintable(e.message()));
      // If the message contains the expected part, got becomes equal to expected: for "!text, got
      // null" it is enough that "text, got null" occurs somewhere in it. Otherwise got is "!" and
      // the whole message, so the comparison below fails and prints what was really said. This
      // also covers a refusal where a value was expected.
      got =
          QLatin1Char('!') +
          (expected.startsWith('!') && e.message().contains(expected.mid(1)) ? expected.mid(1) : e.message());
    }
    // A reader that accepts what it should refuse fails here too, as its value comes without the
    // "!".
    QCOMPARE(got, expected);
  }

  void defaultsApplyOnlyToAbsentOrNull() {
    // One key that is null and one that holds an empty text; "missing" is in neither place.
    const Json o = Json::parse(R"({"n":null,"t":""})");
    QCOMPARE(strict::text(o, "n", QStringLiteral("d")), QStringLiteral("d"));
    QCOMPARE(strict::text(o, "missing", QStringLiteral("d")), QStringLiteral("d"));
    // An empty text is a value, so the default does not replace it.
    QCOMPARE(strict::text(o, "t", QStringLiteral("d")), QString());
    QCOMPARE(strict::flag(o, "n", true), true);
    QCOMPARE(strict::number(o, "n", 1.5), 1.5);
    // A value of the wrong type is refused even when a default is given; the default does not hide
    // it.
    QVERIFY_THROWS_EXCEPTION(FormatError, strict::number(o, "t", 1.5));
  }
};

QTEST_GUILESS_MAIN(TestStrictJson)
#include "tst_strict_json.moc"
