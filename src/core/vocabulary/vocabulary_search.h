#pragma once

// The search of both vocabulary panels over subtitle lines. A query finds,
// per line, at most one hit from the first step that matches:
//  a. substring: the first word of the line (as written) whose lower-cased
//     form holds the whole needle;
//  b. expression (two or more query words): the first of the line's
//     multi-word expressions whose normalised text is the query, or holds
//     its words the way _matchesMweVariation allows;
//  c. in order (two or more query words): the query words among the line's
//     normalised words, in order, shown as _findPhraseInSubtitle finds them.
// Lower-casing is Unicode's; white space is Unicode's; a word character is
// an ASCII letter, digit or "_" (accented letters count as punctuation where
// the steps strip or replace it). The query is text, never a pattern.
//
// Lines are prepared once (TranscriptSearch) so that a keystroke only
// compares: the search runs on every change of the field.

#include "core/subtitles/subtitle_line.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vocabulary {

bool isWordChar(QChar c);
bool isBlank(QChar c);
// Cut at every run of white space; no empty pieces.
QStringList splitWords(QStringView text);

// The query as the steps use it. Blank when it trims to nothing.
struct SearchQuery {
  QString needle;     // trimmed, lower-cased
  QStringList words;  // the needle's words
  QString form;       // the words joined by single blanks
  static SearchQuery from(const QString& query);
  bool isBlank() const { return needle.isEmpty(); }
};

// Query form, expression form (both already normalised text).
bool _matchesMweVariation(const QString& queryForm, const QString& expressionForm);
// Line words against query words; non-word characters of a line word are
// ignored, query words are compared as they are.
bool _wordsAppearInOrder(const QStringList& lineWords, const QStringList& queryWords);
// The words of the line (as written) from the first query word to the last
// later match; the query words joined when the first is not there.
QString _findPhraseInSubtitle(const QString& lineText, const QStringList& queryWords);
// "mm:ss": minutes do not wrap at 60.
QString _formatTime(double seconds);

struct SearchHit {
  qsizetype index = 0;  // into the lines searched
  QString matchedText;
};

// One video's lines prepared for searching: the lower-cased text, the
// normalised words and the normalised expressions of each line.
class TranscriptSearch {
 public:
  TranscriptSearch() = default;
  explicit TranscriptSearch(const QList<SubtitleLine>& lines);

  qsizetype size() const { return m_lines.size(); }
  // The matched text of line `index`, or none.
  std::optional<QString> match(const SearchQuery& query, qsizetype index) const;
  // Every line's hit, in line order; nothing for a blank query.
  QList<SearchHit> search(const SearchQuery& query) const;

 private:
  struct Expression {
    QString text;  // as stored
    QStringList words;
    QString form;
  };
  struct Line {
    QString text;
    QString lowered;
    QStringList normalisedWords;
    bool hasExpressions = false;
    QList<Expression> expressions;
  };
  static Line prepare(const SubtitleLine& line);

  QList<Line> m_lines;
};

}  // namespace vocabulary
