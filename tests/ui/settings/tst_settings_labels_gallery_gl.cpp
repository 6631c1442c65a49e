// Renders the decks and labels tab into PNG files (see galleryDir()) so that
// its look can be checked by eye: the tab wide, compact, empty, busy and
// failed, a deck opened, a label's menu, the deck dialog and its check, the
// label dialog (and with a colour outside the palette), the typed-name
// confirmation and the two connection checklists.
#include "core/auth/auth_provider.h"
#include "label_state.h"
#include "settings_scenarios.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/styled_button.h"
#include "ui/settings/deck_label_tree.h"
#include "ui/settings/decks_labels_page.h"
#include "ui/settings/label_settings_screen.h"
#include "ui/settings/label_settings_view_model.h"

#include <QCursor>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace {

using Prepare = std::function<bool(LabelSettingsScreen*, KitWindow*)>;
using Before = std::function<void(dev::DevService&)>;

LabelSettingsViewModel* vmOf(LabelSettingsScreen* screen) { return screen->viewModel(); }

// The first deck of that name wins. An unknown name gives a default Deck, and walk() relies on its
// empty id to tell that a deck is not there yet or is gone.
Deck deckNamed(LabelSettingsScreen* screen, const QString& name) {
  for (const Deck& deck : vmOf(screen)->decks())
    if (deck.name == name) return deck;
  return {};
}

// Works like deckNamed(): the first match, or a default LabelHint with an empty id. It returns a
// copy of the current state, so a caller that waits for a change has to call it again.
LabelHint labelNamed(LabelSettingsScreen* screen, const QString& header) {
  for (const LabelHint& label : vmOf(screen)->labels())
    if (label.header == header) return label;
  return {};
}

// Opens the deck the way a user does, by a click on its header, and reports the state after the
// click. An already open deck is clicked as well, so callers use it on closed ones. The page must
// be showing its tree; otherwise the result is false.
bool openDeck(LabelSettingsScreen* screen, const QString& name) {
  auto* page = qobject_cast<DecksLabelsPage*>(screen->page(2));
  if (!page || !page->tree()) return false;
  auto* node = page->tree()->findChild<TreeNode*>(QStringLiteral("deck-node-") + deckNamed(screen, name).id);
  if (!node) return false;
  QTest::mouseClick(node->header(), Qt::LeftButton);
  return node->isExpanded();
}

// Chooses an entry of the actions menu of the label's first shown row.
bool chooseFromMenu(LabelSettingsScreen* screen, const QString& labelId, const QString& value) {
  // A label connected to several decks can have several rows with the same object name, some of
  // them inside closed decks, so hidden rows are passed over.
  for (auto* row : screen->findChildren<LabelTreeRow*>(QStringLiteral("label-node-") + labelId)) {
    if (!row->isVisible()) continue;
    QMenu* menu = row->openMenu();
    for (QAction* action : menu->actions()) {
      // Entries are matched by their data, such as "edit" or "connections", and not by the text
      // shown.
      if (action->data().toString() != value) continue;
      // The menu is closed before the action runs, so that an open popup does not hold the input
      // when the action brings up a dialog. Returning right after the trigger means that neither
      // menu nor rows are touched again, whatever the action does to the tree.
      menu->close();
      action->trigger();
      return true;
    }
  }
  return false;
}

}  // namespace

// Pictures made through render() each get their own environment, sign-in and window. walk() keeps
// a single window instead, because its steps build on what the earlier ones created.
class SettingsLabelsGallery : public QObject {
  Q_OBJECT

