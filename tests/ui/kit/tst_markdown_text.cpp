// The Markdown renderer: what lands in its one document (texts, formats,
// layout), that outside text stays text, and the gallery pictures.

#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/markdown_text.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>

namespace {

// Builds MarkdownText views from Markdown strings and checks the QTextDocument each one produces,
// in several cases without showing a window. fragments() and fragmentWith() flatten that document
// into runs of text and format, while tableAt() and cellText() reach into its tables; the tests
// compare fonts, weights, colours, margins and alignments with expected values. The cases about
// fetching, sizing and pictures show their views, because those depend on layout and the event
// loop. The grey here is the base text colour, so a run still carrying it was given no colour of
// its own.
const QColor kGrey(0x9C, 0xA3, 0xAF);

// The size of 14 feeds the expected values elsewhere, since gaps and heading sizes are worked out
// from the base size. A test that needs another size puts withSize() on top.
TextStyle answerStyle() { return TextStyles::body().withColor(kGrey).withSize(14).withHeight(1.5); }

// Every fragment of the document in order, with its format.
struct Fragment {
  QString text;
  QTextCharFormat format;
};
// Walking the blocks with next() also passes through the blocks inside table cells, in document
// order. Qt joins neighbouring characters of one format into one fragment, so a new entry starts
// where the format or the block changes.
QList<Fragment> fragments(const QTextDocument* document) {
  QList<Fragment> out;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.isValid()) out.append({f.text(), f.charFormat()});
    }
  }
  return out;
}
// Compares the whole run, not a part of it, so a match also shows that the format begins and ends
// exactly there. That is why callers spell out edge spaces, as in " 3 ". The first match wins;
// text spread over two runs gives nullopt.
std::optional<Fragment> fragmentWith(const QTextDocument* document, const QString& text) {
  for (const Fragment& f : fragments(document)) {
    if (f.text == text) return f;
  }
  return std::nullopt;
}
// Looks at the root frame's children and one level below them, so a table inside a wrapping frame
// is found but a deeper one is not. The index counts tables in that order from 0, and nullptr
// means there are too few.
QTextTable* tableAt(const QTextDocument* document, int index) {
  int found = 0;
  for (QTextFrame* frame : document->rootFrame()->childFrames()) {
    QList<QTextFrame*> candidates{frame};
    candidates += frame->childFrames();
    for (QTextFrame* candidate : candidates) {
      if (auto* table = qobject_cast<QTextTable*>(candidate)) {
        if (found++ == index) return table;
      }
    }
  }
  return nullptr;
}
// Selects from the cell's first to its last position. In an empty cell the two are equal, so the
// result is an empty string, which the missing-cell check relies on.
QString cellText(QTextTable* table, int row, int column) {
  QTextCursor c = table->cellAt(row, column).firstCursorPosition();
  c.setPosition(table->cellAt(row, column).lastPosition(), QTextCursor::KeepAnchor);
  return c.selectedText();
}

// Holds UTF-8 bytes with Persian text, so callers convert it with QString::fromUtf8(). It mixes
// headings, a paragraph, a table, a list, a rule and a last heading with nothing below it. The
// copy test looks for pieces of it in this order, so moving a block means changing that list too.
const char* const kBlocksSample = R"(## Meaning
To **give up** means to *stop trying*. In Persian: دست کشیدن.

| Form | Example | Count |
|:---|---|---:|
| base | give up | 12 |
| past | gave up | 3 |

1) First use `give up smoking`
- Second, with a long item that wraps over more than one line at the dialog's width to show the hanging text.

---

### Memory tip
- Think of raising a white flag.
#### Lone heading)";

}  // namespace

// Qt Test runs initTestCase() once before the tests, so the theme is in place before the first
// view is built. It pairs gapsAndHeadingSizes() with its rows through the _data suffix and runs it
// once per row.
class TestMarkdownText : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  void inlineRuns();
  void persianRunsAndCode();
  void listsAndTables();
  void gapsAndHeadingSizes_data();
  void gapsAndHeadingSizes();
  void outsideTextStaysText();
  void selectAllCopiesEveryBlockInOrder();
  void sizeFollowsContent();
  void badInputNeverHangs();
  void gallery();
};

