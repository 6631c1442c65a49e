// Reading and writing the flashcard records: lenient reads of what the
// service sends, strict reads of the grade records this client writes.
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/review/review.h"

#include <QTest>

namespace {
// Malformed text makes the parser throw here, before the reader under test is reached. Test inputs
// therefore have to be valid JSON, even where the record they describe is wrong.
Json j(const char* text) { return Json::parse(text); }
// The Z suffix in the text makes the result UTC. A mistyped literal gives an invalid QDateTime and
// no error.
QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }
}  // namespace

// The slots hold the record readers to two standards. Card, stats and history reads convert or
// default what they can, while grade events, failed records and grade results throw FormatError
// when a required field is missing or unreadable. Writing is checked as exact text as well as by
// reading it back, because key order and explicit nulls are part of the form.
class TestReviewModels : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void cardBucket_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("bucket");
    // Values are held within 1 to 5, so 7 becomes 5 and the 0 two rows below becomes 1. With no
    // bucket given, box is used in its place.
    QTest::newRow("box only, above range") << R"({"box": 7})" << 5;
    QTest::newRow("numeric text") << R"({"bucket": "3"})" << 3;
    QTest::newRow("zero") << R"({"bucket": 0})" << 1;
    // The fraction is cut off, not rounded: 2.9 gives 2, where rounding would give 3.
    QTest::newRow("fraction truncated") << R"({"bucket": 2.9})" << 2;
    // Null counts as absent, so the older of the two keys to be consulted is box and its 4 is
    // used.
    QTest::newRow("null bucket falls back to box") << R"({"bucket": null, "box": 4})" << 4;
    QTest::newRow("bucket wins over box") << R"({"bucket": 2, "box": 4})" << 2;
    // The choice of key is made before the value is read. Bucket is present, so it is chosen, and
    // its unreadable text gives the default 1 even though box holds a usable 4.
    QTest::newRow("unreadable bucket does not fall back") << R"({"bucket": "x", "box": 4})" << 1;
    QTest::newRow("missing") << R"({})" << 1;
  }
  void cardBucket() {
    QFETCH(QString, json);
    QFETCH(int, bucket);
    QCOMPARE(ReviewCard::fromJson(Json::parse(json.toStdString())).bucket, bucket);
  }

  void cardDue_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("due");
    // With neither a due time nor a flag a card is not due, so incomplete data does not put it in
    // the queue.
    QTest::newRow("no due time, no flag") << R"({})" << false;
    QTest::newRow("only flag true") << R"({"is_due": true})" << true;
    QTest::newRow("only flag false") << R"({"is_due": false})" << false;
    // The limit is inclusive: a card is due from the very millisecond of its due time. The next
    // row, one millisecond later, pins the other side.
    QTest::newRow("due exactly now") << R"({"due_at": "2026-03-01T10:00:00Z"})" << true;
    QTest::newRow("due a millisecond later") << R"({"due_at": "2026-03-01T10:00:00.001Z"})" << false;
    // The flag counts when there is no due time. Here the due time is a day ahead and the flag
    // says true, and the time wins.
    QTest::newRow("due time beats flag") << R"({"due_at": "2026-03-02T10:00:00Z", "is_due": true})" << false;
    // 12:00 at two hours ahead of UTC is 10:00 UTC, the moment being tested. Reading the clock
    // time without its offset would put the card two hours in the future.
    QTest::newRow("offset form") << R"({"due_at": "2026-03-01T12:00:00+02:00"})" << true;
  }
  void cardDue() {
    QFETCH(QString, json);
    QFETCH(bool, due);
    const auto card = ReviewCard::fromJson(Json::parse(json.toStdString()));
    QCOMPARE(card.isDueAt(utc("2026-03-01T10:00:00.000Z")), due);
  }

  void cardLabelAndContext() {
    // A label given as text is the header itself, so the id has to come from label_id. The number
    // 9 becomes the text \"9\", since ids are held as strings.
    auto textLabel = ReviewCard::fromJson(j(R"({"label": "Verbs", "label_id": 9})"));
    QCOMPARE(textLabel.labelHeader, std::optional<QString>(QStringLiteral("Verbs")));
    QCOMPARE(textLabel.labelId, std::optional<QString>(QStringLiteral("9")));

    // When label is an object, its own id 5 wins over the separate label_id 9. The header is read
    // from name here and from header in the nested case below.
    auto objectLabel = ReviewCard::fromJson(j(R"({"label": {"id": 5, "name": "Idioms"}, "label_id": 9})"));
    QCOMPARE(objectLabel.labelId, std::optional<QString>(QStringLiteral("5")));
    QCOMPARE(objectLabel.labelHeader, std::optional<QString>(QStringLiteral("Idioms")));

    // With no front text or label on the card itself, both are taken from the nested highlight, as
    // is the highlight id.
    auto viaHighlight = ReviewCard::fromJson(
        j(R"({"highlight": {"id": "h1", "highlight_word": "run", "label": {"id": 2, "header": "H"}}})"));
    QCOMPARE(viaHighlight.highlightId, std::optional<QString>(QStringLiteral("h1")));
    QCOMPARE(viaHighlight.frontText, QStringLiteral("run"));
    QCOMPARE(viaHighlight.labelHeader, std::optional<QString>(QStringLiteral("H")));

    // An id alone is enough to create a context. Its text stays empty, so callers cannot take the
    // presence of a context to mean there is a sentence to show.
    auto byId = ReviewCard::fromJson(j(R"({"subtitle_context_id": 42})"));
    QVERIFY(byId.subtitleContext);
    QCOMPARE(byId.subtitleContext->id, std::optional<QString>(QStringLiteral("42")));
    QCOMPARE(byId.subtitleContext->text, QString());
    // A null id creates no context at all, not one with an empty id.
    QVERIFY(!ReviewCard::fromJson(j(R"({"subtitle_context_id": null})")).subtitleContext);

    // Other spellings are accepted: context for the object and sentence for its text. The start
    // time inside it becomes the card's timestamp, converted from the text \"12.5\".
    auto ts = ReviewCard::fromJson(j(R"({"context": {"sentence": "s", "start": "12.5"}})"));
    QCOMPARE(ts.subtitleContext->text, QStringLiteral("s"));
    QCOMPARE(ts.timestamp, std::optional<double>(12.5));
  }

  void cardRefusesNonBooleanDueFlag() {
    // This is a strict spot in an otherwise lenient reader: a number is refused even where it
    // could pass for true. An offline state drops a stored card for the same reason.
    QVERIFY_THROWS_EXCEPTION(FormatError, ReviewCard::fromJson(j(R"({"id": "a", "is_due": 1})")));
    // Null means the flag is not known, which is a different state from false.
    QVERIFY(!ReviewCard::fromJson(j(R"({"id": "a", "is_due": null})")).serverIsDue);
  }

  void cardJsonKeyOrderAndRoundTrip() {
    // The input uses the nested forms, with label as an object, and a video whose keys are not
    // sorted. The output below shows what is flattened and what is passed through.
    const auto manual = ReviewCard::fromJson(j(R"({"id": "m1", "card_type": "manual", "front_text": "hello",
        "back_text": "salam", "state_version": 3, "bucket": 2, "due_at": "2026-03-01T10:00:00Z", "is_due": false,
        "label": {"id": 4, "header": "Greetings"}, "subtitle_context": {"id": "c", "text": "t"},
        "video": {"id": "v", "b": 1, "a": 2}, "timestamp": 3.5})"));
    const Json out = manual.toJson();
    // The text is compared whole, because key order matters as much as content. The front text is
    // written twice, as word_ref and front_text. The label object becomes label_id, now text, plus
    // a plain label, and the due time gains its milliseconds. The video keeps b before a.
    QCOMPARE(
        QString::fromStdString(out.dump()),
        QStringLiteral(
            R"({"id":"m1","card_type":"manual","back_text":"salam","state_version":3,"bucket":2,)"
            R"("due_at":"2026-03-01T10:00:00.000Z","is_due":false,"word_ref":"hello","front_text":"hello",)"
            R"("label_id":"4","label":"Greetings","subtitle_context":{"id":"c","text":"t"},)"
            R"("video":{"id":"v","b":1,"a":2},"timestamp":3.5})"));
    // The written form differs from the input but must read back to an equal card, which needs the
    // flat label and label_id pair to give the same result as the label object.
    QCOMPARE(ReviewCard::fromJson(out), manual);

    const auto highlight = ReviewCard::fromJson(j(R"({"id": "h", "word_ref": "w"})"));
    // A card that is not manual writes its front text as word_ref alone, and that one key is
    // enough to rebuild it.
    QVERIFY(!highlight.toJson().contains("front_text"));
    QCOMPARE(ReviewCard::fromJson(highlight.toJson()), highlight);
  }

  void copyWith() {
    const auto card =
        ReviewCard::fromJson(j(R"({"id": "a", "due_at": "2026-03-01T10:00:00Z", "is_due": true})"));
    // Leaving out the optional arguments keeps the old due time and flag; only the bucket and the
    // version change.
    auto kept = card.copyWith(3, 7);
    QCOMPARE(kept.bucket, 3);
    QCOMPARE(kept.stateVersion, 7);
    QCOMPARE(kept.dueAt, card.dueAt);
    QCOMPARE(kept.serverIsDue, card.serverIsDue);
    // The last two arguments clear the due time and the flag, and they win over the values passed
    // beside them. A separate switch is needed because an omitted value already means keep.
    auto cleared = card.copyWith(1, 0, utc("2027-01-01T00:00:00Z"), false, true, true);
    QVERIFY(!cleared.dueAt);
    QVERIFY(!cleared.serverIsDue);
    // The same values without the switches are stored. False is a real value here, not a sign that
    // the flag is missing.
    auto replaced = card.copyWith(1, 0, utc("2027-01-01T00:00:00Z"), false);
    QCOMPARE(replaced.dueAt, std::optional<QDateTime>(utc("2027-01-01T00:00:00Z")));
    QCOMPARE(replaced.serverIsDue, std::optional<bool>(false));
  }

  void highlightResponse() {
    // The review object holds only scheduling data. The word, context and label sit on the
    // highlight around it, so the reader has to carry them over into the card.
    auto r = HighlightReviewResponse::fromJson(j(R"({"id": "hl9", "highlight_word": "bank",
        "subtitle_context_id": "ctx", "context_text": "by the bank", "label_id": 3,
        "review": {"bucket": 2, "state_version": 1}})"));
    // A review without an id takes the highlight's id, so card.id and card.highlightId are equal
    // here.
    QCOMPARE(r.card.id, QStringLiteral("hl9"));
    QCOMPARE(r.card.highlightId, std::optional<QString>(QStringLiteral("hl9")));
    QCOMPARE(r.card.frontText, QStringLiteral("bank"));
    QCOMPARE(r.card.subtitleContext->text, QStringLiteral("by the bank"));
    QCOMPARE(r.card.labelId, std::optional<QString>(QStringLiteral("3")));
    QCOMPARE(r.card.bucket, 2);
    // A review that has its own id keeps it; the highlight's id is just the fallback.
    auto own = HighlightReviewResponse::fromJson(j(R"({"id": "hl9", "review": {"id": "rev1"}})"));
    QCOMPARE(own.card.id, QStringLiteral("rev1"));
  }

  // Every strict reader refuses with its fixed message.
  void strictRefusals_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("message");
    const QString ev = QStringLiteral("Malformed local review grade event");
    // A complete, valid event. The event rows below each spoil one part of it by text replacement,
    // so a refusal can be traced to that part alone.
    const QString okEvent = QStringLiteral(
        R"({"review_id": "r", "client_event_id": "e", "correct": true, "reviewed_at": "2026-01-01T00:00:00Z", "local_due_at": "2026-01-02T00:00:00Z"})");
    QTest::newRow("highlight without review") << "highlight"
                                              << R"({"id": "h", "review": "x"})"
                                              << "Highlight response is missing review";
    // Quoting the word turns the boolean into text. A grade must not be guessed from text, so the
    // event is refused and not converted.
    QTest::newRow("event correct as text") << "event" << QString(okEvent).replace("true", "\"true\"") << ev;
    // The pattern includes both quotes, so it matches the value \"r\" and not the start of
    // review_id or reviewed_at. An empty id is treated like a missing one.
    QTest::newRow("event without review id") << "event" << QString(okEvent).replace("\"r\"", "\"\"") << ev;
    // Renaming the key makes the field absent while the JSON stays valid. The local_due_at row
    // works the same way.
    QTest::newRow("event without client id")
        << "event" << QString(okEvent).replace("\"client_event_id\"", "\"x\"") << ev;
    QTest::newRow("event bad reviewed_at")
        << "event" << QString(okEvent).replace("2026-01-01T00:00:00Z", "soon") << ev;
    QTest::newRow("event no local_due_at") << "event" << QString(okEvent).replace("local_due_at", "x") << ev;
    // The event is present but is a list, and the message still calls it missing, since only an
    // object is accepted.
    QTest::newRow("failed without event") << "failed"
                                          << R"({"event": [1], "reason": "r"})"
                                          << "Failed review event is missing event data";
    QTest::newRow("grade without state_version")
        << "result"
        << R"({"id": "r", "bucket": 2, "due_at": "2026-01-01T00:00:00Z"})"
        << "Malformed review grade response";
    // The other fields are valid in this row, so the empty id on its own must lead to the refusal.
    QTest::newRow("grade with empty id")
        << "result"
        << R"({"id": "", "bucket": 2, "due_at": "2026-01-01T00:00:00Z", "state_version": 1})"
        << "Malformed review grade response";
    QTest::newRow("grade with bad due_at") << "result"
                                           << R"({"id": "r", "bucket": 2, "due_at": "x", "state_version": 1})"
                                           << "Malformed review grade response";
  }
  void strictRefusals() {
    QFETCH(QString, kind);
    QFETCH(QString, json);
    QFETCH(QString, message);
    const Json value = Json::parse(json.toStdString());
    // The kind column picks the reader, and any kind not named here goes to the grade result
    // reader. A new kind needs its own branch or it will be tested against the wrong one.
    try {
      if (kind == "highlight")
        HighlightReviewResponse::fromJson(value);
      else if (kind == "event")
        ReviewGradeEvent::fromJson(value);
      else if (kind == "failed")
        ReviewFailedGradeEvent::fromJson(value);
      else
        ReviewGradeResult::fromJson(value);
      QFAIL("no error");
    } catch (const FormatError& e) {
      QCOMPARE(e.message(), message);
    }
  }

  void gradeResult() {
    // Strict about presence, lenient about form: bucket 9 is brought down to 5, the text \"4\"
    // becomes the version 4, and a null was_idempotent is accepted as not given.
    auto r = ReviewGradeResult::fromJson(j(
        R"({"id": "r", "bucket": 9, "due_at": "2026-01-01T00:00:00Z", "state_version": "4", "was_idempotent": null})"));
    QCOMPARE(r.bucket, 5);
    QCOMPARE(r.stateVersion, 4);
    // A replay flag that is present must be a boolean. Text such as \"yes\" refuses the whole
    // response.
    QVERIFY_THROWS_EXCEPTION(
        FormatError,
        ReviewGradeResult::fromJson(j(
            R"({"id": "r", "bucket": 1, "due_at": "2026-01-01T00:00:00Z", "state_version": 1, "idempotent_replay": "yes"})")));
  }

  void eventPreviousState() {
    // An event with none of the previous_ fields still reads. Each of them gets a default, and the
    // event is marked as not knowing its previous state, so the defaults are not mistaken for
    // recorded facts.
    auto bare = ReviewGradeEvent::fromJson(j(R"({"review_id": "r", "client_event_id": "e", "correct": false,
        "reviewed_at": "2026-01-01T00:00:00Z", "local_due_at": "2026-01-02T00:00:00Z", "expected_version": 6})"));
    QVERIFY(!bare.previousStateKnown);
    QCOMPARE(bare.previousBucket, 1);
    QVERIFY(!bare.previousDueAt);
    // An absent flag reads as true, whereas an explicit null in the second event reads as unset.
    // The writer has to keep these two apart.
    QCOMPARE(bare.previousServerIsDue, std::optional<bool>(true));
    // The missing previous version is taken from expected_version, here 6.
    QCOMPARE(bare.previousStateVersion, 6);

    // This event claims to know its previous state, but one part of that state, the due time,
    // cannot be read.
    auto badDate =
        ReviewGradeEvent::fromJson(j(R"({"review_id": "r", "client_event_id": "e", "correct": false,
        "reviewed_at": "2026-01-01T00:00:00Z", "local_due_at": "2026-01-02T00:00:00Z", "previous_bucket": 3,
        "previous_due_at": "not a date", "previous_state_version": 2, "previous_server_is_due": null,
        "previous_state_known": true})"));
    // The unreadable due time overrules the stored true. Without this, an empty due time would
    // look like a card that really had none.
    QVERIFY(!badDate.previousStateKnown);
    QVERIFY(!badDate.previousDueAt);
    QVERIFY(!badDate.previousServerIsDue);
    // The readable parts are kept even though the state as a whole is marked as not known.
    QCOMPARE(badDate.previousBucket, 3);
  }

  void eventJsonForms() {
    ReviewGradeEvent e;
    e.reviewId = "r1";
    e.correct = true;
    e.clientEventId = "id-1";
    e.reviewedAt = utc("2026-01-01T08:00:00.250Z");
    e.responseTimeMs = 1200;
    e.expectedVersion = 4;
    e.localBucket = 3;
    e.localDueAt = utc("2026-01-08T08:00:00.250Z");
    e.previousBucket = 2;
    e.previousStateVersion = 4;
    e.previousServerIsDue = std::nullopt;
    e.previousStateKnown = true;
    // The form sent to the service leaves out the review id, the local_ fields and the previous_
    // fields, which matter on this device alone.
    QCOMPARE(
        QString::fromStdString(e.toApiJson().dump()),
        QStringLiteral(R"({"correct":true,"client_event_id":"id-1","reviewed_at":"2026-01-01T08:00:00.250Z",)"
                       R"("response_time_ms":1200,"expected_version":4})"));
    // The stored form writes nulls in full. Dropping the null previous_server_is_due would make it
    // read back as true, and the comparison that follows would fail.
    QCOMPARE(QString::fromStdString(e.toJson().dump()),
             QStringLiteral(
                 R"({"review_id":"r1","correct":true,"client_event_id":"id-1",)"
                 R"("reviewed_at":"2026-01-01T08:00:00.250Z","response_time_ms":1200,"expected_version":4,)"
                 R"("local_bucket":3,"local_due_at":"2026-01-08T08:00:00.250Z","previous_bucket":2,)"
                 R"("previous_due_at":null,"previous_state_version":4,"previous_server_is_due":null,)"
                 R"("previous_state_known":true})"));
    QCOMPARE(ReviewGradeEvent::fromJson(e.toJson()), e);

    // The copy differs from e in the five previous_ fields, so a field that is not carried over
    // shows up below.
    ReviewGradeEvent other = e;
    other.previousBucket = 5;
    other.previousDueAt = utc("2025-01-01T00:00:00Z");
    other.previousStateVersion = 1;
    other.previousServerIsDue = false;
    other.previousStateKnown = false;
    // The result is e with the previous state of the other event. Its identity and its own grade
    // data stay.
    auto merged = e.withPreviousStateFrom(other);
    QCOMPARE(merged.previousBucket, 5);
    QCOMPARE(merged.previousDueAt, other.previousDueAt);
    QCOMPARE(merged.previousStateVersion, 1);
    QCOMPARE(merged.previousServerIsDue, std::optional<bool>(false));
    // expectedVersion stays at 4 and does not follow the previous version, which is now 1.
    QCOMPARE(merged.expectedVersion, 4);
    QCOMPARE(merged.clientEventId, e.clientEventId);

    // A failed record needs its event and little else: a missing reason gets a fixed text, a
    // missing failure time becomes the epoch, and a status code given as text is converted.
    auto failed = ReviewFailedGradeEvent::fromJson(j(R"({"event": {"b": 1, "a": 2}, "status_code": "409"})"));
    QCOMPARE(failed.reason, QStringLiteral("Unknown sync failure"));
    QCOMPARE(failed.statusCode, std::optional<int>(409));
    QCOMPARE(failed.failedAt.toMSecsSinceEpoch(), 0);
    QCOMPARE(QString::fromStdString(failed.toJson().dump()),
             QStringLiteral(R"({"event":{"b":1,"a":2},"reason":"Unknown sync failure","status_code":409,)"
                            R"("failed_at":"1970-01-01T00:00:00.000Z"})"));
  }

  // Times are written and read in one UTC form, also before 1970 and with
  // fractions of any length.
  void timeTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<QString>("written");
    QTest::newRow("epoch") << "1970-01-01T00:00:00Z" << qint64(0) << "1970-01-01T00:00:00.000Z";
    // One millisecond before the epoch is -1. Dividing toward zero would put the fraction on the
    // wrong side and give a time in 1970.
    QTest::newRow("before 1970") << "1969-12-31T23:59:59.999Z" << qint64(-1) << "1969-12-31T23:59:59.999Z";
    // The digits are a decimal fraction, not a count of milliseconds: .5 is 500 ms, not 5.
    QTest::newRow("one digit fraction")
        << "2026-03-01T10:00:00.5Z" << qint64(1772359200500) << "2026-03-01T10:00:00.500Z";
    // Digits after the third are cut off, so .123456 is held as 123 ms and written as .123.
    QTest::newRow("microseconds") << "2026-03-01T10:00:00.123456Z" << qint64(1772359200123)
                                  << "2026-03-01T10:00:00.123Z";
    QTest::newRow("offset") << "2026-03-01T12:00:00+02:00" << qint64(1772359200000)
                            << "2026-03-01T10:00:00.000Z";
    QTest::newRow("leap day") << "2028-02-29T23:59:59Z" << qint64(1835481599000)
                              << "2028-02-29T23:59:59.000Z";
    // 2000 is divisible by 400 and so has a 29 February. 1900 in the next row is divisible by 100
    // but not by 400, so its 1 March directly follows 28 February.
    QTest::newRow("century leap day")
        << "2000-02-29T12:00:00Z" << qint64(951825600000) << "2000-02-29T12:00:00.000Z";
    QTest::newRow("century without leap day")
        << "1900-03-01T00:00:00Z" << qint64(-2203891200000) << "1900-03-01T00:00:00.000Z";
    // This row and the next mark the ends of the four-digit years. The year 1 must be padded to
    // 0001 when written.
    QTest::newRow("first year") << "0001-01-01T00:00:00Z" << qint64(-62135596800000)
                                << "0001-01-01T00:00:00.000Z";
    QTest::newRow("last year") << "9999-12-31T23:59:59.999Z" << qint64(253402300799999)
                               << "9999-12-31T23:59:59.999Z";
  }
  void timeTexts() {
    QFETCH(QString, text);
    QFETCH(qint64, msecs);
    QFETCH(QString, written);
    const auto parsed = json::parseTime(text);
    QVERIFY(parsed);
    QCOMPARE(parsed->toMSecsSinceEpoch(), msecs);
    QCOMPARE(json::formatTime(*parsed), written);
    // The buffer starts with one character, which shows that appendTime adds to the end and does
    // not overwrite what is there.
    QByteArray appended("x");
    json::appendTime(appended, *parsed);
    QCOMPARE(QString::fromLatin1(appended), QLatin1Char('x') + written);
    // Impossible dates and hours are refused, not rolled over: 30 February must not turn into 2
    // March. A dot with no digits after it is refused too.
    for (const char* bad :
         {"2026-02-30T00:00:00Z", "2026-01-01T25:00:00Z", "2026-01-01T00:00:00.Z", "soon"}) {
      QVERIFY2(!json::parseTime(QString::fromLatin1(bad)), bad);
    }
  }

  void statsAndHistory() {
    // Counts may come as text and under more than one name: remembered and forgot_count fill
    // fields of the same kind.
    auto s =
        ReviewStats::fromJson(j(R"({"total": "12", "accuracy": "87.5", "remembered": 4, "forgot_count": 2,
        "box_distribution": {"1": 3, "x": 4, "2": "5", "3": null}, "recent_activity": [{"date": "2026-01-01", "reviewed": 3}, 7],
        "problem_words": [{"word_ref": "w", "forgot_count": 2}]})"));
    QCOMPARE(s.total, 12);
    QCOMPARE(s.accuracy, 87.5);
    QCOMPARE(s.rememberedCount, 4);
    QCOMPARE(s.forgotCount, 2);
    // Box numbers arrive as text keys and become integers. The key \"x\" is no number, so its
    // entry is dropped, while a null count keeps its box with 0.
    QCOMPARE(s.boxDistribution, (std::map<int, int>{{1, 3}, {2, 5}, {3, 0}}));
    // The bare 7 in the list is not an object and is skipped without refusing the stats.
    QCOMPARE(s.recentActivity.size(), 1);
    QCOMPARE(s.recentActivity[0].reviewed, 3);
    QCOMPARE(s.problemWords[0].reviewCount, 0);

    // The second item is empty on purpose, to show the defaults: box 1, the epoch as review time,
    // and not remembered. The page number is missing too and becomes 1, while after_box 9 is
    // brought down to 5.
    auto page = ReviewHistoryPage::fromJson(
        j(R"({"items": [{"result": "remembered", "after_box": 9}, {}], "total_pages": 3})"));
    QCOMPARE(page.page, 1);
    QCOMPARE(page.totalPages, 3);
    QVERIFY(page.items[0].remembered());
    QCOMPARE(page.items[0].afterBox, 5);
    QCOMPARE(page.items[1].beforeBox, 1);
    QCOMPARE(page.items[1].reviewedAt.toMSecsSinceEpoch(), 0);
    QVERIFY(!page.items[1].remembered());
    // The items list is the one thing a history page cannot do without. Missing, an object, or a
    // bare list at the top level are all refused, so a wrong answer is not shown as an empty
    // history.
    for (const char* text : {R"({"page": 1})", R"({"items": {}})", "[]"}) {
      QVERIFY_THROWS_EXCEPTION(FormatError, ReviewHistoryPage::fromJson(j(text)));
    }
  }
};

// These tests use no stored state and no clock, so a plain QCoreApplication without a display is
// enough to run them.
QTEST_GUILESS_MAIN(TestReviewModels)
#include "tst_review_models.moc"
