// The AI suggestions and the links dialog as the user sees them, offscreen:
// a tile's two arrangements, the examples box, outside text kept as text,
// the busy cover, the three dialogs, the links dialog with the stand-in MCP
// client, the practice page's badge and the suggestions page.
#include "ai_card_state.h"
#include "core/ai_cards/ai_card_service.h"
#include "core/auth/auth_provider.h"
#include "core/review/review_repository.h"
#include "practice_scenarios.h"
#include "support/core/await.h"
#include "support/core/platform_fakes.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/markdown_text.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/practice/mcp_token_dialog.h"
#include "ui/practice/mcp_token_dialog_model.h"
#include "ui/practice/review_screen.h"
#include "ui/practice/review_screen_view_model.h"
#include "ui/practice/suggested_card_tile.h"
#include "ui/practice/suggested_cards_screen.h"
#include "ui/practice/suggested_cards_view.h"
#include "ui/practice/suggested_cards_view_model.h"
#include "ui/practice/title_bar_tab.h"
#include "ui/shell/section_breadcrumb.h"

#include <QCoroNetworkReply>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

namespace {

// The source is left at the struct's default, which a tile shows as "from mcp". The id is the same
// for each card made here, so these cards suit tiles that stand alone.
AISuggestedCard card(const QString& front, const QString& back,
                     std::optional<QString> examples = std::nullopt) {
  AISuggestedCard c;
  c.id = QStringLiteral("c1");
  c.frontText = front;
  c.backText = back;
  c.suggestedDeckName = QStringLiteral("Idioms");
  c.examples = std::move(examples);
  return c;
}

// A tile alone at a width, laid out.
std::unique_ptr<SuggestedCardTile> placedTile(const AISuggestedCard& c, int width) {
  // The actions are empty, as these tiles are looked at and not clicked.
  auto tile = std::make_unique<SuggestedCardTile>(c, false, SuggestedCardTileActions{});
  // heightForWidth() can give no usable height, and then 400 is taken. Activating the layout
  // afterwards makes the children's positions final before a test measures them.
  tile->resize(width, tile->heightForWidth(width) > 0 ? tile->heightForWidth(width) : 400);
  tile->show();
  QApplication::processEvents();
  tile->layout()->activate();
  return tile;
}

// A signed-in environment, a window with the suggestions view and a clipboard in memory. The
// window is shown in the constructor because tiles() goes by visibility. The environment is
// declared before the window, so the service is still there while the window is destroyed.
struct ViewFixture {
  ViewFixture() : env(TestEnv::signedIn()), window(QSize(1100, 800)) {
    // The memory clipboard replaces the one the app uses, so a test can read what was copied
    // without touching the desktop's. The destructor takes it out again for the next test.
    clipboard = MemoryClipboard::install();
    view = new SuggestedCardsView;
    window.setPage(view);
    window.show();
  }
  ~ViewFixture() { ClipboardAccess::setInstance(nullptr); }
  // Both conditions matter: the end of loading alone does not say that the tiles match the new
  // list. The parameter hides the method of the same name, hence this->.
  bool loaded(int tiles) {
    return spinUntil([&] { return !view->viewModel()->isLoading() && this->tiles().size() == tiles; });
  }
  // Hidden tiles are skipped, as findChildren() returns them as well and they would spoil the
  // count.
  QList<SuggestedCardTile*> tiles() const {
    QList<SuggestedCardTile*> out;
    for (auto* t : view->findChildren<SuggestedCardTile*>()) {
      if (t->isVisible()) out << t;
    }
    return out;
  }
  template <typename T = QWidget>
  T* inHost(const QString& name) const {
    return window.host()->findChild<T*>(name);
  }
  // The requests below a path, written as "METHOD path body". The prefix "/api/v1" has 7
  // characters, which substr(7) cuts off: a POST to /api/v1/ai-cards/7/accept becomes "POST
  // /ai-cards/7/accept", followed by its body if there is one.
  QStringList calls(const std::string& prefix) {
    QStringList out;
    for (const auto& r : env->service().requests()) {
      // rfind() with position 0 looks at the start of the string alone, so this keeps the paths
      // that begin with the prefix.
      if (r.path.rfind("/api/v1" + prefix, 0) != 0) continue;
      out << QString::fromStdString(r.method + " " + r.path.substr(7) + (r.body.empty() ? "" : " " + r.body));
    }
    return out;
  }

