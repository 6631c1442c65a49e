// Pictures of the AI suggestions and the MCP links dialog over the demo data
// of the development service, for looking at them (build/gallery, or
// $QUORVANE_GALLERY_DIR), taken as the window system shows the window.
#include "ai_card_state.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/form_fields.h"
#include "ui/practice/mcp_token_dialog.h"
#include "ui/practice/mcp_token_dialog_model.h"
#include "ui/practice/suggested_card_tile.h"
#include "ui/practice/suggested_cards_view.h"
#include "ui/practice/suggested_cards_view_model.h"

#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

// qWait() keeps handling events during the 300 ms, so pending layouts and repaints reach the
// window before a picture is taken.
void rest() { QTest::qWait(300); }

// One signed-in environment with its own service, window and view. A test takes a new Shot where
// it needs fresh data, prepares data or faults, then calls open() and save(). The environment is
// declared first, so it is destroyed last and the service outlives the window that talks to it.
struct Shot {
  explicit Shot(QSize size = QSize(1100, 800)) : env(TestEnv::signedIn()), window(size) {}
  // The view is created here and not in the constructor, so data and faults set up before this
  // call are what its first load meets. False means that the window did not show or the load did
  // not end in time.
  bool open() {
    view = new SuggestedCardsView;
    window.setPage(view);
    if (!window.showAndWait()) return false;
    const bool settled = spinUntil([&] { return !view->viewModel()->isLoading(); });
    rest();
    return settled;
  }
  // Overlays must have come to rest first, or a dialog would be pictured halfway through its
  // opening.
  bool save(const QString& name) {
    waitForOverlaysIdle(window.host());
    rest();
    return saveScreenshot(&window, name);
  }
  template <typename T = QWidget>
  T* waitFor(const QString& name) {
    // The predicate stores what it finds, so the result is the widget itself, or null if the wait
    // ran out. Callers check it with QVERIFY.
    T* found = nullptr;
    spinUntil([&] { return (found = window.host()->findChild<T*>(name)) != nullptr; });
    return found;
  }
  // The result is null if the dialog did not appear. Otherwise its list of links has been waited
  // for, so a picture does not show the loading state.
  McpTokenDialog* openLinks() {
    clickWhenShown(view, QStringLiteral("suggested-cards-connect"));
    auto* dialog = waitFor<McpTokenDialog>(QStringLiteral("mcp-token-dialog"));
    if (dialog) spinUntil([&] { return !dialog->model()->isLoading(); });
    return dialog;
  }
  // The path is a regular expression, as in the accept route with ".*" for the card's id. A status
  // of 0 with a delay holds the answer back without turning it into an error.
  void fault(const std::string& method, const std::string& path, int status, int delayMs = 0, int times = -1) {
    env->service().addFault(
        dev::Fault{method, path, status, R"({"detail":"Service unavailable"})", "application/json", delayMs, times});
  }

  std::unique_ptr<TestEnv> env;
  KitWindow window;
  SuggestedCardsView* view = nullptr;
};

}  // namespace