// One string covers italic, bold and code together, so the markers must not disturb each other.
// Each format is checked on the run that fragmentWith() finds.
void TestMarkdownText::inlineRuns() {
  MarkdownText view(QStringLiteral("2 * 3 * 4 and **x** and `a *b*`"), answerStyle(), QColor(Qt::white));
  const QTextDocument* doc = view.document();
  // Single stars pair up even with spaces around them: "2 * 3 * 4" loses both stars and " 3 "
  // becomes the italic run, spaces included.
  QVERIFY(!doc->toPlainText().contains(QStringLiteral("2 * 3")));
  const auto italic = fragmentWith(doc, QStringLiteral(" 3 "));
  QVERIFY(italic && italic->format.fontItalic());
  const auto bold = fragmentWith(doc, QStringLiteral("x"));
  QVERIFY(bold);
  // 800 is one step above QFont::Bold, which is 700, so setBold(true) alone would not satisfy
  // this.
  QCOMPARE(bold->format.fontWeight(), 800);
  QCOMPARE(bold->format.foreground().color(), QColor(Qt::white));
  // An opening marker without a partner has to stay as typed, stars included, instead of making
  // the rest of the text bold.
  MarkdownText unclosed(QStringLiteral("an **open pair"), answerStyle());
  QCOMPARE(unclosed.document()->toPlainText(), QStringLiteral("an **open pair"));
  // Stars between backticks are plain characters, so the code run keeps them and stays in one
  // piece.
  const auto code = fragmentWith(doc, QStringLiteral("a *b*"));
  QVERIFY(code);
  QVERIFY(code->format.fontFixedPitch());
  // The tint is the base grey at 8 percent: 0.08 * 255 is 20.4, which rounds to an alpha of 20.
  // Comparing rgba() values puts both colours on 8 bits per channel.
  QCOMPARE(code->format.background().color().rgba(), QColor(0x9C, 0xA3, 0xAF, qRound(0.08 * 255)).rgba());

  // Without a strong colour bold keeps the base colour.
  MarkdownText plain(QStringLiteral("**x**"), answerStyle());
  const auto baseBold = fragmentWith(plain.document(), QStringLiteral("x"));
  QVERIFY(baseBold);
  QCOMPARE(baseBold->format.fontWeight(), 800);
  QCOMPARE(baseBold->format.foreground().color(), kGrey);
}

// Text is split by script, so the Persian word becomes a run with its own font family, while a
// code span keeps one fixed-pitch run even with Persian letters in it. value(0) gives an empty
// string for an empty family list, so a missing font fails the comparison and does not crash.
void TestMarkdownText::persianRunsAndCode() {
  MarkdownText view(QStringLiteral("The word دل means heart; `code دل` stays."), answerStyle());
  const QTextDocument* doc = view.document();
  const auto persian = fragmentWith(doc, QStringLiteral("دل"));
  QVERIFY(persian);
  QCOMPARE(persian->format.fontFamilies().toStringList().value(0), QStringLiteral("Vazirmatn"));
  // The space before the Persian word belongs to the Latin run, so the search text must end with
  // it.
  const auto english = fragmentWith(doc, QStringLiteral("The word "));
  QVERIFY(english);
  QCOMPARE(english->format.fontFamilies().toStringList().value(0), QStringLiteral("Roboto"));
  const auto code = fragmentWith(doc, QStringLiteral("code دل"));
  QVERIFY(code);
  QVERIFY(code->format.fontFixedPitch());
  QVERIFY(!code->format.fontFamilies().toStringList().contains(QStringLiteral("Vazirmatn")));
}

