// The quick reader of the stored review state must give exactly what the
// general JSON reader gives, for the layout the store writes and for every
// other text (older or hand-edited states), and must refuse what the general
// reader refuses.
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/review/review_local_store.h"
#include "core/review/review_local_store_reader.h"

#include <QTest>

namespace {

// Both readers are handed this same fixed moment in UTC, so a time taken from it cannot differ
// between them or from one run to the next.
const QDateTime kNow(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);

// Goes straight from the JSON tree to the state without calling decode(), so its result can stand
// as the reference for what the quick way gives.
ReviewLocalState general(const QByteArray& text) {
  return ReviewLocalState::fromJson(Json::parse(text.constBegin(), text.constEnd()), kNow);
}

// The remainder of i by 4 picks which optional fields are set, so absent, empty and filled values
// all occur. For i = 4 the bucket is 1 + 4 = 5, the first case applies, and the due time is 08:00
// plus 14401 s and 250 ms, which is 12:00:01.250.
ReviewCard card(int i) {
  ReviewCard c;
  c.id = QStringLiteral("rev_%1").arg(i);
  c.stateVersion = i;
  c.bucket = 1 + i % 5;
  c.frontText = QStringLiteral("word %1").arg(i);
  switch (i % 4) {
    case 0:
      c.highlightId = QStringLiteral("hl_%1").arg(i);
      // Quote, backslash, newline and tab must be escaped in JSON, while a slash may stand as it
      // is; the text holds all five.
      c.backText = QStringLiteral("say \"hi\"\\ then\nnewline\ttab / slash");
      c.dueAt = kNow.addSecs(i * 3600 + 1).addMSecs(250);
      c.serverIsDue = true;
      c.labelId = QStringLiteral("3");
      c.labelHeader = QStringLiteral("Vocabulary");
      c.subtitleContext = ReviewContext{QStringLiteral("ctx"), QStringLiteral("日本語のテキスト 😀")};
      // The video is free-form JSON. Its big number is the largest unsigned 64-bit value, which
      // neither a signed integer nor a double holds exactly, and 2.0 must stay a real number
      // beside the integer 1.
      c.video = Json::parse(
          "{\"id\":\"v\",\"title\":\"Épisode "
          "\\\"1\\\"\",\"n\":-3,\"big\":18446744073709551615,\"f\":1.5e-3,\"z\":0,"
          "\"list\":[1,2.0,null,true,{\"a\":[]}],\"o\":{}}");
      c.timestamp = 12.0;
      break;
    case 1:
      c.cardType = QStringLiteral("manual");
      c.backText = QString();  // empty, not absent
      c.serverIsDue = false;
      // A context without an id but with an empty text: the first is absent, the second present.
      c.subtitleContext = ReviewContext{std::nullopt, QString()};
      c.timestamp = -0.125;
      break;
    case 2:
      // An empty label id and an empty video object are set values and must not come back as
      // absent ones.
      c.labelId = QString();
      c.video = Json::object();
      break;
    default:
      c.frontText = QString();
      c.labelHeader = QStringLiteral("Ünïcödé");
      break;
  }
  return c;
}

// Forty cards give ten of each of the four variants and, as 4 and 5 share no factor, each variant
// meets each bucket twice.
ReviewLocalState richState() {
  ReviewLocalState state;
  for (int i = 0; i < 40; ++i) state.cards << card(i);
  ReviewGradeEvent e;
  e.reviewId = QStringLiteral("rev_1");
  e.clientEventId = QStringLiteral("00000000-0000-4000-8000-000000000001");
  e.correct = true;
  e.reviewedAt = kNow;
  e.localDueAt = kNow.addDays(3);
  e.previousDueAt = kNow.addDays(-1);
  e.previousServerIsDue = true;
  e.previousStateKnown = true;
  state.pendingEvents << e;
  // The failed event stores the JSON form of the event as it is now, so the fields above must be
  // set before this line.
  state.failedEvents << ReviewFailedGradeEvent{e.toJson(), QStringLiteral("Refused"), 409, kNow};
  return state;
}

}  // namespace

