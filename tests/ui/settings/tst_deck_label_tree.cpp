// The decks and labels tree and the tab's page, offscreen: where each label
// shows and what its row says, the subtitles' counts, the empty card, compact
// below 600, system decks and labels, the actions menu; the page's summary
// row by width, everything disabled while a change runs but "Retry", and the
// folding kept across a reload.
#include "core/auth/auth_provider.h"
#include "settings_scenarios.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/settings/deck_label_tree.h"
#include "ui/settings/decks_labels_page.h"
#include "ui/settings/label_settings_view_model.h"

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// Leaves the deck's own `labels` empty. The tree is given its labels as a separate list, so most
// tests need nothing more.
Deck deck(const QString& id, const QString& name, bool isSystem = false) {
  Deck d;
  d.id = id;
  d.name = name;
  d.isSystem = isSystem;
  return d;
}

// The header derives from the id, so label "x" is titled "Label x", and the row is found by the id
// as "label-node-x".
LabelHint label(const QString& id, const QStringList& deckIds, bool isSystem = false,
                const QString& color = QStringLiteral("#448AFF")) {
  LabelHint l;
  l.id = id;
  l.header = QStringLiteral("Label ") + id;
  l.deckIds = deckIds;
  l.isSystem = isSystem;
  l.color = color;
  return l;
}

// Completes without waiting, as a dialog would that was confirmed at once.
QCoro::Task<std::optional<DeckDialogResult>> answered(DeckDialogResult answer) { co_return answer; }

// A tree shown in a window of its own, every callback recorded.
struct Tree {
  // The callbacks capture `this` to write into `calls`, so a Tree has to stay where it was built.
  // `width` sets the real size as well as the compact flag the tree starts with: the default 900
  // starts wide, 400 starts compact.
  Tree(QList<Deck> decks, QList<LabelHint> labels, bool enabled = true, int width = 900) {
    DeckLabelTreeCallbacks cb;
    cb.createLabelInDeck = [this](const QString& id) { calls << QStringLiteral("create in ") + id; };
    cb.editDeck = [this](const Deck& d) { calls << QStringLiteral("edit deck ") + d.id; };
    cb.deleteDeck = [this](const Deck& d) { calls << QStringLiteral("delete deck ") + d.id; };
    cb.editLabel = [this](const LabelHint& l) { calls << QStringLiteral("edit label ") + l.id; };
    cb.deleteLabel = [this](const LabelHint& l) { calls << QStringLiteral("delete label ") + l.id; };
    cb.editLabelConnections = [this](const LabelHint& l) { calls << QStringLiteral("connections ") + l.id; };
    cb.editDeckLabels = [this](const Deck& d) { calls << QStringLiteral("deck labels ") + d.id; };
    tree = new DeckLabelTree(std::move(decks), std::move(labels), enabled, std::move(cb), &folding,
                             width < DeckLabelTree::kCompactBelow);
    // The window takes ownership, so `tree` is never deleted by hand.
    tree->setParent(&window);
    // The great height keeps the few rows of these tests within view, since long nodes build only
    // rows near the visible part.
    tree->setGeometry(0, 0, width, 2000);
    window.resize(width, 2000);
    window.show();
  }
  TreeNode* node(const QString& name) const { return tree->findChild<TreeNode*>(name); }
  // Clicks only when the node is folded, because a click on an open node would fold it. Returns
  // null when no node has that name, as node() does.
  TreeNode* open(const QString& name) const {
    TreeNode* n = node(name);
    if (n && !n->isExpanded()) QTest::mouseClick(n->header(), Qt::LeftButton);
    QCoreApplication::processEvents();
    return n;
  }
  // Opens each node in turn and adds its name once for every row of the label found inside. A
  // label shown twice under one deck would thus be listed twice, and one shown nowhere gives an
  // empty list. The order is that of the tree's nodes.
  QStringList nodesShowing(const QString& labelId) const {
    QStringList out;
    for (TreeNode* n : tree->nodes()) {
      open(n->objectName());
      const auto rows = n->findChildren<LabelTreeRow*>(QStringLiteral("label-node-") + labelId);
      for (int i = 0; i < rows.size(); ++i) out << n->objectName();
    }
    return out;
  }

  QWidget window;
  TreeFolding folding;
  DeckLabelTree* tree;
  QStringList calls;
};

