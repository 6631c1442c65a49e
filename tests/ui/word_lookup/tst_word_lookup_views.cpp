// The read-only lookup views: the dictionary answer (badge, sounds, matched
// form, entries), the text with bold terms and its term lists, and the
// stored AI details view's tabs and sections, with outside text that looks
// like markup.

#include "core/base/json.h"
#include "support/core/ai_fixtures.h"
#include "support/core/platform_fakes.h"
#include "support/ui/ui_harness.h"
#include "ui/word_lookup/ai_rendering.h"
#include "ui/theme/app_colors.h"
#include "ui/word_lookup/ai_word_details_view.h"
#include "ui/word_lookup/dictionary_audio_button.h"
#include "ui/word_lookup/dictionary_audio_model.h"
#include "ui/word_lookup/dictionary_definition_view.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>

#include <memory>

namespace {

// With no object name given, the labels of the whole subtree are taken, hidden ones included. The
// list keeps the order of findChildren(), on which the comparisons of whole lists rely.
QStringList labelTexts(const QWidget* root, const QString& objectName = QString()) {
  QStringList out;
  for (const QLabel* label : root->findChildren<QLabel*>(objectName)) out << label->text();
  return out;
}

// The labels' texts and every line of the entries' documents.
QStringList shownTexts(const QWidget* root) {
  QStringList out = labelTexts(root);
  for (const DictionaryEntryText* entry : root->findChildren<DictionaryEntryText*>()) out << entry->lines();
  return out;
}

// Adds the texts drawn by BoldTermsText, which are not labels and would be missed otherwise.
// Visibility plays no part here either, so a text being in the list means that it was built, not
// that it can be seen.
QStringList allTexts(const QWidget* root) {
  QStringList out = shownTexts(root);
  for (const BoldTermsText* text : root->findChildren<BoldTermsText*>()) out << text->toPlainText();
  return out;
}

// A stretch of text with one format, as the document holds it.
struct Run {
  QString text;
  bool bold = false;
  QColor color;
};

// Walks the blocks and their fragments. Neighbouring characters of the same format come as one
// fragment, so the number of runs shows how often the format changes, and two bold ranges that
// were merged appear as one run. A weight of 700 or more counts as bold.
QList<Run> runsOf(const BoldTermsText* view) {
  QList<Run> runs;
  for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      runs.push_back({fragment.text(), fragment.charFormat().fontWeight() >= 700,
                      fragment.charFormat().foreground().color()});
    }
  }
  return runs;
}

// A null argument leaves its key out, while an empty text puts the key in with an empty value. The
// rows of dictionaryView_data() need both, since an absent and an empty transcription are shown
// differently.
Json sound(const char* ipa, const char* mp3, const char* ogg = nullptr) {
  Json s = Json::object();
  if (ipa) s["ipa"] = ipa;
  if (mp3) s["mp3_url"] = mp3;
  if (ogg) s["ogg_url"] = ogg;
  return s;
}

DictionaryLookupResult result(Json body) { return DictionaryLookupResult::fromJson(body); }

}  // namespace