  bool render(const QString& name, const Prepare& prepare = {}, const Before& before = {},
              QSize size = QSize(1280, 800), bool waitForLoads = true) {
    TestEnv env;
    env.signIn();
    // Runs before the screen exists, so that its first load already meets the scenario, the fault
    // or the edited record.
    if (before) before(env.service());
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    QCursor::setPos(QPoint(size.width() - 2, size.height() - 2));
    KitWindow window(size);
    auto* screen = new LabelSettingsScreen(2);
    window.setPage(screen);
    if (!window.showAndWait()) return false;
    LabelSettingsViewModel* vm = screen->viewModel();
    if (waitForLoads && !QTest::qWaitFor([vm] { return !vm->isDecksAndLabelsLoading(); }, 10000))
      return false;
    // The loading flag can fall before the tree has its nodes; this pause gives them time to
    // appear, as prepare() looks them up by object name.
    QTest::qWait(100);
    if (prepare && !prepare(screen, &window)) return false;
    QTest::qWait(400);
    if (!waitForOverlaysIdle(window.host())) return false;
    return saveScreenshot(&window, name);
  }

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void tab() {
    QVERIFY(render(QStringLiteral("labels-tab.png")));
    QVERIFY(render(
        QStringLiteral("labels-tab-compact.png"),
        [](LabelSettingsScreen* s, KitWindow*) {
          return openDeck(s, QStringLiteral("Idioms and phrasal verbs"));
        },
        {}, QSize(560, 800)));
    QVERIFY(render(QStringLiteral("labels-tab-empty.png"), {},
                   [](dev::DevService& s) { dev::applySettingsScenario(s, "settings-empty"); }));
    QVERIFY(render(
        QStringLiteral("labels-tab-busy.png"),
        [](LabelSettingsScreen* s, KitWindow*) {
          // The confirmation is replaced by one that agrees at once, so the deletion reaches its
          // request without a dialog covering the page.
          s->viewModel()->setDecksLabelsDialogs({.confirmDestructive = [](QString, QString, QString) {
            // The answer is passed as a parameter and not captured: parameters are copied into the
            // coroutine's frame, while captures would live in the lambda object, which is gone
            // once this statement ends.
            return [](bool yes) -> QCoro::Task<std::optional<bool>> { co_return yes; }(true);
          }});
          s->viewModel()->deleteDeck(deckNamed(s, QStringLiteral("Travel phrases")));
          return s->viewModel()->isBusy();
        },
        [](dev::DevService& s) {
          // The pattern matches any deck id, as ids are not known here. The 5000 ms delay outlasts
          // the 400 ms pause in render(), so the page is still busy in the picture.
          s.addFault(dev::Fault{"DELETE", "/api/v1/decks/.*", 0, "", "application/json", 5000, 1});
        }));
    QVERIFY(render(QStringLiteral("labels-tab-failed.png"), {}, [](dev::DevService& s) {
      // Only the decks request fails. The loading flag has to fall after a failure too, or the
      // wait in render() would time out and no picture would be made.
      s.addFault(dev::Fault{"GET", "/api/v1/decks", 500, R"({"detail":"Decks are unavailable right now"})",
                            "application/json", 0, 1});
    }));
    QVERIFY(render(QStringLiteral("labels-deck-expanded.png"), [](LabelSettingsScreen* s, KitWindow*) {
      return openDeck(s, QStringLiteral("Idioms and phrasal verbs")) &&
             openDeck(s, QStringLiteral("Vocabulary"));
    }));
    QVERIFY(render(QStringLiteral("labels-label-menu.png"), [](LabelSettingsScreen* s, KitWindow*) {
      // The deck has to be open before the label's row is looked up. The menu is then left open on
      // purpose, to be in the picture.
      if (!openDeck(s, QStringLiteral("Idioms and phrasal verbs"))) return false;
      auto* row = s->findChild<LabelTreeRow*>(QStringLiteral("label-node-") +
                                              labelNamed(s, QStringLiteral("Idiom")).id);
      return row && row->openMenu();
    }));
  }

