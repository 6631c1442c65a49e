/*
 * Runs DictionaryService lookups against the development service and checks the request sent, the
 * record returned and the failure passed on. Each test function, and each row of a table, gets a
 * fresh signed-in environment, whose service records requests and can be told to answer with a
 * crafted reply. The table of crafted answers needs one comparable form for every outcome, so a
 * result, an absent entry and an exception are each flattened into one line of text. A crafted
 * reply has to be in place before the lookup starts.
 */
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/dictionary/dictionary_records.h"
#include "core/dictionary/dictionary_service.h"
#include "core/net/api_client.h"
#include "support/core/await.h"
#include "support/core/log_capture.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"

#include <QTest>

namespace {

// The quotes keep an empty text apart from an absent one: an empty value prints as '' and no value
// as none.
QString shown(const std::optional<QString>& value) {
  return value ? "'" + *value + "'" : QStringLiteral("none");
}

// A result as one line of text, so that tables compare whole records.
QString describe(const DictionaryLookupResult& result) {
  // The fallback flag is derived by the record, so it is printed beside the term and type it
  // depends on.
  QStringList parts{"source=" + result.source(), "matched=" + shown(result.matchedTerm()),
                    "type=" + shown(result.matchType()),
                    QStringLiteral("fallback=%1").arg(result.usedFallbackMatch() ? "yes" : "no")};
  // Without entries the line ends after the fallback flag, as the "bare entry" row expects.
  for (const DictionaryPosEntry& entry : result.posEntries()) {
    QStringList senses;
    // The bars stay even when a list is empty, so glosses a, 42, true with no tags and the example
    // e read "a/42/true||e".
    for (const DictionarySense& sense : entry.senses())
      senses << sense.glosses().join('/') + "|" + sense.tags().join('/') + "|" + sense.examples().join('/');
    QStringList sounds;
    for (const DictionarySound& sound : entry.sounds())
      sounds << shown(sound.ipa()) + ">" + shown(sound.playableUrl());
    parts << "pos='" + entry.pos() + "' senses[" + senses.join(", ") + "] sounds[" + sounds.join(", ") +
                 "] ety=" + shown(entry.etymologyText()) + " syn[" + entry.synonyms().join('/') + "] ant[" +
                 entry.antonyms().join('/') + "]";
  }
  return parts.join(' ');
}

// Unfinished is asked first, because neither a value nor an error can be expected of a task still
// running. The "other: " prefix stops an exception of an unexpected type from matching a row by
// its text alone.
QString outcomeText(const Outcome<std::optional<DictionaryLookupResult>>& outcome) {
  if (!outcome.finished) return QStringLiteral("not finished");
  // A lookup that succeeds without an entry reads "none", which differs from each of the failure
  // texts below.
  if (outcome.ok()) return outcome.get() ? describe(*outcome.get()) : QStringLiteral("none");
  if (auto http = outcome.errorAs<HttpException>())
    return QStringLiteral("HttpException %1").arg(http->statusCode().value_or(0));
  // The bare message is returned so that the failure rows can compare the whole wording.
  if (auto network = outcome.errorAs<NetworkException>()) return network->message();
  return "other: " + outcome.errorText();
}

}  // namespace