// One document holds a list followed by a table whose body rows are uneven: the first has one cell
// too many and the second one too few.
void TestMarkdownText::listsAndTables() {
  MarkdownText view(QStringLiteral("5. five\n9. nine\n\n|a|b|c|\n|:---:|---|---:|\n|1|2|3|4|\n|x|y|"),
                    answerStyle(), QColor(Qt::white));
  const QTextDocument* doc = view.document();
  QTextBlock item = doc->begin();
  // Numbers are counted afresh from 1, whatever the source says: "5." and "9." come out as "1."
  // and "2.". The marker is real text in the block, set off from the item by a tab.
  QCOMPARE(item.text(), QStringLiteral("1.\tfive"));
  QCOMPARE(item.next().text(), QStringLiteral("2.\tnine"));
  QTextCursor marker(item);
  // charFormat() describes the character before the cursor, so one step to the right makes it
  // report the marker's first digit.
  marker.movePosition(QTextCursor::NextCharacter);
  QCOMPARE(marker.charFormat().fontWeight(), 700);
  QCOMPARE(marker.charFormat().foreground().color(), QColor(Qt::white));

  QTextTable* table = tableAt(doc, 0);
  QVERIFY(table);
  // The header row fixes the column count at three. The separator line sets alignments and takes
  // no row of its own, which leaves the header and two body rows.
  QCOMPARE(table->columns(), 3);
  QCOMPARE(table->rows(), 3);
  QCOMPARE(cellText(table, 1, 2), QStringLiteral("3"));  // the fourth cell dropped
  QCOMPARE(cellText(table, 2, 2), QString());            // a missing cell left empty
  // An alignment value can carry other bits, so the mask keeps the horizontal part for an exact
  // comparison. The expected values follow the separator: ":---:" centres, "---:" goes right and a
  // bare "---" goes left.
  QCOMPARE(table->cellAt(0, 0).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
           Qt::AlignHCenter);
  QVERIFY(table->cellAt(1, 2).firstCursorPosition().blockFormat().alignment() & Qt::AlignRight);
  QVERIFY(table->cellAt(1, 1).firstCursorPosition().blockFormat().alignment() & Qt::AlignLeft);
  QTextCursor header = table->cellAt(0, 1).firstCursorPosition();
  header.movePosition(QTextCursor::NextCharacter);
  QCOMPARE(header.charFormat().fontWeight(), 800);
  // Header cells are tinted at 6 percent: 0.06 * 255 is 15.3, so the alpha is 15. Body cells have
  // no background brush at all, which the next check covers.
  QCOMPARE(table->cellAt(0, 1).format().background().color().alpha(), qRound(0.06 * 255));
  QCOMPARE(table->cellAt(1, 1).format().background().style(), Qt::NoBrush);
}

// In these rows the paragraph gap is 0.6 of the base and the list gap 0.5, so 14 gives 8.4 and 7.
// A base of 0 takes the gaps of 14 but the heading sizes of 16. At 24 both headings come out at
// 26, the base plus 2, so the larger scale no longer makes a difference.
void TestMarkdownText::gapsAndHeadingSizes_data() {
  QTest::addColumn<qreal>("base");
  QTest::addColumn<qreal>("paragraphGap");
  QTest::addColumn<qreal>("listGap");
  QTest::addColumn<qreal>("h1Size");
  QTest::addColumn<qreal>("h4Size");
  QTest::newRow("14") << 14.0 << 8.4 << 7.0 << 19.5 << 16.0;
  QTest::newRow("16") << 16.0 << 9.6 << 8.0 << 22.0 << 18.0;
  QTest::newRow("none") << 0.0 << 8.4 << 7.0 << 22.0 << 18.0;
  QTest::newRow("24: the lower bound wins") << 24.0 << 14.4 << 12.0 << 26.0 << 26.0;
}

void TestMarkdownText::gapsAndHeadingSizes() {
  QFETCH(qreal, base);
  QFETCH(qreal, paragraphGap);
  QFETCH(qreal, listGap);
  QFETCH(qreal, h1Size);
  QFETCH(qreal, h4Size);
  // The gap above a heading is 18 for every base, while a rule shares the gap of a list.
  QCOMPARE(MarkdownText::gapBefore(MdKind::heading, base), 18.0);
  QCOMPARE(MarkdownText::gapBefore(MdKind::paragraph, base), paragraphGap);
  QCOMPARE(MarkdownText::gapBefore(MdKind::list, base), listGap);
  QCOMPARE(MarkdownText::gapBefore(MdKind::rule, base), listGap);
  // The first argument is the heading's scale: 1.25 for the h1 column and 1.0 for the h4 column.
  QCOMPARE(MarkdownText::headingLabelSize(1.25, base), h1Size);
  QCOMPARE(MarkdownText::headingLabelSize(1.0, base), h4Size);

  // The gap stands in the document above the second block.
  MarkdownText view(QStringLiteral("first\n\nsecond"), answerStyle().withSize(base));
  QCOMPARE(view.document()->begin().next().blockFormat().topMargin(), paragraphGap);
  // A gap belongs between blocks, so the first block starts without one; a margin here would push
  // the whole view down.
  QCOMPARE(view.document()->begin().blockFormat().topMargin(), 0.0);
}

