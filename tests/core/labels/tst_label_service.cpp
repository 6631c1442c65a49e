// The label cache and the label changes against the development service.
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/labels/label_service.h"
#include "core/platform/key_value_store.h"
#include "support/core/await.h"
#include "support/core/memory_key_value_store.h"
#include "support/core/test_env.h"

#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QTest>

namespace {

// Holds the cache as JSON text: an object from label id to label, whose order is the order of the
// list.
const QString kLabels = QStringLiteral("system_labels");
// Names the user the cached labels belong to; prepareForUser() compares it to decide whether they
// may stay.
const QString kOwner = QStringLiteral("labels_cache_owner");

// Gives a null value when nothing is stored, on which contains() is simply false, so callers can
// ask for an id without checking first. Text that is not JSON throws here.
Json cachedLabels(TestEnv& env) {
  auto stored = env.prefs().getString(kLabels);
  return stored ? Json::parse(stored->toStdString()) : Json();
}

}  // namespace

// Each test builds its own environment or store, so no cache or owner carries over between rows.
class TestLabelService : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Leading hashes are dropped, then exactly six or eight hex digits must remain. Six get the
  // alpha FF, eight are read as alpha, red, green, blue, and anything else gives the default
  // 0xFF448AFF.
  void hexToColor_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("argb");
    QTest::newRow("six lower-case digits") << "#ff7043" << 0xFFFF7043u;
    QTest::newRow("eight digits, half alpha") << "#80112233" << 0x80112233u;
    QTest::newRow("two leading hashes") << "##00FF00" << 0xFF00FF00u;
    QTest::newRow("no hash") << "123456" << 0xFF123456u;
    QTest::newRow("five digits") << "#12345" << 0xFF448AFFu;
    QTest::newRow("letter beyond F") << "#12345G" << 0xFF448AFFu;
    QTest::newRow("empty") << "" << 0xFF448AFFu;
    // The prefix makes the text six characters long, so a check of length alone would let it
    // through to a number parser that may accept "0x". The rows below do the same with eight
    // characters, signs and a space.
    QTest::newRow("0x prefix, six") << "0x1234" << 0xFF448AFFu;
    QTest::newRow("0x prefix, eight") << "#0x123456" << 0xFF448AFFu;
    QTest::newRow("plus sign") << "+12345" << 0xFF448AFFu;
    QTest::newRow("minus sign") << "-1234567" << 0xFF448AFFu;
    QTest::newRow("spaces") << "# 12345" << 0xFF448AFFu;
  }
  void hexToColor() {
    QFETCH(QString, text);
    QFETCH(quint32, argb);
    QCOMPARE(LabelService::_hexToColor(text), argb);
  }

  // A cache is dropped only when another owner is on record; one without an owner is adopted. In
  // each case user_demo is the owner afterwards.
  void prepareForUser_data() {
    QTest::addColumn<QString>("storedOwner");
    QTest::addColumn<bool>("cacheKept");
    QTest::newRow("same owner") << "user_demo" << true;
    QTest::newRow("other owner") << "user_teacher" << false;
    QTest::newRow("no owner") << "" << true;
  }
  void prepareForUser() {
    QFETCH(QString, storedOwner);
    QFETCH(bool, cacheKept);
    TestEnv env(false);
    env.prefs().setString(kLabels, QStringLiteral(R"({"l1": {"id": "l1"}})"));
    // An empty column means that no owner is written at all, rather than an empty one.
    if (!storedOwner.isEmpty()) env.prefs().setString(kOwner, storedOwner);
    QVERIFY(awaitTask(LabelService().prepareForUser(QStringLiteral("user_demo"))).ok());
    QCOMPARE(env.prefs().contains(kLabels), cacheKept);
    QCOMPARE(env.prefs().getString(kOwner), std::optional(QStringLiteral("user_demo")));
  }

  // A store that refuses a write is reported, never logged as stored, and
  // passed on from the sign-in and sign-out steps.
  void storeFailuresAreReported() {
    auto prefs = std::make_unique<MemoryKeyValueStore>();
    // The store's ownership moves to KeyValueStore on the next line; this pointer keeps access to
    // its switches and values and is good until the instance is replaced.
    MemoryKeyValueStore* raw = prefs.get();
    KeyValueStore::setInstance(std::move(prefs));
    // A failed check returns from the function at once, so the guard is what puts the store and
    // the log sink back for the tests that follow.
    const auto restore = qScopeGuard([] {
      KeyValueStore::setInstance(nullptr);
      AppLogger::setSinkForTesting({});
    });
    QStringList lines;
    AppLogger::setSinkForTesting([&](LogLevel, const QString& line) { lines << line; });
    // The cache starts as another user's, so preparing for user_demo has to remove the labels and
    // also write a new owner.
    raw->values.insert(kOwner, "user_teacher");
    raw->values.insert(kLabels, "{}");

    raw->failWrites = true;
    // storeLabels() hands no failure to its caller; the log line is the only sign of it, and the
    // old cache must stay as it was.
    LabelService().storeLabels(Json::parse(R"([{"id": "l1", "header": "A"}])"), QStringLiteral("user_demo"));
    QVERIFY(lines.join('\n').contains("LabelService: Failed to store labels"));
    QVERIFY(!lines.join('\n').contains("Stored"));
    QCOMPARE(raw->values.value(kLabels), QStringLiteral("{}"));
    QVERIFY(awaitTask(LabelService().prepareForUser("user_demo")).errorAs<LabelCacheError>());

    raw->failWrites = false;
    // Writes work again and removals fail, which singles out the step that drops the other user's
    // labels.
    raw->failRemoves = true;
    raw->values.insert(kLabels, "{}");  // the teacher's labels, which must not be adopted
    QVERIFY(awaitTask(LabelService().prepareForUser("user_demo")).errorAs<LabelCacheError>());
    // The owner may change only once the old labels are gone. Were it written first, the teacher's
    // labels would count as user_demo's at the next call.
    QCOMPARE(raw->values.value(kOwner), QStringLiteral("user_teacher"));
    QVERIFY(awaitTask(LabelService().clearCachedLabels()).errorAs<LabelCacheError>());

    raw->failRemoves = false;
    // A failed attempt leaves nothing that blocks a later one: the same calls succeed once the
    // store works, and signing out removes both keys.
    QVERIFY(awaitTask(LabelService().prepareForUser("user_demo")).ok());
    QVERIFY(awaitTask(LabelService().clearCachedLabels()).ok());
    QVERIFY(raw->values.isEmpty());
  }

  void cachedReadsMakeNoRequest() {
    TestEnv env;
    env.signIn();
    // "b" is written before "a" so that a reader that sorts by id would be noticed.
    env.prefs().setString(
        kLabels, QStringLiteral(R"({"b": {"id": "b", "header": "B"}, "a": {"id": "a", "header": "A"}})"));
    auto labels = awaitTask(LabelService().getLabels());
    QCOMPARE(labels.get().size(), std::size_t(2));
    QCOMPARE(labels.get().begin().key(), "b");  // cache order, not sorted
    // With a filled cache and no forced refresh, the labels come from the store alone.
    QVERIFY(env.service().requestsTo("GET", "/api/v1/labels").empty());
  }

  void forcedRefreshKeepsCacheWhenUnreachable() {
    TestEnv env;
    env.signIn();
    env.prefs().setString(kLabels, QStringLiteral(R"({"a": {"id": "a", "header": "A"}})"));
    QStringList errors;
    AppLogger::setSinkForTesting([&](LogLevel level, const QString& line) {
      if (level == LogLevel::error) errors << line;
    });
    env.service().addFault({"GET", "/api/v1/labels", 503, R"({"detail": "down"})"});
    // The argument forces a fetch. It meets the 503 above, and the caller still gets the one
    // cached label instead of an exception.
    auto labels = awaitTask(LabelService().getLabels(true));
    // The sink refers to the local list and a failed check returns early, so it is taken out
    // before the first comparison.
    AppLogger::setSinkForTesting({});
    QCOMPARE(labels.get().size(), std::size_t(1));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].contains(QStringLiteral("LabelService: Failed to fetch labels from server")));
  }

  void badCacheReadsAsEmpty() {
    TestEnv env;
    env.signIn();
    // First text that is not JSON at all, then valid JSON whose label is a number. Both must read
    // as no labels, through each of the readers, without a failure for the caller.
    env.prefs().setString(kLabels, QStringLiteral("{not json"));
    QVERIFY(awaitTask(LabelService().getLabels()).get().empty());
    env.prefs().setString(kLabels, QStringLiteral(R"({"a": 5})"));
    QVERIFY(awaitTask(LabelService().getLabels()).get().empty());
    QVERIFY(awaitTask(LabelService().getLabelsByHeader()).get().isEmpty());
    QVERIFY(!awaitTask(LabelService().getLabelById(QStringLiteral("a"))).get());
  }

  void storeSkipsEntriesWithoutId() {
    TestEnv env(false);
    QStringList infos;
    AppLogger::setSinkForTesting([&](LogLevel level, const QString& line) {
      if (level == LogLevel::info) infos << line;
    });
    Json list = Json::array();
    list.push_back(Json{{"id", "a"}, {"header", "A"}});
    list.push_back(Json{{"header", "no id"}});
    list.push_back(7);
    // The inner braces make the array ["d1", 2]; the number is stored as the text "2", so deck ids
    // are texts throughout the cache.
    list.push_back(Json{
        {"id", "b"}, {"header", "B"}, {"color", "#000000"}, {"is_system", true}, {"deck_ids", {"d1", 2}}});
    list.push_back(Json{{"id", "a"}, {"header", "A again"}});
    LabelService().storeLabels(list, QStringLiteral("user_demo"));
    AppLogger::setSinkForTesting({});
    const Json cache = cachedLabels(env);
    // Of the five items, the one without an id and the 7 are skipped and the two with id "a" share
    // a place, which leaves two.
    QCOMPARE(cache.size(), std::size_t(2));
    QCOMPARE(cache.begin().key(), "a");  // first place, last content
    QCOMPARE(cache["a"]["header"], "A again");
    // Fields the answer left out are filled in before storing: the default colour, false and an
    // empty deck list.
    QCOMPARE(cache["a"], (Json{{"id", "a"},
                               {"header", "A again"},
                               {"color", "#448AFF"},
                               {"is_system", false},
                               {"deck_ids", Json::array()}}));
    QCOMPARE(cache["b"]["deck_ids"], (Json{"d1", "2"}));
    QCOMPARE(env.prefs().getString(kOwner), std::optional(QStringLiteral("user_demo")));
    // The logged number counts the labels kept, 2, not the 5 items received.
    QVERIFY(infos.size() == 1 && infos[0].contains(QStringLiteral("LabelService: Stored 2 labels")));

    // A label whose flag is not a boolean fails the whole store; the old cache stays.
    LabelService().storeLabels(Json::parse(R"([{"id": "c", "is_system": "yes"}])"), std::nullopt);
    QCOMPARE(cachedLabels(env), cache);
  }

  // x and z share the header "Verb". The colours by header take the last one's value, the id
  // lookup takes the first one's id.
  void sameHeaderLookups() {
    TestEnv env(false);
    const Json cache{{"x", {{"id", "x"}, {"header", "Verb"}, {"color", "#111111"}}},
                     {"y", {{"id", "y"}, {"header", "Noun"}, {"color", "#222222"}}},
                     {"z", {{"id", "z"}, {"header", "Verb"}, {"color", "#333333"}}}};
    env.prefs().setString(kLabels, QString::fromUtf8(json::dump(cache)));
    LabelService labels;
    const LabelColors colors = awaitTask(labels.getLabelsByHeader()).get();
    // The later "Verb" replaces the colour but not the position, so the header stays ahead of
    // "Noun".
    QCOMPARE(colors.headers(), (QStringList{QStringLiteral("Verb"), QStringLiteral("Noun")}));
    QCOMPARE(colors.colorOf(QStringLiteral("Verb")), std::optional<quint32>(0xFF333333u));
    QCOMPARE(awaitTask(labels.getLabelIdByHeader(QStringLiteral("Verb"))).get(),
             std::optional(QStringLiteral("x")));
    // Headers are matched with their case, so "verb" finds nothing.
    QVERIFY(!awaitTask(labels.getLabelIdByHeader(QStringLiteral("verb"))).get());
    QCOMPARE((*awaitTask(labels.getLabelById(QStringLiteral("y"))).get())["header"], "Noun");
  }

  // Follows one label through creation, update, deck links and deletion; after each change to its
  // header or existence the cache must already show the result when the call returns.
  void labelChangesRefreshTheCache() {
    TestEnv env;
    env.signIn();
    LabelService labels;

    auto created = awaitTask(labels.createLabel(QStringLiteral("  Slang  "), QStringLiteral("#123456"), {}));
    QVERIFY(created.ok());
    QCOMPARE(created.get().header, QStringLiteral("Slang"));
    // The header is trimmed before it is sent, and the empty third argument adds no field to the
    // body.
    QCOMPARE(env.service().requestsTo("POST", "/api/v1/labels")[0].json(),
             (Json{{"header", "Slang"}, {"color", "#123456"}}));
    const QString id = created.get().id;
    QCOMPARE(cachedLabels(env)[id.toStdString()]["header"], "Slang");

    auto updated =
        awaitTask(labels.updateLabel(id, QStringLiteral("Street talk "), QStringLiteral("#654321")));
    QCOMPARE(updated.get().color, QStringLiteral("#654321"));
    QCOMPARE(cachedLabels(env)[id.toStdString()]["header"], "Street talk");

    // The decks are given out of sorted order on purpose: both the request and the answer must
    // keep deck_2 first.
    auto linked =
        awaitTask(labels.replaceDeckConnections(id, {QStringLiteral("deck_2"), QStringLiteral("deck_1")}));
    QCOMPARE(linked.get().deckIds, (QStringList{QStringLiteral("deck_2"), QStringLiteral("deck_1")}));
    // The path is matched as a pattern, so .* stands for the label's id.
    QCOMPARE(env.service().requestsTo("PUT", "/api/v1/labels/.*/decks")[0].json(),
             Json::parse(R"({"deck_ids": ["deck_2", "deck_1"]})"));

    const auto listed = awaitTask(labels.listLabels()).get();
    // Four labels of the service's own and the new one, which comes last.
    QCOMPARE(listed.size(), 5);
    QCOMPARE(listed.last().id, id);

    QVERIFY(awaitTask(labels.deleteLabel(id)).ok());
    QVERIFY(!cachedLabels(env).contains(id.toStdString()));

    // A refused change passes unchanged and the cache is not fetched again.
    env.service().clearRequests();
    // The requests were cleared just before, so a fetch found below could only come from this
    // refused call.
    auto duplicate = awaitTask(labels.createLabel(QStringLiteral("grammar"), QStringLiteral("#123456"), {}));
    QVERIFY(duplicate.errorAs<HttpException>());
    QCOMPARE(duplicate.errorAs<HttpException>()->statusCode(), std::optional(409));
    QVERIFY(env.service().requestsTo("GET", "/api/v1/labels").empty());
  }

  // The sign-in's fetch held on a slow connection while the learner changes
  // a label in Settings, whose own fetch stores the new list: the older
  // answer, landing last, leaves the newer list in the cache.
  void anOlderListLandingLastIsDropped_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("label created") << "create";
    QTest::newRow("label deleted") << "delete";
  }
  void anOlderListLandingLastIsDropped() {
    QFETCH(QString, change);
    TestEnv env;
    env.signIn();
    LabelService labels;
    QVERIFY(awaitTask(labels.prepareForUser(QStringLiteral("user_demo"))).ok());
    const QList<LabelHint> before = awaitTask(labels.readLabels()).get();
    QVERIFY(!before.isEmpty());
    // A copy of the list from before the change: it lacks a label created later and still has one
    // deleted later, so storing it last would show in either row.
    Json older = Json::array();
    for (const LabelHint& label : before) older.push_back(label.toJson());
    auto gate = std::make_shared<dev::FaultGate>();
    // With times at 1 the gate catches only the sign-in's fetch; the fetch that follows the label
    // change gets the service's current list.
    env.service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/labels", .status = 200, .body = older.dump(), .times = 1, .gate = gate});
    auto signIn = std::make_shared<Outcome<void>>();
    // Starts the fetch without waiting for it, as the test must go on to change a label meanwhile.
    test_detail::capture<void>(signIn, labels.fetchAndStoreLabels(QStringLiteral("user_demo")));
    // The change may begin only when the older request is really held; otherwise the order of the
    // two fetches would be left to chance.
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));

    QString changed;
    if (change == "create") {
      changed =
          awaitTask(labels.createLabel(QStringLiteral("Idioms"), QStringLiteral("#123456"), {})).get().id;
      QVERIFY(cachedLabels(env).contains(changed.toStdString()));
    } else {
      changed = before.last().id;
      QVERIFY(awaitTask(labels.deleteLabel(changed)).ok());
      QVERIFY(!cachedLabels(env).contains(changed.toStdString()));
    }
    gate->open();
    // The older fetch has to run to its end before the cache is read, or the checks below would
    // pass without its answer having landed.
    QVERIFY(spinUntil([&] { return signIn->finished; }));
    QCOMPARE(cachedLabels(env).contains(changed.toStdString()), change == "create");
    // Asks through the service's own reader as well; in the delete row no label was ever called
    // "Idioms", so it finds none.
    const auto id = awaitTask(labels.getLabelIdByHeader(QStringLiteral("Idioms"))).get();
    QCOMPARE(id.has_value(), change == "create");
  }

  // Labels of a fetch that lands after the user changed are dropped.
  void lateFetchAfterUserSwitchIsDropped_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("another user signed in") << "switch";
    QTest::newRow("signed out") << "signOut";
  }
  void lateFetchAfterUserSwitchIsDropped() {
    QFETCH(QString, change);
    TestEnv env;
    env.signIn();
    LabelService labels;
    // Makes user_demo the owner on record, the state in which a sign-in starts its fetch.
    awaitTask(labels.prepareForUser(QStringLiteral("user_demo")));
    env.service().addFault({"GET", "/api/v1/labels", 0, "", "application/json", 300, 1});
    // The task is kept and not awaited yet, so that the owner changes while the fetch is still
    // under way.
    auto late = labels.fetchAndStoreLabels(QStringLiteral("user_demo"));
    if (change == "switch")
      awaitTask(labels.prepareForUser(QStringLiteral("user_teacher")));
    else
      awaitTask(labels.clearCachedLabels());
    // Dropping labels that come too late is a normal end for the fetch, not a failure.
    QVERIFY(awaitTask(std::move(late)).ok());
    QVERIFY(!env.prefs().contains(kLabels));
    // The late fetch must not write user_demo back: the teacher stays the owner after a switch,
    // and after signing out there is none.
    QCOMPARE(env.prefs().getString(kOwner),
             change == "switch" ? std::optional(QStringLiteral("user_teacher")) : std::nullopt);
  }
};

QTEST_GUILESS_MAIN(TestLabelService)
#include "tst_label_service.moc"
