// The vocabulary panels as widgets, offscreen over the development service:
// the tabs' states and texts, the count, the clear button, the margins by
// width, and the library's cards.
#include "core/base/json.h"
#include "core/player/video_player_backend.h"
#include "support/core/await.h"
#include "support/core/fake_video_backend.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "transcript_state.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_view.h"
#include "ui/vocabulary/library_vocabulary_search_panel.h"
#include "ui/vocabulary/vocabulary_search_panel.h"
#include "ui/vocabulary/vocabulary_tabs.h"
#include "ui/vocabulary/vocabulary_widgets.h"

#include <QLayout>
#include <QLineEdit>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Each line lasts two seconds, and its context id follows from its id, as in "ctx-3" for 3.
SubtitleLine lineOf(qint64 id, double start, const QString& text) {
  SubtitleLine line;
  line.id = id;
  line.start = start;
  line.end = start + 2;
  line.text = text;
  line.subtitleContextId = QStringLiteral("ctx-%1").arg(id);
  return line;
}

// Reads the text a user would see under an object name. Several views can share a name, such as
// the empty titles of both tabs, so hidden ones are skipped; of several visible ones the last
// found wins. The result is empty both when no view is visible and when the visible one has no
// text.
QString textOf(QWidget* root, const QString& name) {
  QString out;
  for (auto* view : root->findChildren<TextView*>(name)) {
    if (view->isVisibleTo(root)) out = view->text();
  }
  return out;
}

// Puts a widget in a window for the length of a test; the window takes the content over, so tests
// do not delete it.
struct Stage {
  explicit Stage(QWidget* content, QSize size = QSize(400, 640)) : window(size) {
    window.setPage(content);
    shown = window.showAndWait();
  }
  KitWindow window;
  // A constructor cannot return the outcome, so it is kept here, and tests check it before they
  // look at any widget.
  bool shown = false;
};

}  // namespace

