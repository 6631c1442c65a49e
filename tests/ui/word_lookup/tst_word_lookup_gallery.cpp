// Pictures of the lookup views for review: the dictionary entry, the
// pronunciation button while opening and playing, each tab of the stored AI
// details, and the dependency tree plain, pointed and scrolling.

#include "core/base/json.h"
#include "core/player/video_player_backend.h"
#include "support/core/ai_fixtures.h"
#include "support/core/fake_video_backend.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/icon_button.h"
#include "ui/player/dependency_tree_widget.h"
#include "ui/word_lookup/ai_word_details_view.h"
#include "ui/word_lookup/dictionary_audio_button.h"
#include "ui/word_lookup/dictionary_audio_model.h"
#include "ui/word_lookup/dictionary_definition_view.h"

#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// A sample with the kinds of content an entry can show: several glosses in one sense, tags,
// examples, synonyms, antonyms and an etymology. Its three sounds differ in having an mp3 link, an
// ogg link or no link. The term with match type "lemma" adds the line about the matched form.
DictionaryLookupResult entryResult() {
  const Json verb{
      {"pos", "verb"},
      {"senses", Json::array({Json{{"glosses", {"(of an aircraft) To leave the ground", "to begin flight"}},
                                   {"tags", {"intransitive", "aviation"}},
                                   {"examples", {"The plane took off on time."}}},
                              Json{{"glosses", {"To remove (clothing)"}},
                                   {"tags", {"transitive"}},
                                   {"examples", {"Take off your coat."}}}})},
      {"sounds", Json::array({Json{{"ipa", "/teɪk ɒf/"}, {"mp3_url", "http://127.0.0.1:1/a.wav"}},
                              Json{{"ipa", "/teɪk ɔf/"}, {"ogg_url", "http://127.0.0.1:1/b.ogg"}},
                              Json{{"ipa", "/teɪkˈɒf/"}}})},
      {"synonyms", {"lift off", "depart"}},
      {"antonyms", {"land"}},
      {"etymology_text", "From take + off, Middle English."}};
  const Json noun{{"pos", "noun"},
                  {"senses", Json::array({Json{{"glosses", {"The moment an aircraft leaves the ground"}},
                                               {"examples", {"a smooth takeoff"}}}})},
                  {"synonyms", {"departure"}},
                  {"antonyms", {"landing"}},
                  {"etymology_text", "Attested from the 1900s."}};
  return DictionaryLookupResult::fromJson(Json{{"source", "wiktionary"},
                                               {"matched_term", "take off"},
                                               {"match_type", "lemma"},
                                               {"pos_entries", Json::array({verb, noun})}});
}

// Builds a subtitle line with an invented parse, just regular enough to draw arcs. It needs at
// least two words, as token 1 is the root that token 0 points to, and a non-empty tag list because
// of the remainder below.
SubtitleLine treeLine(const QStringList& words, const QStringList& tags) {
  SubtitleLine line;
  QList<TokenMap::Entry> entries;
  for (qsizetype i = 0; i < words.size(); ++i) {
    // Token 1 is the root; every other token leans on its left neighbour.
    const qint64 head = i <= 1 ? 1 : i - 1;
    // The tags repeat when there are more words than tags: with eight tags, token 8 gets the first
    // one again.
    NlpToken t{i, words[i], i == 2 ? QStringLiteral("be") : words[i].toLower(), tags[i % tags.size()], head,
               i == 1 ? QStringLiteral("root") : i == 2 ? QStringLiteral("aux") : QStringLiteral("nsubj")};
    entries.push_back({i, t});
  }
  line.tokens = TokenMap::fromEntries(entries);
  return line;
}

// Puts one view on a page in its own window. The stretch below the content takes up the spare
// height, so the view keeps its natural size at the top. tree() passes a larger top margin to move
// the row down.
struct Stage {
  explicit Stage(QSize size = QSize(760, 800)) : window(size) {}
  void show(QWidget* content, int top = 24) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, top, 24, 24);
    column->addWidget(content);
    column->addStretch(1);
    window.setPage(page);
    window.showAndWait();
  }
  KitWindow window;
};

}  // namespace

