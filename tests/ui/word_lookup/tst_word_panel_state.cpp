// The word panel's state against the development service: what a click
// opens (header, badge, the two requests), the dictionary outcomes, late
// answers in every order, and saving a word under a label into the offline
// review state.

#include "core/auth/auth_provider.h"
#include "core/platform/key_value_store.h"
#include "core/review/review_local_store.h"
#include "core/subtitles/highlight_service.h"
#include "support/core/ai_fixtures.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/ui/word_panel_fixtures.h"
#include "ui/word_lookup/word_panel_state.h"

#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QTest>

Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

using namespace std::chrono_literals;
using Query = std::multimap<std::string, std::string>;

// Sent as the context of the word-details requests, as opening() checks. Tests that store an
// explanation beforehand store it with this same sentence.
const QString kSentence = QStringLiteral("I look up every word.");
// Regular expressions for addFault(). requestsTo() compares plain path endings instead, so the two
// forms are not interchangeable.
const char* const kDetailsPath = ".*/ai/word-details";
const char* const kLookupPath = ".*/dictionary/lookup";

// "I look up every word." with "look up" at tokens 1 and 2.
Json lineTokens() {
  // Keys are the token indices as text, "0" to "4". The last token keeps its full stop, as in the
  // sentence.
  Json tokens = Json::object();
  const char* words[] = {"I", "look", "up", "every", "word."};
  for (int i = 0; i < 5; ++i) tokens[std::to_string(i)] = Json{{"text", words[i]}, {"tokenIndex", i}};
  return tokens;
}

// Puts the same expression at each given index, so a tap on any of its tokens finds it. These
// indices are independent of the expression's own "token_indices", which opening_data() uses to
// describe incomplete or odd expressions.
MweMap expressionAt(std::initializer_list<qint64> indices, const Json& expression) {
  QList<MweMap::Entry> entries;
  for (qint64 index : indices) entries.push_back({index, expression});
  return MweMap::fromEntries(entries);
}

const Json kLookUp{{"text", "look up"},
                   {"mwe_type", "phrasal_verb"},
                   {"token_indices", {1, 2}},
                   {"canonical_text", "look up"}};

// The defaults describe a word outside any expression. clickOn("every", 3) is a plain word;
// clickOn("look", 1, expressionAt({1, 2}, kLookUp)) is a tap inside "look up". The context id and
// word index are filled in, so the word can be saved; saving() clears them to test the refusal.
// The word index is 3 whatever the word, and saving() expects that 3 in the request.
WordPanelArguments clickOn(QString word, std::optional<qint64> tokenIndex = std::nullopt,
                           std::optional<MweMap> mwe = std::nullopt,
                           std::optional<Json> tokens = lineTokens()) {
  WordPanelArguments args;
  args.word = std::move(word);
  args.sentence = kSentence;
  args.videoId = QStringLiteral("video-1");
  args.subtitleContextId = QStringLiteral("ctx_demo_3");
  args.wordIndex = 3;
  args.tokenIndex = tokenIndex;
  args.tokens = std::move(tokens);
  args.tokenToMwe = std::move(mwe);
  return args;
}

// Details that pass the schema, about `term` and typed `type`.
Json detailsAbout(const std::string& term, const std::string& type) {
  // Starting from valid details and changing two fields keeps the rest acceptable, so a test fails
  // only over the term or the type.
  Json details = validWordDetails();
  details["detected_term"] = term;
  details["expression_type"] = type;
  return details;
}

// A preference store that refuses to persist the review state.
class RefusingReviewWrites final : public KeyValueStore {
 public:
  // m_inner is bound to the object m_owned holds. Members are initialised in the order they are
  // declared, so m_owned must stay declared before m_inner.
  explicit RefusingReviewWrites(const QString& file)
      : m_owned(std::make_unique<SettingsKeyValueStore>(file)), m_inner(*m_owned) {}
  std::optional<QString> getString(const QString& key) const override { return m_inner.getString(key); }
  void setString(const QString& key, const QString& value) override { m_inner.setString(key, value); }
  // A refused key returns false and leaves the inner store untouched, so a later read still finds
  // the earlier value.
  bool trySetString(const QString& key, const QString& value) override {
    return !refused(key) && m_inner.trySetString(key, value);
  }
  std::optional<QByteArray> getUtf8(const QString& key) const override { return m_inner.getUtf8(key); }
  bool trySetUtf8(const QString& key, const QByteArray& utf8) override {
    return !refused(key) && m_inner.trySetUtf8(key, utf8);
  }
  void remove(const QString& key) override { m_inner.remove(key); }
  bool tryRemove(const QString& key) override { return m_inner.tryRemove(key); }
  bool contains(const QString& key) const override { return m_inner.contains(key); }

 private:
  // Matches by prefix, so a key is refused whatever follows it. Other keys, such as preferences,
  // are written as usual.
  static bool refused(const QString& key) { return key.startsWith(QLatin1String("review_state_v1_")); }
  std::unique_ptr<KeyValueStore> m_owned;
  KeyValueStore& m_inner;
};

}  // namespace

// The callbacks given to a state capture this object and write into its members. States are locals
// of the slots, so they are gone before init() clears those members for the next row.
class TestWordPanelState : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();
  void opening_data();
  void opening();
  void badgeFromTheExplanation_data();
  void badgeFromTheExplanation();
  void ratingOfAStoredExplanation();
  void dictionaryOutcomes_data();
  void dictionaryOutcomes();
  void storedAnswersOfEveryShape_data();
  void storedAnswersOfEveryShape();
  void olderWordsAnswerIsDropped();
  void sameWordAgainChangesNothing();
  void newWordStartsAfresh();
  void languageChangeReloads();
  void goneMidLoadAppliesNothing();
  void aSaveOutlivesThePanel_data();
  void aSaveOutlivesThePanel();
  void saving_data();
  void saving();
  void secondLabelAndNewWord();
  void theChipShownIsTheLabelSaved_data();
  void theChipShownIsTheLabelSaved();
  void labelsInTheServicesOrder();

 private:
  // A started state; waits for its first dictionary answer.
  std::unique_ptr<WordPanelState> open(WordPanelArguments args, bool waitForDictionary = true);
  // Waits for a load of the stored explanation of the state's word: then
  // every stored answer asked for before it has had its time.
  void settleStored(WordPanelState& state);
  // "look" inside "look up", with the stored explanation of "look up"
  // shown and the word saved under `label`; null when that failed.
  std::unique_ptr<WordPanelState> openSavedWithExplanation(const QString& label);
  // Requests recorded since the last clearRequests(), in the order recorded, whose method matches
  // and whose path ends with `pathEnd`.
  std::vector<dev::RecordedRequest> requestsTo(const std::string& method, const std::string& pathEnd) const;

  std::unique_ptr<TestEnv> m_env;
  // Words reported through onSaved, in order. An empty list after a save attempt means that
  // nothing was reported to the line that was clicked.
  QStringList m_saved;
  // Message and kind of each notice, in the order emitted.
  QList<std::pair<QString, WordPanelNotice>> m_notices;
  // The label the save dialog returns; no value stands for Cancel or a tap outside.
  std::optional<QString> m_dialogAnswer;
  // One entry per opening of the save dialog: the label it was asked to start with.
  QList<std::optional<QString>> m_dialogStarts;
  // The dialog answers only once the test emits dialogFaded(), as the real
  // one answers after its exit fade.
  bool m_dialogFades = false;
  static QCoro::Task<std::optional<QString>> answerAfterFade(std::optional<QString> answer,
                                                             TestWordPanelState* test);

 Q_SIGNALS:
  void dialogFaded();
};