// The decks and labels page over its real view model and the development service. The environment
// is the first member, so it is destroyed after the window and the view model the window owns.
struct Page {
  explicit Page(int width = 1100, const std::string& scenario = {}) : env(std::make_unique<TestEnv>()) {
    env->signIn();
    // Applied before anything is loaded, so that the first load already sees the scenario's data.
    if (!scenario.empty()) dev::applySettingsScenario(env->service(), scenario);
    // The provider is a single shared instance. Resetting it and loading the user again keeps the
    // state of an earlier test out of this one.
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    vm = new LabelSettingsViewModel(2, &window);
    page = new DecksLabelsPage(vm);
    // The page redraws on this signal alone as far as the tests drive it; without the connection
    // it would not follow the model's loading, busy and failed states.
    QObject::connect(vm, &LabelSettingsViewModel::changed, page, &DecksLabelsPage::refresh);
    window.setPage(page);
    window.resize(width, 800);
  }
  // Returns once loading has ended and the page has a tree again, or false after ten seconds. Both
  // conditions matter, since the page has no tree while a load runs.
  bool show() {
    vm->start();
    if (!window.showAndWait()) return false;
    return QTest::qWaitFor([this] { return !vm->isDecksAndLabelsLoading() && page->tree(); }, 10000);
  }
  template <typename T = QWidget>
  T* find(const QString& name) const {
    return page->findChild<T*>(name);
  }

  std::unique_ptr<TestEnv> env;
  KitWindow window;
  LabelSettingsViewModel* vm;
  DecksLabelsPage* page;
};

}  // namespace