class TestDictionary : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

 private Q_SLOTS:
  void init() { env = TestEnv::signedIn(); }

  // Qt Test calls this after a failed row as well, so neither the environment nor the ApiClient
  // state leaks into the next one.
  void cleanup() {
    env.reset();
    ApiClient::resetForTesting();
  }

  // The query: "word" always and as given; the expression's canonical form
  // and type only when not blank, untrimmed.
  void query_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("query");
    QTest::newRow("word alone") << "ice"
                                << "-"
                                << "-"
                                << "word=ice";
    // The lookup does not refuse a blank word; the single space goes out as it is.
    QTest::newRow("blank word still sent") << " "
                                           << "-"
                                           << "-"
                                           << "word= ";
    // Three spaces and an empty text both count as blank, so both parameters vanish and only the
    // word is left.
    QTest::newRow("blank canonical form") << "broke"
                                          << "   "
                                          << ""
                                          << "word=broke";
    // The spaces around "look up" must survive, since blankness decides only whether the parameter
    // is sent, not what it holds.
    QTest::newRow("untrimmed canonical form") << "broke"
                                              << " look up "
                                              << "idiom"
                                              << "canonical_word= look up &expression_type=idiom&word=broke";
    // Sent raw, the & would begin another parameter and the # would end the query. The expected
    // text shows the values as they read after decoding.
    QTest::newRow("characters of a URL") << "a+b&c#d"
                                         << "x=y?"
                                         << "-"
                                         << "canonical_word=x=y?&word=a+b&c#d";
  }

  void query() {
    QFETCH(QString, word);
    QFETCH(QString, canonical);
    QFETCH(QString, type);
    QFETCH(QString, query);
    // A "-" in the table stands for an argument not given; an empty text stays a given but blank
    // value, which the blank row needs.
    const auto optional = [](const QString& v) {
      return v == "-" ? std::nullopt : std::optional<QString>(v);
    };
    // Drops anything recorded before the lookup, so that the count of one below covers the lookup
    // alone.
    env->service().clearRequests();
    // Only completion matters here, as words like "a+b&c#d" need not have an entry.
    QVERIFY(awaitTask(DictionaryService().lookup(word, optional(canonical), optional(type))).finished);
    const auto sent = env->service().requests();
    // One request even with a canonical form: the client does not send a second one to try the
    // word.
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(QString::fromStdString(sent[0].method + " " + sent[0].path),
             QString("GET /api/v1/dictionary/lookup"));
    QCOMPARE(queryText(sent[0]), query);
  }

  // The development service's own answers: an exact entry, a fallback from
  // the canonical form to the word, a base form, and no entry.
  void serviceAnswers() {
    const DictionaryService dictionary;
    const auto exact = awaitTask(dictionary.lookup("serendipity")).get();
    QVERIFY(exact);
    QCOMPARE(exact->source(), QString("wiktionary"));
    QVERIFY(!exact->usedFallbackMatch());
    QVERIFY(!exact->posEntries().isEmpty());
    // value(0) yields a default sound when the list is empty, so a missing sound fails the next
    // check instead of reading past the end.
    const DictionarySound& sound = exact->posEntries()[0].sounds().value(0);
    QVERIFY(sound.playableUrl() && sound.playableUrl()->endsWith(".wav"));

    // The canonical form has no entry, so the service answers for the word and says so with the
    // match type "word".
    const auto fallback = awaitTask(dictionary.lookup("serendipity", QString("no such phrase"))).get();
    QVERIFY(fallback && fallback->usedFallbackMatch());
    QCOMPARE(fallback->matchType(), std::optional<QString>("word"));

    QVERIFY(!awaitTask(dictionary.lookup("qqqzzzxxy")).get());
  }

  // Crafted answers -> the record, none, or the failure the caller gets.
  void answers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    // Shared start of the failures the service words itself; answers() also goes by its first
    // words to decide whether a log entry is due.
    const QString failed = "Failed to look up word in dictionary: ";

    QTest::newRow("not found") << 200 << R"({"found":false,"word":"x"})"
                               << "none";
    QTest::newRow("no found") << 200 << R"({"pos_entries":[]})"
                              << "none";
    // Only the JSON boolean true counts as found; the text "true" and the number 1 mean no entry,
    // not a failure.
    QTest::newRow("found as text") << 200 << R"({"found":"true"})"
                                   << "none";
    QTest::newRow("found as 1") << 200 << R"({"found":1})"
                                << "none";
    QTest::newRow("a list") << 200 << "[]"
                            << failed + "Expected a JSON object for the dictionary lookup, got array";
    // A body that cannot be parsed reaches the type check as plain text, hence "got string".
    QTest::newRow("cut off") << 200 << "{\"found\":true,\"pos_en"
                             << failed + "Expected a JSON object for the dictionary lookup, got string";
    // HTTP failures keep their type and status and are not reworded or logged as errors by the
    // lookup.
    QTest::newRow("404 passes") << 404 << R"({"detail":"x"})"
                                << "HttpException 404";
    QTest::newRow("500 passes") << 500 << "{}"
                                << "HttpException 500";
    QTest::newRow("bare entry") << 200 << R"({"found":true})"
                                << "source=wiktionary matched=none type=none fallback=no";
    QTest::newRow("other source, exact") << 200
                                         << R"({"found":true,"source":"Wiktionary","matched_term":"ice",)"
                                            R"("match_type":"exact","word":"ice","requested_term":"ice"})"
                                         << "source=Wiktionary matched='ice' type='exact' fallback=no";
    // A null source falls back to "wiktionary" like a missing one. A term with a type other than
    // "exact" makes this a fallback match.
    QTest::newRow("lemma fallback")
        << 200 << R"({"found":true,"source":null,"matched_term":"go","match_type":"lemma"})"
        << "source=wiktionary matched='go' type='lemma' fallback=yes";
    // The fallback flag needs both term and type; this row and the next each leave one out and get
    // no.
    QTest::newRow("type without term") << 200 << R"({"found":true,"match_type":"lemma"})"
                                       << "source=wiktionary matched=none type='lemma' fallback=no";
    QTest::newRow("term without type") << 200 << R"({"found":true,"matched_term":"go"})"
                                       << "source=wiktionary matched='go' type=none fallback=no";
    QTest::newRow("texts from other kinds") << 200 << R"({"found":true,"source":7,"matched_term":1.5})"
                                            << "source=7 matched='1.5' type=none fallback=no";
    // Items of the wrong kind are skipped, but an entry with an empty pos stays. Blank glosses go,
    // 42 and true become texts, the example is trimmed, null lists read as empty, and "audio"
    // gives no playable link.
    QTest::newRow("items that are not objects skipped")
        << 200
        << R"({"found":true,"pos_entries":[1,"x",null,{"pos":"","senses":[[],{"glosses":["a"," ",42,true],)"
           R"("tags":null,"examples":[" e "]},"s"],"sounds":[3,{"ipa":"/aɪs/","audio":"x.wav"}],)"
           R"("etymology_text":"Old","synonyms":[42," ","x",false],"antonyms":null}]})"
        << "source=wiktionary matched=none type=none fallback=no pos='' senses[a/42/true||e] "
           "sounds['/aɪs/'>none] ety='Old' syn[42/x/false] ant[]";
    // The mp3 link wins, an empty one gives way to the ogg link, and two empty ones give none. An
    // empty object still counts as a sound.
    QTest::newRow("playable links")
        << 200
        << R"({"found":true,"pos_entries":[{"pos":"noun","sounds":[)"
           R"({"mp3_url":"m.mp3","ogg_url":"o.ogg"},{"mp3_url":"","ogg_url":"o.ogg"},{"ogg_url":"o.ogg"},)"
           R"({"ipa":"","mp3_url":"","ogg_url":""},{}]}]})"
        << "source=wiktionary matched=none type=none fallback=no pos='noun' senses[] "
           "sounds[none>'m.mp3', none>'o.ogg', none>'o.ogg', ''>none, none>none] ety=none syn[] ant[]";
    // A list field of another kind fails the whole lookup, unlike a wrong item inside a list,
    // which is only skipped.
    QTest::newRow("pos_entries an object") << 200 << R"({"found":true,"pos_entries":{}})"
                                           << failed + "\"pos_entries\" must be a list, got object";
    QTest::newRow("synonyms a text") << 200 << R"({"found":true,"pos_entries":[{"synonyms":"x"}]})"
                                     << failed + "\"synonyms\" must be a list, got string";
    QTest::newRow("glosses a number") << 200 << R"({"found":true,"pos_entries":[{"senses":[{"glosses":3}]}]})"
                                      << failed + "\"glosses\" must be a list, got number";
    QTest::newRow("sounds an object") << 200 << R"({"found":true,"pos_entries":[{"sounds":{"ipa":"x"}}]})"
                                      << failed + "\"sounds\" must be a list, got object";
  }

  void answers() {
    QFETCH(int, status);
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    // The fault replaces the service's answer to a single lookup with the row's status and body.
    env->service().addFault(
        dev::Fault{"", "/api/v1/dictionary/lookup", status, answer.toStdString(), "application/json", 0, 1});
    LogCapture log;
    QCOMPARE(outcomeText(awaitTask(DictionaryService().lookup("ice"))), expected);
    const QStringList errors = log.lines.filter("ERROR");
    // Only malformed answers are logged, once each; an absent entry or an HTTP failure must leave
    // no ERROR line.
    if (expected.startsWith("Failed to")) {
      QCOMPARE(errors.size(), 1);
      // Just the first two lines are compared, the message and its data; whatever follows them in
      // the entry is left open.
      QCOMPARE(errors[0].section("\n", 0, 1),
               QString("[❌ ERROR] Quorvane: DictionaryService: Failed to look up word\n📦 Data: word: ice"));
    } else {
      QVERIFY(errors.isEmpty());
    }
  }
};

QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_dictionary.moc"