class TestVocabularyPanels : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // Runs before each test function and each data row, so answers and transcripts set by one never
  // reach the next.
  void init() { env = TestEnv::signedIn(); }
  void cleanup() {
    // The stages are locals of the test functions, so their widgets are already destroyed when the
    // service goes here.
    env.reset();
    VideoPlayerBackend::resetForTesting();
  }

  // Saved: loading, then the empty state. Search: the start state, the
  // count, no matches for blanks, the clear button only with text.
  void searchTabStates() {
    // The gate holds back the one answer to the marks request, which keeps the panel loading for
    // as long as the test needs. It has to be registered before the panel is created.
    auto held = std::make_shared<dev::FaultGate>();
    env->service().addFault({.method = "GET",
                             .pathRegex = "/api/v1/highlights",
                             .status = 200,
                             .body = "[]",
                             .times = 1,
                             .gate = held});
    auto* panel = new VocabularySearchPanel(
        nullptr,
        {lineOf(1, 1, "Running, running!"), lineOf(2, 3, "I run"), lineOf(3, 125.7, "Zebra crossing")});
    Stage stage(panel);
    QVERIFY(stage.shown);
    // A plain compare is enough here, since loading cannot finish while the gate is shut; after it
    // opens, the answer arrives through the event loop and the next check must retry.
    QCOMPARE(textOf(panel, "vocab-loading-text"), QStringLiteral("Loading saved words..."));
    held->open();
    QTRY_COMPARE(textOf(panel, "vocab-empty-title"), QStringLiteral("Build your word collection"));
    QCOMPARE(textOf(panel, "vocab-empty-text"),
             QStringLiteral("Highlight words while watching and they will appear here."));

    QVERIFY(clickWhenShown(panel, QStringLiteral("vocab-tab-search")));
    QTRY_COMPARE(panel->model()->selectedTab(), VocabularyTab::search);
    QCOMPARE(textOf(panel, "vocab-empty-title"), QStringLiteral("Find words in context"));
    QCOMPARE(textOf(panel, "vocab-empty-text"),
             QStringLiteral("Search across every subtitle in this video."));
    auto* input = panel->findChild<QLineEdit*>(QStringLiteral("vocab-search-input"));
    auto* clear = panel->findChild<IconButton*>(QStringLiteral("vocab-search-clear"));
    QCOMPARE(panel->findChild<VocabularySearchField*>()->hint(), QStringLiteral("Search this transcript"));
    QVERIFY(!clear->isVisibleTo(panel));
    QCOMPARE(clear->tooltipText(), QStringLiteral("Clear search"));

    QTest::keyClicks(input, QStringLiteral("run"));
    QCOMPARE(textOf(panel, "vocab-search-count"), QStringLiteral("2 matches"));
    QVERIFY(clear->isVisibleTo(panel));
    // The field now reads "runs", which no line contains; the count then vanishes instead of
    // showing zero.
    QTest::keyClick(input, Qt::Key_S);
    QCOMPARE(textOf(panel, "vocab-search-count"), QString());
    QCOMPARE(textOf(panel, "vocab-empty-title"), QStringLiteral("No matches found"));
    QCOMPARE(textOf(panel, "vocab-empty-text"), QStringLiteral("Try another word, phrase, or spelling."));
    // Blanks count as a query that finds nothing. Only a truly empty field brings back the start
    // state, as the end of this test shows.
    input->setText(QStringLiteral("   "));
    QCOMPARE(textOf(panel, "vocab-empty-title"), QStringLiteral("No matches found"));
    input->setText(QStringLiteral("zeb"));
    QCOMPARE(textOf(panel, "vocab-search-count"), QStringLiteral("1 match"));
    CardGrid* list = panel->searchTab()->list();
    // Cells are created some time after the results are set, so the first one has to be waited
    // for.
    QTRY_VERIFY(list->cellAt(0));
    QCOMPARE(list->cellAt(0)->objectName(), QStringLiteral("vocab-result-0"));
    // 125.7 s is 2 min 5.7 s; the fraction is cut off, as rounding would give 02:06.
    QCOMPARE(textOf(list->cellAt(0), "vocab-card-time"), QStringLiteral("02:05"));
    // The card shows the whole word as the transcript spells it, not the typed "zeb".
    QCOMPARE(textOf(list->cellAt(0), "vocab-word"), QStringLiteral("Zebra"));

    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(input->text().isEmpty());
    QVERIFY(panel->model()->results().isEmpty());
    QVERIFY(!clear->isVisibleTo(panel));
    QCOMPARE(textOf(panel, "vocab-empty-title"), QStringLiteral("Find words in context"));
  }

  // Outer margins: 12 below 360 wide, 16 from 360 on.
  void marginsByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("margin");
    QTest::newRow("359") << 359 << 12;
    QTest::newRow("360") << 360 << 16;
  }
  // The two rows sit on either side of the limit, so a shift by a single pixel makes one of them
  // fail.
  void marginsByWidth() {
    QFETCH(int, width);
    QFETCH(int, margin);
    auto* panel = new VocabularySearchPanel(nullptr, {lineOf(1, 1, "a")});
    // The holder has no layout, so the panel keeps exactly the geometry set below, whatever size
    // the 400 wide window gives its page.
    auto* holder = new QWidget;
    panel->setParent(holder);
    panel->setGeometry(0, 0, width, 500);
    Stage stage(holder);
    QVERIFY(stage.shown);
    // The frame gets its width from the panel's layout, so this waits until that has run; the
    // margins are read only afterwards.
    QTRY_COMPARE(panel->frame()->width(), width);
    QCOMPARE(panel->frame()->layout()->contentsMargins().left(), margin);
    // Checks where the tab bar really ends up, in addition to the margin the layout reports.
    QCOMPARE(panel->frame()->tabBar()->geometry().left(), margin);
    QCOMPARE(panel->frame()->tabBar()->height(), 48);
  }

  // Saved cards of the library: the title right of the word, "Untitled"
  // without one; the whole card chooses the entry; its empty text.
  void libraryCards() {
    {
      // Held only while the transcripts are added, so that the panel's own requests do not meet a
      // locked service.
      auto guard = env->service().lock();
      auto& transcripts = env->service().module<dev::TranscriptState>();
      transcripts.addTranscript(env->service(), "v-a", "en", {{12.48, 14, "The bank", "c-a"}});
      transcripts.addTranscript(env->service(), "v-b", "en", {{2, 4, "A bank", "c-b"}});
    }
    // The same word saved in two videos yields two cards, one for each video.
    const Json marks =
        Json::array({{{"id", "h1"}, {"subtitle_context_id", "c-a"}, {"highlight_word", "bank"}},
                     {{"id", "h2"}, {"subtitle_context_id", "c-b"}, {"highlight_word", "bank"}}});
    env->service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/highlights", .status = 200, .body = marks.dump()});
    Video titled;
    titled.id = QStringLiteral("v-a");
    titled.title = QStringLiteral("Bankers");
    Video untitled;
    untitled.id = QStringLiteral("v-b");
    // Declared before the stage because the panel's handler refers to it, so it outlives the
    // panel.
    QList<std::pair<QString, double>> chosen;
    auto* panel = new LibraryVocabularySearchPanel(
        {titled, untitled}, [&](const Video& video, double start, const QString& word) {
          chosen.push_back({video.id + ':' + word, start});
        });
    Stage stage(panel);
    QVERIFY(stage.shown);
    QTRY_VERIFY(!panel->model()->isLoading());
    auto* list = panel->savedTab()->list();
    QVERIFY(list);
    // Waiting for the second cell makes sure that both cards can be read below.
    QTRY_VERIFY(list->cellAt(1));
    // No title sorts as "".
    QCOMPARE(textOf(list->cellAt(0), "vocab-video-title"), QStringLiteral("Untitled"));
    QCOMPARE(textOf(list->cellAt(1), "vocab-video-title"), QStringLiteral("Bankers"));
    // The word chip is no target of its own here.
    auto* card = list->cellAt(1);
    auto* chip = card->findChild<QWidget*>(QStringLiteral("vocab-word-chip"));
    // The chip's centre in the card's coordinates, as both childAt and the click expect a point
    // relative to the card.
    const QPoint onChip = chip->mapTo(card, chip->rect().center());
    QWidget* hit = card->childAt(onChip);
    // A click sent by QTest goes straight to the widget named, without looking for what lies under
    // the point. This check is therefore what shows that a real click on the chip would not land
    // on it or on anything inside it.
    QVERIFY(hit != chip && !chip->isAncestorOf(hit));
    QTest::mouseClick(card, Qt::LeftButton, {}, onChip);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen[0].first, QStringLiteral("v-a:bank"));
    // The start is handed over unrounded, with its fraction.
    QCOMPARE(chosen[0].second, 12.48);

    // The tab is built on its own with no entries, so its empty text is checked without a panel or
    // a read from the service.
    auto* empty = new LibraryVocabularyTab({}, false, {}, {});
    Stage emptyStage(empty);
    QCOMPARE(textOf(empty, "vocab-empty-text"),
             QStringLiteral("Highlight words while watching a video and they will appear here."));
  }

 private:
  std::unique_ptr<TestEnv> env;
};

QTEST_MAIN(TestVocabularyPanels)
#include "tst_vocabulary_panels.moc"