class TestDeckLabelTree : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs once before the tests, so that widgets are built with the theme in place.
  void initTestCase() { applyKitTheme(); }

  // Decks: a (Alpha), b (Beta, a system deck). The label's place is read
  // from its own deck ids alone.
  void whereALabelShows_data() {
    // `nodes` lists where the label must appear, in tree order, and `subtitle` is what its row
    // says there.
    QTest::addColumn<QStringList>("deckIds");
    QTest::addColumn<bool>("isSystem");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("no deck") << QStringList{} << false << QStringList{"unconnected-labels-node"}
                             << "0 deck connections";
    QTest::newRow("one deck") << QStringList{"a"} << false << QStringList{"deck-node-a"}
                              << "1 deck connection";
    QTest::newRow("two decks") << QStringList{"a", "b"} << false << QStringList{"deck-node-a", "deck-node-b"}
                               << "2 deck connections";
    // The same deck named twice shows the label once, yet the subtitle counts the ids as they
    // stand and says 2.
    QTest::newRow("a deck twice") << QStringList{"b", "b"} << false << QStringList{"deck-node-b"}
                                  << "2 deck connections";
    // Ids of decks that are not in the list match no node, but the label does not count as
    // unconnected either, because its id list is not empty. It therefore appears nowhere.
    QTest::newRow("unlisted decks only")
        << QStringList{"gone", "lost"} << false << QStringList{} << "2 deck connections";
    // For a system label the notice about locking takes the place of the connection count.
    QTest::newRow("system") << QStringList{} << true << QStringList{"unconnected-labels-node"}
                            << "System label: name and color are locked";
  }
  void whereALabelShows() {
    QFETCH(QStringList, deckIds);
    QFETCH(bool, isSystem);
    QFETCH(QStringList, nodes);
    QFETCH(QString, subtitle);
    Deck alpha = deck("a", "Alpha");
    // The labels a deck carries never place a label.
    alpha.labels = {label("x", {"a"})};
    Tree t({alpha, deck("b", "Beta", true)}, {label("x", deckIds, isSystem)});
    QCOMPARE(t.nodesShowing("x"), nodes);
    // When the label shows nowhere, as with unlisted decks, this loop has no rounds and the node
    // list above is the whole check.
    for (LabelTreeRow* row : t.tree->findChildren<LabelTreeRow*>(QStringLiteral("label-node-x"))) {
      QCOMPARE(row->title(), QStringLiteral("Label x"));
      QCOMPARE(row->subtitle(), subtitle);
      QCOMPARE(row->lock() != nullptr, isSystem);
      if (isSystem)
        QCOMPARE(row->lock()->toolTip(), QStringLiteral("System labels cannot be renamed or deleted"));
    }
  }

  void subtitlesCountLabels() {
    // Deck c counts labels 2 and 3, the latter although its second id is unknown. Label 4 has no
    // deck and goes to the node of loose labels.
    Tree t({deck("a", "None"), deck("b", "One"), deck("c", "Two")},
           {label("1", {"b"}), label("2", {"c"}), label("3", {"c", "gone"}), label("4", {})});
    QCOMPARE(t.node("deck-node-a")->subtitle(), QStringLiteral("0 connected labels"));
    QCOMPARE(t.node("deck-node-b")->subtitle(), QStringLiteral("1 connected label"));
    QCOMPARE(t.node("deck-node-c")->subtitle(), QStringLiteral("2 connected labels"));
    // The node of labels without a deck never drops the "s".
    QCOMPARE(t.node("unconnected-labels-node")->subtitle(), QStringLiteral("1 labels"));
    QCOMPARE(t.node("deck-node-a")->title(), QStringLiteral("None"));
    // Decks start folded; the loose labels' node starts open while it holds any.
    QVERIFY(!t.node("deck-node-b")->isExpanded());
    QVERIFY(t.node("unconnected-labels-node")->isExpanded());
    // An empty deck and an empty loose node say so.
    t.open("deck-node-a");
    QVERIFY(t.node("deck-node-a")->findChild<TextView*>() != nullptr);
    bool said = false;
    // The node's title and subtitle may be text views too, so the message is looked for among all
    // of them and not expected in the first.
    for (auto* text : t.node("deck-node-a")->findChildren<TextView*>())
      said = said || text->text() == QLatin1String("No labels in this deck");
    QVERIFY(said);
    Tree all({deck("a", "A")}, {label("1", {"a"})});
    // With every label placed in a deck the loose node is empty and starts folded, the opposite of
    // the tree above.
    QVERIFY(!all.node("unconnected-labels-node")->isExpanded());
    QCOMPARE(all.node("unconnected-labels-node")->subtitle(), QStringLiteral("0 labels"));
    all.open("unconnected-labels-node");
    bool every = false;
    for (auto* text : all.node("unconnected-labels-node")->findChildren<TextView*>())
      every = every || text->text() == QLatin1String("Every label belongs to a deck");
    QVERIFY(every);
  }

  void emptyTreeIsOneCard() {
    // With neither decks nor labels even the node for loose labels is missing, and a single card
    // takes the place of the tree.
    Tree none({}, {});
    QVERIFY(none.tree->nodes().isEmpty());
    auto* card = none.tree->findChild<QWidget*>(QStringLiteral("deck-label-tree-empty"));
    QVERIFY(card);
    QCOMPARE(card->findChild<TextView*>()->text(),
             QStringLiteral("Create a deck to start organizing your flashcards."));
    // Labels but no deck: only the loose labels' node, open, with all of them.
    Tree loose({}, {label("1", {}), label("2", {})});
    // One loose label is enough to bring the node back, so the hint to create a deck belongs to
    // the fully empty case.
    QCOMPARE(loose.tree->nodes().size(), 1);
    QVERIFY(loose.node("unconnected-labels-node")->isExpanded());
    QCOMPARE(loose.tree->findChildren<LabelTreeRow*>().size(), 2);
  }

  void compactBelow600_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("compact");
    // The two widths sit on either side of the limit: 599 is compact, 600 no longer is.
    QTest::newRow("599") << 599 << true;
    QTest::newRow("600") << 600 << false;
  }
  void compactBelow600() {
    QFETCH(int, width);
    QFETCH(bool, compact);
    // Built at the other size first: the tree follows its own width.
    Tree t({deck("a", "A")}, {label("1", {})}, true, compact ? 900 : 400);
    t.tree->resize(width, 2000);
    LabelTreeRow* row = nullptr;
    // The change of layout is not expected at once. The row is looked up afresh in each round,
    // because a rebuild may replace it and a pointer kept from before would then be stale.
    QVERIFY(QTest::qWaitFor([&] {
      row = t.tree->findChild<LabelTreeRow*>();
      return t.tree->isCompact() == compact && row && row->isVisible() && row->isCompact() == compact;
    }));
    // Circle and row height must follow the same switch, so a row cannot end up dense with a
    // full-size circle.
    QCOMPARE(row->circleRadius(), compact ? 14 : 17);
    QCOMPARE(row->height(), compact ? LabelTreeRow::kDenseHeight : LabelTreeRow::kHeight);
  }

  void systemDeckAndLabelOffer_data() {
    QTest::addColumn<bool>("systemDeck");
    QTest::addColumn<bool>("systemLabel");
    QTest::newRow("plain") << false << false;
    QTest::newRow("system") << true << true;
  }
  void systemDeckAndLabelOffer() {
    QFETCH(bool, systemDeck);
    QFETCH(bool, systemLabel);
    Tree t({deck("d", "Deck", systemDeck)}, {label("l", {"d"}, systemLabel)});
    TreeNode* node = t.open("deck-node-d");
    // Reports whether the button exists and presses it if it does. One call thus checks both that
    // an action is offered and, through `calls`, that it reaches the right callback.
    auto click = [&](const QString& name) {
      auto* button = node->findChild<QAbstractButton*>(name);
      if (button) QTest::mouseClick(button, Qt::LeftButton);
      return button != nullptr;
    };
    // Creating a label and managing the deck's labels stay available on a system deck; editing and
    // deleting the deck do not.
    QVERIFY(click("create-label-in-deck-d"));
    QVERIFY(click("manage-deck-labels-d"));
    QCOMPARE(click("edit-deck-d"), !systemDeck);
    QCOMPARE(click("delete-deck-d"), !systemDeck);
    // The recorded calls must follow the order of the clicks above and carry the deck's id.
    QStringList expected{"create in d", "deck labels d"};
    if (!systemDeck)
      expected << "edit deck d"
               << "delete deck d";
    QCOMPARE(t.calls, expected);

    auto* row = node->findChild<LabelTreeRow*>(QStringLiteral("label-node-l"));
    QCOMPARE(row->actionsButton()->objectName(), QStringLiteral("label-actions-l"));
    QCOMPARE(row->actionsButton()->tooltipText(), QStringLiteral("Label actions"));
    QMenu* menu = row->openMenu();
    // Each entry is written as text=data, so "Edit=edit" checks the visible name together with the
    // value attached to the action.
    QStringList entries;
    for (QAction* action : menu->actions())
      entries << action->text() + QLatin1Char('=') + action->data().toString();
    const QStringList allEntries = {"Connections=connections", "Edit=edit", "Delete=delete"};
    // mid(0, 1) keeps just the first entry: a system label can still have its connections changed.
    QCOMPARE(entries, systemLabel ? allEntries.mid(0, 1) : allEntries);
    // Forgets the deck buttons' calls, so that the menu's calls can be compared alone.
    t.calls.clear();
    for (QAction* action : menu->actions()) action->trigger();
    const QStringList allCalls = {"connections l", "edit label l", "delete label l"};
    QCOMPARE(t.calls, systemLabel ? allCalls.mid(0, 1) : allCalls);
    menu->close();
  }

  // A node of hundreds of labels builds the rows within reach of the view,
  // and the others as the view scrolls to them.
  void longNodesBuildOnlyTheRowsInView() {
    QList<LabelHint> labels;
    // None of the labels has a deck, so all 300 fall into the loose node, which starts open and
    // puts its rows in view without a click.
    for (int i = 0; i < 300; ++i) labels << label(QString::number(i), {});
    // Declared before the scroll area, which owns the tree. The tree is therefore destroyed first
    // and its pointer to this object stays valid throughout.
    TreeFolding folding;
    auto* tree = new DeckLabelTree({}, labels, true, {}, &folding, false);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.setWidget(tree);
    scroll.resize(800, 600);
    scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scroll));
    auto* column = tree->findChild<LazyRowColumn*>();
    QVERIFY(column);
    // The column knows all 300 rows from the start, although it has built just some of them.
    QCOMPARE(column->count(), 300);
    QTRY_VERIFY(column->builtCount() > 0);
    QVERIFY2(column->builtCount() < 60, qPrintable(QString::number(column->builtCount())));
    // A row that is not built yet is reported as null, so callers have to check before using it.
    QVERIFY(!column->row(299));
    scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
    QTRY_VERIFY(column->row(299));
    QCOMPARE(static_cast<LabelTreeRow*>(column->row(299))->label().id, QStringLiteral("299"));
    // Rows have fixed places: the last one sits at 299 row heights even though many above it were
    // never built. The scroll range depends on this.
    QCOMPARE(column->row(299)->y(), 299 * LabelTreeRow::kHeight);
    // Jumping to the end must not build everything in between. The bound leaves room for the rows
    // around the top and around the bottom.
    QVERIFY(column->builtCount() < 150);
  }

  void disabledTreeTakesNoAction() {
    Tree t({deck("d", "Deck")}, {label("l", {"d"}), label("m", {})}, false);
    // Unfolding comes first, so that the deck's label row and its button are there to be counted.
    t.open("deck-node-d");
    const auto buttons = t.tree->findChildren<QAbstractButton*>();
    // Four buttons of the deck (create, manage, edit, delete) and the actions button of each of
    // the two labels make six. The minimum keeps the loop below from passing on an empty list.
    QVERIFY(buttons.size() >= 6);
    for (QAbstractButton* button : buttons) QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    // The nodes still fold and unfold.
    QVERIFY(t.node("deck-node-d")->isExpanded());
  }

  void circleReadsTheColourText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("argb");
    // Six digits carry no alpha, so the circle is painted fully opaque, with FF in front.
    QTest::newRow("six digits") << "#FFAB40" << 0xFFFFAB40u;
    // The leading 80 is read as alpha and then dropped: the colour stays red but becomes opaque.
    QTest::newRow("eight digits") << "#80FF0000" << 0xFFFF0000u;
    // A colour name is not accepted, even one that Qt itself would know. The row falls back to the
    // default blue.
    QTest::newRow("unreadable") << "teal" << 0xFF448AFFu;
  }
  void circleReadsTheColourText() {
    QFETCH(QString, text);
    QFETCH(quint32, argb);
    Tree t({}, {label("l", {}, false, text)});
    QCOMPARE(t.tree->findChild<LabelTreeRow*>()->circleColor(), argb);
  }

  void longAndMarkupNamesArePlainAndCut() {
    LabelHint l = label("l", {});
    // The tags must be treated as ordinary characters, and the 300 letters behind them are far too
    // long for a tree 700 wide.
    l.header = QStringLiteral("<b>bold</b> ") + QString(300, QLatin1Char('x'));
    Tree t({}, {l}, true, 700);
    auto* row = t.tree->findChild<LabelTreeRow*>();
    // title() keeps the full text; the cut affects only what is displayed.
    QCOMPARE(row->title(), l.header);
    auto* title = row->findChildren<TextView*>().first();
    QVERIFY(title->displayedText().startsWith(QLatin1String("<b>bold</b>")));
    // U+2026 is the ellipsis, the sign that the text was shortened to fit.
    QVERIFY(title->displayedText().endsWith(QChar(0x2026)));
  }

  // ---- The page

  void summaryRowByWidth_data() {
    QTest::addColumn<int>("pageWidth");
    QTest::addColumn<bool>("oneRow");
    // Below 600 the margin is 16: 591 leaves 559 for the row, 592 leaves 560.
    QTest::newRow("559") << 591 << false;
    QTest::newRow("560") << 592 << true;
  }
  void summaryRowByWidth() {
    QFETCH(int, pageWidth);
    QFETCH(bool, oneRow);
    Page p(pageWidth);
    QVERIFY(p.show());
    // The window must not add any width of its own. Otherwise the sum of page width less two
    // margins of 16 would miss the limit being tested.
    QCOMPARE(p.page->width(), pageWidth);
    QCOMPARE(p.page->margin(), 16);
    QCOMPARE(p.page->isSummaryInOneRow(), oneRow);
    auto* text = p.find<TextView>(QStringLiteral("labels-summary-text"));
    auto* newDeck = p.find(QStringLiteral("create-deck"));
    QCOMPARE(text->text(), QStringLiteral("4 decks, 4 labels"));
    // Both positions are mapped to the page, as the widgets may have different parents. The button
    // counts as wrapped when its top lies at or below the text's bottom edge, which must be so
    // exactly when there is no single row.
    QCOMPARE(newDeck->mapTo(p.page, QPoint()).y() > text->mapTo(p.page, QPoint()).y() + text->height() - 1,
             !oneRow);
    // The tree is compact: it has less than 600.
    QVERIFY(p.page->tree()->isCompact());
  }

  void noDeckYet() {
    Page p(1100, "settings-empty");
    QVERIFY(p.show());
    QCOMPARE(p.page->margin(), 24);
    QCOMPARE(p.find<TextView>(QStringLiteral("labels-summary-text"))->text(),
             QStringLiteral("0 decks, 2 labels"));
    QVERIFY(p.find(QStringLiteral("labels-no-deck-hint")));
    // A new label needs a deck to belong to, so this button waits while the one for creating a
    // deck stays usable.
    QVERIFY(!p.find(QStringLiteral("create-label"))->isEnabled());
    QVERIFY(p.find(QStringLiteral("create-deck"))->isEnabled());
    // The two labels of the scenario have no listed deck to appear under, so the loose node is the
    // only one, and it starts open because it is not empty.
    QCOMPARE(p.page->tree()->nodes().size(), 1);
    QVERIFY(p.page->tree()->nodes().first()->isExpanded());
  }

  void busyDisablesAllButRetry() {
    Page p;
    // The first load fails, so that the failure card stands over the tree.
    p.env->service().addFault(dev::Fault{"GET", "/api/v1/decks", 500, R"({"detail":"Decks are unavailable"})",
                                         "application/json", 0, 1});
    // A failed load still ends with a tree on the page, so show() succeeds here as well.
    QVERIFY(p.show());
    QCOMPARE(p.find<TextView>(QStringLiteral("labels-failure-text"))->text(),
             QStringLiteral("Failed to load labels and decks: Decks are unavailable"));
    QVERIFY(!p.find(QStringLiteral("labels-busy-bar")));
    // A change held by the service keeps the tab busy.
    auto held = std::make_shared<dev::FaultGate>();
    p.env->service().addFault(
        dev::Fault{.method = "POST", .pathRegex = "/api/v1/decks", .status = 0, .times = 1, .gate = held});
    // The dialog is replaced by a ready answer, so the click below leads straight to the request
    // without any window to operate.
    p.vm->setDecksLabelsDialogs({.showDeckDialog = [](std::optional<Deck>) {
      return answered(DeckDialogResult{QStringLiteral("Travel"), std::nullopt});
    }});
    QTest::mouseClick(p.find(QStringLiteral("create-deck")), Qt::LeftButton);
    // Waits for three things: the request has arrived at the service, the model is busy, and the
    // page has drawn that state. Checking the buttons before the last one could find them still
    // enabled.
    QVERIFY(spinUntil(
        [&] { return held->held() == 1 && p.vm->isBusy() && p.find(QStringLiteral("labels-busy-bar")); }));
    for (QAbstractButton* button : p.page->findChildren<QAbstractButton*>()) {
      // Hidden buttons are passed over, since their state does not matter to the user.
      if (!button->isVisible()) continue;
      QCOMPARE(button->isEnabled(), button->objectName() == QLatin1String("labels-retry"));
    }
    held->open();
    // The change is followed by a reload, so the failure card can be judged only when both have
    // ended.
    QVERIFY(spinUntil([&] { return !p.vm->isBusy() && !p.vm->isDecksAndLabelsLoading(); }));
    // The reload succeeded, as the fault on the deck list was used up by the first load, and that
    // removes the failure card.
    QVERIFY(!p.find(QStringLiteral("labels-failure")));
  }

  void foldingStaysAcrossAReload() {
    Page p;
    QVERIFY(p.show());
    const QString deckName = QStringLiteral("deck-node-") + p.vm->decks().at(1).id;
    // Looks the node up in the current tree each time. The reload replaces the tree, so a node
    // pointer kept from before would dangle.
    auto node = [&](const QString& name) { return p.page->tree()->findChild<TreeNode*>(name); };
    QTest::mouseClick(node(deckName)->header(), Qt::LeftButton);
    QVERIFY(node(deckName)->isExpanded());
    // It holds the system label Grammar, so it started open; the user folds it.
    QVERIFY(node(QStringLiteral("unconnected-labels-node"))->isExpanded());
    QTest::mouseClick(node(QStringLiteral("unconnected-labels-node"))->header(), Qt::LeftButton);
    // Taken before the refresh, so that the wait below can tell the new data from the old.
    const quint64 version = p.vm->decksAndLabelsVersion();
    p.vm->refreshLabels();
    QVERIFY(p.vm->isDecksAndLabelsLoading());
    // The old tree is removed as soon as loading starts. The folding must therefore be kept
    // outside it in order to survive.
    QVERIFY(!p.page->tree());
    QVERIFY(QTest::qWaitFor([&] { return p.vm->decksAndLabelsVersion() > version && p.page->tree(); }));
    // Both choices differ from how these nodes start, the deck folded and the loose node open, so
    // finding them again shows that they were remembered and not just set anew.
    QVERIFY(node(deckName)->isExpanded());
    QVERIFY(!node(QStringLiteral("unconnected-labels-node"))->isExpanded());
    // Untouched decks follow the start rule.
    QVERIFY(!node(QStringLiteral("deck-node-") + p.vm->decks().at(0).id)->isExpanded());
  }
};

QTEST_MAIN(TestDeckLabelTree)
#include "tst_deck_label_tree.moc"
