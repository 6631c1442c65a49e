#pragma once

// The small Markdown subset that MarkdownText draws, parsed into blocks.
// QtCore only, so that it is tested without widgets and shared by every view
// that draws answers.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class MdKind { heading, paragraph, list, table, rule };

enum class MdAlign { left, center, right };

struct MdBlock {
  MdKind kind = MdKind::paragraph;
  // A heading's text; a paragraph's lines; a list's item texts; a table's
  // header line and then its body lines (the separator line left out).
  QStringList lines;
  double headingScale = 1.0;  // headings only
  bool ordered = false;       // lists only
  QList<MdAlign> alignments;  // tables only, one per column

  bool operator==(const MdBlock&) const = default;
};

// Line feeds split lines; a carriage return before one is dropped.
QList<MdBlock> _parseBlocks(const QString& data);
// The column alignments when `line` and `next` open a table, else none.
std::optional<QList<MdAlign>> _parseTableAlignments(const QString& line, const QString& next);
// Trimmed cells of one table line, one outer "|" dropped at each end.
QStringList _splitTableRow(const QString& line);

// The parser's public name, for callers outside the renderer.
inline QList<MdBlock> parseMarkdownBlocks(const QString& data) { return _parseBlocks(data); }
