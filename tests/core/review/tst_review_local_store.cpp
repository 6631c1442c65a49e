// The offline review state: its key, its frame, damaged elements and damaged
// frames, and writes that do not persist.
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/platform/clock.h"
#include "core/platform/key_value_store.h"
#include "core/review/review_local_store.h"
#include "support/core/memory_key_value_store.h"
#include "support/core/test_env.h"

#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A fixed UTC instant stands in for the current time, so expected due dates and failure times do
// not depend on when or in which time zone the tests run.
const QDateTime kNow(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);

ReviewLocalState decode(const char* text) { return ReviewLocalState::decode(QByteArray(text), kNow); }

// Builds a grade event with the fields a round trip compares. The due time is three days after
// kNow, so 2026-02-04 08:00 UTC. previousStateKnown is set by hand; the remaining previous-state
// fields keep their defaults.
ReviewGradeEvent gradeEvent(const QString& reviewId, const QString& id) {
  ReviewGradeEvent e;
  e.reviewId = reviewId;
  e.clientEventId = id;
  e.correct = true;
  e.reviewedAt = kNow;
  e.localDueAt = kNow.addDays(3);
  e.localBucket = 2;
  e.previousStateKnown = true;
  return e;
}

// A store that can neither replace nor remove one key, as a broken disk would.
class StuckKeyStore : public MemoryKeyValueStore {
 public:
  explicit StuckKeyStore(QString key) : m_key(std::move(key)) {}
  // For the stuck key the && stops before the base class is called, so the old value stays and the
  // caller gets false. Other keys still work, which lets a backup under a different key succeed
  // while the replacement of the original fails.
  bool trySetString(const QString& key, const QString& value) override {
    return key != m_key && MemoryKeyValueStore::trySetString(key, value);
  }
  // There is no result to return, so the refusal is silent: the entry simply stays in the map.
  void remove(const QString& key) override {
    if (key != m_key) MemoryKeyValueStore::remove(key);
  }

 private:
  QString m_key;
};

}  // namespace

