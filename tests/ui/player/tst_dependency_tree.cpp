// The dependency tree view: the strip's geometry, which chips a pointed
// token emphasises, the plain-words descriptions, the tooltip's content and
// its life (shown after a rest, gone after leaving, at once on removal), a
// tap, and lines of every bad shape.

#include "support/ui/ui_harness.h"
#include "ui/player/dependency_tree_rules.h"
#include "ui/player/dependency_tree_widget.h"
#include "ui/theme/material_colors.h"

#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// The parameters do not follow the member order of NlpToken: lemma comes last here but third in
// the aggregate. What a test leaves out stays an empty optional, so tok(3, "y") has no part of
// speech, head, relation or lemma.
NlpToken tok(qint64 index, QString text, std::optional<QString> upos = {}, std::optional<qint64> head = {},
             std::optional<QString> deprel = {}, std::optional<QString> lemma = {}) {
  return NlpToken{index, std::move(text), std::move(lemma), std::move(upos), head, std::move(deprel)};
}

// Each token is keyed by its own tokenIndex and not by its place in the list, so repeated indices
// compete for one key. An empty list leaves line.tokens as SubtitleLine made it.
SubtitleLine lineOf(const QList<NlpToken>& tokens) {
  SubtitleLine line;
  line.id = 1;
  line.text = QStringLiteral("line");
  if (!tokens.isEmpty()) {
    QList<TokenMap::Entry> entries;
    for (const auto& t : tokens) entries.push_back({t.tokenIndex, t});
    line.tokens = TokenMap::fromEntries(entries);
  }
  return line;
}

// The tokens carry no head, so nothing relates them to each other; only their number matters.
QList<NlpToken> words(int n) {
  QList<NlpToken> out;
  for (int i = 0; i < n; ++i) out << tok(i, QStringLiteral("w%1").arg(i), QStringLiteral("NOUN"));
  return out;
}

// "The cat sat on the mat": sat is the root.
QList<NlpToken> sentence() {
  // Heads are token indices, and the root names itself: "sat" is token 2 with head 2.
  return {tok(0, "The", "DET", 1, "det"),   tok(1, "cat", "NOUN", 2, "nsubj"), tok(2, "sat", "VERB", 2, "root"),
          tok(3, "on", "ADP", 5, "case"),   tok(4, "the", "DET", 5, "det"),    tok(5, "mat", "NOUN", 2, "obl")};
}

}  // namespace