// Takes the answer by value, so it lives in the coroutine's own frame and survives the dialog call
// and the state that made it. It is static and depends only on the test object, which emits the
// signal.
QCoro::Task<std::optional<QString>> TestWordPanelState::answerAfterFade(std::optional<QString> answer,
                                                                        TestWordPanelState* test) {
  // The signal has to be emitted after the dialog was opened; an earlier emission would be missed
  // and the save would stay pending.
  auto fading = awaitSignal(test, &TestWordPanelState::dialogFaded, -1ms);
  co_await fading;
  co_return answer;
}

void TestWordPanelState::init() {
  m_env = TestEnv::signedIn();
  // The account has to be loaded before a state is opened: the state takes its study and
  // translation languages from it, "en" and "fa" in languageChangeReloads().
  QVERIFY(awaitTask(AuthProvider::instance().loadUser()).ok());
  m_saved.clear();
  m_notices.clear();
  m_dialogAnswer.reset();
  m_dialogStarts.clear();
  m_dialogFades = false;
}

void TestWordPanelState::cleanup() { m_env.reset(); }

// Overwrites any onSaved the caller set, so that saves land in m_saved. A test that needs a
// different callback passes it later through setArguments(), as aSaveOutlivesThePanel() does.
std::unique_ptr<WordPanelState> TestWordPanelState::open(WordPanelArguments args, bool waitForDictionary) {
  args.onSaved = [this](const QString& word) { m_saved << word; };
  WordPanelSeams seams;
  // Runs each time the state wants the dialog. The answer is copied from m_dialogAnswer at that
  // moment, so a test must set it before the save starts; changing it while the dialog fades has
  // no effect.
  seams.showSaveDialog = [this](std::optional<QString> start) -> QCoro::Task<std::optional<QString>> {
    m_dialogStarts << start;
    if (m_dialogFades) return answerAfterFade(m_dialogAnswer, this);
    // The answer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures belong to the lambda object, which is a temporary here.
    return [](std::optional<QString> answer) -> QCoro::Task<std::optional<QString>> {
      co_return answer;
    }(m_dialogAnswer);
  };
  auto state = std::make_unique<WordPanelState>(std::move(args), std::move(seams));
  // Connected before start(), so notices raised during loading are recorded too.
  connect(
      state.get(), &WordPanelState::noticeRequested, this,
      [this](const QString& message, WordPanelNotice kind) { m_notices << std::make_pair(message, kind); });
  state->start();
  // The result is not checked: after ten seconds the state is returned still loading, and the
  // caller's own checks fail. Pass false when the lookup is held, or the whole ten seconds would
  // be spent here.
  if (waitForDictionary) spinUntil([&] { return !state->isLoadingDictionary(); }, 10s);
  return state;
}

void TestWordPanelState::settleStored(WordPanelState& state) {
  // Starts a load of its own in addition to the one from start(), so two word-details requests are
  // expected below. Requests must therefore not be cleared between open() and this call.
  QVERIFY(awaitTask(state._loadStoredAiResult(), 10s).ok());
  // The service may take the two requests in either order.
  QVERIFY(spinUntil([&] { return requestsTo("GET", "/ai/word-details").size() >= 2; }, 10s));
  // Lets answers that have already arrived be processed. A failed check in here ends only this
  // helper, not the test that called it.
  QVERIFY(clientSettled());
}

// Returns null instead of using QVERIFY, which needs a function returning void. Callers check the
// pointer and isSaved() together.
std::unique_ptr<WordPanelState> TestWordPanelState::openSavedWithExplanation(const QString& label) {
  // Stored before the state opens, because the state asks for stored explanations when it starts.
  if (!awaitTask(AiService().saveExternalWordDetails("look up", "video-1", "Claude",
                                                     detailsAbout("look up", "phrasal_verb"), kSentence))
           .ok()) {
    return nullptr;
  }
  m_dialogAnswer = label;
  auto state = open(clickOn(QStringLiteral("look"), 1, expressionAt({1, 2}, kLookUp)));
  // The explanation must be there before the save, so that newWordStartsAfresh() and
  // languageChangeReloads() have something to see cleared.
  if (!spinUntil([&] { return state->definitionData().has_value(); }, 10s)) return nullptr;
  if (!awaitTask(state->_showSaveDialog(), 10s).ok()) return nullptr;
  return state;
}

std::vector<dev::RecordedRequest> TestWordPanelState::requestsTo(const std::string& method,
                                                                 const std::string& pathEnd) const {
  std::vector<dev::RecordedRequest> out;
  for (const auto& request : m_env->service().requests()) {
    // Only the end of the path is compared, so callers need not know the prefix of the service's
    // routes.
    if (request.method == method && request.path.ends_with(pathEnd)) out.push_back(request);
  }
  return out;
}

// ---- opening ----

