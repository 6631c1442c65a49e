// The Markdown subset's parser: text in, blocks out, without widgets.

#include "ui/kit/markdown_blocks.h"

#include <QTest>

// Runs sample texts through parseMarkdownBlocks and compares the blocks that come back with blocks
// written by hand. Small builder functions make the expected blocks, the data slot pairs them with
// input texts, and the test turns both sides into strings with describe() before comparing. A
// separate test feeds in very large inputs and checks only how many blocks, lines and columns
// result.
Q_DECLARE_METATYPE(QList<MdBlock>)

namespace {

// The builders set only the members that matter for their kind and leave the rest at their
// defaults. describe() prints those too, so the parser must also leave them untouched for a row to
// pass.
MdBlock para(QStringList lines) { return {.kind = MdKind::paragraph, .lines = std::move(lines)}; }
MdBlock heading(const QString& text, double scale) {
  return {.kind = MdKind::heading, .lines = {text}, .headingScale = scale};
}
MdBlock list(QStringList items, bool ordered) {
  return {.kind = MdKind::list, .lines = std::move(items), .ordered = ordered};
}
// The rows are the raw source lines with the header first. The separator line is not among them,
// as it survives only as one alignment per column.
MdBlock table(QStringList rows, QList<MdAlign> alignments) {
  return {.kind = MdKind::table, .lines = std::move(rows), .alignments = std::move(alignments)};
}
MdBlock rule() { return {.kind = MdKind::rule}; }

// Writes the compared members of a block as text, so a failed comparison shows readable blocks. A
// heading from "# Title" contains "lines [Title] scale 1.25", and a two-line paragraph "lines
// [one|two]".
QString describe(const QList<MdBlock>& blocks) {
  QStringList out;
  for (const MdBlock& b : blocks) {
    QStringList aligns;
    for (MdAlign a : b.alignments) aligns << QString::number(static_cast<int>(a));
    out << QStringLiteral("{kind %1 lines [%2] scale %3 ordered %4 align [%5]}")
               .arg(static_cast<int>(b.kind))
               .arg(b.lines.join(QStringLiteral("|")))
               .arg(b.headingScale)
               .arg(b.ordered)
               .arg(aligns.join(QLatin1Char(',')));
  }
  return out.join(QLatin1Char(' '));
}

}  // namespace

class TestMarkdownBlocks : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void parsesBlocks_data();
  void parsesBlocks();
  void largeAndHostileInputStaysBounded();
};