// The views are built directly from JSON or argument structs, and the checks read the widget tree
// and the text documents. Apart from textSelectsAndCopies() no test shows a window, so isVisible()
// would be false throughout; the tests look for widgets by object name or ask isVisibleTo()
// instead.
class WordLookupViewsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void dictionaryView_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QStringList>("expectIn");    // texts that must be shown
    QTest::addColumn<QStringList>("expectOut");   // texts that must not
    QTest::addColumn<int>("groups");
    QTest::addColumn<QStringList>("ipas");
    QTest::addColumn<QStringList>("links");  // the audio buttons' links, in order

    // Without a source the badge falls back to "Wiktionary". The glosses of one sense are joined
    // with " / " behind its number, and the tags with a comma.
    QTest::newRow("no source") << QByteArray(R"({"pos_entries":[{"pos":"noun","senses":[{"glosses":["a","b"],
        "tags":["rare","old"],"examples":["An a."]}]}]})")
                               << "Wiktionary" << QStringList{"noun", "1. a / b", "rare, old", "• An a."}
                               << QStringList{} << 0 << QStringList{} << QStringList{};
    // A source other than Wiktionary puts the app's own name on the badge. An empty part of speech
    // reads "entry", and the number 42 among the synonyms is shown as text instead of being
    // dropped.
    QTest::newRow("other source, lemma match") << QByteArray(R"({"source":"other","matched_term":"run",
        "match_type":"lemma","pos_entries":[{"pos":"","synonyms":["go",42],"antonyms":["stop"],
        "etymology_text":"From Old English."}]})")
        << "Quorvane"
        << QStringList{"Matched dictionary form: run", "entry", "Synonyms: go, 42", "Antonyms: stop",
                       "From Old English."}
        << QStringList{} << 0 << QStringList{} << QStringList{};
    // The line about the matched form needs a match type besides the term, and the type must not
    // be "exact"; this row and the next cover one condition each. The next row also has no
    // pos_entries key at all.
    QTest::newRow("term without match type") << QByteArray(R"({"matched_term":"run","pos_entries":[]})")
                                             << "Wiktionary" << QStringList{}
                                             << QStringList{"Matched dictionary form: run"} << 0 << QStringList{}
                                             << QStringList{};
    QTest::newRow("exact match") << QByteArray(R"({"matched_term":"run","match_type":"exact"})")
                                 << "Wiktionary" << QStringList{} << QStringList{"Matched dictionary form: run"}
                                 << 0 << QStringList{} << QStringList{};

    // Sounds numbered 0 to 7, two more than the view shows. The first six are kept in their order,
    // so "/s6/" is the first transcription that must be missing.
    Json eight = Json::array();
    for (int i = 0; i < 8; ++i) {
      const std::string n = std::to_string(i);
      eight.push_back(sound(("/s" + n + "/").c_str(), ("https://d/" + n + ".mp3").c_str()));
    }
    QTest::newRow("eight sounds show six")
        << QByteArray(json::dump(Json{{"pos_entries", Json::array({Json{{"sounds", eight}}})}})) << "Wiktionary"
        << QStringList{} << QStringList{"/s6/"} << 6
        << QStringList{"/s0/", "/s1/", "/s2/", "/s3/", "/s4/", "/s5/"}
        << QStringList{"https://d/0.mp3", "https://d/1.mp3", "https://d/2.mp3", "https://d/3.mp3",
                       "https://d/4.mp3", "https://d/5.mp3"};
    // The same sound sits in two different entries and still gives a single group. Duplicates are
    // thus removed over the whole answer and not just within one entry.
    const Json same = sound("/x/", "https://d/x.mp3");
    QTest::newRow("same sound twice, across entries")
        << QByteArray(json::dump(Json{{"pos_entries", Json::array({Json{{"sounds", Json::array({same})}},
                                                                   Json{{"sounds", Json::array({same})}}})}}))
        << "Wiktionary" << QStringList{} << QStringList{} << 1 << QStringList{"/x/"}
        << QStringList{"https://d/x.mp3"};
    // Four sounds give three groups. The first has a transcription but no button, and the empty
    // object is dropped. The third has no transcription label, and of its two links the mp3 wins.
    // The last has an empty label, and its empty mp3 link counts as missing, so the ogg link is
    // used.
    QTest::newRow("ipa only, neither, both links, empty mp3")
        << QByteArray(json::dump(Json{{"pos_entries", Json::array({Json{
                                          {"sounds", Json::array({sound("/i/", nullptr), Json::object(),
                                                                  sound(nullptr, "https://d/b.mp3", "https://d/b.ogg"),
                                                                  sound("", "", "https://d/c.ogg")})}}})}}))
        << "Wiktionary" << QStringList{} << QStringList{} << 3 << QStringList{"/i/", ""}
        << QStringList{"https://d/b.mp3", "https://d/c.ogg"};
  }

  void dictionaryView() {
    QFETCH(QByteArray, body);
    QFETCH(QString, badge);
    QFETCH(QStringList, expectIn);
    QFETCH(QStringList, expectOut);
    QFETCH(int, groups);
    QFETCH(QStringList, ipas);
    QFETCH(QStringList, links);
    // The parse result is dereferenced unchecked, so each row's body has to be valid JSON.
    DictionaryDefinitionView view(result(*json::parse(body)));
    // Compares the whole list, so a second badge would fail here as well.
    QCOMPARE(labelTexts(&view, QStringLiteral("dictionary_source_badge")), QStringList{badge});
    QVERIFY(labelTexts(&view).contains(QStringLiteral("Dictionary")));
    const QStringList texts = shownTexts(&view);
    for (const QString& text : expectIn) QVERIFY2(texts.contains(text), qPrintable(text));
    for (const QString& text : expectOut) QVERIFY2(!texts.contains(text), qPrintable(text));
    QCOMPARE(view.findChildren<QWidget*>(QStringLiteral("dictionary_sound_group")).size(), groups);
    // The container around the groups must be absent, not merely empty, when there is no sound to
    // show.
    QCOMPARE(view.findChild<QWidget*>(QStringLiteral("dictionary_sounds")) != nullptr, groups > 0);
    QCOMPARE(labelTexts(&view, QStringLiteral("dictionary_ipa")), ipas);
    QStringList shownLinks;
    // Reads the links from the models without pressing a button, so nothing is opened.
    for (const auto* button : view.findChildren<DictionaryAudioButton*>()) shownLinks << button->model()->url();
    QCOMPARE(shownLinks, links);
  }

  void badInputNeverFails() {
    // 500 senses with empty glosses, nothing else.
    Json senses = Json::array();
    // A sense without glosses still gets its line and its number. That is why 500 lines are
    // expected and the last one is "500. " with nothing behind it.
    for (int i = 0; i < 500; ++i) senses.push_back(Json{{"glosses", Json::array()}});
    DictionaryDefinitionView many(result(Json{{"pos_entries", Json::array({Json{{"senses", senses}}})}}));
    const QStringList shown = many.findChild<DictionaryEntryText*>()->lines(DictionaryEntryText::Line::sense);
    QCOMPARE(shown.size(), 500);
    QCOMPARE(shown.last(), QStringLiteral("500. "));
    // An answer without entries must build no entry widget at all.
    DictionaryDefinitionView empty(result(Json::object()));
    QVERIFY(!empty.findChild<QWidget*>(QStringLiteral("dictionary_entry")));
  }

  void outsideTextIsPlain() {
    // Holds an image and a link, the two things that would load or open something if the text were
    // taken as HTML. It goes in as part of speech, as gloss and as explanation text.
    const QString markup = QStringLiteral("<img src=http://127.0.0.1:9/x.png> <a href=\"http://e\">y</a>");
    DictionaryDefinitionView view(
        result(Json{{"pos_entries", Json::array({Json{{"pos", markup.toStdString()},
                                                      {"senses", Json::array({Json{{"glosses", Json::array({markup.toStdString()})}}})}}})}}));
    // A QLabel left at its default format guesses and would treat such text as rich text, so each
    // label has to be set to plain text.
    for (const QLabel* label : view.findChildren<QLabel*>()) QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(shownTexts(&view).contains(QStringLiteral("1. ") + markup));
    const auto* lines = view.findChild<DictionaryEntryText*>();
    // toHtml() writes a literal "<" as an entity. Finding "<img" in its output would therefore
    // mean that the document holds a real image.
    QVERIFY(!lines->document()->toHtml().contains(QStringLiteral("<img")));
    QVERIFY(!(lines->textInteractionFlags() & Qt::LinksAccessibleByMouse));
    BoldTermsText* text = _textWithBoldTerms(markup, {QStringLiteral("y")}, Qt::LeftToRight, TextStyles::bodyMedium());
    // The text is made without a parent, so the test has to own it.
    std::unique_ptr<BoldTermsText> owned(text);
    QCOMPARE(text->toPlainText(), markup);
    QCOMPARE(text->document()->allFormats().size() > 0, true);
    QVERIFY(!text->document()->toHtml().contains(QStringLiteral("<img")));
    QVERIFY(!(text->textInteractionFlags() & Qt::LinksAccessibleByMouse));
  }

  void boldTerms_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QStringList>("terms");
    // Entries are trimmed, the empty one is dropped, and 42 and null turn into the words "42" and
    // "null".
    QTest::newRow("list, trimmed, empties and numbers") << QByteArray(R"([" look ", "", 42, null])") << "x"
                                                        << QStringList{"look", "42", "null"};
    // The fallback steps in when the list yields no term, and in the row "absent" also when there
    // is no list.
    QTest::newRow("empty list falls back") << QByteArray("[]") << "term" << QStringList{"term"};
    QTest::newRow("empty list, no fallback") << QByteArray("[]") << "" << QStringList{};
    QTest::newRow("absent") << QByteArray("null") << "term" << QStringList{"term"};
    // A bare text is not taken as a list of one term; with no fallback the result is empty.
    QTest::newRow("a text is no list") << QByteArray(R"("look")") << "" << QStringList{};
  }

  void boldTerms() {
    QFETCH(QByteArray, value);
    QFETCH(QString, fallback);
    QFETCH(QStringList, terms);
    // QTest columns hold a plain QString, so an empty fallback stands for none.
    const auto fb = fallback.isEmpty() ? std::nullopt : std::optional<QString>(fallback);
    QCOMPARE(_boldTerms(*json::parse(value), fb), terms);
  }

  void textWithBoldTerms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QStringList>("bold");   // the bold runs
    QTest::addColumn<QStringList>("plain");  // the other runs
    // "look" matches at 7 to 11 and "look up" at 7 to 14. The two ranges become 7 to 14 and so one
    // bold run, with no seam inside it.
    QTest::newRow("nested: one run over the longer") << "Please look up the word." << QStringList{"look", "look up"}
                                                    << QStringList{"look up"}
                                                    << QStringList{"Please ", " the word."};
    // "big red" covers 0 to 7 and "red ball" 4 to 12; joined they cover the whole text, and no
    // plain run is left.
    QTest::newRow("overlapping") << "big red ball" << QStringList{"big red", "red ball"}
                                 << QStringList{"big red ball"} << QStringList{};
    // Both terms occur in the text, but just as parts of a longer word, so nothing turns bold.
    QTest::newRow("touching") << "blackbird" << QStringList{"black", "bird"} << QStringList{} << QStringList{"blackbird"};
    QTest::newRow("absent terms") << "nothing here" << QStringList{"zebra"} << QStringList{}
                                  << QStringList{"nothing here"};
    QTest::newRow("no terms") << "plain" << QStringList{} << QStringList{} << QStringList{"plain"};
    // The bold runs come in the order of the text, not in that of the terms.
    QTest::newRow("two apart") << "a cat and a dog" << QStringList{"dog", "cat"} << QStringList{"cat", "dog"}
                               << QStringList{"a ", " and a "};
  }

  void textWithBoldTerms() {
    QFETCH(QString, text);
    QFETCH(QStringList, terms);
    QFETCH(QStringList, bold);
    QFETCH(QStringList, plain);
    // Both colours are passed in explicitly, so the loop below can tell them from the style's own
    // colour and from the default for bold text.
    const QColor boldColor(0x10, 0xB9, 0x81);
    const QColor muted(0x86, 0xA0, 0x93);
    std::unique_ptr<BoldTermsText> view(
        _textWithBoldTerms(text, terms, Qt::LeftToRight, TextStyles::bodyMedium(), boldColor, muted));
    QStringList gotBold;
    QStringList gotPlain;
    for (const Run& run : runsOf(view.get())) {
      (run.bold ? gotBold : gotPlain) << run.text;
      QCOMPARE(run.color, run.bold ? boldColor : muted);
    }
    QCOMPARE(gotBold, bold);
    QCOMPARE(gotPlain, plain);
    QVERIFY(view->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Touching ranges merge into one run.
    QCOMPARE(aiBoldRanges(QStringLiteral("ab cd"), {QStringLiteral("ab"), QStringLiteral("cd")}).size(), 2);
  }

  void textWithoutNonBoldColourKeepsTheStyle() {
    TextStyle style = TextStyles::bodyMedium().withColor(QColor(1, 2, 3));
    std::unique_ptr<BoldTermsText> view(_textWithBoldTerms(QStringLiteral("a cat"), {QStringLiteral("cat")},
                                                           Qt::RightToLeft, style));
    const QList<Run> runs = runsOf(view.get());
    QCOMPARE(runs.size(), 2);
    // With no colour given for plain text the first run keeps the colour of the style, while bold
    // text turns white by default.
    QCOMPARE(runs[0].color, QColor(1, 2, 3));
    QCOMPARE(runs[1].color, QColor(Qt::white));
    QCOMPARE(view->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
  }

  // The explanation texts draw their own document: the mouse and the keys
  // select in it, Ctrl+C copies plain text, other keys pass to the panel, and
  // a right-to-left text is laid out from the right.
  void textSelectsAndCopies() {
    // The copy is checked on this fake. The class has no cleanup(), so the test takes the fake off
    // again at its end.
    MemoryClipboard* clipboard = MemoryClipboard::install();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* text = _textWithBoldTerms(QStringLiteral("The plane will take off soon."), {QStringLiteral("take off")},
                                    Qt::LeftToRight, TextStyles::bodyMedium());
    column->addWidget(text);
    window.resize(400, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Within the text's one line.
    const int middle = text->heightForWidth(text->width()) / 2;
    const QPoint start(1, middle);
    const QPoint end(text->width() - 1, middle);
    QTest::mousePress(text, Qt::LeftButton, Qt::NoModifier, start);
    // Built by hand to state that the left button is held during the move. The third button
    // argument carries that; without it the widget could not take the move for a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(end), text->mapToGlobal(QPointF(end)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(text, &move);
    QTest::mouseRelease(text, Qt::LeftButton, Qt::NoModifier, end);
    QCOMPARE(text->selectedText(), QStringLiteral("The plane will take off soon."));
    // Key events drive the selection from here on, so the text needs the focus, as it has when a
    // user clicks into it.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text, QStringLiteral("The plane will take off soon."));
    QTest::mouseDClick(text, Qt::LeftButton, Qt::NoModifier, start);
    QCOMPARE(text->selectedText(), QStringLiteral("The"));
    // Extends the selection made by the double click by one character, here the blank after "The".
    // The keyboard thus carries on from the end that the mouse left.
    QTest::keyClick(text, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(text->selectedText(), QStringLiteral("The "));
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(text->selectedText(), QStringLiteral("The plane will take off soon."));
    // Sent by hand so that the accepted flag can be read afterwards. An event left unaccepted
    // travels on to the parent widgets, which is how Escape can still reach the panel around the
    // text.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(text, &escape);
    QVERIFY(!escape.isAccepted());
    // Wider than its text it stays one line; narrower it wraps, as tall as its lines.
    const int line = text->heightForWidth(1000);
    QCOMPARE(text->heightForWidth(text->sizeHint().width()), line);
    QVERIFY(text->heightForWidth(60) > 2 * line);

    std::unique_ptr<BoldTermsText> rtl(_textWithBoldTerms(QStringLiteral("سلام دنیا"), {}, Qt::RightToLeft,
                                                          TextStyles::bodyMedium()));
    rtl->resize(300, rtl->heightForWidth(300));
    QImage image(rtl->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Drawn with DrawChildren alone, which leaves out the window background. On the transparent
    // image the pixels with some alpha are then the letters themselves.
    rtl->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The ink lies in the right half.
    int leftmost = image.width();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 0) leftmost = std::min(leftmost, x);
    QVERIFY2(leftmost > image.width() / 2, qPrintable(QString::number(leftmost)));
    ClipboardAccess::setInstance(nullptr);
  }

  void detailsTabs_data() {
    QTest::addColumn<int>("kind");  // 0 nothing, 1 result only, 2 details+result, 3 text definition, 4 error only
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QStringList>("shows");
    // Without details, result or error no tab is offered, and the view shrinks to nothing.
    QTest::newRow("nothing") << 0 << QStringList{} << QStringList{};
    QTest::newRow("only a result") << 1 << QStringList{"Dictionary"} << QStringList{"Dictionary", "Wiktionary"};
    QTest::newRow("details and a result") << 2 << QStringList{"Definition", "Translation", "Dictionary"}
                                          << QStringList{"AI Definition", "Sentence", "Response", "Examples"};
    // The definition is a text where an object is expected. Both AI tabs are still offered and say
    // that there is no content. The dictionary tab is missing because neither a result nor an
    // error was given.
    QTest::newRow("text definition") << 3 << QStringList{"Definition", "Translation"}
                                     << QStringList{"No definition available"};
    // An error is enough for the dictionary tab, which then explains why there is no entry.
    QTest::newRow("error only") << 4 << QStringList{"Dictionary"}
                                << QStringList{"Wiktionary unavailable", "The dictionary could not be reached."};
  }

  void detailsTabs() {
    QFETCH(int, kind);
    QFETCH(QStringList, tabs);
    QFETCH(QStringList, shows);
    AiWordDetailsArgs args{.word = QStringLiteral("ice"), .studyLanguage = QStringLiteral("en"),
                           .translationLanguage = QStringLiteral("fa")};
    // An empty object is a valid result: it brings the tab, the heading and the badge, but no
    // entries.
    if (kind == 1 || kind == 2) args.dictionaryResult = result(Json::object());
    if (kind == 2) args.details = validWordDetails();
    if (kind == 3) args.details = Json{{"definition", "text"}, {"translation", Json::object()}};
    if (kind == 4) args.dictionaryError = QStringLiteral("offline");
    AiWordDetailsView view(args);
    QStringList offered;
    for (const DetailTab& tab : view.offeredTabs()) offered << tab.label;
    QCOMPARE(offered, tabs);
    // A single tab needs no bar, so the bar exists from two tabs on.
    QCOMPARE(view.findChild<QWidget*>(QStringLiteral("ai_details_tab_bar")) != nullptr, tabs.size() >= 2);
    // A maximum height of 0 keeps the empty view from taking room in the layout around it.
    if (tabs.isEmpty()) QCOMPARE(view.maximumHeight(), 0);
    const QStringList texts = allTexts(&view);
    for (const QString& text : shows) QVERIFY2(texts.contains(text), qPrintable(text));
    if (kind == 3) {
      view.selectTab(1);
      QVERIFY(allTexts(&view).contains(QStringLiteral("No translation available")));
    }
  }

  void selectedTabSurvivesRebuilds() {
    AiWordDetailsArgs args{.details = validWordDetails(), .dictionaryResult = result(Json::object()),
                           .word = QStringLiteral("ice"), .studyLanguage = QStringLiteral("en"),
                           .translationLanguage = QStringLiteral("fa")};
    AiWordDetailsView view(args);
    // The object name ends in the tab's position, so 2 is the third tab, Dictionary.
    auto* dictionaryItem = view.findChild<QAbstractButton*>(QStringLiteral("ai_details_tab_2"));
    QVERIFY(dictionaryItem);
    QTest::mouseClick(dictionaryItem, Qt::LeftButton);
    QCOMPARE(view.shownTab()->label, QStringLiteral("Dictionary"));
    AiWordDetailsArgs without = args;
    without.dictionaryResult.reset();
    view.setArguments(without);
    QCOMPARE(view.shownTab()->label, QStringLiteral("Definition"));
    view.setArguments(args);
    QCOMPARE(view.shownTab()->label, QStringLiteral("Dictionary"));
  }

  // The stored details view draws the texts that quote the line and the
  // examples like the definition (the word panel draws them in grey), the
  // sentences in italics; bold runs are white.
  void storedViewQuoteTones_data() {
    QTest::addColumn<int>("tab");  // 0 Definition, 1 Translation
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("italic");
    QTest::newRow("context sentence") << 0 << "Let me break the ice." << true;
    QTest::newRow("context response") << 0 << "Start the talk." << false;
    QTest::newRow("translation english") << 1 << "Let me break the ice." << true;
    QTest::newRow("translation example") << 1 << "They broke the ice 2." << false;
  }
  void storedViewQuoteTones() {
    QFETCH(int, tab);
    QFETCH(QString, text);
    QFETCH(bool, italic);
    Json details = validWordDetails();
    // Gives the response a sentence of its own, so that the search by text below cannot hit
    // another field of the fixture.
    details["definition"]["meaning_in_context"] = "Start the talk.";
    AiWordDetailsView view({.details = details, .word = QStringLiteral("ice"), .studyLanguage = QStringLiteral("en"),
                            .translationLanguage = QStringLiteral("fa")});
    view.selectTab(tab);
    const BoldTermsText* shown = nullptr;
    for (const BoldTermsText* candidate : view.findChildren<BoldTermsText*>()) {
      // The sentence about the ice occurs on both tabs, so the text alone does not single out a
      // widget. isVisibleTo() tells what would be visible if the view were shown, which works
      // although it is not.
      if (candidate->isVisibleTo(&view) && candidate->toPlainText() == text) shown = candidate;
    }
    QVERIFY(shown);
    // Bold and plain runs alike must be white here, so the colour is checked without regard to the
    // weight.
    for (const Run& run : runsOf(shown)) QCOMPARE(run.color, AppColors::white());
    for (QTextBlock block = shown->document()->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) QCOMPARE(it.fragment().charFormat().fontItalic(), italic);
    }
  }

  void translationInUrduAndMissingSentence() {
    Json details = validWordDetails();
    AiWordDetailsView view({.details = details, .word = QStringLiteral("ice"), .studyLanguage = QStringLiteral("en"),
                            .translationLanguage = QStringLiteral("ur")});
    view.selectTab(1);
    // The heading takes the language's name from the code "ur".
    QVERIFY(labelTexts(&view).contains(QStringLiteral("Urdu Translation")));
    QVERIFY(labelTexts(&view).contains(QStringLiteral("English")));
    auto* word = view.findChild<BoldTermsText*>(QStringLiteral("ai_details_translated_word"));
    QVERIFY(word);
    QCOMPARE(word->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
    const QList<Run> runs = runsOf(word);
    QCOMPARE(runs.size(), 1);  // the word falls back to itself: all bold, green
    QVERIFY(runs[0].bold);
    // The translated word has its own accent colour, unlike the quoted texts, whose bold runs are
    // white.
    QCOMPARE(runs[0].color, AiAccents::translation());
    QTextBlock block = word->document()->begin();
    // The first family in the list is the one tried first, so the Urdu word is meant to be drawn
    // in this font.
    QCOMPARE(block.begin().fragment().charFormat().font().families().first(), QStringLiteral("Vazirmatn"));

    // Stored details without a sentence: no "Sentence" line, nothing fails.
    details["translation"].erase("sentence");
    // Two malformed examples: a text instead of an object, which must not stop the view from being
    // built, and an object whose sentence is a number, which is shown as "• 5".
    details["examples"] = Json::array({"not an object", Json{{"sentence", 5}}});
    view.setArguments({.details = details, .word = QStringLiteral("ice"), .studyLanguage = QStringLiteral("en"),
                       .translationLanguage = QStringLiteral("ur")});
    view.selectTab(0);
    const QStringList texts = allTexts(&view);
    QVERIFY(!texts.contains(QStringLiteral("Sentence")));
    QVERIFY(texts.contains(QStringLiteral("Response")));
    QVERIFY(texts.contains(QStringLiteral("• 5")));
    view.selectTab(1);
    QVERIFY(!labelTexts(&view).contains(QStringLiteral("English")));
  }

  void sixSoundsMakeNoPlayer() {
    Json sounds = Json::array();
    // The transcription is the same six times but the links differ, so none is dropped as a
    // duplicate. Six is also the most the view shows.
    for (int i = 0; i < 6; ++i) sounds.push_back(sound("/a/", ("https://d/" + std::to_string(i) + ".mp3").c_str()));
    DictionaryDefinitionView view(result(Json{{"pos_entries", Json::array({Json{{"sounds", sounds}}})}}));
    const auto buttons = view.findChildren<DictionaryAudioButton*>();
    QCOMPARE(buttons.size(), 6);
    // Players are made on the first press, so an entry with several sounds costs no playback
    // engine just by being shown.
    for (const auto* button : buttons) QVERIFY(!button->model()->player());
  }
};

QTEST_MAIN(WordLookupViewsTest)
#include "tst_word_lookup_views.moc"