void TestWordPanelState::opening_data() {
  QTest::addColumn<QString>("word");
  QTest::addColumn<std::optional<qint64>>("tokenIndex");
  QTest::addColumn<Json>("expression");  // at tokens 1 and 2; null: none
  QTest::addColumn<Json>("tokens");
  QTest::addColumn<QString>("header");
  QTest::addColumn<QString>("badge");  // empty: none
  // The complete query of the dictionary request: a parameter too many fails the row just as a
  // missing one does.
  QTest::addColumn<Query>("lookup");
  // The "text" of the word-details request. It can differ from the header: an expression without
  // text shows "look up" but asks for "look".
  QTest::addColumn<QString>("asked");

  const Json tokens = lineTokens();
  // The indices are given as 2, 1 on purpose: the header must still read "look up", so the tokens
  // are joined in ascending order.
  const Json noText{{"mwe_type", "phrasal_verb"}, {"token_indices", {2, 1}}};
  // With a text, the expression itself is looked up, and its canonical text goes along as
  // canonical_word.
  const Query lookUp{{"word", "look up"}, {"canonical_word", "look up"}, {"expression_type", "phrasal_verb"}};
  // Without a text, the clicked word is looked up, although the expression's type is still sent.
  const Query look{{"word", "look"}, {"expression_type", "phrasal_verb"}};
  QTest::newRow("tap inside an expression")
      << "look" << std::optional<qint64>(1) << kLookUp << tokens << "look up"
      << "Phrasal Verb" << lookUp << "look up";
  QTest::newRow("expression without text: its tokens in order")
      << "look" << std::optional<qint64>(1) << noText << tokens << "look up"
      << "Phrasal Verb" << look << "look";
  // Token 7 does not exist in the five-token line. One missing token is enough to give up the
  // joined header, so it shows "look" and not part of the expression; the badge stays.
  QTest::newRow("one token index without an entry: the word")
      << "look" << std::optional<qint64>(1) << Json{{"mwe_type", "phrasal_verb"}, {"token_indices", {1, 7}}}
      << tokens << "look"
      << "Phrasal Verb" << look << "look";
  QTest::newRow("tokens that are not objects give their text form")
      << "look" << std::optional<qint64>(1) << noText << Json{{"1", "look"}, {"2", "up"}} << "look up"
      << "Phrasal Verb" << look << "look";
  // Token 1 is an object without "text", so joining would give only "up". The header falls back to
  // the clicked word.
  QTest::newRow("a token without text: the word")
      << "look" << std::optional<qint64>(1) << noText
      << Json{{"1", {{"tokenIndex", 1}}}, {"2", {{"text", "up"}}}} << "look"
      << "Phrasal Verb" << look << "look";
  // The second index is the text "2", not a number. The indices are not converted: the header
  // falls back to "look", while the type still gives the badge "Idiom".
  QTest::newRow("token indices that are not whole numbers: the word")
      << "look" << std::optional<qint64>(1) << Json{{"mwe_type", "idiom"}, {"token_indices", {1, "2"}}}
      << tokens << "look"
      << "Idiom" << Query{{"word", "look"}, {"expression_type", "idiom"}} << "look";
  // The text alone is enough for the header and the lookup. Without a type the badge is "MWE" and
  // no expression_type is sent; without a canonical text no canonical_word is sent either.
  QTest::newRow("no mwe_type: the grey badge")
      << "look" << std::optional<qint64>(1) << Json{{"text", "look up"}} << tokens << "look up"
      << "MWE" << Query{{"word", "look up"}} << "look up";
  // The map has an entry at token 1, so the word counts as part of an expression, but nothing can
  // be read from a plain text: header and lookup use the clicked word.
  QTest::newRow("an expression that is not an object")
      << "look" << std::optional<qint64>(1) << Json("look up") << tokens << "look"
      << "MWE" << Query{{"word", "look"}} << "look";
  // The expression covers tokens 1 and 2 and the click is on 3, so there is no badge and no type
  // in the lookup.
  QTest::newRow("a word outside any expression")
      << "every" << std::optional<qint64>(3) << kLookUp << tokens << "every"
      << "" << Query{{"word", "every"}} << "every";
  // The map is present, but without a token index there is no way to tell which entry applies, so
  // the word is treated as standing alone.
  QTest::newRow("no token index") << "look" << std::optional<qint64>() << kLookUp << tokens << "look"
                                  << "" << Query{{"word", "look"}} << "look";
}

void TestWordPanelState::opening() {
  QFETCH(QString, word);
  QFETCH(std::optional<qint64>, tokenIndex);
  QFETCH(Json, expression);
  QFETCH(Json, tokens);
  QFETCH(QString, header);
  QFETCH(QString, badge);
  QFETCH(Query, lookup);
  QFETCH(QString, asked);
  // Drops the requests init() caused. It has to come before open(), because the requests counted
  // below start there.
  m_env->service().clearRequests();
  auto state = open(clickOn(word, tokenIndex, expressionAt({1, 2}, expression), tokens));
  settleStored(*state);

  QCOMPARE(state->_getDisplayWord(), header);
  // The badge column also says whether the word counts as part of an expression: an empty text
  // means it must not.
  QCOMPARE(state->_isPartOfMwe(), !badge.isEmpty());
  if (!badge.isEmpty()) QCOMPARE(state->_getMweInfo().text, badge);
  const auto lookups = requestsTo("GET", "/dictionary/lookup");
  // settleStored() has given a second lookup the time to appear, so a count of one means the
  // dictionary was asked exactly once.
  QCOMPARE(lookups.size(), size_t(1));
  QCOMPARE(lookups.front().query, lookup);
  const auto stored = requestsTo("GET", "/ai/word-details");
  QVERIFY(!stored.empty());
  // Only the first request is compared, since settleStored() adds another. The expected pairs may
  // be written in either order because a multimap sorts them by key.
  QCOMPARE(stored.front().query,
           (Query{{"context", kSentence.toStdString()}, {"text", asked.toStdString()}}));
  QVERIFY(!state->showsTabs());
}

void TestWordPanelState::badgeFromTheExplanation_data() {
  QTest::addColumn<QString>("word");
  QTest::addColumn<std::optional<qint64>>("tokenIndex");
  QTest::addColumn<QString>("storedTerm");
  QTest::addColumn<QString>("storedType");
  QTest::addColumn<QString>("header");
  QTest::addColumn<QString>("badge");
  QTest::newRow("an idiom for a plain word") << "every" << std::optional<qint64>(3) << "every"
                                             << "idiom"
                                             << "every"
                                             << "Idiom";
  // The stored type "word" would mean no badge by itself; the expression found in the line takes
  // precedence.
  QTest::newRow("typed word inside an expression keeps the expression's badge")
      << "look" << std::optional<qint64>(1) << "look up"
      << "word"
      << "look up"
      << "Phrasal Verb";
  // Outside an expression the explanation decides both: its term replaces "every" in the header,
  // and the type "other_phrase" is shown as "Phrase".
  QTest::newRow("a detected term names the header") << "every" << std::optional<qint64>(3) << "every word"
                                                    << "other_phrase"
                                                    << "every word"
                                                    << "Phrase";
  // The term is a single space, so it counts as absent and the header stays "every". The type is
  // still used for the badge.
  QTest::newRow("a blank detected term leaves the header") << "every" << std::optional<qint64>(3) << " "
                                                           << "compound"
                                                           << "every"
                                                           << "Compound";
}

void TestWordPanelState::badgeFromTheExplanation() {
  QFETCH(QString, word);
  QFETCH(std::optional<qint64>, tokenIndex);
  QFETCH(QString, storedTerm);
  QFETCH(QString, storedType);
  QFETCH(QString, header);
  QFETCH(QString, badge);
  // Index 1 lies inside "look up", where the state asks for the expression's text and not the
  // clicked word. The explanation has to be stored under the text asked for, or it would not be
  // found.
  const QString asked = tokenIndex == 1 ? QStringLiteral("look up") : word;
  QVERIFY(awaitTask(AiService().saveExternalWordDetails(
                        asked, "video-1", "Claude",
                        detailsAbout(storedTerm.toStdString(), storedType.toStdString()), kSentence))
              .ok());
  auto state = open(clickOn(word, tokenIndex, expressionAt({1, 2}, kLookUp)));
  QVERIFY(spinUntil([&] { return state->definitionData().has_value(); }, 10s));
  QVERIFY(state->showsTabs());
  QCOMPARE(state->_getDisplayWord(), header);
  QCOMPARE(state->_getMweInfo().text, badge);
  // Both maps begin with the four common entries; "feedback" null is no rating.
  for (const auto& map : {*state->definitionData(), *state->translationData()}) {
    QStringList keys;
    for (const auto& [key, value] : map.items()) keys << QString::fromStdString(key);
    // Compares the order as well as the names, so the common entries must be written first and in
    // this sequence.
    QCOMPARE(keys.mid(0, 4), (QStringList{"id", "detected_term", "expression_type", "feedback"}));
    QVERIFY(map["feedback"].is_null());
  }
  // A null rating adds no entry to the map, so unrated and rated explanations can be told apart.
  QVERIFY(state->feedbackByResultId().isEmpty());
}