// The tests mostly drive the widget through its own methods, such as _setHovered; only
// pointingRestylesAndTapCalls sends real mouse events.
class DependencyTreeTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // The times are set through a static function, so without this the short ones of tooltipLife
  // would last into the tests after it.
  void cleanup() { DependencyTreeWidget::setTooltipTimesForTesting(0ms, 0ms); }

  void geometry_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<double>("slot");
    QTest::addColumn<double>("row");
    QTest::addColumn<double>("scroll");
    // The row is the slot times the number of tokens: 1 × 600, 5 × 120, 20 × 63. Twenty tokens
    // sharing 600 would get 30 each; the expected slot is 63 instead, 3.5 times the font size, and
    // the scroll width grows to 2000, 100 a token.
    QTest::newRow("1 at 14") << 1 << 14.0 << 600.0 << 600.0 << 600.0;
    QTest::newRow("5 at 14") << 5 << 14.0 << 120.0 << 600.0 << 600.0;
    QTest::newRow("20 at 18") << 20 << 18.0 << 63.0 << 1260.0 << 2000.0;
  }

  void geometry() {
    QFETCH(int, n);
    QFETCH(double, fontSize);
    QFETCH(double, slot);
    QFETCH(double, row);
    QFETCH(double, scroll);
    const auto g = DependencyTreeGeometry::of(n, fontSize);
    QCOMPARE(g.slotWidth, slot);
    QCOMPARE(g.rowWidth, row);
    QCOMPARE(g.scrollWidth, scroll);
    // The widget places the chips in those slots.
    DependencyTreeWidget tree(lineOf(words(n)), {}, fontSize);
    // The strip's content takes the scroll width, not the row's: 20 chips fill 1260 of 2000
    // pixels.
    QCOMPARE(tree.strip()->widget()->width(), int(scroll));
    // QRect::right() is the last pixel inside, hence the + 1. The last chip ends a tenth of the
    // font size before the end of the row: at 20 tokens, 1260 - 1.8 = 1258.2, rounded to 1258.
    QCOMPARE(tree.chipRect(n - 1).right() + 1, qRound(row - 0.1 * fontSize));
  }

  void relatedTokens_data() {
    QTest::addColumn<qint64>("index");
    QTest::addColumn<QList<qint64>>("related");
    // The root's head is itself, so it adds nothing new; 1 and 5 are in the set because their head
    // is 2.
    QTest::newRow("root: itself and its dependents") << qint64(2) << QList<qint64>{1, 2, 5};
    QTest::newRow("with a head and a dependent") << qint64(1) << QList<qint64>{0, 1, 2};
    QTest::newRow("leaf") << qint64(3) << QList<qint64>{3, 5};
    // Token 9 does not exist, yet the set still holds 9, together with 1, the head of token 0.
    QTest::newRow("no such token: the first token's head") << qint64(9) << QList<qint64>{1, 9};
  }

  void relatedTokens() {
    QFETCH(qint64, index);
    QFETCH(QList<qint64>, related);
    const QSet<qint64> got = _getRelatedTokenIndices(index, sentence());
    QCOMPARE(got, QSet<qint64>(related.cbegin(), related.cend()));
  }

  void headOnNoToken() {
    // A head naming no token enters the set and emphasises nothing more.
    QList<NlpToken> tokens{tok(0, "a", "NOUN", 7), tok(1, "b", "NOUN")};
    QCOMPARE(_getRelatedTokenIndices(0, tokens), QSet<qint64>({0, 7}));
    DependencyTreeWidget tree(lineOf(tokens), {}, 14);
    tree._setHovered(0);
    QCOMPARE(tree.state()._hoveredTokenIndex, std::optional<qint64>(0));
  }

  void descriptions_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("description");
    QTest::newRow("NSUBJ") << "rel" << "NSUBJ" << "Subject (who or what performs the action)";
    QTest::newRow("prep_on") << "rel" << "prep_on" << "Preposition (shows relationship between words)";
    QTest::newRow("aux") << "rel" << "aux" << "Auxiliary Verb (helping verb like \"is\", \"have\", \"will\")";
    // An unknown relation is turned into words: underscores become spaces and each word gets a
    // capital. A colon separates nothing, so "tmod" stays lower case in the next row, and two
    // underscores leave two spaces in the one after.
    QTest::newRow("foo_bar") << "rel" << "foo_bar" << "Foo Bar";
    QTest::newRow("obl:tmod") << "rel" << "obl:tmod" << "Obl:tmod";
    QTest::newRow("a__b") << "rel" << "a__b" << "A  B";
    QTest::newRow("PROPN") << "pos" << "PROPN" << "Proper Noun (name of a person, place, or organization)";
    QTest::newRow("noun") << "pos" << "noun" << "Noun (person, place, or thing)";
    // The same letters mean different things by kind: as a relation "aux" has its own text, as a
    // part of speech it falls back to "Word".
    QTest::newRow("AUX") << "pos" << "AUX" << "Word";
  }

  void descriptions() {
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(QString, description);
    QCOMPARE(kind == QLatin1String("pos") ? _getPosDescription(value) : _getDeprelDescription(value), description);
  }

  void colours() {
    const QColor grey = MaterialColors::grey();
    QCOMPARE(DependencyTreeWidget::_getPosColor(QStringLiteral("PROPN")), grey);
    QCOMPARE(DependencyTreeWidget::_getPosColor(QStringLiteral("noun")), grey);
    QCOMPARE(DependencyTreeWidget::_getPosColor(std::nullopt), grey);
    QCOMPARE(DependencyTreeWidget::_getPosColor(QStringLiteral("CONJ")), *partOfSpeechColor(QStringLiteral("CONJ")));
  }

  void tooltipContent() {
    const QColor c(1, 2, 3);
    auto full = DependencyTreeWidget::_buildRichTooltipMessage(tok(0, "ran", "VERB", 0, "root", "run"), c);
    QCOMPARE(full.title, QStringLiteral("RAN"));
    QCOMPARE(full.lines.size(), 3);
    // The three pieces are joined without separators, so the spaces in the expected text must come
    // from the pieces themselves.
    QCOMPARE(full.lines[0].emoji + full.lines[0].label + full.lines[0].value,
             QStringLiteral("📋 Type: Verb (action or state)"));
    QCOMPARE(full.lines[1].emoji + full.lines[1].label + full.lines[1].value,
             QStringLiteral("🔗 Role: Root (main word of the sentence)"));
    QCOMPARE(full.lines[2].emoji + full.lines[2].label + full.lines[2].value, QStringLiteral("📖 Base form: run"));
    QVERIFY(full.lines[2].underline);
    // Same lemma apart from case, nothing else: the text alone.
    auto bare = DependencyTreeWidget::_buildRichTooltipMessage(tok(0, "Running", {}, {}, {}, "running"), c);
    QCOMPARE(bare.title, QStringLiteral("RUNNING"));
    QVERIFY(bare.lines.isEmpty());
  }

  void pointingRestylesAndTapCalls() {
    // The callback keeps a reference to this list, which is declared before the window so that it
    // is destroyed after it.
    QList<qint64> taps;
    KitWindow window(QSize(900, 400));
    auto* tree = new DependencyTreeWidget(lineOf(sentence()), [&](qint64 i) { taps << i; }, 16);
    window.setPage(tree);
    QVERIFY(window.showAndWait());
    const QRect cat = tree->chipRect(1);
    QTest::mouseMove(tree->row(), cat.center());
    QTRY_COMPARE(tree->state()._hoveredTokenIndex, std::optional<qint64>(1));
    // "cat": pointed; its head "sat" and its dependent "The" emphasised.
    const auto look = [&](qint64 i) { return *tree->chipLook(i); };
    QCOMPARE(look(1), (TreeChipLook{true, true}));
    QCOMPARE(look(0), (TreeChipLook{false, true}));
    QCOMPARE(look(2), (TreeChipLook{false, true}));
    // "mat" shares the head "sat" with "cat", but siblings are not emphasised.
    QCOMPARE(look(5), (TreeChipLook{false, false}));
    // Between two chips points at none.
    QTest::mouseMove(tree->row(), QPoint((cat.right() + tree->chipRect(2).left()) / 2, cat.center().y()));
    QTRY_COMPARE(tree->state()._hoveredTokenIndex, std::optional<qint64>());
    QCOMPARE(look(1), TreeChipLook{});
    QCOMPARE(look(2), TreeChipLook{});
    // A press on one chip and a release on another is no tap.
    QTest::mousePress(tree->row(), Qt::LeftButton, {}, cat.center());
    QTest::mouseRelease(tree->row(), Qt::LeftButton, {}, tree->chipRect(3).center());
    QVERIFY(taps.isEmpty());
    QTest::mouseClick(tree->row(), Qt::LeftButton, {}, cat.center());
    // Exactly one entry also shows that the press and release on different chips added nothing
    // later.
    QCOMPARE(taps, QList<qint64>{1});
  }

  void tooltipLife() {
    DependencyTreeWidget::setTooltipTimesForTesting(30ms, 60ms);
    KitWindow window(QSize(900, 400));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // The stretch pushes the tree to the bottom of the page, which leaves room above the chips for
    // the tooltip.
    column->addStretch(1);
    auto* tree = new DependencyTreeWidget(lineOf(sentence()), {}, 16);
    column->addWidget(tree);
    window.setPage(page);
    QVERIFY(window.showAndWait());
    tree->_setHovered(2);
    QVERIFY(!tree->tooltip());
    QTRY_VERIFY(tree->tooltip());
    // A QPointer turns null only when its widget is destroyed, so the checks below tell a deleted
    // tooltip from a hidden one.
    QPointer<QWidget> tip = tree->tooltip();
    // Above the chip, inside the window.
    const QPoint chipTop = tree->row()->mapTo(&window, tree->chipRect(2).topLeft());
    QVERIFY(tip->geometry().bottom() < chipTop.y());
    QVERIFY(QRect(QPoint(0, 0), window.size()).contains(tip->geometry()));
    // Another chip replaces it at once.
    tree->_setHovered(5);
    // No event loop runs between the two calls, so the old tooltip must be deleted directly; a
    // deferred deletion would fail here.
    QVERIFY(tip.isNull());
    QTRY_VERIFY(tree->tooltip());
    tip = tree->tooltip();
    // Kept a while after leaving, then gone.
    tree->_setHovered(std::nullopt);
    QVERIFY(!tip.isNull());
    QTRY_VERIFY(tip.isNull());
    // Gone at once with its tree.
    tree->_setHovered(1);
    QTRY_VERIFY(tree->tooltip());
    tip = tree->tooltip();
    // Deleting a child widget takes it out of its parent, so the page does not delete the tree
    // again.
    delete tree;
    QVERIFY(tip.isNull());
  }

  void defaultTimes() {
    QCOMPARE(DependencyTreeWidget::kTooltipWaitMs, 300);
    QCOMPARE(DependencyTreeWidget::kTooltipStayMs, 3000);
  }

  void badLines() {
    DependencyTreeWidget none(lineOf({}), {}, 14);
    // Without tokens neither strip nor row is built, and callers get null from both.
    QCOMPARE(none.height(), 0);
    QVERIFY(!none.strip());
    QVERIFY(!none.row());
    QVERIFY(none.chipRect(0).isEmpty());
    // Repeated indices, a head on itself, a 500-character token, 300 tokens.
    QList<NlpToken> odd{tok(3, "x", "VERB", 3), tok(3, "y"), tok(1, QString(500, u'a'), {}, 99)};
    DependencyTreeWidget oddTree(lineOf(odd), {}, 14);
    // Both tokens with index 3 share a key, so one remains. The tokens come out ordered by index:
    // listed as 3, 3, 1, they start with 1.
    QCOMPARE(oddTree.tokens().size(), 2);
    QCOMPARE(oddTree.tokens().first().tokenIndex, 1);
    // Token 3 is its own head and token 1 names the absent 99; pointing at either has to return
    // normally.
    oddTree._setHovered(3);
    oddTree._setHovered(1);
    DependencyTreeWidget big(lineOf(words(300)), {}, 18);
    QCOMPARE(big.strip()->widget()->width(), 30000);
  }
};

QTEST_MAIN(DependencyTreeTest)
#include "tst_dependency_tree.moc"
