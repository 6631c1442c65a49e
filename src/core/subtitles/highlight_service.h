#pragma once

// The calls that list, create and relabel the words a user marked in
// subtitle lines. Holds nothing but the shared ApiClient; each screen or
// panel creates its own.

#include "core/base/json_fwd.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class HighlightService {
 public:
  // Highlight objects: "id", "subtitle_context_id", "highlight_word",
  // "word_idx", "label_id". With a context id only that line's.
  QCoro::Task<QList<Json>> getUserHighlights(std::optional<QString> subtitleContextId = std::nullopt) const;
  // The service's answer, which carries the new flashcard under "review".
  QCoro::Task<Json> saveHighlight(QString subtitleContextId, QString highlightWord, qint64 wordIdx,
                                  std::optional<QString> labelId = std::nullopt) const;
  // None takes the label away.
  QCoro::Task<Json> updateLabel(QString highlightId, std::optional<QString> labelId) const;
};