class TestReviewStoreReader : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // What the store writes is read the quick way, and reads back whole.
  void theStoresOwnLayoutReadsQuicklyAndWhole() {
    const ReviewLocalState state = richState();
    const QByteArray text = state.encode();
    // decode() also succeeds by way of the general reader, so this check is what shows that the
    // quick one accepted the text.
    QVERIFY(review_store_reader::readCanonical(text).has_value());
    const ReviewLocalState read = ReviewLocalState::decode(text, kNow);
    QCOMPARE(read.cards.size(), state.cards.size());
    for (int i = 0; i < state.cards.size(); ++i)
      QVERIFY2(read.cards[i] == state.cards[i], qPrintable(read.cards[i].id));
    QVERIFY(read.cards == general(text).cards);
    QVERIFY(read.pendingEvents == state.pendingEvents);
    QVERIFY(read.failedEvents == general(text).failedEvents);
    // Encoding again must give the same bytes, which also catches differences that the comparison
    // operators might not look at.
    QCOMPARE(read.encode(), text);
    // Empty lists and an empty state.
    QVERIFY(review_store_reader::readCanonical(ReviewLocalState().encode()).has_value());
  }

  // Texts in any other form go the general way and give what it gives.
  void otherTextsGiveWhatTheGeneralReaderGives_data() {
    QTest::addColumn<QByteArray>("text");
    const QByteArray canonical = richState().encode();
    const Json dom = Json::parse(canonical.constBegin(), canonical.constEnd());
    QTest::newRow("indented") << QByteArray::fromStdString(dom.dump(2));
    QTest::newRow("unicode escapes") << QByteArray::fromStdString(dom.dump(-1, ' ', true));
    QTest::newRow("keys in another order") << QByteArray(
        "{\"cards\":[{\"bucket\":2,\"id\":\"a\",\"card_type\":\"highlight\",\"state_version\":1,\"word_ref\":"
        "\"w\"}],"
        "\"pending_events\":[],\"failed_events\":[]}");
    // The nested objects hold what the current layout keeps in flat fields, and the timestamp is a
    // number written as text.
    QTest::newRow("older key names") << QByteArray(
        "{\"cards\":[{\"id\":\"a\",\"box\":9,\"highlight\":{\"id\":\"h\",\"highlight_word\":\"hw\",\"label_"
        "id\":\"7\"},"
        "\"context\":{\"sentence\":\"s\",\"timestamp\":\"3.5\"},\"label\":{\"id\":\"1\",\"name\":\"N\"}}],"
        "\"pending_events\":[],\"failed_events\":[]}");
    QTest::newRow("whole number as real") << QByteArray(
        "{\"cards\":[{\"id\":\"a\",\"card_type\":\"highlight\",\"state_version\":1.0,\"bucket\":2,\"word_"
        "ref\":\"w\"}],"
        "\"pending_events\":[],\"failed_events\":[]}");
    // The repeated key sits inside the free-form video. Whichever value the general reader keeps,
    // decode() must keep too.
    QTest::newRow("duplicate video key") << QByteArray(
        "{\"cards\":[{\"id\":\"a\",\"card_type\":\"highlight\",\"state_version\":1,\"bucket\":2,\"word_ref\":"
        "\"w\","
        "\"video\":{\"id\":\"1\",\"id\":\"2\"}}],\"pending_events\":[],\"failed_events\":[]}");
    QTest::newRow("damaged elements") << QByteArray(
        "{\"cards\":[{\"id\":\"\",\"card_type\":\"highlight\",\"state_version\":1,\"bucket\":2,\"word_ref\":"
        "\"w\"},3],"
        "\"pending_events\":[7,{\"review_id\":\"x\"}],\"failed_events\":[{\"reason\":\"r\"},\"s\"]}");
  }
  void otherTextsGiveWhatTheGeneralReaderGives() {
    QFETCH(QByteArray, text);
    bool quickRepaired = false;
    bool generalRepaired = false;
    // The flags start out equal and are compared below, so both ways must also agree on whether
    // the state had to be repaired.
    const ReviewLocalState read = ReviewLocalState::decode(text, kNow, &quickRepaired);
    const ReviewLocalState expected =
        ReviewLocalState::fromJson(Json::parse(text.constBegin(), text.constEnd()), kNow, &generalRepaired);
    QVERIFY(read.cards == expected.cards);
    QVERIFY(read.pendingEvents == expected.pendingEvents);
    QVERIFY(read.failedEvents == expected.failedEvents);
    QCOMPARE(quickRepaired, generalRepaired);
  }

  // Texts the general reader refuses stay refused.
  void damagedTextsAreStillRefused_data() {
    QTest::addColumn<QByteArray>("text");
    // The text stops right after the colon of word_ref, so a row supplies that value and can close
    // it and go on with a timestamp.
    const QByteArray head =
        "{\"cards\":[{\"id\":\"a\",\"card_type\":\"highlight\",\"state_version\":1,\"bucket\":2,\"word_"
        "ref\":";
    const QByteArray tail = "}],\"pending_events\":[],\"failed_events\":[]}";
    // The byte C3 opens a two-byte sequence, but 28 is not a continuation byte.
    QTest::newRow("invalid utf-8") << head + "\"\xC3\x28\"" + tail;
    QTest::newRow("raw control character") << head + "\"a\x01\"" + tail;
    QTest::newRow("number without fraction digits") << head + "\"w\",\"timestamp\":1." + tail;
    QTest::newRow("leading zero") << head + "\"w\",\"timestamp\":01" + tail;
    QTest::newRow("trailing text") << richState().encode() + "x";
    // The last three bytes are cut off, which leaves the outer object unclosed.
    QTest::newRow("cut short") << richState().encode().chopped(3);
  }
  void damagedTextsAreStillRefused() {
    QFETCH(QByteArray, text);
    // Both steps are checked: the quick reader returns nothing, and decode() then throws instead
    // of giving a partial state.
    QVERIFY(!review_store_reader::readCanonical(text).has_value());
    QVERIFY_THROWS_EXCEPTION(FormatError, ReviewLocalState::decode(text, kNow));
  }
};

QTEST_GUILESS_MAIN(TestReviewStoreReader)
#include "tst_review_store_reader.moc"