// Renders the views with fixed data and saves a picture of each state. The tests check that a
// state was reached and the file was saved; what the pictures look like is left to the person
// viewing them.
class WordLookupGallery : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // Takes off the fake that audioStates() installs. As cleanup() it also runs when a check in that
  // test has failed and returned early.
  void cleanup() { VideoPlayerBackend::resetForTesting(); }

  void dictionary() {
    Stage stage;
    stage.show(new DictionaryDefinitionView(entryResult()));
    QTest::qWait(50);
    QVERIFY(saveScreenshot(&stage.window, "dictionary-entry.png"));
  }

  void audioStates() {
    auto& backend = FakeVideoBackend::install();
    backend.plainBehaviour = true;
    backend.initializeOnCreate = std::make_pair(Duration(1s), QSizeF(0, 0));
    // Three seconds keep the button in its opening state for the first picture, taken 200 ms after
    // the click. The later wait of six seconds covers the rest of the delay.
    backend.createDelay = 3s;
    Stage stage(QSize(420, 200));
    const Json sound{{"ipa", "/pleɪn/"}, {"mp3_url", "http://127.0.0.1:1/a.wav"}};
    auto* view = new DictionaryDefinitionView(DictionaryLookupResult::fromJson(
        Json{{"pos_entries", Json::array({Json{{"pos", "noun"}, {"sounds", Json::array({sound})}}})}}));
    stage.show(view);
    auto* button = view->findChild<DictionaryAudioButton*>();
    QTest::mouseClick(button->button(), Qt::LeftButton);
    QTest::qWait(200);
    QVERIFY(saveScreenshot(&stage.window, "dictionary-audio-loading.png"));
    QTRY_VERIFY_WITH_TIMEOUT(button->model()->isPlaying(), 6000);
    QVERIFY(saveScreenshot(&stage.window, "dictionary-audio-playing.png"));
  }

  void aiDetails() {
    // One picture: which tab to select, and whether the AI details and a dictionary result are
    // supplied. Without details the dictionary is the one tab on offer, which is why that shot
    // selects tab 0 while the "unavailable" shot selects tab 2.
    struct Shot {
      const char* name;
      int tab;
      bool details;
      bool result;
      const char* translation;
    };
    for (const Shot& shot : {Shot{"ai-details-definition.png", 0, true, true, "fa"},
                             Shot{"ai-details-translation-fa.png", 1, true, true, "fa"},
                             Shot{"ai-details-dictionary-unavailable.png", 2, true, false, "fa"},
                             Shot{"ai-details-dictionary-only.png", 0, false, true, "fa"}}) {
      AiWordDetailsArgs args{.word = QStringLiteral("break the ice"), .studyLanguage = QStringLiteral("en"),
                             .translationLanguage = QString::fromLatin1(shot.translation)};
      if (shot.details) args.details = validWordDetails();
      // Either a result or an error is set, not both; the error is what makes the dictionary tab
      // say that the source is unavailable.
      if (shot.result) {
        args.dictionaryResult = entryResult();
      } else {
        args.dictionaryError = QStringLiteral("offline");
      }
      // Made inside the loop, so each picture comes from a new window and carries no tab choice or
      // scroll position over.
      Stage stage;
      auto* view = new AiWordDetailsView(args);
      view->selectTab(shot.tab);
      stage.show(view);
      QTest::qWait(50);
      QVERIFY(saveScreenshot(&stage.window, shot.name));
    }
  }

  void tree() {
    const QStringList tags{"DET", "NOUN", "VERB", "ADV", "ADJ", "ADP", "PRON", "PUNCT"};
    const QStringList twelve = QStringLiteral("The plane will take off in ten minutes from the old station")
                                   .split(u' ');
    {
      // The block ends this window before the scrolling tree is built.
      Stage stage(QSize(900, 400));
      auto* tree = new DependencyTreeWidget(treeLine(twelve, tags), {}, 16);
      stage.show(tree, 140);
      QVERIFY(saveScreenshot(&stage.window, "dependency-tree.png"));
      // These times are static and would carry over to the next tree, so they are changed for the
      // hover picture and set again after it.
      DependencyTreeWidget::setTooltipTimesForTesting(1ms, 0ms);
      // Chip 2 is "will", which has both neighbours in the tree: its head is token 1, "plane", and
      // token 3, "take", leans on it.
      QTest::mouseMove(tree->row(), tree->chipRect(2).center());
      QTRY_VERIFY(tree->tooltip());
      QTest::qWait(300);  // the emphasis animation
      QVERIFY(saveScreenshot(&stage.window, "dependency-tree-hover.png"));
      DependencyTreeWidget::setTooltipTimesForTesting(0ms, 0ms);
    }
    QStringList many;
    // Goes round the twelve words twice and adds the first once more, giving 25 tokens.
    for (int i = 0; i < 25; ++i) many << twelve[i % twelve.size()];
    Stage stage(QSize(760, 400));
    auto* tree = new DependencyTreeWidget(treeLine(many, tags), {}, 18);
    stage.show(tree);
    // The row must really be wider than its viewport; otherwise the picture would show a tree that
    // has nothing to scroll.
    QVERIFY(tree->strip()->widget()->width() > tree->strip()->viewport()->width());
    QVERIFY(saveScreenshot(&stage.window, "dependency-tree-scroll.png"));
  }
};

QTEST_MAIN(WordLookupGallery)
#include "tst_word_lookup_gallery.moc"
