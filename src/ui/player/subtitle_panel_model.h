#pragma once

// The state of the subtitle panel without widgets: the line at the playback
// position, its words aligned with the line's tokens, each word's mark,
// colour and look, the pointer's group, the tree toggle and word taps.

#include "core/base/async.h"
#include "core/base/json_fwd.h"
#include "core/labels/label_service.h"
#include "core/player/video_player_controller.h"
#include "core/subtitles/subtitle_line.h"
#include "core/subtitles/subtitle_settings_service.h"
#include "ui/player/player_slot_args.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// How a word chip is drawn.
enum class WordChipLook { pointed, coloured, plain };

class SubtitlePanelModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SubtitlePanelModel)

 public:
  SubtitlePanelModel(VideoPlayerController* controller, QList<SubtitleLine> subtitles,
                     PlayerWordTap onWordTap, bool isPaused, QObject* parent = nullptr);
  ~SubtitlePanelModel() override;

  // Adds the listener, finds the line and reads the label colours and the
  // subtitle size once.
  void start();

  // New arguments from the host.
  void setController(VideoPlayerController* controller);
  void setSubtitles(QList<SubtitleLine> subtitles);
  void setIsPaused(bool isPaused);
  void setOnWordTap(PlayerWordTap onWordTap);

  // The controller listener: one bisection, state changes only with the line.
  void _updateCurrentSubtitle();
  void _cacheCurrentSubtitleData();
  QCoro::Task<void> _loadLabelColors();
  QCoro::Task<void> _loadFontSize();

  // A run of closing punctuation at the end removed, then trimmed.
  static QString _cleanWordForLookup(const QString& word);
  static const QRegularExpression& _trailingPunctuationPattern();
  static const QRegularExpression& _punctuationOnlyPattern();

  const std::optional<SubtitleLine>& currentSubtitle() const { return m_currentSubtitle; }
  const QStringList& words() const { return m_words; }
  const QList<std::optional<NlpToken>>& wordTokens() const { return m_wordTokens; }
  std::optional<qsizetype> hoveredWordIndex() const { return m_hoveredWordIndex; }
  const QSet<qint64>& hoveredTokenIndices() const { return m_hoveredTokenIndices; }
  const QHash<QString, QColor>& labelColors() const { return m_labelColors; }
  SubtitleFontSize fontSize() const { return m_fontSize; }
  bool isPaused() const { return m_isPaused; }
  bool showDependencyTree() const { return m_showDependencyTree; }

  // The word's expression, its mark's colour, its colour and look.
  std::optional<Json> expressionOf(qsizetype index) const;
  std::optional<QColor> markColorOf(qsizetype index) const;
  std::optional<QColor> colorOf(qsizetype index) const;
  bool isPointed(qsizetype index) const;
  WordChipLook lookOf(qsizetype index) const;
  // Empty for a word without an expression.
  QString tooltipOf(qsizetype index) const;

  QColor _getHighlightColor(const std::optional<QString>& labelHeader) const;
  static std::optional<QColor> _getPosColor(const std::optional<QString>& upos);

  // The toggle stands while the line has tokens; the tree while it is on too.
  bool hasTreeToggle() const;
  bool showsTree() const;
  void toggleDependencyTree();
  // The tree's text size for the subtitle size: 14, 16, 18.
  int treeFontSize() const;
  // A tap on a token of the tree points the word at the token's index.
  void onTreeTokenTap(qint64 tokenIndex);

  void hoverWord(qsizetype index);
  void clearHover();
  void _onWordTap(qsizetype index);

 Q_SIGNALS:
  // The panel rebuilds: another line, colours, size, pause state or toggle.
  void changed();
  // Only the looks of the chips change.
  void hoverChanged();

 private:
  void attach();
  void detach();

  QPointer<VideoPlayerController> m_controller;
  QList<SubtitleLine> m_subtitles;
  PlayerWordTap m_onWordTap;
  bool m_isPaused;

  std::optional<SubtitleLine> m_currentSubtitle;
  // Which object of which list it is: a new list makes every line new.
  qsizetype m_currentIndex = -1;
  bool m_listReplaced = false;
  QStringList m_words;
  QList<std::optional<NlpToken>> m_wordTokens;
  std::optional<qsizetype> m_hoveredWordIndex;
  QSet<qint64> m_hoveredTokenIndices;
  LabelService m_labelService;
  SubtitleSettingsService m_settingsService;
  QHash<QString, QColor> m_labelColors;
  bool m_showDependencyTree = false;
  SubtitleFontSize m_fontSize = SubtitleFontSize::medium;
  QMetaObject::Connection m_listener;
  TaskScope m_tasks{QStringLiteral("SubtitlePanel")};
};