class TstSuggestedCardsGallery final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void list() {
    {
      Shot shot;
      QVERIFY(shot.open());
      QVERIFY(shot.save(QStringLiteral("suggested-list-wide.png")));
    }
    {
      // A window of 560 leaves a tile less than the 600 inside that it needs for one row, so this
      // picture shows the wrapped arrangement.
      Shot shot(QSize(560, 800));
      QVERIFY(shot.open());
      QVERIFY(shot.save(QStringLiteral("suggested-list-narrow.png")));
    }
  }

  void states() {
    {
      Shot shot;
      {
        // The lock is held just for the change and is released at the end of this block, before
        // open() sends requests that the service has to answer.
        auto guard = shot.env->service().lock();
        shot.env->service().module<dev::AiCardState>().cards.clear();
      }
      QVERIFY(shot.open());
      QVERIFY(shot.save(QStringLiteral("suggested-empty.png")));
    }
    {
      Shot shot;
      // Set before open(), because the list is loaded there and the failure has to meet that first
      // request.
      shot.fault("GET", "/api/v1/ai-cards", 503);
      QVERIFY(shot.open());
      QVERIFY(shot.save(QStringLiteral("suggested-error.png")));
    }
    {
      Shot shot;
      QVERIFY(shot.open());
      // Set after open(), for one request. The delay of 3000 ms leaves room for the waits in
      // save(), so the picture is taken while the accept is still running.
      shot.fault("POST", "/api/v1/ai-cards/.*/accept", 0, 3000, 1);
      QVERIFY(clickWhenShown(shot.view, QStringLiteral("suggested-card-accept")));
      QVERIFY(shot.view->viewModel()->isBusy());
      QVERIFY(shot.save(QStringLiteral("suggested-busy.png")));
      // The delayed answer is waited out before the Shot and its service are destroyed.
      QVERIFY(spinUntil([&] { return !shot.view->viewModel()->isBusy(); }));
    }
  }

  void dialogs() {
    Shot shot;
    QVERIFY(shot.open());
    QVERIFY(clickWhenShown(shot.view, QStringLiteral("suggested-card-edit")));
    auto* edit = shot.waitFor<AppDialog>(QStringLiteral("suggested-edit-dialog"));
    QVERIFY(edit);
    QVERIFY(shot.save(QStringLiteral("suggested-edit-dialog.png")));
    closeAppDialog(edit);
    // Each dialog must be gone before the next one opens: the lookups below take the first dialog
    // of a type, which could otherwise be the one still closing.
    QVERIFY(spinUntil([&] { return !shot.window.host()->findChild<AppDialog*>(); }));

    QVERIFY(clickWhenShown(shot.view, QStringLiteral("suggested-card-reject")));
    // A null name matches any object name, so this finds the alert by its type.
    QVERIFY(shot.waitFor<AlertDialog>(QString()));
    QVERIFY(shot.save(QStringLiteral("suggested-reject.png")));
    QTest::keyClick(shot.window.host()->findChild<AlertDialog*>(), Qt::Key_Escape);
    QVERIFY(spinUntil([&] { return !shot.window.host()->findChild<AlertDialog*>(); }));

    QVERIFY(clickWhenShown(shot.view, QStringLiteral("suggested-cards-accept-all")));
    QVERIFY(shot.waitFor<AlertDialog>(QString()));
    QVERIFY(shot.save(QStringLiteral("suggested-accept-all.png")));
    QTest::keyClick(shot.window.host()->findChild<AlertDialog*>(), Qt::Key_Escape);
    QVERIFY(spinUntil([&] { return !shot.window.host()->findChild<AlertDialog*>(); }));
  }

  void linksDialog() {
    {
      Shot shot;
      QVERIFY(shot.open());
      McpTokenDialog* dialog = shot.openLinks();
      QVERIFY(dialog);
      QVERIFY(shot.save(QStringLiteral("mcp-dialog-list.png")));
      QTest::keyClicks(dialog->nameField()->lineEdit(), QStringLiteral("ChatGPT"));
      QTest::keyClick(dialog->nameField()->lineEdit(), Qt::Key_Return);
      // Creating a link is followed by a new read of the list, so both conditions are needed for a
      // picture with the URL and the new row together.
      QVERIFY(spinUntil([&] { return dialog->model()->hasCreatedLink() && !dialog->model()->isLoading(); }));
      QVERIFY(shot.save(QStringLiteral("mcp-dialog-created.png")));
      QVERIFY(clickWhenShown(dialog, QStringLiteral("mcp-link-disconnect")));
      QVERIFY(shot.waitFor<AppDialog>(QStringLiteral("mcp-disconnect-dialog")));
      QVERIFY(shot.save(QStringLiteral("mcp-disconnect.png")));
    }
    {
      Shot shot;
      {
        auto guard = shot.env->service().lock();
        shot.env->service().module<dev::AiCardState>().links.clear();
      }
      QVERIFY(shot.open());
      QVERIFY(shot.openLinks());
      QVERIFY(shot.save(QStringLiteral("mcp-dialog-empty.png")));
    }
    {
      Shot shot;
      QVERIFY(shot.open());
      // The fault covers POST alone. The GET on the same path still works, so the dialog opens
      // with its list and fails just on creating.
      shot.fault("POST", "/api/v1/mcp/tokens", 503);
      McpTokenDialog* dialog = shot.openLinks();
      QVERIFY(dialog);
      QTest::keyClicks(dialog->nameField()->lineEdit(), QStringLiteral("ChatGPT"));
      QTest::keyClick(dialog->nameField()->lineEdit(), Qt::Key_Return);
      QVERIFY(spinUntil([&] { return dialog->model()->errorText().has_value() && !dialog->model()->isCreating(); }));
      QVERIFY(shot.save(QStringLiteral("mcp-dialog-error.png")));
    }
  }
};

QTEST_MAIN(TstSuggestedCardsGallery)
#include "tst_suggested_cards_gallery_gl.moc"
