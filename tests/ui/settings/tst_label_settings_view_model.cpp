// The settings screen's view-model against the development service with a
// temporary preference store: the six loads at start, which tabs reload when
// shown, the languages taken from the user, the language save, the Ask-AI
// choice, the usage, loads that overlap and a screen closed mid-load.
#include "core/ai/ai_chat_provider.h"
#include "core/auth/auth_provider.h"
#include "core/library/quota_service.h"
#include "core/platform/key_value_store.h"
#include "support/core/await.h"
#include "support/core/memory_key_value_store.h"
#include "support/core/test_env.h"
#include "ui/settings/label_settings_view_model.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The view-model under test with its service and a record of its notices. Members are destroyed in
// reverse order: the spy first, then the view-model, then the service that its requests go to.
struct Fixture {
  // With withUser false the provider stays reset and holds no user, as when the screen opens
  // before the user has arrived.
  explicit Fixture(int initialTab = 0, bool withUser = true) : env(std::make_unique<TestEnv>()) {
    env->signIn();
    AuthProvider::resetForTesting();
    if (withUser) awaitTask(AuthProvider::instance().loadUser());
    env->service().clearRequests();
    // Building the view-model sends nothing; start() does. Tests can therefore add delays and
    // failures between the two.
    vm = std::make_unique<LabelSettingsViewModel>(initialTab);
    // The spy is attached before start(), so notices from the first loads are recorded as well.
    notices = std::make_unique<QSignalSpy>(vm.get(), &LabelSettingsViewModel::noticeRequested);
  }
  // The loading flags are already up before start(), so calling this on a view-model that was not
  // started would wait until the time limit.
  bool settled() {
    return spinUntil([&] {
      return !vm->isDecksAndLabelsLoading() && !vm->isWorkspaceLoading() && !vm->isStorageLoading() &&
             !vm->isUsageLoading();
    });
  }
  // The path is given without its "/api/v1" prefix and is matched as a pattern, so "/decks.*" also
  // counts longer paths.
  int count(const std::string& method, const std::string& path) {
    return int(env->service().requestsTo(method, "/api/v1" + path).size());
  }
  int allRequests() { return int(env->service().requests().size()); }
  // Status 0 leaves the service's own answer as it is and just holds it back. The last 1 makes the
  // fault apply to a single request.
  void delay(const std::string& method, const std::string& path, int ms) {
    env->service().addFault(dev::Fault{method, "/api/v1" + path, 0, "", "application/json", ms, 1});
  }
  // Replaces one answer. The status may also be 200, which lets a test supply a body of its own,
  // well formed or not.
  void fail(const std::string& method, const std::string& path, int status, const std::string& body, int ms = 0) {
    env->service().addFault(dev::Fault{method, "/api/v1" + path, status, body, "application/json", ms, 1});
  }
  // Waits until the service has answered a request sent now and held for
  // `ms`, so that answers delayed less than that have arrived too.
  void drain(int ms) {
    // The hold must be longer than those it waits out: 600 for an answer held 400, for example.
    // This sends a quota request of its own, so quota counts taken afterwards include it.
    delay("GET", "/videos/quota/me", ms);
    QuotaService quotas;
    awaitTask(quotas.getMyVideoQuota());
  }
  // Puts text and kind into one string, such as "Language preferences updated [0]", so that a
  // single comparison checks the wording, kind, number and order of the notices.
  QStringList noticeTexts() const {
    QStringList out;
    for (const auto& args : *notices) {
      out << args.at(0).toString() + QStringLiteral(" [") +
                 QString::number(int(args.at(1).value<SettingsNoticeKind>())) + QLatin1Char(']');
    }
    return out;
  }

  std::unique_ptr<TestEnv> env;
  std::unique_ptr<LabelSettingsViewModel> vm;
  std::unique_ptr<QSignalSpy> notices;
};

// These suffixes rest on the numeric values of SettingsNoticeKind. Reordering its values would
// break the comparisons without any change in behaviour.
const QString kInfo = QStringLiteral(" [0]");
const QString kSuccess = QStringLiteral(" [1]");

}  // namespace

class TestLabelSettingsViewModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The spy stores signal arguments as QVariant, so the kind's type is registered before the first
  // spy is made.
  void initTestCase() { qRegisterMetaType<SettingsNoticeKind>(); }

  void startBeginsEveryLoadTogether() {
    Fixture f;
    // The flags are up before anything is requested, so the pages can show themselves as loading
    // from the beginning.
    QVERIFY(f.vm->isDecksAndLabelsLoading() && f.vm->isWorkspaceLoading() && f.vm->isStorageLoading() &&
            f.vm->isUsageLoading());
    // These are the values shown until the preference store has been read.
    QVERIFY(f.vm->subtitleFontSize() == SubtitleFontSize::medium);
    QVERIFY(f.vm->askAiProvider() == AiChatProvider::chatGpt);
    // Each answer is held for 300 ms. If the loads ran one after another, the later requests would
    // not be sent while the first was still waiting.
    for (const char* path : {"/labels.*", "/decks.*", "/videos/quota/me", "/ai/usage"}) f.delay("GET", path, 300);
    f.vm->start();
    // Labels and decks may match more than one request, while quota and usage must be asked for
    // exactly once.
    QVERIFY(spinUntil([&] {
      return f.count("GET", "/labels.*") >= 1 && f.count("GET", "/decks.*") >= 1 &&
             f.count("GET", "/videos/quota/me") == 1 && f.count("GET", "/ai/usage") == 1;
    }));
    // All four were sent while every one was still held by the service.
    QVERIFY(f.vm->isDecksAndLabelsLoading() && f.vm->isStorageLoading() && f.vm->isUsageLoading());
    QVERIFY(f.settled());
    // The fixture has already loaded the user, and starting the screen must not fetch it again.
    QCOMPARE(f.count("GET", "/auth/me"), 0);
    QVERIFY(f.vm->storageQuota().has_value());
    QCOMPARE(f.vm->aiUsage()->outputTokens(), qint64(12845));
    QVERIFY(!f.vm->decks().isEmpty());
    QVERIFY(!f.vm->decksAndLabelsFailure());
    QVERIFY(f.notices->isEmpty());
  }

  void initialTabIsClamped_data() {
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("current");
    // Valid tabs run from 0 to 6. Values outside are moved to the nearer end, so -3 becomes 0 and
    // 9 becomes 6.
    QTest::newRow("-3") << -3 << 0;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("6") << 6 << 6;
    QTest::newRow("9") << 9 << 6;
  }
  void initialTabIsClamped() {
    QFETCH(int, initial);
    QFETCH(int, current);
    // A temporary is enough here: the tab is fixed in the constructor, and without start() no
    // service is needed.
    QCOMPARE(LabelSettingsViewModel(initial).currentTabIndex(), current);
  }

  // Shown once its first load has ended, a tab reloads: the regex names what
  // it asks for (empty: nothing goes out).
  void showingATabReloadsOnlyItsData_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("subtitles") << 0 << QStringList{};
    QTest::newRow("workspace") << 1 << QStringList{};  // read from the preference store
    QTest::newRow("decks and labels") << 2 << QStringList{QStringLiteral("/labels.*"), QStringLiteral("/decks.*")};
    QTest::newRow("storage") << 3 << QStringList{QStringLiteral("/videos/quota/me")};
    QTest::newRow("languages") << 4 << QStringList{};
    QTest::newRow("AI") << 5 << QStringList{QStringLiteral("/ai/usage")};
    QTest::newRow("teacher") << 6 << QStringList{};
  }
  void showingATabReloadsOnlyItsData() {
    QFETCH(int, tab);
    QFETCH(QStringList, paths);
    // The view-model must begin on a different tab, because selecting the current one does
    // nothing. Tabs 0 and 4 both send no requests, so moving away to them does not disturb the
    // counts.
    Fixture f(tab == 4 ? 0 : 4);
    f.vm->start();
    QVERIFY(f.settled());
    f.env->service().clearRequests();
    // The second round shows that every return to the tab reloads, not just the first. For decks
    // and labels the total is 2 requests after round one and 4 after round two.
    for (int round = 1; round <= 2; ++round) {
      f.vm->selectTab(tab);
      QCOMPARE(f.vm->currentTabIndex(), tab);
      QVERIFY(f.settled());
      f.vm->selectTab(tab);  // the current tab again: nothing
      QVERIFY(f.settled());
      for (const QString& path : paths) QCOMPARE(f.count("GET", path.toStdString()), round);
      // The total is compared too, so a request to a path the row does not list also fails the
      // test.
      QCOMPARE(f.allRequests(), round * int(paths.size()));
      f.vm->selectTab(tab == 4 ? 0 : 4);
    }
    if (tab == 1) QVERIFY(!f.vm->isWorkspaceLoading());
  }

  void aTabWhoseLoadRunsStartsNoSecond() {
    Fixture f(0);
    // The holds keep both loads running while their tabs are selected. The tabs then have to rely
    // on the load under way instead of sending another request.
    f.delay("GET", "/videos/quota/me", 300);
    f.delay("GET", "/ai/usage", 300);
    f.vm->start();
    f.vm->selectTab(3);
    f.vm->selectTab(5);
    QVERIFY(f.settled());
    QCOMPARE(f.count("GET", "/videos/quota/me"), 1);
    QCOMPARE(f.count("GET", "/ai/usage"), 1);
  }

  void languagesAreTakenOnceFromTheFirstUser() {
    // Without a user the page starts from the defaults, en and fa, and reports that it has not
    // taken the languages yet.
    Fixture f(0, /*withUser=*/false);
    f.vm->start();
    QCOMPARE(f.vm->studyLanguage(), QStringLiteral("en"));
    QCOMPARE(f.vm->translationLanguage(), QStringLiteral("fa"));
    QVERIFY(!f.vm->areLanguagesTaken());
    // The demo learner studies something other than the creation defaults.
    dev::User* user = f.env->service().findUserByEmail(dev::DevService::demoEmail());
    // The profile is changed in the service before the first load, so the values taken can be told
    // apart from the defaults.
    user->profile["study_language"] = "de";
    user->profile["translation_language"] = "en";
    awaitTask(AuthProvider::instance().loadUser());
    QVERIFY(f.vm->areLanguagesTaken());
    QCOMPARE(f.vm->studyLanguage(), QStringLiteral("de"));
    QCOMPARE(f.vm->translationLanguage(), QStringLiteral("en"));
    // From here the page holds one language edited by hand and one taken from the user. The
    // refresh changes the provider's user to "it", but neither of the page's values may move.
    f.vm->setTranslationLanguage(QStringLiteral("es"));
    user->profile["study_language"] = "it";
    awaitTask(AuthProvider::instance().refreshUser());
    QCOMPARE(AuthProvider::instance().user()->studyLanguage, QStringLiteral("it"));
    QCOMPARE(f.vm->studyLanguage(), QStringLiteral("de"));
    QCOMPARE(f.vm->translationLanguage(), QStringLiteral("es"));
  }

  void savingLanguages() {
    Fixture f;
    f.vm->start();
    QVERIFY(f.settled());
    f.env->service().clearRequests();

    // Two equal languages cannot be saved. Running the save anyway ends without an error and sends
    // no request.
    f.vm->setStudyLanguage(f.vm->translationLanguage());
    QVERIFY(!f.vm->canSaveLanguages());
    QVERIFY(awaitTask(f.vm->_saveLanguagePreferences()).ok());
    QCOMPARE(f.count("PATCH", "/auth/me/languages"), 0);

    f.vm->setStudyLanguage(QStringLiteral("de"));
    f.vm->setTranslationLanguage(QStringLiteral("en"));
    // The hold gives the test time to look at the view-model while the save is still running.
    f.delay("PATCH", "/auth/me/languages", 200);
    // Unlike the awaited task used above, this call returns at once, so the saving state and the
    // locked lists can be checked in the middle of a save.
    f.vm->saveLanguagePreferences();
    QVERIFY(f.vm->isSavingLanguages() && !f.vm->canSaveLanguages());
    f.vm->setStudyLanguage(QStringLiteral("fr"));  // lists are locked while saving
    QCOMPARE(f.vm->studyLanguage(), QStringLiteral("de"));
    QVERIFY(spinUntil([&] { return !f.vm->isSavingLanguages(); }));
    const auto sent = f.env->service().requestsTo("PATCH", "/api/v1/auth/me/languages");
    QCOMPARE(sent.size(), size_t(1));
    // The whole body is compared as text, so the field order matters as well as the values.
    QCOMPARE(QString::fromStdString(sent.front().body),
             QStringLiteral(R"({"study_language":"de","translation_language":"en"})"));
    // The provider's user is updated by the save itself; the test asks for no refresh.
    QCOMPARE(AuthProvider::instance().user()->studyLanguage, QStringLiteral("de"));
    QCOMPARE(f.noticeTexts(), QStringList{QStringLiteral("Language preferences updated") + kInfo});

    f.notices->clear();
    f.vm->setTranslationLanguage(QStringLiteral("fa"));
    // A refusal by the service is reported as a notice carrying its detail text. The task still
    // ends normally, so the outcome is ok() here.
    f.fail("PATCH", "/auth/me/languages", 422, R"({"detail":"Unsupported language"})");
    QVERIFY(awaitTask(f.vm->_saveLanguagePreferences()).ok());
    QCOMPARE(f.noticeTexts(),
             QStringList{QStringLiteral("Could not update language preferences: Unsupported language") + kInfo});
    // The refused choice stays on the page and the save is allowed again, so the user can retry
    // without choosing anew.
    QCOMPARE(f.vm->studyLanguage(), QStringLiteral("de"));
    QCOMPARE(f.vm->translationLanguage(), QStringLiteral("fa"));
    QVERIFY(f.vm->canSaveLanguages());
  }

  // The page took both languages when it opened; a language changed on
  // another device since, and left alone here, is not sent back.
  void aLanguageSaveKeepsTheOtherChangedElsewhere_data() {
    QTest::addColumn<QString>("elsewhere");  // study,translation set on the other device
    QTest::addColumn<QString>("chosen");     // study,translation chosen here
    QTest::addColumn<QString>("sent");
    // The page opened with en,fa. Study was changed here to es, while fa was left alone, so the
    // other device's de is kept and es,de is saved.
    QTest::newRow("translation changed elsewhere, study here") << "en,de" << "es,fa" << "es,de";
    QTest::newRow("study changed elsewhere, translation here") << "it,fa" << "en,de" << "it,de";
    // Study became de elsewhere and translation became de here. Merging would give de,de, which is
    // not a valid pair, so the page's own en,de is saved as it stands.
    QTest::newRow("the two would match: both as chosen here") << "de,fa" << "en,de" << "en,de";
  }
  void aLanguageSaveKeepsTheOtherChangedElsewhere() {
    QFETCH(QString, elsewhere);
    QFETCH(QString, chosen);
    QFETCH(QString, sent);
    Fixture f;
    dev::User* user = f.env->service().findUserByEmail(dev::DevService::demoEmail());
    // This sets the starting pair for every row: the provider and the page must both hold en,fa
    // before the other device makes its change.
    user->profile["study_language"] = "en";
    user->profile["translation_language"] = "fa";
    awaitTask(AuthProvider::instance().refreshUser());
    f.vm->start();
    QVERIFY(f.settled());
    QCOMPARE(f.vm->studyLanguage() + QLatin1Char(',') + f.vm->translationLanguage(), QStringLiteral("en,fa"));
    // The change is made in the service without a refresh, so the provider's user still says en,fa
    // when the save begins.
    user->profile["study_language"] = elsewhere.section(QLatin1Char(','), 0, 0).toStdString();
    user->profile["translation_language"] = elsewhere.section(QLatin1Char(','), 1, 1).toStdString();
    f.vm->setStudyLanguage(chosen.section(QLatin1Char(','), 0, 0));
    // Setting a language to the value it already has counts as leaving it alone, as with fa in the
    // first row.
    f.vm->setTranslationLanguage(chosen.section(QLatin1Char(','), 1, 1));
    QVERIFY(awaitTask(f.vm->_saveLanguagePreferences()).ok());
    QCOMPARE(f.noticeTexts(), QStringList{QStringLiteral("Language preferences updated") + kInfo});
    const User* held = &*AuthProvider::instance().user();
    QCOMPARE(held->studyLanguage + QLatin1Char(',') + held->translationLanguage, sent);
    // The page shows what was saved.
    QCOMPARE(f.vm->studyLanguage() + QLatin1Char(',') + f.vm->translationLanguage(), sent);
  }

  // stored: what the preference store holds before; action: "on", "off" or
  // a provider's name tapped; refuse: "all" or the one key whose write fails.
  void askAiChoice_data() {
    // An empty stored value means that the key is absent beforehand, an empty keyAfter that it is
    // absent afterwards, and an empty notice that none is given.
    QTest::addColumn<QString>("storedProvider");
    QTest::addColumn<QString>("storedExternal");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("refuse");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("keyAfter");
    QTest::addColumn<QString>("externalKeyAfter");
    QTest::addColumn<QString>("notice");
    const QString external = AiChatSettingsService::kExternalProviderKey;
    // Switching on writes the provider key alone. The external key stays absent, as no external
    // provider was chosen.
    QTest::newRow("on") << QString() << QString() << "on" << QString() << "quorvane" << "quorvane" << QString()
                        << "Ask AI will use Internal AI";
    // The external key remembers the last outside provider, so switching off returns to gemini and
    // not to the default.
    QTest::newRow("off after gemini") << QString() << "gemini" << "off" << QString() << "gemini" << "gemini"
                                      << "gemini" << "Ask AI will use Gemini";
    QTest::newRow("off with nothing stored") << QString() << QString() << "off" << QString() << "chatGpt"
                                             << "chatGpt" << "chatGpt" << "Ask AI will use ChatGPT";
    QTest::newRow("tap claude") << QString() << QString() << "claude" << QString() << "claude" << "claude"
                                << "claude" << "Ask AI will use Claude";
    QTest::newRow("tap the one chosen") << QString() << QString() << "chatGpt" << QString() << "chatGpt"
                                        << "chatGpt" << "chatGpt" << "Ask AI will use ChatGPT";
    QTest::newRow("store refuses") << QString() << QString() << "claude" << "all" << "chatGpt" << QString()
                                   << QString() << QString();
    // The first key written, the second refused: the first is put back.
    QTest::newRow("second write refused") << "quorvane" << "gemini" << "claude" << external << "quorvane"
                                          << "quorvane" << "gemini" << QString();
    // With nothing stored before, putting the first key back means removing it, so both keys end
    // up absent and the screen shows the default again.
    QTest::newRow("second write refused, nothing before") << QString() << QString() << "gemini" << external
                                                          << "chatGpt" << QString() << QString() << QString();
  }
  void askAiChoice() {
    QFETCH(QString, storedProvider);
    QFETCH(QString, storedExternal);
    QFETCH(QString, action);
    QFETCH(QString, refuse);
    QFETCH(QString, chosen);
    QFETCH(QString, keyAfter);
    QFETCH(QString, externalKeyAfter);
    QFETCH(QString, notice);
    Fixture f;
    auto store = std::make_unique<MemoryKeyValueStore>();
    // Ownership moves to the shared instance on the next line, so a plain pointer is kept for
    // setting up and reading the store.
    MemoryKeyValueStore* prefs = store.get();
    KeyValueStore::setInstance(std::move(store));
    if (!storedProvider.isEmpty()) prefs->values.insert(AiChatSettingsService::kProviderKey, storedProvider);
    if (!storedExternal.isEmpty()) prefs->values.insert(AiChatSettingsService::kExternalProviderKey, storedExternal);
    // "all" makes every write fail; any other text names the single key whose write is refused.
    prefs->failWrites = refuse == QLatin1String("all");
    if (!refuse.isEmpty() && !prefs->failWrites) prefs->refusedKeys.insert(refuse);
    // The stored choice is loaded first, so a refused save has a known earlier state to return to.
    QVERIFY(awaitTask(f.vm->_loadAskAiProvider()).ok());
    // Each action gives the same kind of task, so its outcome is checked in one place below. An
    // action other than "on" or "off" must be a provider's name, because the parsed result is
    // dereferenced.
    QCoro::Task<void> step = action == QLatin1String("on")    ? f.vm->_onInternalAiToggled(true)
                             : action == QLatin1String("off") ? f.vm->_onInternalAiToggled(false)
                                                              : f.vm->_saveAskAiProvider(*providerFromName(
                                                                    action, allAiChatProviders()));
    const auto outcome = awaitTask(std::move(step));
    // A store that refuses makes the task itself fail, and no notice is sent. This differs from
    // the language save, which turns a refusal into a notice.
    QCOMPARE(outcome.failed(), !refuse.isEmpty());
    QCOMPARE(providerName(f.vm->askAiProvider()), chosen);
    QCOMPARE(prefs->values.value(AiChatSettingsService::kProviderKey), keyAfter);
    QCOMPARE(prefs->values.value(AiChatSettingsService::kExternalProviderKey),
             storedExternal.isEmpty() ? externalKeyAfter : storedExternal);
    QCOMPARE(f.noticeTexts(), notice.isEmpty() ? QStringList{} : QStringList{notice + kSuccess});
  }

  // A store that refuses to put the first key back: the screen shows what
  // Ask AI will use, not the choice it had before.
  void askAiChoiceShowsWhatIsStored() {
    Fixture f;
    auto store = std::make_unique<MemoryKeyValueStore>();
    MemoryKeyValueStore* prefs = store.get();
    KeyValueStore::setInstance(std::move(store));
    QVERIFY(awaitTask(f.vm->_loadAskAiProvider()).ok());
    // The write of the provider key succeeds and the external key is refused. Removing the
    // provider key again then fails as well, so claude stays stored although the save failed.
    prefs->refusedKeys.insert(AiChatSettingsService::kExternalProviderKey);
    prefs->failRemoves = true;
    QVERIFY(awaitTask(f.vm->_saveAskAiProvider(AiChatProvider::claude)).failed());
    QCOMPARE(prefs->values.value(AiChatSettingsService::kProviderKey), QStringLiteral("claude"));
    // Going back to chatGpt on the screen would contradict the store, which now says claude.
    QCOMPARE(providerName(f.vm->askAiProvider()), QStringLiteral("claude"));
    QVERIFY(f.notices->isEmpty());
  }

  void subtitleSizeShowsOnlyWhatWasStored() {
    Fixture f;
    auto store = std::make_unique<MemoryKeyValueStore>();
    MemoryKeyValueStore* prefs = store.get();
    KeyValueStore::setInstance(std::move(store));
    // An unknown size in the store does not fail the load; the view-model stays at medium.
    prefs->values.insert(SubtitleSettingsService::kFontSizeKey, QStringLiteral("huge"));
    QVERIFY(awaitTask(f.vm->_loadSubtitleSettings()).ok());
    QVERIFY(f.vm->subtitleFontSize() == SubtitleFontSize::medium);
    QVERIFY(awaitTask(f.vm->_saveSubtitleFontSize(SubtitleFontSize::large)).ok());
    QCOMPARE(prefs->values.value(SubtitleSettingsService::kFontSizeKey), QStringLiteral("large"));
    QVERIFY(f.vm->subtitleFontSize() == SubtitleFontSize::large);
    // The size on the screen changes after its write has succeeded. With writes failing, small is
    // not taken over and large stays.
    prefs->failWrites = true;
    QVERIFY(awaitTask(f.vm->_saveSubtitleFontSize(SubtitleFontSize::small)).failed());
    QVERIFY(f.vm->subtitleFontSize() == SubtitleFontSize::large);
    QVERIFY(f.notices->isEmpty());
  }

  void usageAndStorageFailuresAndTryAgain() {
    Fixture f;
    // The status is 200, so this body is read as a normal answer. The number is long enough to
    // need two separators.
    f.fail("GET", "/ai/usage", 200, R"({"output_tokens":1234567})");
    QVERIFY(awaitTask(f.vm->_loadAiUsage()).ok());
    QCOMPARE(AiUsageSummary::formatCount(f.vm->aiUsage()->outputTokens()), QStringLiteral("1,234,567"));

    // A failed load is kept in usageFailure() for the page to show. The task still ends normally
    // and the loading flag goes down.
    f.fail("GET", "/ai/usage", 500, R"({"detail":"Usage offline"})");
    QVERIFY(awaitTask(f.vm->_loadAiUsage()).ok());
    QVERIFY(f.vm->usageFailure() && f.vm->usageFailure()->contains(QLatin1String("Usage offline")));
    QVERIFY(!f.vm->isUsageLoading());
    // The fault was used up by the load before, so this one gets the service's own figure and
    // clears the failure.
    QVERIFY(awaitTask(f.vm->_loadAiUsage()).ok());  // "Try again"
    QVERIFY(!f.vm->usageFailure());
    QCOMPARE(f.vm->aiUsage()->outputTokens(), qint64(12845));

    QVERIFY(awaitTask(f.vm->_loadStorageQuota()).ok());
    const StorageQuota before = *f.vm->storageQuota();
    // The status is 200 but used_bytes is not a number, so a body that cannot be read must count
    // as a failure just like an error status.
    f.fail("GET", "/videos/quota/me", 200, R"({"used_bytes":"lots","quota_bytes":1,"remaining_bytes":1})");
    QVERIFY(awaitTask(f.vm->_loadStorageQuota()).ok());
    QVERIFY(f.vm->storageFailure());
    QCOMPARE(f.vm->storageQuota()->quotaBytes, before.quotaBytes);  // the last quota stays
    QVERIFY(f.notices->isEmpty());
  }

  void theNewestLabelLoadDecides() {
    Fixture f;
    // The first load's decks answer last, and fail.
    f.fail("GET", "/decks.*", 500, R"({"detail":"Old answer"})", 400);
    f.vm->start();
    // The held request must be the first load's before the second starts.
    QVERIFY(spinUntil([&] { return f.count("GET", "/decks.*") == 1; }));
    // Refreshing starts a second load although the first is still running, unlike selecting a tab,
    // which leaves a running load alone.
    f.vm->refreshLabels();
    QVERIFY(spinUntil([&] { return f.count("GET", "/decks.*") == 2; }));
    // The flag must go down with the second load's answer, while the first load's is still being
    // held.
    QVERIFY(spinUntil([&] { return !f.vm->isDecksAndLabelsLoading(); }));
    QVERIFY(!f.vm->decksAndLabelsFailure());
    const auto decks = f.vm->decks().size();
    QVERIFY(decks > 0);
    // 600 ms is longer than the 400 ms hold, so the old failure has arrived by now. The checks
    // that follow show that it altered neither the decks, the failure nor the loading flag.
    f.drain(600);
    QVERIFY(!f.vm->decksAndLabelsFailure());
    QVERIFY(!f.vm->isDecksAndLabelsLoading());
    QCOMPARE(f.vm->decks().size(), decks);
  }

  void closingDuringLoadsAndSaves() {
    Fixture f;
    // Every answer is held for 200 ms, so all the loads and the save are still waiting when the
    // view-model is destroyed.
    for (const char* path : {"/labels.*", "/decks.*", "/videos/quota/me", "/ai/usage", "/auth/me/languages"}) {
      // One side is a std::string, so this compares the text and not two pointers.
      f.delay(path == std::string("/auth/me/languages") ? "PATCH" : "GET", path, 200);
    }
    f.vm->start();
    // The two languages must differ, or the save would send nothing.
    f.vm->setStudyLanguage(QStringLiteral("de"));
    f.vm->setTranslationLanguage(QStringLiteral("en"));
    f.vm->saveLanguagePreferences();
    f.vm->reloadAiUsage();
    // Destroys the view-model with its requests under way. The answers that arrive later must not
    // reach into it.
    f.vm.reset();
    // Waits past the 200 ms holds, so any late answer would show its effect while the test is
    // still running.
    f.drain(400);
    // The save itself went through and the provider took its answer.
    QVERIFY(spinUntil([] { return AuthProvider::instance().user()->studyLanguage == QLatin1String("de"); }));
    // The spy outlives the view-model, so a notice sent while closing would still be on record.
    QVERIFY(f.notices->isEmpty());
  }
};

// The view-model needs no widgets, so this main runs the test without a graphical application.
QTEST_GUILESS_MAIN(TestLabelSettingsViewModel)
#include "tst_label_settings_view_model.moc"