  std::unique_ptr<TestEnv> env;
  KitWindow window;
  SuggestedCardsView* view = nullptr;
  MemoryClipboard* clipboard = nullptr;
};

// The whole text of a view has to match, not a part of it. Hidden views count too, so visibility
// needs a check of its own.
bool hasText(QWidget* root, const QString& text) {
  for (auto* view : root->findChildren<TextView*>()) {
    if (view->text() == text) return true;
  }
  return false;
}

// A real mouse press and release at the centre, so a disabled widget does not react as it might to
// a direct call. A null widget is reported as a failure instead of being dereferenced.
void click(QWidget* widget) {
  QVERIFY(widget);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Plays the AI chat that posts a card to a link's URL, and gives back the HTTP status. The URL is
// taken by value and the network manager is a local, so both live in the coroutine's frame until
// the reply has come.
QCoro::Task<int> postProposal(QString url) {
  QNetworkAccessManager network;
  QNetworkRequest request{QUrl(url)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply = network.post(
      request,
      QByteArray(
          R"({"front_text":"serendipity","back_text":"a **happy** accident","suggested_deck_name":"Words"})"));
  co_await reply;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();
  co_return status;
}

}  // namespace

// Tests of a single tile use placedTile() and need no service. The others run the view or a whole
// page against the development service, act through clicks and keys, and then compare the widgets,
// the models and the requests that the service recorded.
class TestSuggestedCardsView : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void theActionsWrapBelow600_data() {
    QTest::addColumn<int>("available");
    QTest::addColumn<bool>("oneRow");
    QTest::newRow("600") << 600 << true;
    QTest::newRow("599") << 599 << false;
  }
  void theActionsWrapBelow600() {
    // The tile is made 32 wider than the width under test: 632 leaves 600 inside and keeps one
    // row, 631 leaves 599 and wraps.
    QFETCH(int, available);
    QFETCH(bool, oneRow);
    // 16 inside on each side of the tile.
    auto tile = placedTile(card(QStringLiteral("front"), QStringLiteral("back")), available + 32);
    QCOMPARE(tile->isOneRow(), oneRow);
    auto* from = tile->findChild<TextView*>(QStringLiteral("suggested-card-source"));
    auto* accept = tile->findChild<QWidget*>(QStringLiteral("suggested-card-accept"));
    auto* reject = tile->findChild<QWidget*>(QStringLiteral("suggested-card-reject"));
    // The boxes are mapped into the tile's coordinates, since the labels and buttons may sit in
    // nested widgets and their own positions would not compare.
    const QRect fromBox(from->mapTo(tile.get(), QPoint(0, 0)), from->size());
    const QRect acceptBox(accept->mapTo(tile.get(), QPoint(0, 0)), accept->size());
    const QRect rejectBox(reject->mapTo(tile.get(), QPoint(0, 0)), reject->size());
    if (oneRow) {
      // In one row the two vertical ranges overlap. Their tops need not be equal, as a label and a
      // button can differ in height.
      QVERIFY(acceptBox.top() < fromBox.bottom() && fromBox.top() < acceptBox.bottom());
      // QRect::right() is the last pixel inside, one less than left plus width. In a tile of 632
      // with 16 free at the side that is 632 - 16 - 1 = 615.
      QCOMPARE(acceptBox.right(), tile->width() - 16 - 1);
    } else {
      // Once wrapped, the buttons start at the tile's left inner edge with Reject first, at least
      // 8 below the source label.
      QVERIFY(rejectBox.top() >= fromBox.bottom() + 8);
      QCOMPARE(rejectBox.left(), 16);
    }
    QCOMPARE(from->text(), QStringLiteral("from mcp"));
  }

  void theExamplesBoxShowsOnlyForText_data() {
    QTest::addColumn<QVariant>("examples");
    QTest::addColumn<bool>("shown");
    // An invalid QVariant stands for a card without examples, which the test turns into an empty
    // optional. That is a different input from a text of blanks, though neither may show the box.
    QTest::newRow("none") << QVariant() << false;
    QTest::newRow("spaces") << QVariant(QStringLiteral("   ")) << false;
    QTest::newRow("white space") << QVariant(QStringLiteral(" \n\t ")) << false;
    // Blanks decide just whether the box shows. The text itself must appear untrimmed, with its
    // leading and trailing spaces.
    QTest::newRow("text") << QVariant(QStringLiteral("  One.\n  Two.  ")) << true;
  }
  void theExamplesBoxShowsOnlyForText() {
    QFETCH(QVariant, examples);
    QFETCH(bool, shown);
    const std::optional<QString> text =
        examples.isValid() ? std::optional(examples.toString()) : std::nullopt;
    auto tile = placedTile(card(QStringLiteral("front"), QStringLiteral("back"), text), 700);
    auto* box = tile->findChild<TextView*>(QStringLiteral("suggested-card-examples-text"));
    // For blank examples the text view is not created at all, rather than hidden.
    QCOMPARE(box != nullptr, shown);
    if (shown) QCOMPARE(box->text(), *text);
  }

  // Outside text: the front and the other labels show their characters;
  // the back draws only its Markdown (x bold), shows HTML as text and loads
  // nothing.
  void outsideTextStaysText() {
    AISuggestedCard c =
        card(QStringLiteral("<b>Hi</b>"), QStringLiteral("<img src=file:///etc/passwd> **x**"));
    c.suggestedDeckName = QStringLiteral("<i>deck</i>");
    c.source = QStringLiteral("<u>chat</u>");
    auto tile = placedTile(c, 700);
    QCOMPARE(tile->findChild<TextView*>(QStringLiteral("suggested-card-front"))->text(),
             QStringLiteral("<b>Hi</b>"));
    QCOMPARE(tile->findChild<TextView*>(QStringLiteral("suggested-card-deck-name"))->text(),
             QStringLiteral("<i>deck</i>"));
    QCOMPARE(tile->findChild<TextView*>(QStringLiteral("suggested-card-source"))->text(),
             QStringLiteral("from <u>chat</u>"));
    auto* back = tile->findChild<MarkdownText*>(QStringLiteral("suggested-card-back"));
    QTextDocument* document = back->document();
    // The asterisks are gone because the Markdown was read, while the tag is still there letter by
    // letter because the HTML was not.
    QCOMPARE(document->toPlainText(), QStringLiteral("<img src=file:///etc/passwd> x"));
    bool boldX = false;
    bool boldTag = false;
    // A fragment is a run of characters with one format, so the bold x is a fragment of its own.
    // The walk checks that no fragment is an image and notes the weight of the x and of the tag's
    // text.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        QVERIFY(!fragment.charFormat().isImageFormat());
        const bool bold = fragment.charFormat().fontWeight() >= QFont::Bold;
        if (fragment.text() == QLatin1String("x")) boldX = bold;
        if (fragment.text().contains(QLatin1String("img"))) boldTag = bold;
      }
    }
    QVERIFY(boldX);
    QVERIFY(!boldTag);
    // resource() also tries to load what the document does not hold yet, so an invalid result
    // shows that asking for the image brings nothing in either.
    QVERIFY(!document->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/passwd")))
                 .isValid());
  }

  void busyDisablesTheButtonsAndCoversTheView() {
    ViewFixture f;
    QVERIFY(f.loaded(4));
    auto* busy = f.view->findChild<QWidget*>(QStringLiteral("suggested-cards-busy"));
    QVERIFY(!busy->isVisible());
    // A status of 0 keeps the real answer and delays it by 400 ms, once. That gives the checks
    // below time to see the busy state, and the accept still succeeds, which leaves 3 of the 4
    // tiles.
    f.env->service().addFault(
        dev::Fault{"POST", "/api/v1/ai-cards/.*/accept", 0, "", "application/json", 400, 1});
    click(f.tiles().at(0)->findChild<QWidget*>(QStringLiteral("suggested-card-accept")));
    // There is no wait between the click and this check: the cover must be up at once, or a second
    // click could get through.
    QVERIFY(busy->isVisible());
    QCOMPARE(busy->geometry(), f.view->rect());
    for (SuggestedCardTile* tile : f.tiles()) {
      for (const char* name : {"suggested-card-accept", "suggested-card-edit", "suggested-card-reject"})
        QVERIFY(!tile->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled());
    }
    QVERIFY(!f.view->findChild<QWidget*>(QStringLiteral("suggested-cards-accept-all"))->isEnabled());
    QVERIFY(spinUntil([&] { return !f.view->viewModel()->isBusy(); }));
    QVERIFY(!busy->isVisible());
    QVERIFY(f.loaded(3));
    // The remaining tiles must become usable again, not just lose the cover.
    QVERIFY(f.tiles().at(0)->findChild<QWidget*>(QStringLiteral("suggested-card-accept"))->isEnabled());
    QVERIFY(hasText(f.view, QStringLiteral("3 cards awaiting your review.")));
  }

  // Of 500 suggestions only the tiles near the viewport are built; the rest
  // come as the list scrolls, and the page's views stay below the last.
  void tilesAreBuiltAsTheyComeIntoReach() {
    auto env = TestEnv::signedIn();
    // The scenario is applied before the view exists, so the view's first load already gets the
    // 500 cards.
    dev::applyPracticeScenario(env->service(), "practice-many");
    KitWindow window(QSize(1100, 800));
    auto* below = new QWidget;
    below->setObjectName(QStringLiteral("below"));
    below->setFixedHeight(40);
    SuggestedCardsViewArgs args;
    args.trailing = {below};
    auto* view = new SuggestedCardsView(args);
    window.setPage(view);
    window.show();
    // The list builds batches until the tiles not built yet begin two
    // screens below the viewport's top, and then stops.
    const auto filled = [view] {
      // mapTo() requires an ancestor, so the placeholder must first be known to sit inside the
      // viewport. With a viewport 700 high, the list is filled once the placeholder begins more
      // than 1400 below its top.
      const QWidget* viewport = view->list()->viewport();
      const auto* rest = view->findChild<QWidget*>(QStringLiteral("suggested-cards-rest"));
      return rest && viewport->isAncestorOf(rest) &&
             rest->mapTo(viewport, QPoint(0, 0)).y() > 2 * viewport->height();
    };
    QVERIFY(spinUntil([&] { return !view->viewModel()->isLoading() && view->builtTileCount() > 0; }));
    QVERIFY(spinUntil(filled));
    // One more round of events lets a further batch show itself if the list had not stopped,
    // before the count is taken.
    QCoreApplication::processEvents();  // the batch's own look again, which builds nothing
    QCOMPARE(view->viewModel()->cards().size(), 500);
    const int first = view->builtTileCount();
    // The bounds are loose because the number depends on the tiles' heights, but 30 is far from
    // 500 and would catch a list that builds everything.
    QVERIFY2(first >= 4 && first <= 30, qPrintable(QString::number(first)));
    QScrollBar* bar = view->list()->verticalScrollBar();
    // At most 30 tiles are built here, so a scroll range above 15000 can come about just through
    // the placeholder's height.
    QVERIFY(bar->maximum() > 100 * 150);  // the placeholder stands for the rest
    // Halfway down the list the tiles there are built, and not all of them.
    bar->setValue(bar->maximum() / 2);
    // The jump must bring more than a few new tiles. The check below 500 then shows that the end
    // of the list was still not built.
    QVERIFY(spinUntil([&] { return view->builtTileCount() > first + 6; }));
    QVERIFY(spinUntil(filled));
    QCoreApplication::processEvents();
    QVERIFY(view->builtTileCount() < 500);
    QWidget* last = view->findChildren<SuggestedCardTile*>().last();
    // Compares the top of the trailing view with the bottom of the last tile, both in the view's
    // coordinates, so new batches must go in above the trailing view.
    QVERIFY(below->mapTo(view, QPoint(0, 0)).y() > last->mapTo(view, QPoint(0, last->height())).y());
  }

  // The edit dialog sends the fields as edited; the reject and accept-all
  // alerts name what they do; their Cancel sends nothing.
  void theThreeDialogsAskBeforeSending() {
    ViewFixture f;
    QVERIFY(f.loaded(4));
    // A copy from before the accept, because the model's list changes once the first card is taken
    // out.
    const QList<AISuggestedCard> cards = f.view->viewModel()->cards();
    // The requests of the first load are dropped, so whatever calls() returns below was caused by
    // the dialogs.
    f.env->service().clearRequests();

    click(f.tiles().at(0)->findChild<QWidget*>(QStringLiteral("suggested-card-reject")));
    QVERIFY(spinUntil([&] { return f.window.host()->findChild<AlertDialog*>() != nullptr; }));
    auto* reject = f.window.host()->findChild<AlertDialog*>();
    QVERIFY(hasText(reject, QStringLiteral("Reject card?")));
    QCOMPARE(qobject_cast<TextView*>(reject->content())->text(),
             QStringLiteral("\"break the ice\" will be discarded."));
    click(reject->actionButton(QStringLiteral("suggested-dialog-cancel")));
    // The closing alert has to be gone before the next step, which looks for an alert by type and
    // would otherwise find this one.
    QVERIFY(spinUntil([&] { return f.window.host()->findChild<AlertDialog*>() == nullptr; }));

    click(f.view->findChild<QWidget*>(QStringLiteral("suggested-cards-accept-all")));
    QVERIFY(spinUntil([&] { return f.window.host()->findChild<AlertDialog*>() != nullptr; }));
    auto* all = f.window.host()->findChild<AlertDialog*>();
    QVERIFY(hasText(all, QStringLiteral("Accept all 4 cards?")));
    QTest::keyClick(all, Qt::Key_Escape);
    QVERIFY(spinUntil([&] { return f.window.host()->findChild<AlertDialog*>() == nullptr; }));

    click(f.tiles().at(0)->findChild<QWidget*>(QStringLiteral("suggested-card-edit")));
    QVERIFY(
        spinUntil([&] { return f.inHost<AppDialog>(QStringLiteral("suggested-edit-dialog")) != nullptr; }));
    auto* edit = f.inHost<AppDialog>(QStringLiteral("suggested-edit-dialog"));
    QCOMPARE(edit->params().title, QStringLiteral("Edit before accepting"));
    QCOMPARE(edit->params().width, 480.0);
    QVERIFY(!edit->params().scrollable);
    auto* front = edit->findChild<AppTextField*>(QStringLiteral("suggested-edit-front"));
    auto* back = edit->findChild<AppTextField*>(QStringLiteral("suggested-edit-back"));
    QCOMPARE(front->text(), cards[0].frontText);
    QCOMPARE(back->text(), cards[0].backText);
    // Two alerts have been dismissed and the edit dialog is open, and up to here nothing may have
    // been sent.
    QVERIFY(f.calls("/ai-cards/").isEmpty());
    // The blanks around the text are there to be trimmed: the request below carries "break the
    // ice!" without them.
    front->setText(QStringLiteral(" break the ice! "));
    click(edit->actionButton(QStringLiteral("suggested-edit-accept")));
    QVERIFY(spinUntil([&] { return !f.calls("/ai-cards/").isEmpty(); }));
    // The body is compared as text, so the order of the fields counts. The back is inserted
    // without JSON escaping, so the first demo card's back must hold no character that JSON would
    // escape.
    QCOMPARE(f.calls("/ai-cards/").at(0),
             QStringLiteral(R"(POST /ai-cards/%1/accept {"front_text":"break the ice!","back_text":"%2"})")
                 .arg(cards[0].id, cards[0].backText));
    QVERIFY(f.loaded(3));
  }

  // The links dialog: create a link, copy its URL, let the stand-in client
  // propose a card through it, reopen (no URL), disconnect it; the proposal
  // shows after "Refresh".
  void aLinkCreatedInTheDialogCarriesAProposal() {
    ViewFixture f;
    QVERIFY(f.loaded(4));
    click(f.view->findChild<QWidget*>(QStringLiteral("suggested-cards-connect")));
    // The dialog appears before its links have been read, so the wait covers both. Counting rows
    // earlier could find none.
    QVERIFY(spinUntil([&] {
      auto* d = f.inHost<McpTokenDialog>(QStringLiteral("mcp-token-dialog"));
      return d && !d->model()->isLoading();
    }));
    auto* dialog = f.inHost<McpTokenDialog>(QStringLiteral("mcp-token-dialog"));
    QCOMPARE(dialog->params().title, QStringLiteral("Connect an AI chat"));
    // The demo data has two links, one of them disconnected. That one keeps its row but has no
    // button, hence 2 rows and 1 button.
    QCOMPARE(dialog->findChildren<QWidget*>(QStringLiteral("mcp-link-row")).size(), 2);
    QCOMPARE(dialog->findChildren<QWidget*>(QStringLiteral("mcp-link-disconnect")).size(), 1);
    QVERIFY(hasText(dialog, QStringLiteral("disconnected")));
    // The URL box exists from the start and is just hidden, so it is its visibility that has to be
    // checked here and after creating.
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("mcp-url-box"))->isVisible());

    QLineEdit* name = dialog->nameField()->lineEdit();
    QTest::keyClicks(name, QStringLiteral("ChatGPT"));
    QTest::keyClick(name, Qt::Key_Return);
    // The link is created first and the list read again after that; waiting for both makes sure
    // that the new row is there too.
    QVERIFY(spinUntil([&] { return dialog->model()->hasCreatedLink() && !dialog->model()->isLoading(); }));
    auto* url = dialog->findChild<QLabel*>(QStringLiteral("mcp-url"));
    const QString shown = url->text();
    QVERIFY(shown.startsWith(QString::fromStdString(f.env->service().baseUrl()) + "/mcp/"));
    QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("mcp-url-box"))->isVisible());
    // Plain text keeps the label from reading the URL as markup, and the empty tool tip keeps the
    // URL from showing up in a second place.
    QCOMPARE(url->textFormat(), Qt::PlainText);
    QCOMPARE(url->accessibleName(), QStringLiteral("Connection URL"));
    QVERIFY(url->toolTip().isEmpty());
    QCOMPARE(name->text(), QString());
    QVERIFY(hasText(dialog, QStringLiteral("never used")));

    click(dialog->findChild<QWidget*>(QStringLiteral("mcp-url-copy")));
    QCOMPARE(f.clipboard->text, shown);
    QVERIFY(GlassNotification::current() &&
            hasText(GlassNotification::current(), QStringLiteral("URL copied")));

    // The copied URL itself is what lets the proposal in: 201 for the exact text, 401 as soon as
    // one character is added.
    QCOMPARE(awaitTask(postProposal(f.clipboard->text)).get(), 201);
    QCOMPARE(awaitTask(postProposal(f.clipboard->text + "x")).get(), 401);

    click(dialog->actionButton(QStringLiteral("mcp-close")));
    QVERIFY(
        spinUntil([&] { return f.inHost<McpTokenDialog>(QStringLiteral("mcp-token-dialog")) == nullptr; }));
    // Closing the dialog reloads nothing.
    QCOMPARE(f.tiles().size(), 4);
    // The service holds five cards by now, but the view still shows four until it is asked to read
    // again.
    click(f.view->findChild<QWidget*>(QStringLiteral("suggested-cards-refresh")));
    QVERIFY(f.loaded(5));
    QVERIFY(hasText(f.view, QStringLiteral("serendipity")));

    click(f.view->findChild<QWidget*>(QStringLiteral("suggested-cards-connect")));
    QVERIFY(spinUntil([&] {
      auto* d = f.inHost<McpTokenDialog>(QStringLiteral("mcp-token-dialog"));
      return d && !d->model()->isLoading();
    }));
    dialog = f.inHost<McpTokenDialog>(QStringLiteral("mcp-token-dialog"));
    // The URL belongs to the dialog in which the link was created. Opened again, the dialog lists
    // the link but has no URL to show.
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("mcp-url-box"))->isVisible());
    QVERIFY(!dialog->model()->hasCreatedLink());
    // The index of a button differs from that of its link: the disconnected link has no button, so
    // the new link is the third in the model and has the second button.
    const QList<QWidget*> buttons = dialog->findChildren<QWidget*>(QStringLiteral("mcp-link-disconnect"));
    QCOMPARE(buttons.size(), 2);
    // The proposal stamped the link's last use to the microsecond.
    const MCPLinkToken used = dialog->model()->links().at(2);
    QVERIFY(used.lastUsedAt);
    // The expected text comes from the model's own formatter, so this checks that the row shows
    // the new time, not how the time is written.
    QVERIFY(hasText(dialog, McpTokenDialogModel::rowSubtitle(used)));

    f.env->service().clearRequests();
    click(buttons.at(1));
    QVERIFY(
        spinUntil([&] { return f.inHost<AppDialog>(QStringLiteral("mcp-disconnect-dialog")) != nullptr; }));
    auto* confirm = f.inHost<AppDialog>(QStringLiteral("mcp-disconnect-dialog"));
    QCOMPARE(confirm->params().title, QStringLiteral("Disconnect 'ChatGPT'?"));
    click(confirm->actionButton(QStringLiteral("mcp-disconnect-confirm")));
    // Exactly two requests and the end of loading: the disconnect, then the new read of the list.
    // The deletion alone would leave the rows as they were.
    QVERIFY(spinUntil([&] { return f.calls("/mcp/").size() == 2 && !dialog->model()->isLoading(); }));
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as one
    // between macro arguments.
    QCOMPARE(f.calls("/mcp/"), (QStringList{"DELETE /mcp/tokens/" + used.id, "GET /mcp/tokens"}));
    QCOMPARE(dialog->findChildren<QWidget*>(QStringLiteral("mcp-link-disconnect")).size(), 1);
    // The same URL was answered with 201 before, so the 401 shows that disconnecting took effect
    // in the service and not just in the dialog.
    QCOMPARE(awaitTask(postProposal(f.clipboard->text)).get(), 401);
  }

  // A list that could not be read is not shown as empty: the dialog says so
  // and reads it again on "Try again", after which "Create" works.
  void aListThatFailedIsReadAgain() {
    ViewFixture f;
    QVERIFY(f.loaded(4));
    // The fault holds for one request, so the first read of the list fails and the one from "Try
    // again" gets the real answer. It must be set before the click that opens the dialog.
    f.env->service().addFault(
        dev::Fault{.method = "GET", .pathRegex = "/api/v1/mcp/tokens", .status = 500, .times = 1});
    click(f.view->findChild<QWidget*>(QStringLiteral("suggested-cards-connect")));
    QVERIFY(spinUntil([&] {
      auto* d = f.inHost<McpTokenDialog>(QStringLiteral("mcp-token-dialog"));
      return d && !d->model()->isLoading();
    }));
    auto* dialog = f.inHost<McpTokenDialog>(QStringLiteral("mcp-token-dialog"));
    QVERIFY(hasText(dialog, QStringLiteral("The links could not be read.")));
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("mcp-links-empty")));
    // Creating stays blocked while the existing links are unknown.
    QVERIFY(!dialog->actionButton(QStringLiteral("mcp-create"))->isEnabled());

    click(dialog->findChild<QWidget*>(QStringLiteral("mcp-links-retry")));
    // listFailed() alone could change while the new read is still running, so the end of loading
    // is awaited with it before rows are counted.
    QVERIFY(spinUntil([&] { return !dialog->model()->isLoading() && !dialog->model()->listFailed(); }));
    QCOMPARE(dialog->findChildren<QWidget*>(QStringLiteral("mcp-link-row")).size(), 2);
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("mcp-links-failure")));
    QVERIFY(!dialog->params().errorText);
    QTest::keyClicks(dialog->nameField()->lineEdit(), QStringLiteral("ChatGPT"));
    click(dialog->actionButton(QStringLiteral("mcp-create")));
    QVERIFY(spinUntil([&] { return dialog->model()->hasCreatedLink() && !dialog->model()->isLoading(); }));
    // One click must send one POST. The cast matches the type of size(), which QCOMPARE needs on
    // both sides.
    QCOMPARE(f.env->service().requestsTo("POST", "/api/v1/mcp/tokens").size(), std::size_t(1));
  }

  // On the practice page: accepting the last suggestion drops the
  // Flashcards badge and loads the cards and decks again.
  void acceptingTheLastSuggestionClearsThePagesBadge() {
    auto env = TestEnv::signedIn();
    // The coordinator and the auth provider are shared by the whole process. They are reset before
    // and after, so this test neither meets nor leaves the state of another.
    ReviewCoordinator::resetForTesting();
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    AICardService service;
    const QList<AISuggestedCard> pending = awaitTask(service.listCards()).get();
    // Starting at 1 rejects every pending card but the first, so that the accept below is the one
    // that empties the list.
    for (int i = 1; i < pending.size(); ++i) QVERIFY(awaitTask(service.rejectCard(pending[i].id)).ok());
    KitWindow window;
    auto* screen = new ReviewScreen(&env->clock());
    window.setPage(screen);
    window.show();
    TitleBarTab* flashcards = screen->tabStrip()->tab(2);
    QVERIFY(spinUntil([&] { return flashcards->badgeText() == QLatin1String("1"); }));
    screen->viewModel()->_tabController()->animateTo(2);
    QVERIFY(spinUntil([&] {
      // The suggestions view may not exist until its tab has been opened, so the pointer is
      // checked before it is used.
      return screen->suggestionsView() &&
             screen->suggestionsView()->findChildren<SuggestedCardTile*>().size() == 1;
    }));
    // The loads from opening the page must be over before the requests are cleared. One that came
    // in late would look like the reload that the accept should cause.
    QVERIFY(spinUntil(
        [&] { return !screen->viewModel()->isCardsLoading() && !screen->viewModel()->isDecksLoading(); }));
    env->service().clearRequests();
    click(screen->suggestionsView()->findChild<QWidget*>(QStringLiteral("suggested-card-accept")));
    QVERIFY(spinUntil([&] { return flashcards->badgeText().isEmpty(); }));
    // The two reloads go out together, in either order.
    QVERIFY(spinUntil([&] { return !env->service().requestsTo("GET", "/api/v1/decks").empty(); }));
    QVERIFY(spinUntil([&] { return !env->service().requestsTo("GET", "/api/v1/reviews.*").empty(); }));
    QVERIFY(screen->suggestionsView()->findChild<QWidget*>(QStringLiteral("suggested-cards-empty")));
    QVERIFY(screen->findChild<QWidget*>(QStringLiteral("manual-flashcards-section"))->isVisible());
    // The screen is deleted here rather than with the window at the end, so that it is gone before
    // the shared objects it works with are reset.
    delete screen;
    AuthProvider::resetForTesting();
    ReviewCoordinator::resetForTesting();
  }

  void theSuggestionsPageHasItsBreadcrumb() {
    auto env = TestEnv::signedIn();
    KitWindow window;
    auto* screen = new SuggestedCardsScreen;
    window.setPage(screen);
    window.show();
    auto* crumb = screen->findChild<SectionBreadcrumb*>();
    QVERIFY(crumb);
    QCOMPARE(crumb->section().route, QStringLiteral("/review"));
    // The section leads back to /review, and the page adds one item of its own after it.
    QCOMPARE(crumb->crumbItems().size(), 1);
    QVERIFY(hasText(crumb, QStringLiteral("AI Suggestions")));
    QVERIFY(screen->findChild<QWidget*>(QStringLiteral("title-bar-back")));
    // The page must also load its list by itself: the four demo cards appear without any action.
    QVERIFY(spinUntil([&] { return screen->view()->findChildren<SuggestedCardTile*>().size() == 4; }));
  }
};

QTEST_MAIN(TestSuggestedCardsView)
#include "tst_suggested_cards_view.moc"
