/*
 * Marks are joined to lines by context id and to words by highlightKey: mapSubtitleHighlights
 * indexes the lines, empties those to be replaced, then adds the marks.
 */
#include "core/subtitles/subtitle_highlight_mapper.h"

#include <QHash>

#include <optional>

namespace {

// isSpace does not cover U+FEFF, so it is tested by its code.
inline bool isBlank(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

}  // namespace

QString highlightKey(const QString& text) {
  QString key;
  key.reserve(text.size());
  bool pendingBlank = false;
  for (const QChar c : text) {
    if (isBlank(c)) {
      // Blanks before the first character are dropped, and a trailing one is never written because
      // no character follows it: "  Look \t up " becomes "look up".
      pendingBlank = !key.isEmpty();
      continue;
    }
    if (pendingBlank) key += QLatin1Char(' ');
    pendingBlank = false;
    key += c;
  }
  return key.toLower();
}

void mapSubtitleHighlights(QList<SubtitleLine>& lines, const QList<SubtitleHighlightData>& highlights,
                           const QSet<QString>& replaceContextIds) {
  // Positions stay valid because lines are only replaced in place. When two lines share a context
  // id, the later one gets the marks.
  QHash<QString, qsizetype> positionOf;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const std::optional<QString>& contextId = lines[i].subtitleContextId;
    if (contextId) positionOf.insert(*contextId, i);
  }
  for (const QString& contextId : replaceContextIds) {
    auto it = positionOf.constFind(contextId);
    if (it == positionOf.constEnd()) continue;
    lines[*it] = lines[*it].withHighlights(HighlightMap());
  }
  for (const SubtitleHighlightData& mark : highlights) {
    auto it = positionOf.constFind(mark.subtitleContextId);
    if (it == positionOf.constEnd()) continue;
    const QString key = highlightKey(mark.highlightWord);
    if (key.isEmpty()) continue;
    HighlightMap marks = lines[*it].highlights.value_or(HighlightMap());
    marks.insert(key, WordHighlight{mark.header});
    lines[*it] = lines[*it].withHighlights(std::move(marks));
  }
}
