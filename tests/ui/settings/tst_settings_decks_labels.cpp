// The decks and labels tab's changes against the development service, the
// dialogs answered directly: the requests each change sends (method, path,
// body, in order), the notice it shows, whether the lists load again; a
// change asked for while another runs, a reload failing after a change, and
// the screen closed while a dialog is open or a change runs.
#include "core/auth/auth_provider.h"
#include "core/decks/deck_service.h"
#include "core/labels/label_service.h"
#include "core/settings/label_color_text.h"
#include "settings_scenarios.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "ui/settings/label_settings_view_model.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoroTimer>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// QCoro tasks start running when they are called, so this one is already finished when it is
// returned: the dialog answers without a turn of the event loop. An empty optional stands for a
// dialog closed without an answer.
QCoro::Task<std::optional<DeckDialogResult>> deckAnswer(std::optional<DeckDialogResult> answer) {
  co_return answer;
}
QCoro::Task<std::optional<LabelDialogResult>> labelAnswer(std::optional<LabelDialogResult> answer) {
  co_return answer;
}
// Three outcomes matter here: true confirms, false cancels, and nullopt is a dialog dismissed
// without either button. The delete rows expect the last two to behave alike.
QCoro::Task<std::optional<bool>> confirmAnswer(std::optional<bool> answer) { co_return answer; }
QCoro::Task<std::optional<QStringList>> idsAnswer(std::optional<QStringList> answer) { co_return answer; }
// A dialog that answers a while after "Create", as the real one answers
// only once it has faded out.
// A dialog that answers once the test renames `release` (its fade-out).
QCoro::Task<std::optional<DeckDialogResult>> heldDeckAnswer(std::shared_ptr<QObject> release,
                                                            DeckDialogResult answer) {
  // If the test renamed the object before this line ran, the signal has already gone by and
  // waiting for it would never end, so the name is looked at first. The coroutine holds its own
  // shared pointer, which keeps the object alive while it is suspended.
  if (release->objectName().isEmpty()) {
    auto waiting = awaitSignal(release.get(), &QObject::objectNameChanged, -1ms);
    co_await waiting;
  }
  co_return answer;
}

// What the dialogs answer in one change, and what they were opened with.
struct Answers {
  // The first four fields are read at the moment a dialog opens, so a test fills them before it
  // asks for the change. Left empty, they make the dialog count as dismissed.
  std::optional<DeckDialogResult> deck;
  std::optional<LabelDialogResult> label;
  std::optional<bool> confirm;
  std::optional<QStringList> ids;
  // Filled as the dialogs open.
  std::optional<Deck> deckShown;
  // Empty both before any label dialog opened and after one opened for a new label. A test that
  // has to tell these apart looks at decksOffered.
  std::optional<LabelHint> labelShown;
  std::optional<QString> presetDeck;
  // No list has a negative size, so -1 still standing after a change proves that the label dialog
  // never opened.
  int decksOffered = -1;
  int paletteSize = -1;
  QStringList confirmShown;  // message, title, name
  QStringList tickedAtStart;
};

// The lambdas keep the pointer, not a copy, so an answer set after this call is still the one
// given. In return the Answers object has to outlive every use of the dialogs.
DecksLabelsDialogs dialogsFor(Answers* a) {
  DecksLabelsDialogs d;
  d.showDeckDialog = [a](std::optional<Deck> deck) {
    a->deckShown = deck;
    return deckAnswer(a->deck);
  };
  d.showLabelDialog = [a](std::optional<LabelHint> label, std::optional<QString> preset, QList<Deck> decks,
                          QList<quint32> palette) {
    a->labelShown = label;
    a->presetDeck = preset;
    a->decksOffered = int(decks.size());
    a->paletteSize = int(palette.size());
    return labelAnswer(a->label);
  };
  d.confirmDestructive = [a](QString message, QString title, QString name) {
    a->confirmShown = {message, title, name};
    return confirmAnswer(a->confirm);
  };
  // Both checklists share `ids` and `tickedAtStart`: the first holds label ids here and deck ids
  // in chooseLabelDecks. A test that opens both has to set or check them in between.
  d.chooseDeckLabels = [a](Deck, QList<LabelHint>, QStringList ticked) {
    a->tickedAtStart = ticked;
    return idsAnswer(a->ids);
  };
  d.chooseLabelDecks = [a](LabelHint, QList<Deck>, QStringList ticked) {
    a->tickedAtStart = ticked;
    return idsAnswer(a->ids);
  };
  return d;
}