  void dialogs() {
    QVERIFY(render(QStringLiteral("labels-deck-dialog.png"), [](LabelSettingsScreen* s, KitWindow*) {
      s->viewModel()->createDeck();
      return true;
    }));
    QVERIFY(render(QStringLiteral("labels-deck-dialog-error.png"), [](LabelSettingsScreen* s, KitWindow* w) {
      s->viewModel()->editDeck(deckNamed(s, QStringLiteral("Everyday words")));
      // The dialog's widgets can be looked up only once it has opened, so its overlay has to come
      // to rest first.
      if (!waitForOverlaysIdle(w->host())) return false;
      if (auto* bar = w->findChild<QWidget*>(QStringLiteral("deck-name-input"))) {
        // Two spaces are not an empty text, yet they hold no name: this brings up the dialog's
        // check for a blank name when "save-deck" is clicked.
        if (auto* field = bar->findChild<AppTextField*>()) field->setText(QStringLiteral("  "));
      }
      auto* save = w->findChild<StyledButton*>(QStringLiteral("save-deck"));
      if (!save) return false;
      QTest::mouseClick(save, Qt::LeftButton);
      return true;
    }));
    QVERIFY(render(QStringLiteral("labels-label-dialog.png"), [](LabelSettingsScreen* s, KitWindow*) {
      s->viewModel()->createLabel(deckNamed(s, QStringLiteral("Travel phrases")).id);
      return true;
    }));
    QVERIFY(render(
        QStringLiteral("labels-label-dialog-unknown-colour.png"),
        [](LabelSettingsScreen* s, KitWindow*) {
          s->viewModel()->editLabel(labelNamed(s, QStringLiteral("Idiom")));
          return true;
        },
        [](dev::DevService& s) {
          // The stored records are edited in place and not through a request, so the service's
          // lock is held for the whole loop.
          auto guard = s.lock();
          // The reference matters: a copy of the record would leave the stored colour unchanged.
          for (auto& label :
               s.module<dev::LabelState>().labelsOf(s.findUserByEmail(dev::DevService::demoEmail())->id)) {
            if (label.value("header", std::string()) == "Idiom") label["color"] = "#123456";
          }
        }));
    QVERIFY(render(QStringLiteral("labels-confirm-delete.png"), [](LabelSettingsScreen* s, KitWindow* w) {
      s->viewModel()->deleteDeck(deckNamed(s, QStringLiteral("Travel phrases")));
      if (!waitForOverlaysIdle(w->host())) return false;
      auto* field = w->findChild<AppTextField*>(QStringLiteral("destructive-type-field"));
      if (!field) return false;
      // Only the beginning of "Travel phrases" is typed, so the dialog is shown with a name that
      // does not match yet. Nothing is confirmed, and the deck stays.
      field->setText(QStringLiteral("Travel"));
      return true;
    }));
    QVERIFY(render(QStringLiteral("labels-connect-deck.png"), [](LabelSettingsScreen* s, KitWindow*) {
      s->viewModel()->manageDeckLabels(deckNamed(s, QStringLiteral("Idioms and phrasal verbs")));
      return true;
    }));
    QVERIFY(render(QStringLiteral("labels-connect-label.png"), [](LabelSettingsScreen* s, KitWindow*) {
      s->viewModel()->manageLabelConnections(labelNamed(s, QStringLiteral("Phrasal verb")));
      return true;
    }));
  }

