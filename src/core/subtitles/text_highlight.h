#pragma once

// Where the words of a phrase occur in a text, so that they can be set in
// bold: whole words compared in lower case, with up to two other words
// allowed between two words of the phrase.

#include <QList>
#include <QString>

// Offsets in UTF-16 code units of the searched text; end is exclusive.
struct HighlightRange {
  qsizetype start = 0;
  qsizetype end = 0;

  bool operator==(const HighlightRange&) const = default;
};

// In order of their starts; empty when nothing matches.
QList<HighlightRange> findHighlightRanges(const QString& text, const QString& phrase);