// Signs in on construction, but builds the view model only in open(), so that a test can first
// prepare what the service holds. rememberIds() comes after open(), and fill() after
// rememberIds().
struct Fixture {
  Fixture() : env(std::make_unique<TestEnv>()) {
    env->signIn();
    // The provider is one instance for the whole process, so what the previous test left in it has
    // to go before the user of this environment is loaded.
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
  }
  // Connects a label before the screen starts, as another client would.
  void connect(const QString& labelId, const QStringList& deckIds) {
    // The ids are the label's complete new set, not an addition: passing only {TP} would take it
    // out of its other decks. The call goes round the view model, whose lists stay as they were
    // until it reads again.
    awaitTask(LabelService().replaceDeckConnections(labelId, deckIds)).get();
  }
  // Returns void because QVERIFY leaves the function with a bare return when it fails.
  void open() {
    vm = std::make_unique<LabelSettingsViewModel>(2);
    // The spy is connected before start(), so a notice shown during the first load would be
    // counted too.
    notices = std::make_unique<QSignalSpy>(vm.get(), &LabelSettingsViewModel::noticeRequested);
    vm->setDecksLabelsDialogs(dialogsFor(&answers));
    vm->start();
    QVERIFY(spinUntil([&] { return !vm->isDecksAndLabelsLoading(); }));
    // Drops the reads of the first load. Without this, reloads() would be above zero before any
    // change was made.
    env->service().clearRequests();
  }
  // The notice count runs from open() and is never reset, so a second change in the same test
  // waits for 2. With 0 only the busy and loading states are waited for, which suits a change that
  // ends without a notice.
  bool idle(int noticesExpected) {
    return spinUntil([&] {
      return notices->size() >= noticesExpected && !vm->isBusy() && !vm->isDecksAndLabelsLoading();
    });
  }
  // Gives the first deck of that name as the tab currently lists it, or an empty string when there
  // is none.
  QString deckId(const QString& name) const {
    for (const Deck& deck : vm->decks())
      if (deck.name == name) return deck.id;
    return {};
  }
  Deck deck(const QString& name) const {
    for (const Deck& deck : vm->decks())
      if (deck.name == name) return deck;
    return {};
  }
  // Looks in the tab's own list, which can lag behind the service. The header has to match in
  // letter case too; without a match the result is a default label with no id and no decks.
  LabelHint label(const QString& header) const {
    for (const LabelHint& label : vm->labels())
      if (label.header == header) return label;
    return {};
  }
  // The placeholders of the expected requests: decks by short name, labels by header.
  QString fill(QString text) const {
    // The closing brace is part of each key, so "{V}" cannot match inside "{Vocabulary}", which is
    // the placeholder of the label with that header.
    const std::pair<const char*, const char*> decks[] = {{"{V}", "Vocabulary"},
                                                         {"{IP}", "Idioms and phrasal verbs"},
                                                         {"{EW}", "Everyday words"},
                                                         {"{TP}", "Travel phrases"}};
    // A name that was never remembered gives an empty id: "/decks/{EW}" would become "/decks/",
    // and the comparison would fail on it.
    for (const auto& [key, name] : decks) text.replace(QLatin1String(key), ids.value(QLatin1String(name)));
    // Airport is no demo label; tests create it. Its id is known only once it has been added to
    // labelIds after the creation.
    for (const char* header : {"Vocabulary", "Grammar", "Idiom", "Phrasal verb", "Airport"}) {
      text.replace(QStringLiteral("{%1}").arg(QLatin1String(header)), labelIds.value(QLatin1String(header)));
    }
    return text;
  }
  // Adds to the tables and removes nothing. Called again after a change it learns new names while
  // old ones still resolve: {EW} after that deck was deleted, {Idiom} after that label was renamed
  // to "Idioms".
  void rememberIds() {
    for (const Deck& deck : vm->decks()) ids.insert(deck.name, deck.id);
    for (const LabelHint& label : vm->labels()) labelIds.insert(label.header, label.id);
  }
  // Every request but the reads: "METHOD path body".
  QStringList changes() const {
    QStringList out;
    for (const auto& r : env->service().requests()) {
      if (r.method == "GET") continue;
      // Expected requests are written without the common prefix, so "/api/v1/decks" reads
      // "/decks".
      QString path = QString::fromStdString(r.path).remove(QStringLiteral("/api/v1"));
      const dev::Json body = r.json();
      // Bodies are compared as dumped text, so the order of the keys and the spacing count:
      // creating a deck has to give name, description, label_ids in that order. A request without
      // a body ends after its path, as in "DELETE /decks/{EW}".
      out << QString::fromStdString(r.method) + QLatin1Char(' ') + path +
                 (body.is_null() ? QString()
                                 : QString(QLatin1Char(' ') + QString::fromStdString(body.dump())));
    }
    return out;
  }
  // A read of the deck list stands for a reload of the tab. Reads of labels do not count here.
  int reloads() const { return int(env->service().requestsTo("GET", "/api/v1/decks").size()); }
  QStringList noticeTexts() const {
    QStringList out;
    for (const auto& args : *notices) {
      // Indexed with the numeric value of the enum, so these names have to stay in the order of
      // the SettingsNoticeKind enumerators.
      const char* kinds[] = {"info", "success", "error"};
      out << args.at(0).toString() + QStringLiteral(" [") +
                 QLatin1String(kinds[int(args.at(1).value<SettingsNoticeKind>())]) + QLatin1Char(']');
    }
    return out;
  }
  // The service carries the request out and its answer is lost on the way back.
  void loseAnswer(const std::string& method, const std::string& path) {
    // The path goes into a regular expression. The fault applies to one request only, so whatever
    // the tab sends afterwards to find out what happened gets a real answer.
    dev::Fault lost{.method = method,
                    .pathRegex = "/api/v1" + path,
                    .status = 504,
                    .body = R"({"detail":"Gateway Time-out"})",
                    .times = 1};
    // This makes it a lost answer rather than a refusal: the deck or label exists on the service
    // although the client is told 504.
    lost.afterHandling = true;
    env->service().addFault(lost);
  }
  // Counts instead of searching, because a create sent twice would leave two decks of one name and
  // a plain search would not notice.
  int decksNamed(const QString& name) const {
    return int(
        std::count_if(vm->decks().begin(), vm->decks().end(), [&](const Deck& d) { return d.name == name; }));
  }
  // Answers one matching request with a 500 and lets later ones through. The detail is pasted into
  // the JSON as it is, so it must hold no quotes or backslashes; it reappears at the end of the
  // error notice.
  void fail(const std::string& method, const std::string& path, const std::string& detail) {
    env->service().addFault(dev::Fault{method, "/api/v1" + path, 500, R"({"detail":")" + detail + R"("})",
                                       "application/json", 0, 1});
  }

  // Members are destroyed in reverse order: the view model goes before the answers its dialogs
  // point to, and the environment with the service goes last. Keep this order when adding members.
  std::unique_ptr<TestEnv> env;
  Answers answers;
  std::unique_ptr<LabelSettingsViewModel> vm;
  std::unique_ptr<QSignalSpy> notices;
  // Deck name to id; labelIds does the same for label headers. Decks and labels need separate
  // tables because "Vocabulary" is the name of one of each.
  QHash<QString, QString> ids;
  QHash<QString, QString> labelIds;
};

// The top byte is the alpha. Requests carry the other three as hex, so 0xFF448AFF is sent as
// "#448AFF" and 0xFFFFAB40 as "#FFAB40".
constexpr quint32 kBlue = 0xFF448AFF;
constexpr quint32 kOrange = 0xFFFFAB40;
constexpr quint32 kGreen = 0xFF66BB6A;  // the colour of the demo's label "Idiom"

}  // namespace

