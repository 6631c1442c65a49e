#pragma once

// The shown subtitle line over the bottom of the video as clickable words:
// expressions grouped, marks tinted with their label colour, the caller's
// word in orange. It covers its parent; only the box takes the pointer, so
// clicks elsewhere reach what lies below.

#include "core/base/async.h"
#include "ui/player/subtitle_overlay_model.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QVariantAnimation;

class SubtitleOverlay final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SubtitleOverlay)

 public:
  static constexpr int kBottomGap = 80;
  static constexpr int kSideGap = 16;

  SubtitleOverlay(VideoPlayerController* controller, QList<SubtitleLine> lines,
                  WordTapCallback onWordTap = {}, std::optional<QString> highlightWord = {},
                  QWidget* parent = nullptr);
  ~SubtitleOverlay() override;

  SubtitleOverlayModel& model() { return *m_model; }
  // Another list of lines (the position is followed again).
  void setLines(QList<SubtitleLine> lines);
  // A rebuild by the parent: reads the subtitle size again.
  void reloadFontSize();
  // The box of the shown line in this widget's coordinates; empty without one.
  QRect boxRect() const { return m_box; }
  // The word views of the shown line, in word order.
  QList<QWidget*> wordViews() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<void> loadLabelColors();
  QCoro::Task<void> loadFontSize();
  void rebuildWords();
  void relayout();

  std::unique_ptr<SubtitleOverlayModel> m_model;
  QList<class SubtitleWordView*> m_words;
  QList<WordSpan> m_spans;
  QList<GroupMark> m_marks;
  QList<QRectF> m_groupRects;
  QRect m_box;
  QVariantAnimation* m_boxFade;
  QVariantAnimation* m_groupFade;
  QSet<qsizetype> m_changedGroups;
  std::optional<qint64> m_marksLineId;
  TaskScope m_tasks{QStringLiteral("SubtitleOverlay")};
};
