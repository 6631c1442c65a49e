#pragma once

// The one rule for cutting a line into the words a user sees and taps: a word
// is a run of characters between runs of white space, and white space is
// every Unicode space (U+00A0, U+2009, U+3000 ...), tabs and line breaks.
// Word positions saved with a highlight are counted this way, so every screen
// that splits a line must use it.

#include <QChar>
#include <QStringList>
#include <QStringView>

inline bool isWhiteSpace(QChar c) { return c.isSpace(); }

// The words of `text`, without empty pieces.
QStringList splitAtWhiteSpace(QStringView text);