  // The walk of a new user through the real window and dialogs: a deck
  // "Travel", a label "Airport" in it in orange, connected to a second deck,
  // renamed; a system label's menu; deleting "Travel" typed in the wrong
  // letter case, then right; "Refresh Labels"; the window narrowed.
  void walk() {
    TestEnv env;
    env.signIn();
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    KitWindow window(QSize(1280, 800));
    auto* screen = new LabelSettingsScreen(2);
    window.setPage(screen);
    QVERIFY(window.showAndWait());
    LabelSettingsViewModel* vm = screen->viewModel();
    // A step counts as finished when nothing loads, no operation runs and the overlays are at
    // rest. Without this, the next click could land on a dialog that is still closing.
    auto settled = [&] {
      return QTest::qWaitFor([&] { return !vm->isDecksAndLabelsLoading() && !vm->isBusy(); }, 10000) &&
             waitForOverlaysIdle(window.host());
    };
    // The name may belong to the text field itself, as with "destructive-type-field", or to a
    // widget around it, as with "deck-name-input"; both are accepted. False means that no field
    // was found.
    auto type = [&](const QString& name, const QString& text) {
      QWidget* root = window.findChild<QWidget*>(name);
      auto* field = root ? (qobject_cast<AppTextField*>(root) ? qobject_cast<AppTextField*>(root)
                                                               : root->findChild<AppTextField*>())
                         : nullptr;
      if (!field) return false;
      // Key clicks add to the text already there, so the field is emptied first. Otherwise
      // renaming "Airport" would give both names in a row.
      field->setText(QString());
      QTest::keyClicks(field->editor(), text);
      return true;
    };
    QVERIFY(settled());
    QVERIFY(clickWhenShown(&window, QStringLiteral("create-deck")));
    QVERIFY(waitForOverlaysIdle(window.host()));
    QVERIFY(type(QStringLiteral("deck-name-input"), QStringLiteral("Travel")));
    QVERIFY(clickWhenShown(&window, QStringLiteral("save-deck")));
    QVERIFY(QTest::qWaitFor([&] { return !deckNamed(screen, QStringLiteral("Travel")).id.isEmpty(); }, 10000));
    QVERIFY(settled());
    // The id is kept because object names are built from it and because later checks still compare
    // with it.
    const QString travel = deckNamed(screen, QStringLiteral("Travel")).id;

    QVERIFY(openDeck(screen, QStringLiteral("Travel")));
    QVERIFY(clickWhenShown(&window, QStringLiteral("create-label-in-deck-") + travel));
    QVERIFY(waitForOverlaysIdle(window.host()));
    QVERIFY(type(QStringLiteral("label-name-input"), QStringLiteral("Airport")));
    // The number in the object name is the opaque colour in decimal: 4294945600 is 0xFFFFAB40,
    // which the label then carries as "#FFAB40".
    QVERIFY(clickWhenShown(&window, QStringLiteral("label-color-4294945600")));
    QVERIFY(clickWhenShown(&window, QStringLiteral("save-label")));
    QVERIFY(QTest::qWaitFor([&] { return !labelNamed(screen, QStringLiteral("Airport")).id.isEmpty(); }, 10000));
    QVERIFY(settled());
    // This copy serves for its id, which stays the same through the rename; its name and decks go
    // out of date, so later checks fetch the label anew.
    LabelHint airport = labelNamed(screen, QStringLiteral("Airport"));
    QCOMPARE(airport.color, QStringLiteral("#FFAB40"));
    QCOMPARE(airport.deckIds, QStringList{travel});

    // Connected to a second deck from its own checklist.
    const QString second = deckNamed(screen, QStringLiteral("Everyday words")).id;
    QVERIFY(chooseFromMenu(screen, airport.id, QStringLiteral("connections")));
    QVERIFY(waitForOverlaysIdle(window.host()));
    QVERIFY(clickWhenShown(&window, QStringLiteral("label-%1-deck-%2").arg(airport.id, second)));
    QVERIFY(clickWhenShown(&window, QStringLiteral("save-label-connections")));
    // A size of two shows that the second deck was added to the first and did not replace it.
    QVERIFY(QTest::qWaitFor([&] { return labelNamed(screen, QStringLiteral("Airport")).deckIds.size() == 2; }, 10000));
    QVERIFY(settled());

    // Renamed, keeping its first deck: both connections stay.
    QVERIFY(chooseFromMenu(screen, airport.id, QStringLiteral("edit")));
    QVERIFY(waitForOverlaysIdle(window.host()));
    QVERIFY(type(QStringLiteral("label-name-input"), QStringLiteral("Airport gate")));
    QVERIFY(clickWhenShown(&window, QStringLiteral("save-label")));
    QVERIFY(QTest::qWaitFor([&] { return !labelNamed(screen, QStringLiteral("Airport gate")).id.isEmpty(); }, 10000));
    QVERIFY(settled());
    // The lists are compared in order: the deck the label was created in comes first, then the one
    // added later.
    QCOMPARE(labelNamed(screen, QStringLiteral("Airport gate")).deckIds, (QStringList{travel, second}));

    // A system label offers only its connections.
    QVERIFY(openDeck(screen, QStringLiteral("Vocabulary")));
    auto* row = screen->findChild<LabelTreeRow*>(QStringLiteral("label-node-") +
                                                 labelNamed(screen, QStringLiteral("Vocabulary")).id);
    QVERIFY(row);
    QMenu* menu = row->openMenu();
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Connections"));
    menu->close();

    // Deleting "Travel": the wrong letter case leaves "Delete" disabled.
    QVERIFY(clickWhenShown(&window, QStringLiteral("delete-deck-") + travel));
    QVERIFY(waitForOverlaysIdle(window.host()));
    QVERIFY(type(QStringLiteral("destructive-type-field"), QStringLiteral("travel")));
    auto* confirm = window.findChild<QWidget*>(QStringLiteral("confirm-destructive"));
    // The pointer is tested before use, since a missing button would otherwise crash the test; the
    // same button is then checked again after the right name is typed.
    QVERIFY(confirm && !confirm->isEnabled());
    QVERIFY(type(QStringLiteral("destructive-type-field"), QStringLiteral("Travel")));
    QVERIFY(confirm->isEnabled());
    QTest::mouseClick(confirm, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return deckNamed(screen, QStringLiteral("Travel")).id.isEmpty(); }, 10000));
    QVERIFY(settled());
    // The label stays, with the second deck.
    QCOMPARE(labelNamed(screen, QStringLiteral("Airport gate")).deckIds, QStringList{second});

    // A refresh may bring back the same decks and labels, so only a higher version shows that it
    // took place. The number has to be read before the click.
    const quint64 version = vm->decksAndLabelsVersion();
    // More than one widget can carry this name, and only a visible one is clicked. If none is
    // visible, the version stays put and the wait below fails.
    for (QWidget* refresh : screen->findChildren<QWidget*>(QStringLiteral("settings-refresh-labels"))) {
      if (refresh->isVisible()) QTest::mouseClick(refresh, Qt::LeftButton);
    }
    QVERIFY(QTest::qWaitFor([&] { return vm->decksAndLabelsVersion() > version; }, 10000));
    QVERIFY(settled());

    window.resize(560, 800);
    auto* page = qobject_cast<DecksLabelsPage*>(screen->page(2));
    // The layout follows the resize only after events have run, so the compact state is polled,
    // with a check that the tree exists, before the margin is read.
    QVERIFY(QTest::qWaitFor([&] { return page->tree() && page->tree()->isCompact(); }, 5000));
    QCOMPARE(page->margin(), 16);
    QTest::qWait(300);
    QVERIFY(saveScreenshot(&window, QStringLiteral("labels-walk-narrow.png")));
  }

  void many() {
    QVERIFY(render(QStringLiteral("labels-tab-many.png"), {},
                   [](dev::DevService& s) { dev::applySettingsScenario(s, "settings-many"); }));
    // The end of the page: the loose labels' node, its rows built as the view reached them.
    QVERIFY(render(
        QStringLiteral("labels-tab-many-end.png"),
        [](LabelSettingsScreen* s, KitWindow*) {
          auto* page = qobject_cast<DecksLabelsPage*>(s->page(2));
          if (!page) return false;
          QScrollBar* bar = page->scrollArea()->verticalScrollBar();
          bar->setValue(bar->maximum());
          // Rows are built after the scroll and not during setValue(), so the picture has to wait
          // for one; without a row, qWaitFor() times out and the test fails.
          return QTest::qWaitFor([s] { return s->findChild<LabelTreeRow*>() != nullptr; });
        },
        [](dev::DevService& s) { dev::applySettingsScenario(s, "settings-many"); }));
  }
};

QTEST_MAIN(SettingsLabelsGallery)
#include "tst_settings_labels_gallery_gl.moc"