// Qt Test runs the private slots one by one and feeds each slot the rows of its _data partner.
// KeyValueReviewLocalStore is given a clock but no storage: it goes through the shared
// KeyValueStore instance. Tests that install their own instance therefore do so before the first
// read or write and clear it at the end, or the next test would inherit it.
class TestReviewLocalStore : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void key_data() {
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << "user-42-abc"
                           << "review_state_v1_user-42-abc";
    // A space becomes %20, not the plus sign of form encoding, and a slash is escaped so it cannot
    // act as a separator in the key.
    QTest::newRow("slash and space") << "a/b c"
                                     << "review_state_v1_a%2Fb%20c";
    // These marks stay as they are, the same set that JavaScript's encodeURIComponent leaves
    // alone. Escaping one of them would change the key, and state stored under the old key would
    // no longer be found.
    QTest::newRow("kept marks") << "x_.!~*'()"
                                << "review_state_v1_x_.!~*'()";
    // Escapes are made per UTF-8 byte: é is the two bytes C3 A9 and gives two escapes, while the
    // question mark is the single byte 3F.
    QTest::newRow("utf-8 upper hex") << QStringLiteral("é?") << "review_state_v1_%C3%A9%3F";
  }
  void key() {
    QFETCH(QString, userId);
    QFETCH(QString, key);
    QCOMPARE(KeyValueReviewLocalStore::keyFor(userId), key);
  }

  // The rows cover the outer shape: the top level has to be an object, and the three lists have to
  // be lists when they are present and not null. Here a wrong shape refuses the whole text, unlike
  // a damaged element inside a list.
  void frameRefusals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("list") << "[]"
                          << "Review state is not a JSON object";
    QTest::newRow("text") << "\"x\""
                          << "Review state is not a JSON object";
    // An empty object is still refused. It is the type that counts, not whether there is anything
    // in it to lose.
    QTest::newRow("cards object") << R"({"cards": {}})"
                                  << "cards is not a list";
    QTest::newRow("pending number") << R"({"pending_events": 3})"
                                    << "pending_events is not a list";
    QTest::newRow("failed text") << R"({"failed_events": "x"})"
                                 << "failed_events is not a list";
  }
  void frameRefusals() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
      ReviewLocalState::decode(text.toUtf8(), kNow);
      QFAIL("no error");
    } catch (const FormatError& e) {
      QCOMPARE(e.message(), message);
    }
    // Text cut off in the middle has to surface as the same FormatError as a wrong shape, so
    // callers need one catch and not a second one for parser errors. Its message is left
    // unchecked.
    QVERIFY_THROWS_EXCEPTION(FormatError, decode("{\"cards\": ["));
    // A null list and a missing list both read as empty: cards is null here, and the other two
    // keys are absent.
    auto empty = decode(R"({"cards": null})");
    QVERIFY(empty.cards.isEmpty() && empty.pendingEvents.isEmpty() && empty.failedEvents.isEmpty());
  }

  void damagedElements() {
    // Damage inside a list does not refuse the frame. What happens next depends on the list: an
    // unreadable card is dropped, while an unreadable pending event moves to the failed list, so a
    // grade the user gave is not lost silently.
    auto state = decode(R"({
      "cards": [{"id": ""}, {"id": "bad", "is_due": 1}, 7, {"id": "ok"}],
      "pending_events": [5, {"review_id": "r", "correct": true, "reviewed_at": "2026-01-01T00:00:00Z",
                             "local_due_at": "2026-01-02T00:00:00Z"}],
      "failed_events": ["x", {"reason": "r"}, {"event": {"k": 1}, "reason": "kept", "status_code": 409}]})");
    // One of four cards is left. The others fall to an empty id, a due flag that is a number
    // instead of a boolean, and an element that is not an object.
    QCOMPARE(state.cards.size(), 1);
    QCOMPARE(state.cards[0].id, QStringLiteral("ok"));
    QVERIFY(state.pendingEvents.isEmpty());
    // Two records come from the pending list and two from the failed list. The bare text \"x\" in
    // the failed list is dropped, since it has no object to keep.
    QCOMPARE(state.failedEvents.size(), 4);
    // Records for unreadable pending events come first, in pending order.
    QCOMPARE(state.failedEvents[0].event, Json({{"unparsed_value", 5}}));
    // The reason joins a fixed prefix to the reader's own message. The number 5 was wrapped under
    // unparsed_value, because a failed record's event has to be an object.
    QCOMPARE(state.failedEvents[0].reason,
             QStringLiteral("Malformed local review event: Review event is not an object"));
    // A damaged element carries no failure time of its own, so the time handed to decode is used.
    // No server answered either, hence no status code.
    QCOMPARE(state.failedEvents[0].failedAt, kNow);
    QVERIFY(!state.failedEvents[0].statusCode);
    // The second pending event is an object with valid times but lacks client_event_id, so the
    // strict event reader refuses it.
    QVERIFY(state.failedEvents[1].reason.startsWith(QStringLiteral("Malformed local review event: ")));
    QVERIFY(state.failedEvents[1].reason.endsWith(QStringLiteral("Malformed local review grade event")));
    // An unreadable event that is an object is kept as it came, without the unparsed_value
    // wrapper, so its fields can still be looked up.
    QCOMPARE(state.failedEvents[1].event["review_id"], Json("r"));
    // A failed record without an event object becomes the event of a new record. Its own reason
    // \"r\" survives inside that event, while the outer reason says what was wrong with the
    // record.
    QCOMPARE(state.failedEvents[2].event, Json({{"reason", "r"}}));
    QCOMPARE(state.failedEvents[2].reason, QStringLiteral("Malformed failed review event record"));
    QCOMPARE(state.failedEvents[3].reason, QStringLiteral("kept"));
    QCOMPARE(state.failedEvents[3].statusCode, std::optional<int>(409));
  }

  void roundTripKeepsOrder() {
    TestEnv env(false);
    KeyValueReviewLocalStore store(&env.clock());
    // Reading a user who has no entry gives an empty state and does not throw.
    QCOMPARE(store.read("u1").cards.size(), 0);

    ReviewLocalState state;
    // Ids and object keys are deliberately out of alphabetical order: b before a, and z before a
    // inside video. A container or JSON type that sorts would change the text and fail the
    // comparisons below.
    state.cards << ReviewCard::fromJson(
                       Json::parse(R"({"id": "b", "word_ref": "second", "video": {"z": 1, "a": 2}})"))
                << ReviewCard::fromJson(
                       Json::parse(R"({"id": "a", "word_ref": "first", "due_at": "2026-01-01T00:00:00Z"})"));
    state.pendingEvents << gradeEvent("b", "e2") << gradeEvent("a", "e1");
    state.failedEvents << ReviewFailedGradeEvent{Json{{"z", 1}, {"a", 2}}, "refused", 422, kNow};
    store.write("u1", state);

    // The raw entry is read past the review store, so the test sees the stored text itself and not
    // what a matching pair of write and read would agree on.
    const auto stored = env.prefs().getString(KeyValueReviewLocalStore::keyFor("u1"));
    QVERIFY(stored);
    QCOMPARE(stored->toUtf8(), state.encode());
    QVERIFY(stored->startsWith(R"({"cards":[{"id":"b")"));
    const auto back = store.read("u1");
    QCOMPARE(back.cards, state.cards);
    QCOMPARE(back.pendingEvents, state.pendingEvents);
    QCOMPARE(back.failedEvents, state.failedEvents);
    QCOMPARE(back.encode(), state.encode());
    QCOMPARE(store.read("u2").cards.size(), 0);  // users never mix
  }

  // The state's text is written without building a JSON value first; it must
  // be exactly what the value would give.
  void textMatchesJsonValue() {
    // The values are picked for where a hand-written encoder can drift from the JSON library:
    // quotes, backslashes, control characters, text outside ASCII including a character that needs
    // two UTF-16 units, whole and very large doubles, nested nulls, a time before 1970 and
    // fractions of unusual length.
    const Json tricky{{"cards",
                       {{{"id", "q\"uo\\te"},
                         {"card_type", "manual"},
                         {"front_text", "tab\there\nnew \x01 \u00e9 \u4e2d \U0001F600"},
                         {"back_text", ""},
                         {"state_version", -3},
                         {"bucket", 9},
                         {"due_at", "1969-12-31T23:59:59.999Z"},
                         {"is_due", true},
                         {"label", {{"id", 5}, {"name", "N"}}},
                         {"subtitle_context", {{"text", "/slash\\"}}},
                         {"video", {{"z", {1, 2.5, nullptr, {{"k", "v"}}}}, {"a", "\x7f"}}},
                         {"timestamp", 3.0}},
                        {{"id", "b"}, {"timestamp", 0.1}, {"due_at", "2026-03-01T10:00:00.5Z"}},
                        {{"id", "c"}, {"timestamp", 1e21}, {"subtitle_context_id", 7}}}},
                      {"pending_events",
                       {{{"review_id", "r"},
                         {"client_event_id", "e"},
                         {"correct", false},
                         {"reviewed_at", "2026-01-01T00:00:00Z"},
                         {"local_due_at", "2026-01-02T00:00:00.123456Z"},
                         {"previous_bucket", 2},
                         {"previous_due_at", nullptr},
                         {"previous_state_version", 4},
                         {"previous_server_is_due", false},
                         {"previous_state_known", true}}}},
                      {"failed_events",
                       {{{"event", {{"unparsed_value", {1, "x"}}}},
                         {"reason", "why \"not\""},
                         {"status_code", 409},
                         {"failed_at", "2026-01-01T00:00:00Z"}}}}};
    // Reading comes first, so values are already brought into range before the two writers are
    // compared. Bucket 9, for example, is held as 5 on both sides.
    const ReviewLocalState state = ReviewLocalState::fromJson(tricky, kNow);
    // A refused card would be dropped quietly and both texts would still match, so the count makes
    // sure that all three cards are really compared.
    QCOMPARE(state.cards.size(), 3);
    QCOMPARE(QString::fromUtf8(state.encode()), QString::fromUtf8(json::dump(state.toJson())));
    // Encoded text is a fixed point: reading it and writing it again gives the same bytes, so
    // repeated reads and writes do not make the stored state drift.
    QCOMPARE(ReviewLocalState::decode(state.encode(), kNow).encode(), state.encode());
  }

  // A damaged frame is kept aside once, logged, and what still reads stays:
  // above all the grades waiting to be sent.
  void damagedFrameIsSalvaged_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cards");
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("reset");
    // One readable event is shared by the rows that expect a pending count of 1. In those rows the
    // damage lies elsewhere, in cards or in failed_events.
    const QString pending =
        R"("pending_events": [{"review_id": "a", "client_event_id": "e1", "correct": true,
            "reviewed_at": "2026-01-01T00:00:00Z", "local_due_at": "2026-01-02T00:00:00Z",
            "local_bucket": 2}])";
    // The last column names the lists whose content was given up. Here that is cards alone, so the
    // pending grade must come through.
    QTest::newRow("cards broken, pending intact")
        << QStringLiteral(R"({"cards": {"not": "a list"}, %1, "failed_events": []})").arg(pending) << 0 << 1
        << "cards";
    QTest::newRow("failed broken, cards and pending intact")
        << QStringLiteral(R"({"cards": [{"id": "a"}], %1, "failed_events": 3})").arg(pending) << 1 << 1
        << "failed_events";
    QTest::newRow("pending broken") << R"({"cards": [{"id": "a"}], "pending_events": "x"})" << 1 << 0
                                    << "pending_events";
    // When the text gives no object at all, nothing can be picked out, and all three lists are
    // named in the order of the frame. Broken JSON in the next row ends the same way.
    QTest::newRow("not an object") << "[]" << 0 << 0 << "cards, pending_events, failed_events";
    QTest::newRow("not JSON") << R"({"cards": [)" << 0 << 0 << "cards, pending_events, failed_events";
  }
  void damagedFrameIsSalvaged() {
    QFETCH(QString, text);
    QFETCH(int, cards);
    QFETCH(int, pending);
    QFETCH(QString, reset);
    TestEnv env(false);
    KeyValueReviewLocalStore store(&env.clock());
    QStringList errors;
    // The sink writes into a local list by reference, so it has to be replaced before this
    // function returns. Lower log levels are ignored, which lets the count below speak of errors
    // alone.
    AppLogger::setSinkForTesting([&](LogLevel level, const QString& line) {
      if (level == LogLevel::error) errors << line;
    });
    const QString key = KeyValueReviewLocalStore::keyFor("u1");
    // The text is stored directly, because the review store's write would produce a well-formed
    // frame.
    env.prefs().setString(key, text);

    const auto state = store.read("u1");
    QCOMPARE(state.cards.size(), cards);
    QCOMPARE(state.pendingEvents.size(), pending);
    if (pending) QCOMPARE(state.pendingEvents[0].clientEventId, QStringLiteral("e1"));
    // The backup key is worked out from the user and the damaged bytes, not handed back by read,
    // so the test can compute it. The backup must hold the original text unchanged.
    const QString backup = KeyValueReviewLocalStore::damagedKeyFor("u1", text.toUtf8());
    QCOMPARE(env.prefs().getString(backup), std::optional<QString>(text));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].contains("Damaged review state set aside"));
    QVERIFY(errors[0].contains(QStringLiteral("reset: ") + reset));
    // The salvaged state replaced the damaged text: later reads are clean.
    env.clock().advanceMSecs(1000);
    // The second read happens one second later. The pending count is the same, the state encodes
    // to exactly the stored text, and the error count below stays at 1, so no second salvage took
    // place.
    const auto again = store.read("u1");
    QCOMPARE(again.pendingEvents.size(), pending);
    QCOMPARE(QString::fromUtf8(again.encode()), env.prefs().getString(key).value_or(QString()));
    QCOMPARE(errors.size(), 1);
    AppLogger::setSinkForTesting({});
  }

  // When the damaged text cannot be replaced, later reads neither back it
  // up again nor lose what still reads.
  void damagedTextIsBackedUpOnce() {
    // The state's own key is stuck while the backup key is not, so the backup succeeds and the
    // replacement fails on each read.
    auto prefs = std::make_unique<StuckKeyStore>(KeyValueReviewLocalStore::keyFor("u"));
    // Ownership moves to the shared instance in the next step. This plain pointer is for looking
    // inside and must not be used once the instance is cleared.
    StuckKeyStore* raw = prefs.get();
    KeyValueStore::setInstance(std::move(prefs));
    SettableClock clock(kNow);
    KeyValueReviewLocalStore store(&clock);
    const QString damaged = R"({"cards": 1, "pending_events": [{"review_id": "a", "client_event_id": "e1",
        "correct": true, "reviewed_at": "2026-01-01T00:00:00Z", "local_due_at": "2026-01-02T00:00:00Z"}]})";
    // The map is filled directly, since the store's trySetString refuses this key.
    raw->values.insert(KeyValueReviewLocalStore::keyFor("u"), damaged);
    // The damaged text is still in place on each pass, so it is salvaged anew and must yield the
    // pending event again. The minute between reads would expose a backup key that depends on the
    // time.
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(store.read("u").pendingEvents.size(), 1);
      clock.advanceSecs(60);
    }
    int backups = 0;
    for (const QString& k : raw->values.keys()) backups += k.startsWith("review_state_damaged_v1_") ? 1 : 0;
    // Three reads of the same text share one backup entry. A new key per read would give 3.
    QCOMPARE(backups, 1);
    KeyValueStore::setInstance(nullptr);
  }

  // Large states live in files of their own beside the preference file.
  void largeValuesBesideThePreferenceFile() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("p.ini"));
    // One character over the limit is the shortest value that counts as large by length.
    const QString big(SettingsKeyValueStore::kLargeValueChars + 1, QLatin1Char('x'));
    // The added é takes one character but two bytes in UTF-8, so this value would show a mix-up of
    // character and byte counts. It also differs from big, so swapped files would be noticed.
    const QString other = big + QStringLiteral("\u00e9");
    {
      // The inner scope destroys this store before the preference file is opened below, so the
      // checks after it look at what reached the disk.
      SettingsKeyValueStore prefs(ini);
      prefs.setString("small", "s");
      // The two keys differ only in the case of one letter. On a file system that ignores case,
      // file names taken straight from the keys would collide and one value would overwrite the
      // other.
      QVERIFY(prefs.trySetString("review_state_v1_Ab", big));
      QVERIFY(prefs.trySetUtf8("review_state_v1_ab", other.toUtf8()));
      QCOMPARE(prefs.getString("review_state_v1_Ab"), std::optional<QString>(big));
      QCOMPARE(prefs.getString("review_state_v1_ab"), std::optional<QString>(other));
      QVERIFY(QFile::exists(prefs.largeValuePath("review_state_v1_Ab")));
      // Once a key has its own file, a small value goes there too.
      QVERIFY(prefs.trySetString("review_state_v1_Ab", "tiny"));
      QCOMPARE(prefs.getString("review_state_v1_Ab"), std::optional<QString>("tiny"));
    }
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A small preference file shows that the long values were kept out of it.
    QVERIFY(file.size() < 1000);
    // A new store on the same path has no values in memory from the earlier one, so what it
    // returns has to come from disk.
    SettingsKeyValueStore reopened(ini);
    QCOMPARE(reopened.getString("small"), std::optional<QString>("s"));
    QCOMPARE(reopened.getUtf8("review_state_v1_ab"), std::optional<QByteArray>(other.toUtf8()));
    QCOMPARE(reopened.getString("review_state_v1_Ab"), std::optional<QString>("tiny"));
    // Removal has to cover the key's own file as well. Both contains and getString must forget the
    // key, and the key that differs in case must remain.
    reopened.remove("review_state_v1_Ab");
    QVERIFY(!reopened.contains("review_state_v1_Ab"));
    QVERIFY(!reopened.getString("review_state_v1_Ab"));
    QVERIFY(reopened.contains("review_state_v1_ab"));
  }

  // One write that the disk refuses (a directory stands where the file
  // goes) is reported; once the directory is gone, each later write, removal
  // and review state is judged on its own, and all of it is in the file.
  void aRefusedWriteLeavesLaterWritesTheirOwn() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("p.ini"));
    auto owned = std::make_unique<SettingsKeyValueStore>(ini);
    // The reference stays usable after ownership moves to the shared instance. Direct writes here
    // and the review store's write below therefore go through the same object.
    SettingsKeyValueStore& prefs = *owned;
    KeyValueStore::setInstance(std::move(owned));
    // This first write creates the file, which the next step needs in order to remove it.
    QVERIFY(prefs.trySetString("before", "b"));
    QVERIFY(QFile::remove(ini));
    // A directory at the file's path blocks the write whatever the user's permissions are, so the
    // failure also occurs when tests run with full rights.
    QVERIFY(QDir().mkdir(ini));
    QVERIFY(!prefs.trySetString("refused", "r"));
    // A refused value must not linger in memory either, or reads would report something the disk
    // does not hold.
    QVERIFY(!prefs.getString("refused"));
    // rmdir succeeds on an empty directory only, so this also shows that the refused write left
    // nothing inside it.
    QVERIFY(QDir().rmdir(ini));

    QVERIFY(prefs.trySetString("workspace_folder", "/data/videos"));
    QVERIFY(prefs.trySetString("doomed", "d"));
    QVERIFY(prefs.tryRemove("doomed"));
    // setString gives no result to check, so this value is verified through the reopened store.
    prefs.setString("subtitle_font_size", "28");
    SettableClock clock(kNow);
    ReviewLocalState state;
    state.cards << ReviewCard::fromJson(Json::parse(R"({"id": "c1", "bucket": 2})"));
    state.pendingEvents << gradeEvent("c1", "e1");
    KeyValueReviewLocalStore(&clock).write("u", state);

    // The first store is still alive here, so the values must have reached the file without
    // waiting for its destructor.
    SettingsKeyValueStore reopened(ini);
    QCOMPARE(reopened.getString("workspace_folder"), std::optional<QString>("/data/videos"));
    QCOMPARE(reopened.getString("subtitle_font_size"), std::optional<QString>("28"));
    QVERIFY(!reopened.contains("doomed"));
    // The refused value must not slip into the file along with a later write that succeeds.
    QVERIFY(!reopened.contains("refused"));
    // Installing a new instance replaces the first store, so prefs must not be used from here on.
    KeyValueStore::setInstance(std::make_unique<SettingsKeyValueStore>(ini));
    const ReviewLocalState read = KeyValueReviewLocalStore(&clock).read("u");
    QCOMPARE(read.cards, state.cards);
    QCOMPARE(read.pendingEvents.size(), 1);
    QCOMPARE(read.pendingEvents[0].clientEventId, QStringLiteral("e1"));
    KeyValueStore::setInstance(nullptr);
  }

  void failedWriteKeepsPreviousEntry() {
    auto prefs = std::make_unique<MemoryKeyValueStore>();
    MemoryKeyValueStore* raw = prefs.get();
    KeyValueStore::setInstance(std::move(prefs));
    SettableClock clock(kNow);
    KeyValueReviewLocalStore store(&clock);
    ReviewLocalState one;
    one.cards << ReviewCard::fromJson(Json::parse(R"({"id": "one"})"));
    store.write("u", one);

    // From here the store refuses writes but still answers reads, which is what lets the old entry
    // be checked.
    raw->failWrites = true;
    ReviewLocalState two;
    try {
      // The second state is empty on purpose: had it replaced the first, the read below would find
      // 0 cards and not 1.
      store.write("u", two);
      QFAIL("no error");
    } catch (const ReviewStoreError& e) {
      QCOMPARE(e.message(), QStringLiteral("Could not persist local review state"));
    }
    QCOMPARE(store.read("u").cards.size(), 1);

    // A damaged frame that cannot be backed up stays where it is.
    raw->values[KeyValueReviewLocalStore::keyFor("u")] = "[]";
    // Here read throws and salvages nothing. Replacing the text without a backup would destroy the
    // sole copy, so the stored text must be unchanged afterwards.
    QVERIFY_THROWS_EXCEPTION(FormatError, store.read("u"));
    QCOMPARE(raw->values.value(KeyValueReviewLocalStore::keyFor("u")), QStringLiteral("[]"));
    KeyValueStore::setInstance(nullptr);
  }
};

// Supplies main with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestReviewLocalStore)
#include "tst_review_local_store.moc"
