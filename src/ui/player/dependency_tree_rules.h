#pragma once

// The rules of the dependency tree view that need no widget: the strip's
// geometry, which tokens a pointed token relates to, and the plain-words
// descriptions of part-of-speech tags and dependency relations.

#include "core/subtitles/subtitle_line.h"

#include <QList>
#include <QSet>
#include <QString>

// The strip of n tokens at a text size: base slot b, row width W, slot s and
// the scrollable width.
struct DependencyTreeGeometry {
  double baseSlot = 0;
  double rowWidth = 0;
  double slotWidth = 0;
  double scrollWidth = 0;
  static constexpr double kRowHeight = 80;
  static constexpr double kMinRowWidth = 600;
  static constexpr double kScrollPerToken = 100;

  static DependencyTreeGeometry of(qsizetype tokenCount, double fontSize);
};

// The line's tokens by ascending index (empty without tokens).
QList<NlpToken> sortedTreeTokens(const SubtitleLine& line);

// Index i, the head of the token with index i (the first token when none
// has it) and the tokens whose head is i.
QSet<qint64> _getRelatedTokenIndices(qint64 index, const QList<NlpToken>& tokens);

// Tag upper-cased; "Word" for a tag outside the table.
QString _getPosDescription(const QString& tag);
// Relation lower-cased; outside the table its "_" pieces capitalised.
QString _getDeprelDescription(const QString& relation);
