// Pictures of the vocabulary panels for review: the player's panel saved,
// empty, searching (results with expression hits, the start, no matches)
// and narrow; the library's panel saved (titles, "Untitled") and searching.
#include "core/base/json.h"
#include "core/labels/label_service.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "transcript_state.h"
#include "ui/theme/app_colors.h"
#include "ui/vocabulary/library_vocabulary_search_panel.h"
#include "ui/vocabulary/vocabulary_search_panel.h"

#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The player's panel ground.
class Ground final : public QWidget {
 public:
  // Adding the content to the layout reparents it to this widget, so whoever deletes the ground
  // deletes the panel too.
  explicit Ground(QWidget* content) {
    auto* column = new QVBoxLayout(this);
    // Without this the style's default margins would narrow the panel, and the data row's width
    // (340, say) would no longer be the width it is laid out at.
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppColors::playerPanel()); }
};

// The context id is derived from the line id (id 5 gives "ctx-5"); marks() names lines by that
// same string, so the two must stay in step.
SubtitleLine lineOf(qint64 id, double start, const QString& text, const QString& expression = {}) {
  SubtitleLine line;
  line.id = id;
  line.start = start;
  line.end = start + 3;
  line.text = text;
  line.subtitleContextId = QStringLiteral("ctx-%1").arg(id);
  if (!expression.isEmpty()) {
    // The single entry is keyed 0 wherever the expression stands in the text, and the type is the
    // same for each line that has one.
    line.tokenToMwe =
        MweMap::fromEntries({{0, Json{{"text", expression.toStdString()}, {"mwe_type", "phrasal_verb"}}}});
  }
  return line;
}

QList<SubtitleLine> demoLines() {
  return {lineOf(1, 4.2, "The plane will take off in ten minutes.", "take off"),
          lineOf(2, 65.5, "Please take something off the shelf before you leave.", "take something off"),
          lineOf(3, 125.7, "I'd like to take the day off tomorrow."),
          lineOf(4, 190, "Look up the word in the dictionary, then look it up again."),
          lineOf(5, 3725.4, "Serendipity is a lovely word for a happy accident."),
          lineOf(6, 3800, "They ran out of coffee early this morning.")};
}

Json marks() {
  auto mark = [](const char* context, const char* word, const char* label) {
    Json out{{"id", std::string("h-") + context}, {"subtitle_context_id", context}, {"highlight_word", word}};
    // A mark without a label lacks the key altogether instead of carrying a null; "plane" is that
    // case.
    if (label) out["label_id"] = label;
    return out;
  };
  return Json::array({mark("ctx-5", "Serendipity", "l2"), mark("ctx-4", "look up", "l1"),
                      mark("ctx-6", "ran out of", "l1"), mark("ctx-1", "plane", nullptr),
                      mark("ctx-3", "tomorrow", "l3")});
}

// Everything one picture needs. Construct it before the panel, because the labels and the answer
// for the marks have to be in place when the panel starts to load.
struct Scene {
  explicit Scene(const Json& marksAnswer = Json::array()) : env(TestEnv::signedIn()) {
    // Stored under the signed-in user's id, which is why env is set up in the initialiser list,
    // ahead of this call.
    LabelService().storeLabels(Json::array({{{"id", "l1"}, {"header", "Phrasal verb"}, {"color", "#FFC107"}},
                                            {{"id", "l2"}, {"header", "Vocabulary"}, {"color", "#4CAF50"}},
                                            {{"id", "l3"}, {"header", "Time"}, {"color", "#E040FB"}}}),
                               QString::fromStdString(env->userId()));
    // Despite the name, this fault is a normal 200 reply with a fixed body; it stands in for
    // whatever marks the service holds itself.
    env->service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/highlights", .status = 200, .body = marksAnswer.dump()});
  }
  // Takes over the panel by way of Ground and the window, so callers create it with new and never
  // delete it. False means that the window did not come up.
  bool show(QWidget* panel, QSize size = QSize(400, 720)) {
    window = std::make_unique<KitWindow>(size);
    window->setPage(new Ground(panel));
    return window->showAndWait();
  }
  bool shot(const char* name) {
    // Runs the event loop for a moment, so that layout and repaints still queued after a search
    // are done before the picture is taken.
    QTest::qWait(80);
    return saveScreenshot(window.get(), QString::fromLatin1(name));
  }
  // Declared before the window and so destroyed after it: the panel is gone by the time its
  // service goes.
  std::unique_ptr<TestEnv> env;
  std::unique_ptr<KitWindow> window;
};

// Opens the Search tab, then fills the field in one step instead of typing. An empty text leaves
// an empty field unchanged, which keeps the start state on screen. False means that the tab or the
// field was not found.
bool search(QWidget* panel, const QString& text) {
  if (!clickWhenShown(panel, QStringLiteral("vocab-tab-search"))) return false;
  auto* input = panel->findChild<QLineEdit*>(QStringLiteral("vocab-search-input"));
  if (!input) return false;
  input->setText(text);
  return true;
}

}  // namespace

