#pragma once

// The subtitle strip of a word card's clip without widgets: which line the
// player is in (whole seconds), the label colours, and the words as the
// strip draws them. It asks for a rebuild only when its line changes or the
// colours arrive, since the player reports many times a second.

#include "core/base/async.h"
#include "core/labels/label_service.h"
#include "core/player/video_player_controller.h"
#include "core/practice/review_clip_rules.h"
#include "core/subtitles/subtitle_line.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class SmallSubtitleStripModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SmallSubtitleStripModel)

 public:
  SmallSubtitleStripModel(VideoPlayerController* player, QList<SubtitleLine> lines, QString targetWord,
                          QObject* parent = nullptr);
  // Runs dispose().
  ~SmallSubtitleStripModel() override;

  // Attaches _updateSubtitle, runs it once and starts _loadLabelColors.
  void start();
  void _updateSubtitle();
  QCoro::Task<void> _loadLabelColors();
  quint32 _getHighlightColor(const std::optional<QString>& header) const;
  // Detaches from the player; late colours change nothing.
  void dispose();

  const std::optional<SubtitleLine>& currentLine() const { return m_currentLine; }
  const LabelColors& labelColors() const { return m_labelColors; }
  // The current line's words; empty without a line.
  QList<review_clip::StripWord> words() const;

 Q_SIGNALS:
  void rebuildRequested();

 private:
  QPointer<VideoPlayerController> m_player;
  QList<SubtitleLine> m_lines;
  QString m_targetWord;
  std::optional<SubtitleLine> m_currentLine;
  LabelColors m_labelColors;
  std::optional<TaskScope> m_tasks{std::in_place, QStringLiteral("SmallSubtitleStrip")};
};