// Shows markup aimed at an HTML or Markdown loader, with addresses that point at the test service,
// so a fetch would be recorded there. The view is shown and events are processed first, which
// gives layout and painting their chance to ask for a resource.
void TestMarkdownText::outsideTextStaysText() {
  TestEnv env;
  const QString service = QString::fromStdString(env.service().baseUrl());
  // Drops what the setup itself may have sent, so the final check on requests covers just the
  // renderer.
  env.service().clearRequests();
  const QString hostile = QStringLiteral(
                              "<b>x</b> <img src=\"%1/hostile.png\"> <a href=\"%1/a\">link</a>\n"
                              "[a](%1/md) ![x](%1/img.png) <style>@import url(%1/css);</style>")
                              .arg(service);
  KitWindow window(QSize(700, 400));
  auto* view = new MarkdownText(hostile, answerStyle(), QColor(Qt::white));
  window.setPage(view);
  QVERIFY(window.showAndWait());
  QCoreApplication::processEvents();
  // The document must equal the input character for character, with tags, brackets and the line
  // break between the two lines intact.
  QCOMPARE(view->document()->toPlainText(), hostile);
  for (const Fragment& f : fragments(view->document())) {
    QVERIFY(!f.format.isAnchor());
    QVERIFY(!f.format.isImageFormat());
  }
  // resource() can call the document's loader for an address it does not hold yet. Asking before
  // the request check means that a fetch started by this call would be noticed as well.
  QVERIFY(!view->document()->resource(QTextDocument::ImageResource, QUrl(service + "/img.png")).isValid());
  // A fetch the renderer started would have reached the service by the
  // time a later request is answered.
  QVERIFY(clientSettled());
  QVERIFY2(env.service().requests().empty(), "the renderer fetched something");
}

// Goes through the clipboard because that is what a user gets. The pieces are short and lie within
// one block or cell, so the test does not depend on what the copy puts between blocks.
void TestMarkdownText::selectAllCopiesEveryBlockInOrder() {
  MarkdownText view(QString::fromUtf8(kBlocksSample), answerStyle(), QColor(Qt::white));
  view.selectAll();
  view.copy();
  const QString copied = QApplication::clipboard()->text();
  const QStringList inOrder{QStringLiteral("Meaning"),    QStringLiteral("give up"),
                            QStringLiteral("دست"),        QStringLiteral("Form"),
                            QStringLiteral("gave up"),    QStringLiteral("First use"),
                            QStringLiteral("Second"),     QStringLiteral("Memory tip"),
                            QStringLiteral("white flag"), QStringLiteral("Lone heading")};
  qsizetype at = 0;
  for (const QString& piece : inOrder) {
    // Each search starts where the previous piece was found, so a piece that appears only earlier
    // in the text counts as missing, which is how the order is checked.
    const qsizetype found = copied.indexOf(piece, at);
    QVERIFY2(found >= 0, qPrintable(piece + QStringLiteral(" missing or out of order in: ") + copied));
    at = found;
  }
}

// The view sets its own height from its content, while a table that is too wide gets a horizontal
// scroll range.
void TestMarkdownText::sizeFollowsContent() {
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* view = new MarkdownText(QString::fromUtf8(kBlocksSample), answerStyle(), QColor(Qt::white));
  layout->addWidget(view);
  host.resize(672, 200);
  host.show();
  QVERIFY(QTest::qWaitForWindowExposed(&host));
  // The height settles through the event loop, hence the retry. Document heights can be
  // fractional, so the expected value is rounded up; rounding down would cut the last line and
  // leave something to scroll.
  QTRY_COMPARE(view->height(), qCeil(view->document()->size().height()));
  QCOMPARE(view->verticalScrollBar()->maximum(), 0);

  // A word of 2,000 letters wraps; a wide table scrolls sideways.
  MarkdownText word(QString(2000, QLatin1Char('w')), answerStyle());
  word.resize(300, 10);
  word.show();
  // The view starts 10 high, so passing 200 shows that it grew with the wrapped lines. The
  // horizontal range of 0 below shows that the word was broken and not left to overflow.
  QTRY_VERIFY(word.height() > 200);
  QCOMPARE(word.horizontalScrollBar()->maximum(), 0);
  QString wide = QStringLiteral("|");
  QString separator = QStringLiteral("|");
  for (int i = 0; i < 20; ++i) {
    wide += QStringLiteral(" column number %1 |").arg(i);
    separator += QStringLiteral("---|");
  }
  // The same line serves as header and body row. Twenty labelled columns cannot fit into a width
  // of 300, so a scroll range must appear.
  MarkdownText table(wide + '\n' + separator + '\n' + wide, answerStyle());
  table.resize(300, 10);
  table.show();
  QTRY_VERIFY(table.horizontalScrollBar()->maximum() > 0);
}

