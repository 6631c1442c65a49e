/*
 * Splits Markdown text into headings, paragraphs, lists, tables and rules, reading it line by
 * line. Paragraph lines and list items gather in two buffers until a line of another kind, or the
 * end of the text, flushes them into a block. Inline marks such as asterisks stay in the text for
 * the renderer. The table helpers are plain functions, so the renderer can split rows by the same
 * rules.
 */
#include "ui/kit/markdown_blocks.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& headingPattern() {
  // One to four hashes and then white space: "## Title" is a heading, while "#Title" and a line
  // with five hashes fall through to paragraph text.
  static const QRegularExpression re(QStringLiteral("^(#{1,4})\\s+(.*)$"));
  return re;
}
const QRegularExpression& bulletPattern() {
  static const QRegularExpression re(QStringLiteral("^[-*]\\s+(.*)$"));
  return re;
}
const QRegularExpression& numberedPattern() {
  static const QRegularExpression re(QStringLiteral("^\\d+[.)]\\s+(.*)$"));
  return re;
}
const QRegularExpression& separatorCellPattern() {
  static const QRegularExpression re(QStringLiteral("^:?-{3,}:?$"));
  return re;
}

// Leading space stays, so an indented "  - a" misses the bullet pattern, which is anchored at the
// line's start, and becomes paragraph text.
QString withoutTrailingSpace(const QString& line) {
  qsizetype end = line.size();
  while (end > 0 && line.at(end - 1).isSpace()) --end;
  return line.left(end);
}

double headingScale(qsizetype hashes) {
  switch (hashes) {
    case 1: return 1.25;
    case 2: return 1.15;
    case 3: return 1.08;
    default: return 1.0;
  }
}

// At most one of m_paragraph and m_list holds anything, because each branch that appends to one
// flushes the other first. That keeps the blocks in source order. The result is moved out at the
// end, so a parser serves one run.
class BlockParser {
 public:
  QList<MdBlock> run(const QString& data) {
    QStringList lines = data.split(QLatin1Char('\n'));
    for (QString& line : lines) line = withoutTrailingSpace(line);  // also drops CR of CRLF
    qsizetype i = 0;
    while (i < lines.size()) i = step(lines, i);
    flushParagraph();
    flushList();
    return std::move(m_blocks);
  }

 private:
  // Reads the line at `i` and returns the index of the next unread line.
  qsizetype step(const QStringList& lines, qsizetype i) {
    const QString& line = lines.at(i);
    if (i + 1 < lines.size()) {
      // Tables are tried first, as a header row may also look like a list item or plain text; only
      // the line after it tells.
      if (auto alignments = _parseTableAlignments(line, lines.at(i + 1))) {
        return readTable(lines, i, std::move(*alignments));
      }
    }
    if (line.trimmed().isEmpty()) {
      flushParagraph();
      flushList();
    } else if (line.trimmed() == QLatin1String("---")) {
      flushParagraph();
      flushList();
      m_blocks.append({.kind = MdKind::rule});
    } else if (auto m = headingPattern().match(line); m.hasMatch()) {
      flushParagraph();
      flushList();
      m_blocks.append({.kind = MdKind::heading, .lines = {m.captured(2)}, .headingScale = headingScale(m.capturedLength(1))});
    } else if (auto item = listItem(line)) {
      flushParagraph();
      // The first item decides for the whole list: "1. a" followed by "- b" gives one ordered list
      // of two items.
      if (m_list.isEmpty()) m_ordered = item->second;
      m_list.append(item->first);
    } else {
      flushList();
      m_paragraph.append(line);
    }
    return i + 1;
  }

  qsizetype readTable(const QStringList& lines, qsizetype i, QList<MdAlign> alignments) {
    flushParagraph();
    flushList();
    QStringList rows{lines.at(i)};
    // Skips the header and the separator line. The body then runs until a blank line or a line
    // with fewer than two cells; rows may still differ from the header in their number of cells.
    qsizetype next = i + 2;
    while (next < lines.size() && !lines.at(next).trimmed().isEmpty() &&
           _splitTableRow(lines.at(next)).size() >= 2) {
      rows.append(lines.at(next));
      ++next;
    }
    m_blocks.append({.kind = MdKind::table, .lines = rows, .alignments = std::move(alignments)});
    return next;
  }

  static std::optional<std::pair<QString, bool>> listItem(const QString& line) {
    if (auto m = bulletPattern().match(line); m.hasMatch()) return std::pair{m.captured(1), false};
    if (auto m = numberedPattern().match(line); m.hasMatch()) return std::pair{m.captured(1), true};
    return std::nullopt;
  }

  void flushParagraph() {
    if (m_paragraph.isEmpty()) return;
    m_blocks.append({.kind = MdKind::paragraph, .lines = std::exchange(m_paragraph, {})});
  }
  void flushList() {
    if (m_list.isEmpty()) return;
    m_blocks.append({.kind = MdKind::list, .lines = std::exchange(m_list, {}), .ordered = m_ordered});
  }

  QList<MdBlock> m_blocks;
  QStringList m_paragraph;
  QStringList m_list;
  bool m_ordered = false;
};

}  // namespace

QStringList _splitTableRow(const QString& line) {
  QString row = line.trimmed();
  // Only one outer bar goes at each end, so "| a | b |" gives "a" and "b", while "|| b |" keeps an
  // empty first cell.
  if (row.startsWith(QLatin1Char('|'))) row.remove(0, 1);
  if (row.endsWith(QLatin1Char('|'))) row.chop(1);
  QStringList cells = row.split(QLatin1Char('|'));
  for (QString& cell : cells) cell = cell.trimmed();
  return cells;
}

std::optional<QList<MdAlign>> _parseTableAlignments(const QString& line, const QString& next) {
  const QStringList header = _splitTableRow(line);
  const QStringList separator = _splitTableRow(next);
  // A table needs two columns or more, and a separator with as many cells as the header.
  if (header.size() < 2 || header.size() != separator.size()) return std::nullopt;
  QList<MdAlign> alignments;
  alignments.reserve(separator.size());
  for (const QString& cell : separator) {
    if (!separatorCellPattern().match(cell).hasMatch()) return std::nullopt;
    const bool starts = cell.startsWith(QLatin1Char(':'));
    const bool ends = cell.endsWith(QLatin1Char(':'));
    // ":---:" centres, "---:" aligns right, and both ":---" and "---" align left.
    alignments.append(starts && ends ? MdAlign::center : ends ? MdAlign::right : MdAlign::left);
  }
  return alignments;
}

QList<MdBlock> _parseBlocks(const QString& data) { return BlockParser().run(data); }