// Each data row builds its own Scene, shows a panel, waits for its words, searches if asked and
// saves one picture. The slots themselves check only that these steps succeed, not how the result
// looks.
class VocabularyGallery : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void playerPanel_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withMarks");
    QTest::addColumn<QString>("query");  // "-": the Saved tab
    QTest::addColumn<int>("width");
    QTest::newRow("saved") << "vocab-saved.png" << true << "-" << 400;
    QTest::newRow("saved empty") << "vocab-saved-empty.png" << false << "-" << 400;
    QTest::newRow("search results") << "vocab-search-results.png" << true << "take off" << 400;
    // An empty query is not the same as "-": it still switches to the Search tab.
    QTest::newRow("search start") << "vocab-search-start.png" << true << "" << 400;
    QTest::newRow("no matches") << "vocab-no-matches.png" << true << "zebra crossing" << 400;
    // 340 lies below the 360 at which the panel's outer margins grow from 12 to 16, so this row
    // shows the tighter layout.
    QTest::newRow("narrow") << "vocab-narrow.png" << true << "-" << 340;
  }
  void playerPanel() {
    QFETCH(QString, name);
    QFETCH(bool, withMarks);
    QFETCH(QString, query);
    QFETCH(int, width);
    Scene scene(withMarks ? marks() : Json::array());
    // No controller is needed, as nothing here taps a word or a card; the handler accepts any
    // arguments and does nothing.
    auto* panel = new VocabularySearchPanel(nullptr, demoLines(), [](auto...) {});
    QVERIFY(scene.show(panel, QSize(width, 720)));
    // Without this wait the picture could show the loading state instead of the words.
    QTRY_VERIFY(!panel->model()->isLoading());
    if (query != QLatin1String("-")) QVERIFY(search(panel, query));
    QVERIFY(scene.shot(qPrintable(name)));
  }

  void libraryPanel_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("query");
    QTest::newRow("saved") << "library-vocab-saved.png"
                           << "-";
    QTest::newRow("search") << "library-vocab-search.png"
                            << "bank";
  }
  void libraryPanel() {
    QFETCH(QString, name);
    QFETCH(QString, query);
    // "bank" and "Bank" differ in case and belong to different videos, and "ledger" has no label.
    // Each context id must match a transcript line added below.
    const Json libraryMarks = Json::array(
        {{{"id", "m1"}, {"subtitle_context_id", "c-a1"}, {"highlight_word", "bank"}, {"label_id", "l2"}},
         {{"id", "m2"}, {"subtitle_context_id", "c-b1"}, {"highlight_word", "Bank"}, {"label_id", "l2"}},
         {{"id", "m3"}, {"subtitle_context_id", "c-a2"}, {"highlight_word", "borrow"}, {"label_id", "l1"}},
         {{"id", "m4"}, {"subtitle_context_id", "c-c1"}, {"highlight_word", "ledger"}}});
    Scene scene(libraryMarks);
    {
      // The service's state is changed from the test's thread, so its lock is held meanwhile. The
      // block ends before the panel exists, leaving the lock free for the panel's requests.
      auto guard = scene.env->service().lock();
      auto& transcripts = scene.env->service().module<dev::TranscriptState>();
      transcripts.addTranscript(scene.env->service(), "v-a", "en",
                                {{12.48, 15, "We sat on the river bank all afternoon.", "c-a1"},
                                 {40, 43, "Can I borrow your pen for a moment?", "c-a2"}});
      transcripts.addTranscript(scene.env->service(), "v-b", "en",
                                {{75, 78, "The bank opens at nine on weekdays.", "c-b1"}});
      // This line contains "bank" too, so the search has a hit in each of the three videos
      // although only two of them have the word saved.
      transcripts.addTranscript(scene.env->service(), "v-c", "en",
                                {{5, 8, "Every payment goes into the ledger, even at the bank.", "c-c1"}});
    }
    auto video = [](const char* id, std::optional<QString> title) {
      Video out;
      out.id = QString::fromLatin1(id);
      out.title = std::move(title);
      return out;
    };
    // The empty second argument means that no handler is given for a chosen card; the pictures
    // never click one.
    auto* panel = new LibraryVocabularySearchPanel(
        {video("v-a", QStringLiteral("A walk by the river")), video("v-b", QStringLiteral("Banking basics")),
         video("v-c", std::nullopt)},
        {});
    QVERIFY(scene.show(panel));
    QTRY_VERIFY(!panel->model()->isLoading());
    if (query != QLatin1String("-")) QVERIFY(search(panel, query));
    QVERIFY(scene.shot(qPrintable(name)));
  }
};

QTEST_MAIN(VocabularyGallery)
#include "tst_vocabulary_gallery.moc"