// Every test here, and every row of a test with data, builds a Fixture of its own, so changes made
// to decks and labels in one do not carry over to the next. The functions ending in _data supply
// the rows for the test of the same name.
class TestSettingsDecksLabels : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The spy stores the arguments of a signal as QVariants, and noticeTexts() takes the kind back
  // out of one, so the type is registered before any test runs.
  void initTestCase() { qRegisterMetaType<SettingsNoticeKind>(); }

  // The demo learner: decks Vocabulary (system; label Vocabulary), Idioms
  // and phrasal verbs (Idiom, Phrasal verb), Everyday words and Travel
  // phrases (none); labels Vocabulary and Grammar (system), Idiom and
  // Phrasal verb.
  void changes_data() {
    // This text picks the branch in changes() by its beginning, its end or a word inside it, so a
    // new row has to fit those checks. The row's own name is only for the test report.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("requests");
    // Empty when no notice may appear.
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("reloaded");
    QTest::newRow("create deck")
        << "create deck" << QStringList{R"(POST /decks {"name":"Travel","description":null,"label_ids":[]})"}
        << "Deck created. [success]" << true;
    // One POST and a success notice, although the answer was a 504: the create is not sent again,
    // and the outcome is settled without reporting a failure.
    QTest::newRow("create deck, its answer lost")
        << "create deck lost"
        << QStringList{R"(POST /decks {"name":"Travel","description":null,"label_ids":[]})"}
        << "Deck created. [success]" << true;
    // The deck dialog returns only a name and a description, yet the PATCH carries the ids of both
    // labels. An empty list here would be a request to take them off the deck.
    QTest::newRow("edit deck keeps its labels")
        << "edit deck"
        << QStringList{R"(PATCH /decks/{IP} {"name":"Phrases","description":"Set phrases","label_ids":["{Idiom}","{Phrasal verb}"]})"}
        << "Deck updated. [success]" << true;
    QTest::newRow("delete deck confirmed")
        << "delete deck true" << QStringList{"DELETE /decks/{EW}"} << "Deck deleted. [success]" << true;
    QTest::newRow("delete deck cancelled") << "delete deck false" << QStringList{} << "" << false;
    // "none" matches neither of the endings checked in changes(), so the confirmation stays an
    // empty optional.
    QTest::newRow("delete deck dismissed") << "delete deck none" << QStringList{} << "" << false;
    // Two calls in a fixed order: the POST has no field for a deck, and the PUT needs the id that
    // the POST produced.
    QTest::newRow("create label")
        << "create label"
        << QStringList{"POST /labels {\"header\":\"Airport\",\"color\":\"#FFAB40\"}",
                       R"(PUT /labels/{Airport}/decks {"deck_ids":["{EW}"]})"}
        << "Label created. [success]" << true;
    // The label exists by the time its connection is refused, so the tab has to reload even though
    // the notice is an error.
    QTest::newRow("create label, connection refused")
        << "create label failing"
        << QStringList{"POST /labels {\"header\":\"Airport\",\"color\":\"#FFAB40\"}",
                       R"(PUT /labels/{Airport}/decks {"deck_ids":["{EW}"]})"}
        << "Could not create label: Connections are unavailable [error]" << true;
    QTest::newRow("create label, its answer lost")
        << "create label lost"
        << QStringList{"POST /labels {\"header\":\"Airport\",\"color\":\"#FFAB40\"}",
                       R"(PUT /labels/{Airport}/decks {"deck_ids":["{EW}"]})"}
        << "Label created. [success]" << true;
    // A label the tab held is never taken for the one just made.
    QTest::newRow("create label of a name held, failing before the service acted")
        << "create label held failing"
        << QStringList{"POST /labels {\"header\":\"Idiom\",\"color\":\"#66BB6A\"}"}
        << "Could not create label: Labels are unavailable [error]" << false;
    // The label held is "Idiom" and the one asked for is "idiom": the service ignores letter case
    // when it compares names. Nothing was stored, so no reload is expected.
    QTest::newRow("create label, name taken")
        << "create label taken" << QStringList{"POST /labels {\"header\":\"idiom\",\"color\":\"#FFAB40\"}"}
        << "Could not create label: A label with this name already exists [error]" << false;
    // The deck chosen is the label's first deck already, so no connection is sent and the PATCH
    // stands alone.
    QTest::newRow("edit label keeping its first deck")
        << "edit label keep"
        << QStringList{"PATCH /labels/{Idiom} {\"header\":\"Idioms\",\"color\":\"#448AFF\"}"}
        << "Label updated. [success]" << true;
    // The PUT names only the chosen deck, so the label leaves "Idioms and phrasal verbs".
    QTest::newRow("edit label choosing another deck")
        << "edit label move"
        << QStringList{"PATCH /labels/{Idiom} {\"header\":\"Idioms\",\"color\":\"#448AFF\"}",
                       R"(PUT /labels/{Idiom}/decks {"deck_ids":["{EW}"]})"}
        << "Label updated. [success]" << true;
    QTest::newRow("delete label") << "delete label" << QStringList{"DELETE /labels/{Idiom}"}
                                  << "Label deleted. [success]" << true;
    // The deck starts with Idiom and Phrasal verb ticked and ends with Phrasal verb and Grammar.
    // Only the differences are sent: Grammar gains the deck, Idiom loses it, and Phrasal verb gets
    // no call.
    QTest::newRow("deck labels ticked and unticked")
        << "deck labels"
        << QStringList{R"(PUT /labels/{Grammar}/decks {"deck_ids":["{IP}"]})",
                       R"(PUT /labels/{Idiom}/decks {"deck_ids":[]})"}
        << "Deck labels updated. [success]" << true;
    // Nothing differs, so nothing is sent, but the user still gets the success notice and the
    // lists are read again.
    QTest::newRow("deck labels unchanged")
        << "deck labels unchanged" << QStringList{} << "Deck labels updated. [success]" << true;
    // Three labels are ticked for a deck that has none. Grammar's call goes through, Idiom's is
    // refused, and the third, for Phrasal verb, must not appear in the list.
    QTest::newRow("deck labels stopped at the second")
        << "deck labels failing"
        << QStringList{R"(PUT /labels/{Grammar}/decks {"deck_ids":["{EW}"]})",
                       R"(PUT /labels/{Idiom}/decks {"deck_ids":["{IP}","{EW}"]})"}
        << "Could not update deck labels: Connections are unavailable [error]" << true;
    QTest::newRow("label connections ticked")
        << "label decks" << QStringList{R"(PUT /labels/{Phrasal verb}/decks {"deck_ids":["{IP}","{TP}"]})"}
        << "Label connections updated. [success]" << true;
    // Unlike a deck's checklist, a label's checklist sends its PUT even when the ticks are as
    // before.
    QTest::newRow("label connections unchanged")
        << "label decks unchanged" << QStringList{R"(PUT /labels/{Phrasal verb}/decks {"deck_ids":["{IP}"]})"}
        << "Label connections updated. [success]" << true;
  }
  void changes() {
    QFETCH(QString, change);
    QFETCH(QStringList, requests);
    QFETCH(QString, notice);
    QFETCH(bool, reloaded);
    Fixture f;
    f.open();
    // The ids are taken before the change, because a deleted or renamed entry can no longer be
    // found by its old name afterwards.
    f.rememberIds();
    Answers& a = f.answers;
    LabelSettingsViewModel& vm = *f.vm;
    if (change.startsWith(QLatin1String("create deck"))) {
      if (change.endsWith(QLatin1String("lost"))) f.loseAnswer("POST", "/decks");
      a.deck = DeckDialogResult{QStringLiteral("Travel"), std::nullopt};
      vm.createDeck();
    } else if (change == "edit deck") {
      a.deck = DeckDialogResult{QStringLiteral("Phrases"), QStringLiteral("Set phrases")};
      vm.editDeck(f.deck(QStringLiteral("Idioms and phrasal verbs")));
    } else if (change.startsWith(QLatin1String("delete deck"))) {
      // Two separate checks and no else: a row with neither ending leaves the answer unset.
      if (change.endsWith(QLatin1String("true"))) a.confirm = true;
      if (change.endsWith(QLatin1String("false"))) a.confirm = false;
      vm.deleteDeck(f.deck(QStringLiteral("Everyday words")));
    } else if (change.startsWith(QLatin1String("create label"))) {
      // Looked at before "failing", because "create label held failing" has that ending too and
      // would otherwise get its failure on the PUT instead of the POST.
      const bool held = change.contains(QLatin1String("held"));
      if (held) {
        f.fail("POST", "/labels", "Labels are unavailable");
      } else if (change.endsWith(QLatin1String("failing"))) {
        f.fail("PUT", "/labels/[^/]+/decks", "Connections are unavailable");
      }
      if (change.endsWith(QLatin1String("lost"))) f.loseAnswer("POST", "/labels");
      const bool taken = change.endsWith(QLatin1String("taken"));
      // The fields are colour, deck id, header. The held row repeats the name and the colour of
      // the demo's Idiom exactly, so neither could tell the existing label from a new one.
      a.label = LabelDialogResult{
          held ? kGreen : kOrange, f.deckId(QStringLiteral("Everyday words")),
          taken ? QStringLiteral("idiom") : (held ? QStringLiteral("Idiom") : QStringLiteral("Airport"))};
      vm.createLabel(f.deckId(QStringLiteral("Everyday words")));
    } else if (change.startsWith(QLatin1String("edit label"))) {
      const QString keep = change.endsWith(QLatin1String("keep")) ? QStringLiteral("Idioms and phrasal verbs")
                                                                  : QStringLiteral("Everyday words");
      a.label = LabelDialogResult{kBlue, f.deckId(keep), QStringLiteral(" Idioms ").trimmed()};
      vm.editLabel(f.label(QStringLiteral("Idiom")));
    } else if (change == "delete label") {
      a.confirm = true;
      vm.deleteLabel(f.label(QStringLiteral("Idiom")));
    } else if (change == "deck labels") {
      // The ticks are given in another order than the expected requests, which start with Grammar;
      // what counts is which labels are ticked, not in which order.
      a.ids = QStringList{f.labelIds.value("Phrasal verb"), f.labelIds.value("Grammar")};
      vm.manageDeckLabels(f.deck(QStringLiteral("Idioms and phrasal verbs")));
    } else if (change == "deck labels unchanged") {
      a.ids = QStringList{f.labelIds.value("Idiom"), f.labelIds.value("Phrasal verb")};
      vm.manageDeckLabels(f.deck(QStringLiteral("Idioms and phrasal verbs")));
    } else if (change == "deck labels failing") {
      // The path names Idiom's id, so Grammar's call before it succeeds and the failure falls on
      // the second call.
      f.fail("PUT", "/labels/" + f.labelIds.value("Idiom").toStdString() + "/decks",
             "Connections are unavailable");
      a.ids = QStringList{f.labelIds.value("Grammar"), f.labelIds.value("Idiom"),
                          f.labelIds.value("Phrasal verb")};
      vm.manageDeckLabels(f.deck(QStringLiteral("Everyday words")));
    } else if (change.startsWith(QLatin1String("label decks"))) {
      a.ids = QStringList{f.deckId(QStringLiteral("Idioms and phrasal verbs"))};
      // The demo label is in the first deck only. The unchanged row stops at that one; the other
      // row adds Travel phrases.
      if (!change.endsWith(QLatin1String("unchanged"))) *a.ids << f.deckId(QStringLiteral("Travel phrases"));
      vm.manageLabelConnections(f.label(QStringLiteral("Phrasal verb")));
    } else {
      QFAIL("unknown change");
    }
    // With no notice to wait for, idle(0) passes as soon as the tab is neither busy nor loading.
    // That is enough for the cancelled deletes, whose dialog has answered before deleteDeck()
    // returns.
    QVERIFY(f.idle(notice.isEmpty() ? 0 : 1));
    // Picks up the id of a label this change has just created, which {Airport} in the expected
    // requests needs.
    f.rememberIds();
    QStringList expected;
    for (const QString& r : requests) expected << f.fill(r);
    QCOMPARE(f.changes(), expected);
    QCOMPARE(f.noticeTexts(), notice.isEmpty() ? QStringList{} : QStringList{notice});
    QCOMPARE(f.reloads() > 0, reloaded);
    QVERIFY(!vm.isBusy());
    QVERIFY(!vm.decksAndLabelsFailure());

    // What the tab shows once it has reloaded.
    if (change == "create label lost") {
      // Found among the labels read afresh, and put under its deck.
      QCOMPARE(f.label(QStringLiteral("Airport")).deckIds,
               QStringList{f.deckId(QStringLiteral("Everyday words"))});
    } else if (change == "create deck lost") {
      // Exactly one: the deck whose answer was lost is there, and no second one was made.
      QCOMPARE(f.decksNamed(QStringLiteral("Travel")), 1);
    } else if (change == "create label failing") {
      // The label made before the failure shows under "Labels without a deck".
      QCOMPARE(f.label(QStringLiteral("Airport")).deckIds, QStringList{});
      // "New label in this deck" again finds the label it made and goes on
      // with its connection, instead of being refused one of that name.
      f.env->service().clearRequests();
      // The answer for the label dialog is still set from the first attempt, and the failure was
      // good for one request, so this time the PUT gets through.
      vm.createLabel(f.deckId(QStringLiteral("Everyday words")));
      QVERIFY(f.idle(2));
      QCOMPARE(f.changes(), QStringList{f.fill(R"(PUT /labels/{Airport}/decks {"deck_ids":["{EW}"]})")});
      QCOMPARE(f.noticeTexts().last(), QStringLiteral("Label created. [success]"));
      QCOMPARE(f.label(QStringLiteral("Airport")).deckIds,
               QStringList{f.deckId(QStringLiteral("Everyday words"))});
    } else if (change == "deck labels failing") {
      // The first connection stays; the sequence stopped there.
      QCOMPARE(f.label(QStringLiteral("Grammar")).deckIds,
               QStringList{f.deckId(QStringLiteral("Everyday words"))});
      // Its decks are as they were before: the failure on Idiom kept the third call from being
      // sent.
      QCOMPARE(f.label(QStringLiteral("Phrasal verb")).deckIds,
               QStringList{f.deckId(QStringLiteral("Idioms and phrasal verbs"))});
    }
  }

  // A label connected to A and B, edited: keeping A sends no connection, so
  // both stay; choosing C leaves C alone.
  void editingALabelOfTwoDecks_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("A kept") << "Idioms and phrasal verbs"
                            << QStringList{"Idioms and phrasal verbs", "Travel phrases"};
    // B is connected already but is not the first deck, so choosing it counts as a new choice: the
    // connection is replaced and A is dropped.
    QTest::newRow("B chosen") << "Travel phrases" << QStringList{"Travel phrases"};
    QTest::newRow("C chosen") << "Everyday words" << QStringList{"Everyday words"};
  }
  void editingALabelOfTwoDecks() {
    QFETCH(QString, chosen);
    QFETCH(QStringList, after);
    Fixture f;
    f.open();
    f.connect(f.label(QStringLiteral("Idiom")).id, {f.deckId(QStringLiteral("Idioms and phrasal verbs")),
                                                    f.deckId(QStringLiteral("Travel phrases"))});
    // The tab has read Idiom with one deck. It has to learn of the second before the edit, or the
    // dialog's choice would be weighed against the old list.
    f.vm->refreshLabels();
    QVERIFY(f.idle(0));
    f.answers.label = LabelDialogResult{kBlue, f.deckId(chosen), QStringLiteral("Idiom")};
    f.vm->editLabel(f.label(QStringLiteral("Idiom")));
    QVERIFY(f.idle(1));
    QStringList names;
    // Walks the label's own ids, so the names come out in the order of its connections and the
    // comparison covers that order as well.
    for (const QString& id : f.label(QStringLiteral("Idiom")).deckIds) {
      for (const Deck& deck : f.vm->decks())
        if (deck.id == id) names << deck.name;
    }
    QCOMPARE(names, after);
  }

  // Links made since the tab read its lists (on another device of the same
  // account, or by a change whose reload failed) survive a later change that
  // did not touch them.
  void aChangeKeepsLinksMadeSinceTheRead_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("after");
    // The tab read this deck while it had no labels. A rename that sent that empty list would take
    // the deck off Idiom again, leaving {IP} alone.
    QTest::newRow("deck renamed after another device linked a label")
        << "rename" << "Idiom" << QStringList{"{IP}", "{EW}"};
    QTest::newRow("deck renamed after its labels' reload failed")
        << "rename after failed reload" << "Idiom" << QStringList{"{IP}", "{EW}"};
    // The tab knows Idiom with {IP} only. Adding the ticked deck to that would send {IP},{EW} and
    // lose {TP}, which was linked in the meantime.
    QTest::newRow("label ticked into a deck keeps its link made elsewhere")
        << "deck labels" << "Idiom" << QStringList{"{IP}", "{TP}", "{EW}"};
    // The user ticks {IP} and {EW} and was never shown {TP}. A deck the checklist did not show as
    // ticked cannot have been unticked, so it stays.
    QTest::newRow("label's decks ticked keep the link made elsewhere")
        << "label decks" << "Phrasal verb" << QStringList{"{IP}", "{TP}", "{EW}"};
  }
  void aChangeKeepsLinksMadeSinceTheRead() {
    QFETCH(QString, change);
    QFETCH(QString, label);
    QFETCH(QStringList, after);
    Fixture f;
    f.open();
    f.rememberIds();
    const QString ip = f.ids.value(QStringLiteral("Idioms and phrasal verbs"));
    const QString ew = f.ids.value(QStringLiteral("Everyday words"));
    const QString tp = f.ids.value(QStringLiteral("Travel phrases"));
    // Both copies are taken before the link is made. The change below starts from them, as it
    // would from a tab that has not heard of the link.
    const Deck everyday = f.deck(QStringLiteral("Everyday words"));
    const LabelHint shown = f.label(label);
    int noticesExpected = 1;
    if (change == "rename") {
      f.connect(shown.id, {ip, ew});
    } else if (change == "rename after failed reload") {
      // Set after the first load, so it hits the reload that follows the next change.
      f.fail("GET", "/decks", "Decks are unavailable");
      f.answers.ids = QStringList{shown.id};
      f.vm->manageDeckLabels(everyday);
      QVERIFY(f.idle(1));
      QCOMPARE(f.noticeTexts(), QStringList{"Deck labels updated. [success]"});
      QVERIFY(f.vm->decksAndLabelsFailure());
      // The tab still shows the lists read before the link.
      QVERIFY(!f.label(label).deckIds.contains(ew));
      // The change that linked the label gave the first notice, the rename gives the second.
      noticesExpected = 2;
    } else {
      f.connect(shown.id, {ip, tp});
    }
    if (change.startsWith(QLatin1String("rename"))) {
      f.answers.deck = DeckDialogResult{QStringLiteral("Daily words"), std::nullopt};
      f.vm->editDeck(everyday);
    } else if (change == "deck labels") {
      f.answers.ids = QStringList{shown.id};
      f.vm->manageDeckLabels(everyday);
    } else {
      f.answers.ids = QStringList{ip, ew};
      f.vm->manageLabelConnections(shown);
    }
    QVERIFY(f.idle(noticesExpected));
    QVERIFY(f.noticeTexts().last().endsWith(QLatin1String("[success]")));
    QStringList held;
    // Read from the service and not from the tab, since what is tested is what was stored. The
    // answer stays in a variable so that its list lives as long as the loop.
    const auto read = awaitTask(LabelService().readLabels());
    for (const LabelHint& l : read.get()) {
      if (l.id == shown.id) held = l.deckIds;
    }
    QStringList expected;
    for (const QString& id : after) expected << f.fill(id);
    QCOMPARE(held, expected);
  }

  // "New label in this deck" whose connection failed leaves the label under
  // no deck and its attempt in doubt. What the user then does to that label
  // by hand is theirs: a later "New label in this deck" of the same name
  // and colour, in another deck, goes to the service as a new label and
  // shows its refusal; the label stays where the user put it.
  void aLabelChangedByHandIsNotTakenByALaterCreate_data() {
    // The decks the user gives it, one change each: in this tab, or
    // "elsewhere" (another device, which this one does not hear of).
    QTest::addColumn<QStringList>("byHand");
    QTest::addColumn<QStringList>("after");  // its decks once the later create was refused
    QTest::newRow("a label put under its deck by hand is not taken by a later create")
        << QStringList{"{EW}"} << QStringList{"{EW}"};
    // At the end the label has no deck, exactly as the failed create left it. Its decks alone
    // therefore cannot show that the user touched it; the change by hand has to be remembered.
    QTest::newRow("a label put under a deck by hand and taken out again is not taken by a later create")
        << QStringList{"{EW}", ""} << QStringList{};
    QTest::newRow("a label put under a deck on another device is not taken by a later create")
        << QStringList{"elsewhere {EW}"} << QStringList{"{EW}"};
  }
  void aLabelChangedByHandIsNotTakenByALaterCreate() {
    QFETCH(QStringList, byHand);
    QFETCH(QStringList, after);
    Fixture f;
    f.open();
    f.rememberIds();
    const QString everyday = f.ids.value(QStringLiteral("Everyday words"));
    const QString travel = f.ids.value(QStringLiteral("Travel phrases"));
    // Only the first connection is refused, so the label is made and stays without a deck, while
    // the connections made by hand further down succeed.
    f.env->service().addFault(dev::Fault{.method = "PUT",
                                         .pathRegex = "/api/v1/labels/[^/]+/decks",
                                         .status = 503,
                                         .body = R"({"detail":"Service Unavailable"})",
                                         .times = 1});
    // The palette's first colour: the label dialog's default.
    f.answers.label = LabelDialogResult{kBlue, everyday, QStringLiteral("Airport")};
    f.vm->createLabel(everyday);
    QVERIFY(f.idle(1));
    QCOMPARE(f.noticeTexts().last(), QStringLiteral("Could not create label: Service Unavailable [error]"));
    QCOMPARE(f.label(QStringLiteral("Airport")).deckIds, QStringList{});
    // Each entry is a copy because remove() below cuts the prefix out of the string itself:
    // "elsewhere {EW}" becomes "{EW}", which fill() turns into the id.
    for (QString decks : byHand) {
      if (decks.startsWith(QLatin1String("elsewhere "))) {
        f.connect(f.label(QStringLiteral("Airport")).id, {f.fill(decks.remove(QStringLiteral("elsewhere ")))});
        continue;
      }
      // An empty entry means no decks at all. Put into the list it would be one deck with an empty
      // id.
      f.answers.ids = decks.isEmpty() ? QStringList{} : QStringList{f.fill(decks)};
      // Earlier changes in this test have left notices, so the wait is for one more than there are
      // now.
      const int told = int(f.notices->size());
      f.vm->manageLabelConnections(f.label(QStringLiteral("Airport")));
      QVERIFY(f.idle(told + 1));
      QCOMPARE(f.noticeTexts().last(), QStringLiteral("Label connections updated. [success]"));
    }
    f.env->service().clearRequests();
    // Same name and colour as the failed attempt but another deck, so only what happened to the
    // label in between can make a difference.
    f.answers.label = LabelDialogResult{kBlue, travel, QStringLiteral("Airport")};
    const int told = int(f.notices->size());
    f.vm->createLabel(travel);
    QVERIFY(f.idle(told + 1));
    // A lone POST: had the tab taken the existing label for its own, there would be a PUT with the
    // Travel phrases deck here instead.
    QCOMPARE(f.changes(), QStringList{"POST /labels {\"header\":\"Airport\",\"color\":\"#448AFF\"}"});
    QCOMPARE(f.noticeTexts().last(),
             QStringLiteral("Could not create label: A label with this name already exists [error]"));
    QStringList held;
    const auto read = awaitTask(LabelService().readLabels());
    for (const LabelHint& l : read.get()) {
      if (l.header == QLatin1String("Airport")) held = l.deckIds;
    }
    QStringList expected;
    for (const QString& id : after) expected << f.fill(id);
    QCOMPARE(held, expected);
  }

  // A field the user left as the dialog showed it is sent as the service
  // holds it now: what another device changed in it since stays.
  void anEditKeepsFieldsChangedSinceTheRead_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("after");
    QTest::newRow("deck renamed: a description set elsewhere stays")
        << "rename deck" << "Daily words / From the phone";
    QTest::newRow("label renamed: a colour set elsewhere stays") << "rename label" << "Idioms #26A69A";
    QTest::newRow("label recoloured: a name set elsewhere stays") << "recolour label" << "Sayings #FFAB40";
    QTest::newRow("label without a deck given one: a link made elsewhere stays")
        << "give a deck" << "Airport {TP},{EW}";
  }
  void anEditKeepsFieldsChangedSinceTheRead() {
    QFETCH(QString, change);
    QFETCH(QString, after);
    Fixture f;
    // Made before open(), so that the tab's first read already holds Airport without a deck.
    if (change == "give a deck")
      QVERIFY(awaitTask(LabelService().createLabel(QStringLiteral("Airport"), QStringLiteral("#448AFF"), {}))
                  .ok());
    f.open();
    f.rememberIds();
    const QString ew = f.ids.value(QStringLiteral("Everyday words"));
    LabelService labels;
    if (change == "rename deck") {
      const Deck shown = f.deck(QStringLiteral("Everyday words"));
      QVERIFY(awaitTask(DeckService().updateDeck(ew, shown.name, QStringLiteral("From the phone"), {})).ok());
      // The name is new and the description is the one shown, so only the name counts as the
      // user's. The description set just above has to survive the edit.
      f.answers.deck = DeckDialogResult{QStringLiteral("Daily words"), shown.description};
      f.vm->editDeck(shown);
    } else if (change == "give a deck") {
      const LabelHint shown = f.label(QStringLiteral("Airport"));
      // The tab still shows the label without a deck. The deck chosen in the dialog has to join
      // this link, giving {TP},{EW}, and not replace it.
      f.connect(shown.id, {f.ids.value(QStringLiteral("Travel phrases"))});
      f.answers.label = LabelDialogResult{kBlue, ew, shown.header};
      f.vm->editLabel(shown);
    } else {
      const LabelHint shown = f.label(QStringLiteral("Idiom"));
      const bool rename = change == "rename label";
      // The other device changes just the field that the user will leave alone: the colour when
      // the user renames, the name when the user recolours.
      QVERIFY(awaitTask(labels.updateLabel(shown.id, rename ? shown.header : QStringLiteral("Sayings"),
                                           rename ? QStringLiteral("#26A69A") : shown.color))
                  .ok());
      // The untouched colour goes back as the value shown, turned from hex into a number. The deck
      // is the label's first one, so this edit does not ask for another connection.
      f.answers.label = LabelDialogResult{rename ? LabelColorText::_colorFromHex(shown.color) : kOrange,
                                          shown.deckIds.value(0), rename ? QStringLiteral("Idioms") : shown.header};
      f.vm->editLabel(shown);
    }
    QVERIFY(f.idle(1));
    QVERIFY(f.noticeTexts().last().endsWith(QLatin1String("[success]")));
    QString held;
    if (change == "rename deck") {
      const auto read = awaitTask(DeckService().getDeck(ew));
      held = read.get().name + QStringLiteral(" / ") + read.get().description.value_or(QString());
    } else {
      const auto read = awaitTask(labels.readLabels());
      // Airport is found by its header, which this edit leaves alone. Idiom has been renamed in
      // the other label rows, so it is found by its id.
      for (const LabelHint& l : read.get()) {
        if (change == "give a deck" && l.header == QLatin1String("Airport"))
          held = l.header + QLatin1Char(' ') + l.deckIds.join(QLatin1Char(','));
        else if (change != "give a deck" && l.id == f.labelIds.value(QStringLiteral("Idiom")))
          held = l.header + QLatin1Char(' ') + l.color.toUpper();
      }
    }
    QCOMPARE(held, f.fill(after));
  }

  // No answer is set, so every dialog counts as dismissed and ends its change at once. That is why
  // the changes can follow each other without waiting, and why each dialog's arguments can be
  // checked right after the call.
  void dialogsOpenWithTheirStartValues() {
    Fixture f;
    f.open();
    Answers& a = f.answers;
    // The label dialog of a new label gets the preset deck, the decks and the palette.
    f.vm->createLabel(f.deckId(QStringLiteral("Travel phrases")));
    QVERIFY(!a.labelShown);
    QCOMPARE(a.presetDeck, f.deckId(QStringLiteral("Travel phrases")));
    QCOMPARE(a.decksOffered, 4);
    QCOMPARE(a.paletteSize, 12);
    f.vm->editDeck(f.deck(QStringLiteral("Everyday words")));
    QCOMPARE(a.deckShown->name, QStringLiteral("Everyday words"));
    f.vm->createDeck();
    // The edit before this had filled deckShown, so finding it empty shows that the dialog opened
    // afresh without a deck.
    QVERIFY(!a.deckShown);
    f.vm->deleteLabel(f.label(QStringLiteral("Idiom")));
    QCOMPARE(a.confirmShown,
             (QStringList{
                 QStringLiteral("Deleting this label removes the hint from every deck. Flashcards keep their "
                                "review progress in your shared practice collection."),
                 QStringLiteral("Delete \"Idiom\"?"), QStringLiteral("Idiom")}));
    f.vm->deleteDeck(f.deck(QStringLiteral("Travel phrases")));
    QCOMPARE(a.confirmShown.value(1), QStringLiteral("Delete \"Travel phrases\"?"));
    QVERIFY(
        a.confirmShown.value(0).startsWith(QLatin1String("Deleting this deck removes it from your list.")));
    // The deck's checklist starts from the labels' own deck ids.
    f.vm->manageDeckLabels(f.deck(QStringLiteral("Idioms and phrasal verbs")));
    QCOMPARE(a.tickedAtStart, (QStringList{f.label("Idiom").id, f.label("Phrasal verb").id}));
    // A label's checklist starts from its deck ids without repeats.
    LabelHint repeated = f.label(QStringLiteral("Idiom"));
    repeated.deckIds = {QStringLiteral("d2"), QStringLiteral("d1"), QStringLiteral("d2")};
    f.vm->manageLabelConnections(repeated);
    // The first of the repeated ids is kept and the order stays as it was: d2, d1, d2 becomes d2,
    // d1, not a sorted list.
    QCOMPARE(a.tickedAtStart, (QStringList{"d2", "d1"}));
    // System decks and labels are not edited or deleted; nothing opens.
    a = Answers{};
    f.vm->editDeck(f.deck(QStringLiteral("Vocabulary")));
    f.vm->deleteDeck(f.deck(QStringLiteral("Vocabulary")));
    f.vm->editLabel(f.label(QStringLiteral("Grammar")));
    f.vm->deleteLabel(f.label(QStringLiteral("Grammar")));
    // The dialogs write into the same object that was reset above, so any of them opening would
    // have left a trace here.
    QVERIFY(!a.deckShown && !a.labelShown && a.confirmShown.isEmpty());
    // Covers the whole test since open(): opening and dismissing dialogs sends no change, and the
    // next check adds that it shows no notice either.
    QVERIFY(f.changes().isEmpty());
    QVERIFY(f.notices->isEmpty());
  }

  void newLabelNeedsADeck() {
    Fixture f;
    // Applied before open(), so the first load already finds the account without decks.
    dev::applySettingsScenario(f.env->service(), "settings-empty");
    f.open();
    QVERIFY(f.vm->decks().isEmpty());
    QCOMPARE(f.vm->labels().size(), 2);
    // A ready answer, so that a dialog opened by mistake would go on to send a POST and be caught
    // below.
    f.answers.label = LabelDialogResult{kBlue, QStringLiteral("x"), QStringLiteral("Airport")};
    f.vm->createLabel(std::nullopt);
    QCOMPARE(f.answers.decksOffered, -1);
    QVERIFY(f.changes().isEmpty());
  }

  void aChangeAskedForWhileBusyIsDropped() {
    Fixture f;
    f.open();
    // Status 0 leaves the service's own answer in place, so this label edit still ends in success;
    // the fault only keeps it running long enough for the other two changes to be asked for.
    f.env->service().addFault(dev::Fault{"PATCH", "/api/v1/labels/[^/]+", 0, "", "application/json", 600, 1});
    f.answers.label = LabelDialogResult{kBlue, f.deckId(QStringLiteral("Idioms and phrasal verbs")),
                                        QStringLiteral("Idiom")};
    f.vm->editLabel(f.label(QStringLiteral("Idiom")));
    // Busy right after the call returns: the dialog answered at once and the change has begun, so
    // the requests below certainly come while it runs.
    QVERIFY(f.vm->isBusy());
    f.answers.deck = DeckDialogResult{QStringLiteral("Travel"), std::nullopt};
    f.vm->createDeck();
    // Both later changes have an answer waiting and would go through if they were merely queued
    // instead of dropped.
    f.answers.confirm = true;
    f.vm->deleteLabel(f.label(QStringLiteral("Phrasal verb")));
    QVERIFY(f.idle(1));
    QCOMPARE(f.noticeTexts(), QStringList{"Label updated. [success]"});
    // The edit keeps the label's first deck, so it needs just its PATCH; a second entry could only
    // come from one of the dropped changes.
    QCOMPARE(f.changes().size(), 1);
    QVERIFY(f.changes().first().startsWith(QLatin1String("PATCH /labels/")));
  }

  void aReloadFailingAfterAChangeStillReportsSuccess() {
    Fixture f;
    f.open();
    const int decksBefore = int(f.vm->decks().size());
    // Added after the first load, so the deck is created normally and the failure falls on the
    // reload that follows.
    f.fail("GET", "/decks", "Decks are unavailable");
    f.answers.deck = DeckDialogResult{QStringLiteral("Travel"), std::nullopt};
    f.vm->createDeck();
    QVERIFY(f.idle(1));
    QCOMPARE(f.noticeTexts(), QStringList{"Deck created. [success]"});
    QCOMPARE(f.vm->decksAndLabelsFailure().value_or(QString()),
             QStringLiteral("Failed to load labels and decks: Decks are unavailable"));
    // The last lists stay.
    QCOMPARE(int(f.vm->decks().size()), decksBefore);
    QVERIFY(!f.vm->isBusy());
  }

  // The service refuses what the tab hides for system decks and labels.
  void theServiceLocksSystemDecksAndLabels() {
    Fixture f;
    f.open();
    const LabelHint vocabulary = f.label(QStringLiteral("Vocabulary"));
    // Called directly, because the view model does not let a change to a system entry get as far
    // as a request.
    LabelService labels;
    const auto recoloured =
        awaitTask(labels.updateLabel(vocabulary.id, vocabulary.header, QStringLiteral("#123456")));
    QVERIFY(recoloured.failed());
    QCOMPARE(recoloured.errorText(), QStringLiteral("System label colors cannot be changed"));
    // The colour is left as it is so that the refusal can only concern the name; the call before
    // it does the reverse.
    const auto renamed =
        awaitTask(labels.updateLabel(vocabulary.id, QStringLiteral("Words"), vocabulary.color));
    QCOMPARE(renamed.errorText(), QStringLiteral("System labels cannot be renamed"));
    // Its own colour in other letter case is no change.
    QVERIFY(awaitTask(labels.updateLabel(vocabulary.id, vocabulary.header, vocabulary.color.toLower())).ok());
    const auto removed = awaitTask(DeckService().deleteDeck(f.deckId(QStringLiteral("Vocabulary"))));
    QCOMPARE(removed.errorText(), QStringLiteral("System decks cannot be deleted"));
  }

  // Back pressed at once after "Create": the dialog answers only once it
  // has faded out, or its change is on its way. The change the user
  // confirmed is sent; the reload and the notice are dropped.
  void closingTheScreenDropsWhatFollows_data() {
    QTest::addColumn<bool>("whileDialogFades");
    QTest::newRow("dialog fading out") << true;
    QTest::newRow("change running") << false;
  }
  void closingTheScreenDropsWhatFollows() {
    QFETCH(bool, whileDialogFades);
    Fixture f;
    f.open();
    const DeckDialogResult travel{QStringLiteral("Travel"), std::nullopt};
    // Shared with the waiting dialog, which may still need the object after the view model is
    // gone.
    auto release = std::make_shared<QObject>();
    auto held = std::make_shared<dev::FaultGate>();
    if (whileDialogFades) {
      // Replaces the whole set of dialogs, leaving the others unset. Creating a deck is all this
      // test asks for.
      f.vm->setDecksLabelsDialogs({.showDeckDialog = [travel, release](std::optional<Deck>) {
        return heldDeckAnswer(release, travel);
      }});
    } else {
      f.answers.deck = travel;
      f.env->service().addFault(
          dev::Fault{.method = "POST", .pathRegex = "/api/v1/decks", .status = 0, .times = 1, .gate = held});
    }
    f.vm->createDeck();
    QSignalSpy notices(f.vm.get(), &LabelSettingsViewModel::noticeRequested);
    // Destroys the view model while its change is suspended, either in the dialog or on its way to
    // the service.
    f.vm.reset();
    if (whileDialogFades) {
      // Naming the object emits the signal heldDeckAnswer() waits for, so the user's answer
      // arrives after the screen has gone.
      release->setObjectName(QStringLiteral("faded"));
    } else {
      // The request has to have reached the service before it is let go; this also shows that
      // closing the screen did not cancel it.
      QVERIFY(spinUntil([&] { return held->held() == 1; }));
      held->open();
    }
    // The change is answered, and a reload would have been asked for by then.
    QVERIFY(spinUntil([&] { return f.env->service().requestsTo("POST", "/api/v1/decks").size() == 1; }));
    QVERIFY(clientSettled());
    QCOMPARE(notices.size(), 0);
    // Counted again after the client has settled, as a second POST could have followed the first.
    QCOMPARE(int(f.env->service().requestsTo("POST", "/api/v1/decks").size()), 1);
    QCOMPARE(f.reloads(), 0);
  }

  // A change of several calls runs to its end when the screen closes while
  // its first call is on its way: every call is sent and the service holds
  // the whole change; nothing reloads and nothing is told.
  void aChangeOfSeveralCallsOutlivesTheScreen_data() {
    QTest::addColumn<QString>("change");
    // The path part is a regular expression and must not contain a space, because the text is
    // split at the space between method and path.
    QTest::addColumn<QString>("firstCall");  // method and path of the call held
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("labelDecks");  // header: its decks, as the service then holds them
    QTest::newRow("create label")
        << "create label"
        << "POST /labels"
        << QStringList{"POST /labels {\"header\":\"Airport\",\"color\":\"#FFAB40\"}",
                       R"(PUT /labels/{Airport}/decks {"deck_ids":["{EW}"]})"}
        << QStringList{"Airport: {EW}"};
    QTest::newRow("edit label choosing another deck")
        << "edit label"
        << "PATCH /labels/[^/]+"
        << QStringList{"PATCH /labels/{Idiom} {\"header\":\"Idioms\",\"color\":\"#448AFF\"}",
                       R"(PUT /labels/{Idiom}/decks {"deck_ids":["{EW}"]})"}
        << QStringList{"Idioms: {EW}"};
    QTest::newRow("deck labels ticked and unticked")
        << "deck labels"
        << "PUT /labels/[^/]+/decks"
        << QStringList{R"(PUT /labels/{Grammar}/decks {"deck_ids":["{IP}"]})",
                       R"(PUT /labels/{Idiom}/decks {"deck_ids":[]})"}
        << QStringList{"Grammar: {IP}", "Idiom: ", "Phrasal verb: {IP}"};
  }
  void aChangeOfSeveralCallsOutlivesTheScreen() {
    QFETCH(QString, change);
    QFETCH(QString, firstCall);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, labelDecks);
    Fixture f;
    f.open();
    f.rememberIds();
    auto gate = std::make_shared<dev::FaultGate>();
    const QStringList held = firstCall.split(QLatin1Char(' '));
    // Holds one request only. In the checklist row both calls match the pattern, so the first
    // waits at the gate and the second passes.
    dev::Fault hold{
        held[0].toStdString(), "/api/v1" + held[1].toStdString(), 0, "", "application/json", 0, 1};
    hold.gate = gate;
    f.env->service().addFault(hold);
    if (change == "create label") {
      f.answers.label =
          LabelDialogResult{kOrange, f.deckId(QStringLiteral("Everyday words")), QStringLiteral("Airport")};
      f.vm->createLabel(f.deckId(QStringLiteral("Everyday words")));
    } else if (change == "edit label") {
      f.answers.label =
          LabelDialogResult{kBlue, f.deckId(QStringLiteral("Everyday words")), QStringLiteral("Idioms")};
      f.vm->editLabel(f.label(QStringLiteral("Idiom")));
    } else {
      f.answers.ids = QStringList{f.labelIds.value("Phrasal verb"), f.labelIds.value("Grammar")};
      f.vm->manageDeckLabels(f.deck(QStringLiteral("Idioms and phrasal verbs")));
    }
    // Closing earlier would test something else: the screen has to go while the first call is
    // under way and the rest are still unsent.
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));
    QSignalSpy notices(f.vm.get(), &LabelSettingsViewModel::noticeRequested);
    f.vm.reset();
    gate->open();

    // At least as many, so that a surplus call ends the wait too and is then shown by the exact
    // comparison below.
    QVERIFY(spinUntil([&] { return f.changes().size() >= requests.size(); }));
    // The last call is recorded before it is stored, and a notice or a reload
    // would come only with its answer.
    QVERIFY(clientSettled());
    // The view model is gone, so ids and connections have to come from the service. This read
    // leaves the later checks alone: changes() skips GETs and reloads() counts only the deck list.
    const auto stored = awaitTask(LabelService().listLabels());
    QVERIFY2(stored.ok(), qPrintable(stored.errorText()));
    QHash<QString, QStringList> decksOf;
    for (const LabelHint& label : stored.get()) {
      f.labelIds.insert(label.header, label.id);  // the new label's id
      decksOf.insert(label.header, label.deckIds);
    }
    QStringList expected;
    for (const QString& r : requests) expected << f.fill(r);
    QCOMPARE(f.changes(), expected);
    for (const QString& row : labelDecks) {
      // "Grammar: {IP}" splits into the header and its decks. "Idiom: " leaves an empty text,
      // which equals the joined ids of a label without decks.
      const QString header = row.section(QStringLiteral(": "), 0, 0);
      const QString decks = f.fill(row.section(QStringLiteral(": "), 1));
      QCOMPARE(decksOf.value(header).join(QLatin1Char(',')), decks);
    }
    QCOMPARE(notices.size(), 0);
    QCOMPARE(f.reloads(), 0);
  }
};

QTEST_GUILESS_MAIN(TestSettingsDecksLabels)
#include "tst_settings_decks_labels.moc"