void TestWordPanelState::ratingOfAStoredExplanation() {
  const auto imported = awaitTask(AiService().saveExternalWordDetails(
      "every", "video-1", "Claude", detailsAbout("every", "word"), kSentence));
  QVERIFY(imported.ok());
  // The id comes from the import's answer; the rating is set on it and later looked up under it.
  const QString id = json::toQ(imported.get()["id"].get<std::string>());
  // Rated before the state opens, so the rating can only reach the state with the stored
  // explanation.
  QVERIFY(awaitTask(AiService().setFeedback(id, "dislike")).ok());
  auto state = open(clickOn(QStringLiteral("every"), 3));
  QVERIFY(spinUntil([&] { return state->definitionData().has_value(); }, 10s));
  QCOMPARE(state->feedbackByResultId().value(id), QStringLiteral("dislike"));
  // The rating is visible in two places, in the map by result id and inside the explanation's own
  // data, and both must agree.
  QVERIFY((*state->translationData())["feedback"] == Json("dislike"));
  QVERIFY((*state->definitionData())["id"] == Json(id.toStdString()));
  // The type "word" gives no badge even though an explanation is loaded.
  QVERIFY(!state->_isPartOfMwe());
}

void TestWordPanelState::dictionaryOutcomes_data() {
  // 0 means that no fault is added and the development service answers from its own dictionary.
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("body");
  QTest::addColumn<bool>("result");
  QTest::addColumn<bool>("error");
  QTest::newRow("an entry") << 0 << QString() << true << false;
  // A successful answer that says there is no entry is not an error: both the result and the error
  // stay unset.
  QTest::newRow("found false: no entry") << 200 << R"({"found": false, "word": "every"})" << false << false;
  QTest::newRow("404: unavailable") << 404 << R"({"detail": "Not found"})" << false << true;
  QTest::newRow("500: unavailable") << 500 << R"({"detail": "Dictionary down"})" << false << true;
}

void TestWordPanelState::dictionaryOutcomes() {
  QFETCH(int, status);
  QFETCH(QString, body);
  QFETCH(bool, result);
  QFETCH(bool, error);
  if (status) {
    m_env->service().addFault(
        {.method = "GET", .pathRegex = kLookupPath, .status = status, .body = body.toStdString()});
  }
  // A stored answer that is missing as well: no tabs.
  m_env->service().addFault(
      {.method = "GET", .pathRegex = kDetailsPath, .status = 404, .body = R"({"detail": "x"})"});
  // The lookup goes out for the expression's text, "take off", and not for the clicked "take"; the
  // line's own tokens play no part.
  const Json takeOff{{"text", "take off"}, {"mwe_type", "phrasal_verb"}, {"canonical_text", "take off"}};
  auto state = open(clickOn(QStringLiteral("take"), 1, expressionAt({1, 2}, takeOff)));
  settleStored(*state);
  QCOMPARE(state->dictionaryResult().has_value(), result);
  QCOMPARE(state->dictionaryError().has_value(), error);
  QVERIFY(!state->isLoadingDictionary());
  // Neither a dictionary entry nor a dictionary error brings up the tabs; they depend on an
  // explanation, which is missing here.
  QVERIFY(!state->showsTabs());
}

void TestWordPanelState::storedAnswersOfEveryShape_data() {
  QTest::addColumn<QString>("body");
  // Each body is valid JSON sent with status 200, so the request succeeds and only the check of
  // its shape can turn it away.
  QTest::newRow("not an object") << R"([1, 2])";
  QTest::newRow("no definition") << R"({"translation": {"sentence": {}}, "examples": []})";
  // The definition is acceptable here, yet definitionData() must stay unset too: an explanation is
  // taken over whole or not at all.
  QTest::newRow("translation a text") << R"({"definition": {}, "translation": "x", "examples": []})";
  QTest::newRow("no sentence") << R"({"definition": {}, "translation": {}, "examples": []})";
  QTest::newRow("examples an object")
      << R"({"definition": {}, "translation": {"sentence": {}}, "examples": {}})";
  QTest::newRow("an example that is a text")
      << R"({"definition": {}, "translation": {"sentence": {}}, "examples": ["x"]})";
  QTest::newRow("null") << "null";
}

void TestWordPanelState::storedAnswersOfEveryShape() {
  QFETCH(QString, body);
  m_env->service().addFault(
      {.method = "GET", .pathRegex = kDetailsPath, .status = 200, .body = body.toStdString()});
  auto state = open(clickOn(QStringLiteral("every"), 3));
  settleStored(*state);
  QVERIFY(!state->definitionData());
  QVERIFY(!state->translationData());
  QVERIFY(!state->showsTabs());
  // A stored explanation that cannot be used is passed over silently, as the user did not ask for
  // it.
  QVERIFY(m_notices.isEmpty());
}

// ---- late answers ----

void TestWordPanelState::olderWordsAnswerIsDropped() {
  // The first word's answers arrive last.
  auto lookup = std::make_shared<dev::FaultGate>();
  auto details = std::make_shared<dev::FaultGate>();
  // With times = 1 only the first lookup is held, so the second word's lookup is answered while
  // the first still waits.
  m_env->service().addFault(
      {.method = "GET", .pathRegex = kLookupPath, .status = 0, .times = 1, .gate = lookup});
  m_env->service().addFault(
      {.method = "GET", .pathRegex = kDetailsPath, .status = 0, .times = 1, .gate = details});
  // Gives the first word a real explanation, so its late answer has content that would show if it
  // were applied. The fault above is for GET only and does not catch this save.
  QVERIFY(awaitTask(AiService().saveExternalWordDetails("take off", "video-1", "Claude",
                                                        detailsAbout("take off", "phrasal_verb"), kSentence))
              .ok());
  // Opened without waiting, because the answer is held until the gate opens further down.
  auto state = open(clickOn(QStringLiteral("take off"), 3), false);
  QVERIFY(state->isLoadingDictionary());
  // The first word's requests are the ones held.
  QVERIFY(spinUntil([&] { return lookup->held() == 1 && details->held() == 1; }, 10s));
  WordPanelArguments second = clickOn(QStringLiteral("every"), 3);
  second.sentence = QStringLiteral("I know every word.");
  state->setArguments(second);
  // Proves that the second word really sent its own lookup; otherwise the loading flag could be
  // down for another reason.
  QVERIFY(spinUntil([&] { return requestsTo("GET", "/dictionary/lookup").size() == 2; }, 10s));
  QTRY_VERIFY_WITH_TIMEOUT(!state->isLoadingDictionary(), 10000);
  // The number rises with each dictionary load: 1 for "take off", 2 for "every". A late answer
  // carrying the number 1 no longer matches and is dropped.
  QCOMPARE(state->dictionaryRequestId(), 2);
  // The first word's late answers arrive: none of them applies.
  lookup->open();
  details->open();
  QVERIFY(clientSettled());
  // The late answer must not touch the loading flag either, which now belongs to the second word.
  QVERIFY(!state->isLoadingDictionary());
  QVERIFY(!state->dictionaryResult());  // "every" is not in the demo dictionary
  QVERIFY(!state->definitionData());
  QCOMPARE(state->_getDisplayWord(), QStringLiteral("every"));
}

