/*
 * Finds a phrase in a text by cutting both into lower-case words with the same separators and then
 * matching word by word from left to right. The ranges come from the word offsets, so they cover
 * the original text, including what stands between the matched words.
 */
#include "core/subtitles/text_highlight.h"

namespace {

// A word of a text: its lower-case text and where it stands.
struct TokenRange {
  QString text;
  qsizetype start = 0;
  qsizetype end = 0;
};

// How far after the last matched word the next phrase word may stand.
constexpr qsizetype kLookAhead = 3;

bool isSeparator(QChar c) {
  if (c.isSpace()) return true;
  switch (c.unicode()) {
    case u'-':
    case u'_':
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case u'\'':
    case 0x2019:  // the left quotation mark U+2018 is not one: "‘tis" stays a word
    case u'.':
    case u',':
    case u';':
    case u':':
    case u'!':
    case u'?':
    case u'/':
    case u'\\':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'"':
    case 0x201C:
    case 0x201D:
      return true;
    default:
      return false;
  }
}

QList<TokenRange> _tokenize(const QString& text) {
  QList<TokenRange> words;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    while (i < n && isSeparator(text[i])) ++i;
    const qsizetype start = i;
    while (i < n && !isSeparator(text[i])) ++i;
    // Offsets are taken before lower-casing, which can change a word's length.
    if (i > start) words.push_back({text.sliced(start, i - start).toLower(), start, i});
  }
  return words;
}

}  // namespace

QList<HighlightRange> findHighlightRanges(const QString& text, const QString& phrase) {
  const QList<TokenRange> words = _tokenize(text);
  const QList<TokenRange> wanted = _tokenize(phrase);
  QList<HighlightRange> ranges;
  if (words.isEmpty() || wanted.isEmpty()) return ranges;

  const qsizetype count = words.size();
  qsizetype i = 0;
  while (i < count) {
    if (words[i].text != wanted[0].text) {
      ++i;
      continue;
    }
    qsizetype last = i;
    bool complete = true;
    for (qsizetype k = 1; k < wanted.size() && complete; ++k) {
      complete = false;
      // The nearest fitting word is taken and not reconsidered. For "give up" in "give it all up",
      // "up" is the third word after "give", just within reach, and the range is 0 to 14.
      for (qsizetype j = last + 1; j <= last + kLookAhead && j < count; ++j) {
        if (words[j].text == wanted[k].text) {
          last = j;
          complete = true;
          break;
        }
      }
    }
    if (complete) {
      ranges.push_back({words[i].start, words[last].end});
      // Resuming after the last matched word keeps ranges from overlapping.
      i = last + 1;
    } else {
      ++i;
    }
  }
  return ranges;
}
