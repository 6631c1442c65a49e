#pragma once

// The logic of the subtitle overlay without widgets: which line the playback
// position shows, which token and expression each displayed word carries,
// how the words group, how each group is marked, hover and word taps.

#include "core/base/json.h"
#include "core/player/video_player_controller.h"
#include "core/subtitles/subtitle_line.h"
#include "core/subtitles/subtitle_settings_service.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Word, position in whole seconds, word index, token index, line.
using WordTapCallback = std::function<void(const QString&, double, std::optional<qint64>,
                                           std::optional<qint64>, std::optional<SubtitleLine>)>;

// What the overlay knows about one displayed word.
struct WordTokenInfo {
  std::optional<NlpToken> token;
  std::optional<Json> mwe;
};

// One group of displayed words: first and last index (inclusive) and the
// expression that joins them.
struct WordSpan {
  qsizetype first = 0;
  qsizetype last = 0;
  std::optional<Json> mwe;
};

// How one group is drawn.
struct GroupMark {
  bool given = false;           // marked with the caller's word
  std::optional<QColor> label;  // the label colour of its highlight
};

class SubtitleOverlayModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SubtitleOverlayModel)

 public:
  static inline const QColor kBlueAccent{0x44, 0x8A, 0xFF};
  static inline const QColor kOrangeAccent{0xFF, 0xAB, 0x40};
  static inline const QColor kCyanAccent{0x18, 0xFF, 0xFF};

  SubtitleOverlayModel(VideoPlayerController* controller, QList<SubtitleLine> lines,
                       WordTapCallback onWordTap = {}, std::optional<QString> highlightWord = {},
                       QObject* parent = nullptr);
  ~SubtitleOverlayModel() override;

  // Another list of lines: the position is followed again.
  void setLines(QList<SubtitleLine> lines);
  // Label header -> colour, read once by the view.
  void setLabelColors(QHash<QString, QColor> colors);
  void setFontSize(SubtitleFontSize size);

  // The position handler; runs on every change of the controller.
  void _onPositionChanged();
  std::optional<SubtitleLine> _findSubtitleAtTime(Duration position) const;

  const std::optional<SubtitleLine>& shownLine() const { return m_shownLine; }
  std::optional<Duration> lastProcessedPosition() const { return m_lastProcessed; }
  std::optional<qsizetype> hoveredWordIndex() const { return m_hoveredIndex; }
  const QSet<qint64>& hoverGroup() const { return m_hoverGroup; }
  SubtitleFontSize fontSize() const { return m_fontSize; }
  bool hasCallback() const { return static_cast<bool>(m_onWordTap); }

  // The shown line's words, their tokens, groups and marks.
  QStringList displayedWords() const;
  void _updateTokenCache();
  const QHash<qsizetype, WordTokenInfo>& tokenCache() const { return m_tokenCache; }
  std::optional<QString> tokenCacheKey() const { return m_tokenCacheKey; }
  QList<WordSpan> _computeWordSpans();
  GroupMark markOf(const WordSpan& span) const;
  // The word's tooltip; empty for a word without an expression.
  QString tooltipOf(qsizetype wordIndex);
  bool isWordHovered(qsizetype wordIndex) const;

  void hoverWord(qsizetype wordIndex);
  void clearHover();
  // A click on the displayed word at wordIndex.
  void tapWord(qsizetype wordIndex);
  void _handleWordTap(const QString& word, qsizetype wordIndex, std::optional<NlpToken> token);

  static QString _cleanWordForLookup(const QString& word);
  static bool _sameMwe(const Json& a, const Json& b);
  // Group spacing on each side in logical pixels by size.
  static double groupSpacing(SubtitleFontSize size);

 Q_SIGNALS:
  // Another line or new marks: the words are rebuilt.
  void lineChanged();
  void hoverChanged();
  void fontSizeChanged();
  void labelColorsChanged();

 private:
  void showLine(std::optional<SubtitleLine> line, bool resetHover);
  const QList<SubtitleLine>& lookupLines() const { return m_sorted ? m_lines : m_sortedCopy; }

  QPointer<VideoPlayerController> m_controller;
  QList<SubtitleLine> m_lines;
  QList<SubtitleLine> m_sortedCopy;
  bool m_sorted = true;
  WordTapCallback m_onWordTap;
  std::optional<QString> m_highlightWord;

  std::optional<SubtitleLine> m_shownLine;
  std::optional<Duration> m_lastProcessed;
  std::optional<qsizetype> m_hoveredIndex;
  QSet<qint64> m_hoverGroup;
  QHash<QString, QColor> m_labelColors;
  SubtitleFontSize m_fontSize = SubtitleFontSize::medium;
  QHash<qsizetype, WordTokenInfo> m_tokenCache;
  std::optional<QString> m_tokenCacheKey;
  QMetaObject::Connection m_listener;
};