void TestWordPanelState::sameWordAgainChangesNothing() {
  auto state = open(clickOn(QStringLiteral("look"), 1, expressionAt({1, 2}, kLookUp)));
  settleStored(*state);
  m_env->service().clearRequests();
  const int aiRequest = state->aiRequestId();
  // The click moves from token 1 to token 2 and the context id changes, but word and expression
  // are the same, so nothing needs loading again.
  WordPanelArguments again = clickOn(QStringLiteral("look"), 2, expressionAt({1, 2}, kLookUp));
  again.subtitleContextId = QStringLiteral("ctx_other");
  state->setArguments(again);
  // Gives a request sent by mistake the time to reach the service before the checks that there was
  // none.
  QVERIFY(clientSettled());
  QVERIFY(requestsTo("GET", "/dictionary/lookup").empty());
  QVERIFY(requestsTo("GET", "/ai/word-details").empty());
  QCOMPARE(state->aiRequestId(), aiRequest);
  // Still the number of the first load, so no new dictionary load was started, not even one that
  // ended early.
  QCOMPARE(state->dictionaryRequestId(), 1);
  QVERIFY(state->dictionaryResult().has_value());
  // The arguments themselves are the new ones.
  QCOMPARE(state->arguments().subtitleContextId, QStringLiteral("ctx_other"));
}

void TestWordPanelState::newWordStartsAfresh() {
  auto state = openSavedWithExplanation(QStringLiteral("Grammar"));
  QVERIFY(state && state->isSaved());
  // A tab other than the first, so that the check below can tell a kept tab from a reset one.
  state->selectTab(WordPanelState::kTranslationTab);
  const int aiRequest = state->aiRequestId();

  // The new word's dictionary answer waits, so the reset shows on its own.
  m_env->service().addFault(
      {.method = "GET", .pathRegex = kLookupPath, .status = 0, .delayMs = 400, .times = 1});
  // The checks that follow run without returning to the event loop, so they see what
  // setArguments() does on the spot, not what an answer brings.
  state->setArguments(clickOn(QStringLiteral("every"), 3));
  QVERIFY(!state->definitionData());
  QVERIFY(!state->translationData());
  QVERIFY(!state->dictionaryResult());
  QVERIFY(!state->dictionaryError());
  QVERIFY(state->feedbackByResultId().isEmpty());
  QVERIFY(!state->awaitingExternalAi());
  QVERIFY(!state->externalRequestId());
  QVERIFY(!state->isSaved());
  QVERIFY(!state->isLoadingDefinition());
  // Raised by one although nothing was being asked for, so that an explanation still on its way
  // for the old word would no longer match.
  QCOMPARE(state->aiRequestId(), aiRequest + 1);
  // The tab and the last label are the user's choices and not data of the word, so they carry over
  // to the next one.
  QCOMPARE(state->selectedTab(), int(WordPanelState::kTranslationTab));
  QCOMPARE(state->selectedLabel(), QStringLiteral("Grammar"));
  QVERIFY(state->isLoadingDictionary());
  QCOMPARE(state->_getDisplayWord(), QStringLiteral("every"));
}

