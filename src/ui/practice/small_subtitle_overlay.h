#pragma once

// The small subtitle strip over a word card's clip: the words of the line
// the player is in, the card's word and the learner's labelled words on
// coloured chips, on a dark panel near the bottom of the clip box. It
// covers the box and lets every press through.

#include "ui/practice/small_subtitle_strip_model.h"

#include <QWidget>

class QFrame;

class SmallSubtitleOverlay final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SmallSubtitleOverlay)

 public:
  SmallSubtitleOverlay(VideoPlayerController* player, QList<SubtitleLine> lines, QString targetWord,
                       QWidget* parent = nullptr);
  ~SmallSubtitleOverlay() override;

  const SmallSubtitleStripModel& model() const { return m_model; }

 private:
  void rebuild();

  SmallSubtitleStripModel m_model;
  QFrame* m_panel = nullptr;
};