// Feeds oversized, unbalanced and odd input through parsing and layout. The main point is that
// each round returns at all.
void TestMarkdownText::badInputNeverHangs() {
  QString longText;
  for (int i = 0; i < 10000; ++i) longText += QStringLiteral("line **%1** `x`\n").arg(i);
  QString header = QStringLiteral("|");
  QString separator = QStringLiteral("|");
  // The header has 200 columns but the row below gets 1,000 cells, so 800 cells are surplus.
  for (int i = 0; i < 200; ++i) {
    header += QStringLiteral("h|");
    separator += QStringLiteral("---|");
  }
  QString row = QStringLiteral("|");
  for (int i = 0; i < 1000; ++i) row += QStringLiteral("c|");
  // QStringLiteral takes its length from the array, so the null character stays inside the string
  // and does not end it.
  const QStringList inputs{
      QString(),
      longText,
      QStringLiteral("# a\r\n- b\r\n"),
      header + '\n' + separator + '\n' + row,
      QString(10000, QLatin1Char('*')),
      QString(10000, QLatin1Char('`')),
      QStringLiteral("**unclosed"),
      QStringLiteral("a\u0000b\u0001c\u001b[31m"),
      QStringLiteral("این یک پاراگراف فارسی است\nand English"),
  };
  for (const QString& input : inputs) {
    MarkdownText view(input, answerStyle());
    view.resize(672, 10);
    // Asking for the size makes the document finish its layout, so this covers layout as well as
    // parsing.
    QVERIFY(view.document()->size().height() >= 0);
  }
  MarkdownText empty(QString(), answerStyle());
  QVERIFY(empty.document()->toPlainText().isEmpty());
}

void TestMarkdownText::gallery() {
  // Returns a bool because QVERIFY leaves its function without a value, so the check has to stand
  // at the call. The extra 48 is the margin of 24 on both sides: a view of 672 sits in a window of
  // 720.
  const auto shoot = [](MarkdownText* view, const QString& name, int width, int scrollX = 0) {
    KitWindow window(QSize(width + 48, 900));
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(view);
    layout->addStretch();
    window.setPage(page);
    if (!window.showAndWait()) return false;
    QCoreApplication::processEvents();
    // Set after the events have run, because a scroll bar clamps its value to its range, and that
    // range is known once the view is laid out. The window then shrinks or grows to the view's
    // settled height.
    view->horizontalScrollBar()->setValue(scrollX);
    window.resize(width + 48, view->height() + 48);
    QCoreApplication::processEvents();
    return saveScreenshot(&window, name);
  };
  QVERIFY(shoot(new MarkdownText(QString::fromUtf8(kBlocksSample), answerStyle(), QColor(Qt::white)),
                QStringLiteral("markdown-blocks.png"), 672));
  QString wide =
      QStringLiteral("| Tense | Affirmative | Negative | Question | Note |\n|---|---|---|---|---:|\n");
  for (int i = 0; i < 4; ++i) {
    wide += QStringLiteral("| present %1 | I give up the habit | I do not give up | Do I give up? | %1 |\n")
                .arg(i);
  }
  // At a width of 420 the five columns do not fit, so the picture is taken scrolled 200 to the
  // right.
  QVERIFY(shoot(new MarkdownText(wide, answerStyle(), QColor(Qt::white)),
                QStringLiteral("markdown-wide-table.png"), 420, 200));
  QVERIFY(
      shoot(new MarkdownText(QStringLiteral("## Hostile\n<b>x</b> <img src=\"http://127.0.0.1/x.png\">\n"
                                            "<a href=\"http://127.0.0.1/\">link</a> [a](http://127.0.0.1/) "
                                            "![x](http://127.0.0.1/i.png)"),
                             answerStyle(), QColor(Qt::white)),
            QStringLiteral("markdown-hostile.png"), 672));
  // No strong colour is passed here and the base style differs, so this picture shows bold text
  // and headings without the white.
  QVERIFY(shoot(new MarkdownText(QString::fromUtf8(kBlocksSample), TextStyles::bodyMedium()),
                QStringLiteral("markdown-no-strong-colour.png"), 672));
}

QTEST_MAIN(TestMarkdownText)
#include "tst_markdown_text.moc"