void TestWordPanelState::languageChangeReloads() {
  auto state = openSavedWithExplanation(QStringLiteral("Vocabulary"));
  QVERIFY(state && state->isSaved());
  QCOMPARE(state->studyLanguage(), QStringLiteral("en"));
  QCOMPARE(state->translationLanguage(), QStringLiteral("fa"));

  // A refresh of the same account changes nothing.
  m_env->service().clearRequests();
  // A user update alone must not cause a reload; only a change of the languages does.
  QVERIFY(awaitTask(AuthProvider::instance().refreshUser()).ok());
  QVERIFY(clientSettled());
  QVERIFY(requestsTo("GET", "/dictionary/lookup").empty());

  // An explanation still being asked for when the languages change.
  state->m_isLoadingDefinition = true;
  state->m_isLoadingTranslation = true;
  const int aiRequest = state->aiRequestId();
  // Both loads are held, so the reset shows on its own.
  auto lookup = std::make_shared<dev::FaultGate>();
  auto details = std::make_shared<dev::FaultGate>();
  m_env->service().addFault(
      {.method = "GET", .pathRegex = kLookupPath, .status = 0, .times = 1, .gate = lookup});
  m_env->service().addFault(
      {.method = "GET", .pathRegex = kDetailsPath, .status = 0, .times = 1, .gate = details});
  // Only the translation language changes, from "fa" to "ar"; that is enough to start everything
  // again.
  QVERIFY(awaitTask(AuthProvider::instance().updateLanguagePreferences("en", "ar")).ok());
  QTRY_COMPARE_WITH_TIMEOUT(state->translationLanguage(), QStringLiteral("ar"), 10000);
  // Makes the explanation still being asked for outdated, since its answer would be in the old
  // language. The loading flags must fall here because that answer will not lower them.
  QCOMPARE(state->aiRequestId(), aiRequest + 1);
  // The word itself is the same, so it stays marked as saved, unlike after a new word.
  QVERIFY(state->isSaved());
  QVERIFY(!state->isLoadingDefinition());
  QVERIFY(!state->isLoadingTranslation());
  QVERIFY(!state->definitionData());
  QVERIFY(state->isLoadingDictionary());
  // Both are loaded again.
  lookup->open();
  details->open();
  QTRY_VERIFY_WITH_TIMEOUT(state->definitionData().has_value(), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(state->dictionaryResult().has_value(), 10000);
  // Counted since the clearing before refreshUser(), so neither that refresh nor the language
  // change caused an additional lookup.
  QCOMPARE(requestsTo("GET", "/dictionary/lookup").size(), size_t(1));
}

void TestWordPanelState::goneMidLoadAppliesNothing() {
  // Both requests wait at one gate, so a single open() releases whichever of them were sent.
  auto held = std::make_shared<dev::FaultGate>();
  m_env->service().addFault({.method = "GET", .pathRegex = kLookupPath, .status = 0, .gate = held});
  m_env->service().addFault({.method = "GET", .pathRegex = kDetailsPath, .status = 0, .gate = held});
  m_dialogAnswer = QStringLiteral("Vocabulary");
  {
    auto state = open(clickOn(QStringLiteral("look"), 1, expressionAt({1, 2}, kLookUp)), false);
    // At least one request must be under way before the block ends and destroys the state;
    // otherwise there would be no late answer to test.
    QVERIFY(spinUntil([&] { return held->held() >= 1; }, 10s));
  }
  // The late answers reach nothing: no notice, no save reported.
  held->open();
  // Waits until the released answers have been processed, as anything wrong they did would only
  // show after that.
  QVERIFY(clientSettled());
  QVERIFY(m_notices.isEmpty());
  QVERIFY(m_saved.isEmpty());
}

// Once the dialog has closed with a label, the save ends on the service and
// in the offline state whatever becomes of the panel; only what the panel
// shows of it needs the panel, and only the word it was saved for shows as
// saved.
void TestWordPanelState::aSaveOutlivesThePanel_data() {
  // Either "dialog", or a method and a path pattern separated by one space, which the test splits
  // into a fault.
  QTest::addColumn<QString>("held");
  // True destroys the state while the save is held; false gives it a new word instead.
  QTest::addColumn<bool>("closed");
  QTest::newRow("closed while the dialog fades out") << "dialog" << true;
  QTest::newRow("closed while the word is posted") << "POST .*/highlights" << true;
  QTest::newRow("a new word while the word is posted") << "POST .*/highlights" << false;
}

void TestWordPanelState::aSaveOutlivesThePanel() {
  QFETCH(QString, held);
  QFETCH(bool, closed);
  // Copied at the start, so that the offline cards can still be read under this id at the end.
  const QString userId = AuthProvider::instance().user()->id;
  // Asks the service itself, not the state, which may be gone. A failed request gives -1, which
  // matches neither the expected 0 nor the expected 1.
  const auto countSaved = [] {
    auto highlights = awaitTask(HighlightService().getUserHighlights(QStringLiteral("ctx_demo_3")), 10s);
    if (!highlights.ok()) return -1;
    return int(std::count_if(highlights.get().cbegin(), highlights.get().cend(), [](const Json& h) {
      return h.value("highlight_word", std::string()) == "look up";
    }));
  };
  // Reads the offline review state afresh at each call, so it can be polled by spinUntil().
  const auto cardCached = [&userId] {
    const QList<ReviewCard> cards = KeyValueReviewLocalStore().read(userId).cards;
    return std::any_of(cards.cbegin(), cards.cend(),
                       [](const ReviewCard& card) { return card.frontText == QLatin1String("look up"); });
  };
  QCOMPARE(countSaved(), 0);
  auto state = open(clickOn(QStringLiteral("look"), 1, expressionAt({1, 2}, kLookUp)));
  // A selected label shows that the labels are loaded, so the save can find the id for
  // "Vocabulary".
  QVERIFY(spinUntil([&] { return state->selectedLabel().has_value(); }, 10s));
  auto gate = std::make_shared<dev::FaultGate>();
  m_dialogFades = held == QLatin1String("dialog");
  if (!m_dialogFades) {
    const QStringList fault = held.split(QLatin1Char(' '));
    m_env->service().addFault({.method = fault[0].toStdString(),
                               .pathRegex = fault[1].toStdString(),
                               .status = 0,
                               .times = 1,
                               .gate = gate});
  }
  m_dialogAnswer = QStringLiteral("Vocabulary");
  // Does not hand back a task to wait for, so the save has to keep itself going once the state is
  // destroyed.
  state->requestSave();
  // In the dialog row nothing reaches the gate yet, as the word is only posted after the dialog
  // has answered.
  QVERIFY(m_dialogFades || spinUntil([&] { return gate->held() == 1; }, 10s));
  if (closed) {
    // The state must go before the signal: emitted first, the dialog would answer to a panel that
    // is still there. In the posting row the signal has no listener.
    state.reset();
    Q_EMIT dialogFaded();
  } else {
    // The new word's line is not the one to draw again.
    WordPanelArguments next = clickOn(QStringLiteral("every"), 3);
    // Marked with a prefix, so that a report sent to the new word's line would show up in m_saved
    // as "another line: look up".
    next.onSaved = [this](const QString& word) { m_saved << QStringLiteral("another line: ") + word; };
    state->setArguments(std::move(next));
  }
  // Releases the held post. In the dialog row no fault uses the gate, so this changes nothing.
  gate->open();

  // The card can only follow the service's answer to the post, so after this wait the word is
  // already stored there.
  QVERIFY(spinUntil(cardCached, 10s));
  QCOMPARE(countSaved(), 1);
  QCOMPARE(requestsTo("POST", "/highlights").size(), size_t(1));
  if (closed) {
    QVERIFY(m_notices.isEmpty());
    QVERIFY(m_saved.isEmpty());
  } else {
    QVERIFY(spinUntil([&] { return !m_notices.isEmpty(); }, 10s));
    QCOMPARE(m_notices.front().first, QStringLiteral("Word saved with Vocabulary label"));
    // The report goes to the callback that belonged to the word when the save began, not to the
    // one set since.
    QCOMPARE(m_saved, QStringList{QStringLiteral("look up")});
    // The panel now shows "every", which was not saved, so it must not carry the mark; the label
    // chosen is still remembered.
    QVERIFY(!state->isSaved());
    QCOMPARE(state->selectedLabel(), QStringLiteral("Vocabulary"));
  }
}

// ---- saving ----

void TestWordPanelState::saving_data() {
  QTest::addColumn<QString>("situation");
  // A text ending in ": " is only the beginning of the notice; what follows depends on the
  // service's error.
  QTest::addColumn<QString>("notice");
  QTest::addColumn<int>("kind");
  // Whether a request was sent, kept apart from whether the word counts as saved: two rows are
  // posted and still fail.
  QTest::addColumn<bool>("posted");
  QTest::addColumn<bool>("saved");
  QTest::addColumn<bool>("cardCached");
  const int success = int(WordPanelNotice::success);
  const int info = int(WordPanelNotice::info);
  QTest::newRow("under Vocabulary") << "plain"
                                    << "Word saved with Vocabulary label" << success << true << true << true;
  QTest::newRow("the explanation's term is saved")
      << "detected"
      << "Word saved with Vocabulary label" << success << true << true << true;
  QTest::newRow("no context id") << "no context"
                                 << "Unable to save: Missing subtitle information" << info << false << false
                                 << false;
  QTest::newRow("no word index") << "no index"
                                 << "Unable to save: Missing subtitle information" << info << false << false
                                 << false;
  // "Nouns" is not among the cached labels, so no id can be found. The word is posted without
  // label_id, while the notice still names the header chosen.
  QTest::newRow("a header missing from the cache")
      << "unknown header"
      << "Word saved with Nouns label" << success << true << true << true;
  QTest::newRow("the service fails") << "500"
                                     << "Failed to save word: " << info << true << false << false;
  // The word counts as saved, but the answer contains no review data from which a card could be
  // made.
  QTest::newRow("an answer without review")
      << "no review"
      << "Word saved with Vocabulary label" << success << true << true << false;
  // The service has accepted the word, yet the save is reported as failed because the offline card
  // could not be written.
  QTest::newRow("the store refuses the card")
      << "store refuses"
      << "Failed to save word: Could not persist local review state" << info << true << false << false;
  // Without a user there is no one to keep the card for, so the word is saved on the service only.
  QTest::newRow("nobody signed in") << "signed out"
                                    << "Word saved with Vocabulary label" << success << true << true << false;
}

void TestWordPanelState::saving() {
  QFETCH(QString, situation);
  QFETCH(QString, notice);
  QFETCH(int, kind);
  QFETCH(bool, posted);
  QFETCH(bool, saved);
  QFETCH(bool, cardCached);
  const QString reviewKey = KeyValueReviewLocalStore::keyFor(QStringLiteral("user_demo"));
  WordPanelArguments args = clickOn(QStringLiteral("look"), 1, expressionAt({1, 2}, kLookUp));
  args.subtitleContextId = QStringLiteral("ctx_demo_3");
  args.wordIndex = 3;
  if (situation == "no context") args.subtitleContextId.reset();
  if (situation == "no index") args.wordIndex.reset();
  if (situation == "detected") {
    args = clickOn(QStringLiteral("look"), 1);  // no expression: the explanation names the term
    args.subtitleContextId = QStringLiteral("ctx_demo_3");
    args.wordIndex = 3;
    QVERIFY(awaitTask(AiService().saveExternalWordDetails("look", "video-1", "Claude",
                                                          detailsAbout("look up", "phrasal_verb"), kSentence))
                .ok());
  }
  if (situation == "500") {
    m_env->service().addFault({.method = "POST",
                               .pathRegex = ".*/highlights",
                               .status = 500,
                               .body = R"({"detail": "Highlights are down"})"});
  }
  if (situation == "no review") {
    m_env->service().addFault({.method = "POST",
                               .pathRegex = ".*/highlights",
                               .status = 201,
                               .body = R"({"id": "h1", "highlight_word": "look up"})"});
  }
  if (situation == "store refuses") {
    // The same INI file, read and written as before, apart from the review state.
    const QString file = dynamic_cast<SettingsKeyValueStore&>(KeyValueStore::instance()).fileName();
    // Installed before the state is opened, so everything the state reads and writes goes through
    // it.
    KeyValueStore::setInstance(std::make_unique<RefusingReviewWrites>(file));
  }
  auto state = open(args);
  // Here "look up" is known only from the explanation. Saving before it has loaded would post
  // "look" instead.
  if (situation == "detected") QVERIFY(spinUntil([&] { return state->definitionData().has_value(); }, 10s));
  QVERIFY(spinUntil([&] { return state->selectedLabel().has_value(); }, 10s));
  // Nobody signed in as the panel sees it; the request still carries the token.
  if (situation == "signed out") AuthProvider::resetForTesting();
  // From here on, the only post to /highlights that can be counted is the one made by the save
  // below.
  m_env->service().clearRequests();
  m_dialogAnswer = situation == "unknown header" ? QStringLiteral("Nouns") : QStringLiteral("Vocabulary");

  // Completes normally in the failing rows too: a failure is reported as a notice and does not
  // leave the task as an error.
  QVERIFY(awaitTask(state->_showSaveDialog(), 10s).ok());

  // Exactly one, so a failed save does not also announce success.
  QCOMPARE(m_notices.size(), 1);
  if (notice.endsWith(QLatin1String(": "))) {
    QVERIFY2(m_notices.front().first.startsWith(notice), qPrintable(m_notices.front().first));
  } else {
    QCOMPARE(m_notices.front().first, notice);
  }
  QCOMPARE(int(m_notices.front().second), kind);
  const auto posts = requestsTo("POST", "/highlights");
  QCOMPARE(posts.size(), size_t(posted ? 1 : 0));
  if (posted && situation != "signed out") {
    const Json body = posts.front().json();
    QStringList keys;
    for (const auto& [key, value] : body.items()) keys << QString::fromStdString(key);
    const bool labelled = situation != "unknown header";
    const QStringList expected =
        labelled ? QStringList{"subtitle_context_id", "highlight_word", "word_idx", "label_id"}
                 : QStringList{"subtitle_context_id", "highlight_word", "word_idx"};
    // Compares the names in the order they were sent, and also shows that label_id is left out,
    // not sent as null, when the header is unknown.
    QCOMPARE(keys, expected);
    QVERIFY(body["subtitle_context_id"] == Json("ctx_demo_3"));
    QVERIFY(body["highlight_word"] == Json("look up"));
    QVERIFY(body["word_idx"] == Json(3));
  }
  QCOMPARE(state->isSaved(), saved);
  // The line is told only about a successful save, and it receives "look up" although the click
  // was on "look".
  QCOMPARE(m_saved, saved ? QStringList{QStringLiteral("look up")} : QStringList());
  if (saved) QCOMPARE(state->selectedLabel(), *m_dialogAnswer);
  // Reads the stored text directly and searches it, which needs no knowledge of its layout. No
  // entry at all counts as no card.
  const QString stored = KeyValueStore::instance().getString(reviewKey).value_or(QString());
  QCOMPARE(stored.contains(QStringLiteral("look up")), cardCached);
}

void TestWordPanelState::secondLabelAndNewWord() {
  auto state = open(clickOn(QStringLiteral("look"), 1, expressionAt({1, 2}, kLookUp)));
  QVERIFY(spinUntil([&] { return state->selectedLabel().has_value(); }, 10s));
  QCOMPARE(state->selectedLabel(), QStringLiteral("Vocabulary"));
  // No label and an unknown header both get the default colour, so a colour can be asked for at
  // any time.
  QCOMPARE(state->_getLabelColor(std::nullopt), WordPanelState::kDefaultLabelColor);
  QCOMPARE(state->_getLabelColor(QStringLiteral("Nouns")), WordPanelState::kDefaultLabelColor);

  // Cancel and a tap outside: nothing sent, the choice kept.
  m_env->service().clearRequests();
  // m_dialogAnswer has been empty since init(), so this dialog is cancelled.
  QVERIFY(awaitTask(state->_showSaveDialog(), 10s).ok());
  QVERIFY(requestsTo("POST", "/highlights").empty());
  QCOMPARE(state->selectedLabel(), QStringLiteral("Vocabulary"));

  m_dialogAnswer = QStringLiteral("Vocabulary");
  QVERIFY(awaitTask(state->_showSaveDialog(), 10s).ok());
  // The label's colour "#448AFF" with full opacity: FF is put in front of the six digits.
  QCOMPARE(state->_getLabelColor(state->selectedLabel()), 0xFF448AFFu);
  m_dialogAnswer = QStringLiteral("Grammar");
  // The word is already saved, but a second label is still sent. With the cancelled dialog
  // contributing nothing, that makes two posts since the clearing.
  QVERIFY(awaitTask(state->_showSaveDialog(), 10s).ok());
  QCOMPARE(requestsTo("POST", "/highlights").size(), size_t(2));
  QCOMPARE(state->_getLabelColor(state->selectedLabel()), 0xFFFF7043u);

  state->setArguments(clickOn(QStringLiteral("every"), 3));
  QVERIFY(!state->isSaved());
  // Cancelled on purpose: this last dialog is opened only to see which label it starts with.
  m_dialogAnswer.reset();
  QVERIFY(awaitTask(state->_showSaveDialog(), 10s).ok());
  // The label of the previous word is offered first for the next one, although the new word itself
  // is unsaved.
  QCOMPARE(m_dialogStarts.last(), QStringLiteral("Grammar"));
}

// "Vocabulary" is renamed on another device while the "Save Word" dialog is
// open, and the label cache refreshed meanwhile: the word goes out under
// the id of the chip the dialog showed, as the notice says; a label deleted
// meanwhile fails the save instead of storing the word without it.
void TestWordPanelState::theChipShownIsTheLabelSaved_data() {
  QTest::addColumn<bool>("savedBefore");
  QTest::addColumn<bool>("deleted");
  QTest::newRow("a new word") << false << false;
  QTest::newRow("a word saved before under that label") << true << false;
  QTest::newRow("the label deleted meanwhile") << false << true;
}

void TestWordPanelState::theChipShownIsTheLabelSaved() {
  QFETCH(bool, savedBefore);
  QFETCH(bool, deleted);
  // Asks the service for the label id stored with "look up". The text "none" means that the word
  // is not stored at all.
  const auto labelOfTheWord = [this]() -> Json {
    auto highlights = awaitTask(HighlightService().getUserHighlights(QStringLiteral("ctx_demo_3")), 10s);
    for (const Json& h : highlights.get())
      if (h.value("highlight_word", std::string()) == "look up") return h["label_id"];
    return Json("none");
  };
  // The id is taken from the service's own state, so the test does not depend on how the client
  // finds it.
  std::string vocabulary;
  {
    // The inner block gives the lock back before the next request, which the service has to be
    // able to answer.
    auto guard = m_env->service().lock();
    for (const Json& label : m_env->service().module<dev::LabelState>().labelsOf("user_demo"))
      if (label["header"] == "Vocabulary") vocabulary = label["id"].get<std::string>();
  }
  QVERIFY(!vocabulary.empty());
  m_dialogAnswer = QStringLiteral("Vocabulary");
  if (savedBefore) {
    auto earlier = open(clickOn(QStringLiteral("look"), 1, expressionAt({1, 2}, kLookUp)));
    QVERIFY(spinUntil([&] { return earlier->selectedLabel().has_value(); }, 10s));
    QVERIFY(awaitTask(earlier->_showSaveDialog(), 10s).ok());
    QCOMPARE(labelOfTheWord(), Json(vocabulary));
    // Leaves only the second save's notice to be counted below.
    m_notices.clear();
  }
  auto state = open(clickOn(QStringLiteral("look"), 1, expressionAt({1, 2}, kLookUp)));
  QVERIFY(spinUntil([&] { return state->selectedLabel().has_value(); }, 10s));
  m_env->service().clearRequests();
  // Set only after the earlier save, which waits for its dialog and would not finish without the
  // signal.
  m_dialogFades = true;
  auto saving = std::make_shared<Outcome<void>>();
  // Started without waiting: the dialog answers only after dialogFaded(), which this same function
  // emits further down, so awaitTask() would not return before it.
  test_detail::capture<void>(saving, state->_showSaveDialog());
  // The dialog is already open when the call returns, so the changes below happen while it is
  // shown.
  QCOMPARE(m_dialogStarts.last(), QStringLiteral("Vocabulary"));
  {
    auto guard = m_env->service().lock();
    // A reference to the service's own list, so that the rename or the removal takes effect there
    // and not in a copy.
    auto& labels = m_env->service().module<dev::LabelState>().labelsOf("user_demo");
    for (auto it = labels.begin(); it != labels.end(); ++it) {
      if ((*it)["id"] != vocabulary) continue;
      if (deleted)
        labels.erase(it);
      else
        (*it)["header"] = "Words";
      // Erasing makes the iterator invalid, so the loop must not go round again.
      break;
    }
  }
  // Refreshes the cached labels, so "Vocabulary" is no longer found by its header. An id looked up
  // only now would be missing, and the word would go out without a label, as with "Nouns" in
  // saving().
  QVERIFY(awaitTask(LabelService().getLabels(true)).ok());
  Q_EMIT dialogFaded();
  QVERIFY(spinUntil([&] { return saving->finished; }, 10s));

  const auto posts = requestsTo("POST", "/highlights");
  QCOMPARE(posts.size(), size_t(1));
  // The id is the one "Vocabulary" had when the dialog opened, also when that label no longer
  // exists.
  QCOMPARE(posts.front().json()["label_id"], Json(vocabulary));
  QCOMPARE(m_notices.size(), 1);
  if (deleted) {
    // The id of the deleted label is sent all the same, and the service's refusal becomes the
    // notice. Without the id the word would be stored with no label.
    QCOMPARE(m_notices.front().first, QStringLiteral("Failed to save word: Label not found"));
    QVERIFY(!state->isSaved());
    QCOMPARE(labelOfTheWord(), Json("none"));
  } else {
    QCOMPARE(m_notices.front().first, QStringLiteral("Word saved with Vocabulary label"));
    QVERIFY(state->isSaved());
    QCOMPARE(labelOfTheWord(), Json(vocabulary));
  }
}

void TestWordPanelState::labelsInTheServicesOrder() {
  QVERIFY(word_panel_fixtures::replaceDemoLabels(
      m_env->service(), {{"Vocabulary", "#448AFF"}, {"Grammar", "#FF7043"}, {"Idioms", "#66BB6A"}}));
  auto state = open(clickOn(QStringLiteral("look"), 1));
  QVERIFY(spinUntil([&] { return !state->labelColors().isEmpty(); }, 10s));
  // This order is not alphabetical, where "Grammar" would come first, so the check fails if the
  // labels are sorted or kept in a sorted map.
  QCOMPARE(state->labelColors().headers(), (QStringList{"Vocabulary", "Grammar", "Idioms"}));
  // The first label in the service's order is chosen when the user has not picked one.
  QCOMPARE(state->selectedLabel(), QStringLiteral("Vocabulary"));

  // No labels, the cache absent and the service failing: none chosen.
  QVERIFY(awaitTask(LabelService().clearCachedLabels()).ok());
  // Both sources have to be closed off: with the cache cleared but the service working, the labels
  // would simply be loaded again.
  m_env->service().addFault({.method = "GET", .pathRegex = ".*/labels", .status = 500});
  auto bare = open(clickOn(QStringLiteral("look"), 1));
  // Awaits a load of its own, so the checks come after it and not too early. It ends without an
  // error even though the service fails.
  QVERIFY(awaitTask(bare->_loadLabelColors(), 10s).ok());
  QVERIFY(bare->labelColors().isEmpty());
  QVERIFY(!bare->selectedLabel());
}

// A core application is enough, as the state runs without widgets.
QTEST_GUILESS_MAIN(TestWordPanelState)
#include "tst_word_panel_state.moc"