void TestMarkdownBlocks::parsesBlocks_data() {
  QTest::addColumn<QString>("text");
  // A column of this type works because the list was declared as a metatype at the top, outside
  // any namespace.
  QTest::addColumn<QList<MdBlock>>("expected");
  const auto L = MdAlign::left;
  const auto C = MdAlign::center;
  const auto R = MdAlign::right;

  QTest::newRow("empty") << "" << QList<MdBlock>{};
  QTest::newRow("blank lines only") << "\n  \n\t\n" << QList<MdBlock>{};
  QTest::newRow("heading alone") << "# Title" << QList<MdBlock>{heading("Title", 1.25)};
  QTest::newRow("heading scales") << "## a\n### b\n#### c"
                                  << QList<MdBlock>{heading("a", 1.15), heading("b", 1.08), heading("c", 1.0)};
  // Four hashes are the deepest heading, as the row above shows with scale 1.0.
  QTest::newRow("five hashes are text") << "##### x" << QList<MdBlock>{para({"##### x"})};
  QTest::newRow("hash without space is text") << "#x" << QList<MdBlock>{para({"#x"})};
  QTest::newRow("paragraph lines join") << "one\ntwo" << QList<MdBlock>{para({"one", "two"})};
  // The first item settles whether the list is ordered, and a later item with the other marker
  // joins it. The bullet-then-numbered row below is the mirror case.
  QTest::newRow("numbered then bullet: one ordered list")
      << "1) a\n- b" << QList<MdBlock>{list({"a", "b"}, true)};
  QTest::newRow("numbers in the text are not kept") << "5. a\n9. b" << QList<MdBlock>{list({"a", "b"}, true)};
  QTest::newRow("bullet then numbered: bullets") << "- a\n2. b" << QList<MdBlock>{list({"a", "b"}, false)};
  QTest::newRow("star bullets") << "* a\n* b" << QList<MdBlock>{list({"a", "b"}, false)};
  QTest::newRow("item then plain line") << "- a\nplain" << QList<MdBlock>{list({"a"}, false), para({"plain"})};
  QTest::newRow("paragraph then item") << "text\n- a" << QList<MdBlock>{para({"text"}), list({"a"}, false)};
  // A number needs a space after its dot to start an item; here a 5 follows.
  QTest::newRow("number without space is text") << "1.5 kg" << QList<MdBlock>{para({"1.5 kg"})};
  QTest::newRow("blank line splits lists") << "- a\n\n- b"
                                           << QList<MdBlock>{list({"a"}, false), list({"b"}, false)};
  QTest::newRow("left and right table") << "|a|b|\n|:---|---:|\n|c|d|"
                                        << QList<MdBlock>{table({"|a|b|", "|c|d|"}, {L, R})};
  // Outer pipes are optional, and a column without colons is aligned left.
  QTest::newRow("center and default columns") << "a | b | c\n:---: | --- | :----\n1 | 2 | 3"
                                              << QList<MdBlock>{table({"a | b | c", "1 | 2 | 3"}, {C, L, L})};
  QTest::newRow("two dashes: no table") << "|a|b|\n|--|---|\n|c|d|"
                                        << QList<MdBlock>{para({"|a|b|", "|--|---|", "|c|d|"})};
  // The separator must have as many cells as the header. With three over two, the lines stay one
  // paragraph.
  QTest::newRow("three header cells over two") << "|a|b|c|\n|---|---|\n|c|d|"
                                               << QList<MdBlock>{para({"|a|b|c|", "|---|---|", "|c|d|"})};
  QTest::newRow("one header cell: no table") << "|a|\n|---|" << QList<MdBlock>{para({"|a|", "|---|"})};
  // A row with a single cell closes the table and is then read as ordinary text, so it joins the
  // line after it in one paragraph.
  QTest::newRow("single-cell row ends the table")
      << "|a|b|\n|---|---|\n|c|d|\n|x|\nafter"
      << QList<MdBlock>{table({"|a|b|", "|c|d|"}, {L, L}), para({"|x|", "after"})};
  QTest::newRow("blank line ends the table")
      << "|a|b|\n|---|---|\n\n|c|d|" << QList<MdBlock>{table({"|a|b|"}, {L, L}), para({"|c|d|"})};
  // A table needs no body rows, and the header line must not be swallowed by the paragraph in
  // front of it.
  QTest::newRow("table at the last line") << "intro\n|a|b|\n|---|---|"
                                          << QList<MdBlock>{para({"intro"}), table({"|a|b|"}, {L, L})};
  QTest::newRow("separator at the last line alone") << "|---|---|" << QList<MdBlock>{para({"|---|---|"})};
  QTest::newRow("four dashes are text") << "----" << QList<MdBlock>{para({"----"})};
  // A rule is exactly three dashes, and spaces around it are allowed. Items and headings are
  // stricter: the next row shows that indenting turns them into text.
  QTest::newRow("padded rule") << "a\n  ---  \nb" << QList<MdBlock>{para({"a"}), rule(), para({"b"})};
  QTest::newRow("indented item and heading are text")
      << "  - a\n  # b" << QList<MdBlock>{para({"  - a", "  # b"})};
  QTest::newRow("CRLF reads as LF") << "# T\r\n- a\r\n- b\r\n\r\ntext\r\n"
                                    << QList<MdBlock>{heading("T", 1.25), list({"a", "b"}, false), para({"text"})};
  QTest::newRow("trailing space removed, leading kept") << "  text  \t" << QList<MdBlock>{para({"  text"})};
  QTest::newRow("heading flushes list and paragraph")
      << "p\n- a\n## H\nq" << QList<MdBlock>{para({"p"}), list({"a"}, false), heading("H", 1.15), para({"q"})};
  // QStringLiteral keeps its length, so the text after the NUL is really tested. A plain char
  // literal would end at the NUL when converted.
  QTest::newRow("NUL and controls are text") << QStringLiteral("a\u0000b\u0007")
                                             << QList<MdBlock>{para({QStringLiteral("a\u0000b\u0007")})};
}

void TestMarkdownBlocks::parsesBlocks() {
  QFETCH(QString, text);
  QFETCH(QList<MdBlock>, expected);
  const QList<MdBlock> actual = parseMarkdownBlocks(text);
  QCOMPARE(describe(actual), describe(expected));
}

void TestMarkdownBlocks::largeAndHostileInputStaysBounded() {
  QString many;
  for (int i = 0; i < 10000; ++i) many += QStringLiteral("line %1\n").arg(i);
  // No blank line occurs in the text, so 10000 lines must gather into one paragraph.
  QCOMPARE(parseMarkdownBlocks(many).size(), 1);

  QString header = QStringLiteral("|");
  QString separator = QStringLiteral("|");
  for (int i = 0; i < 200; ++i) {
    header += QStringLiteral("h%1|").arg(i);
    separator += QStringLiteral("---|");
  }
  QString wideRow = QStringLiteral("|");
  for (int i = 0; i < 1000; ++i) wideRow += QStringLiteral("c|");
  const QList<MdBlock> wide = parseMarkdownBlocks(header + '\n' + separator + '\n' + wideRow);
  QCOMPARE(wide.size(), 1);
  // The column count comes from the header and separator, so a body row of 1000 cells must not
  // raise it above 200. The two lines are the header and that row.
  QCOMPARE(wide.first().alignments.size(), 200);
  QCOMPARE(wide.first().lines.size(), 2);

  // Long runs of one marker character are neither a list, for want of a space, nor a rule, being
  // longer than three dashes. Each must give a single block.
  QCOMPARE(parseMarkdownBlocks(QString(10000, QLatin1Char('*'))).size(), 1);
  QCOMPARE(parseMarkdownBlocks(QString(10000, QLatin1Char('-'))).size(), 1);
}

// The parser uses no widgets, so the test runs with a core application and needs no display.
QTEST_GUILESS_MAIN(TestMarkdownBlocks)
#include "tst_markdown_blocks.moc"
