#pragma once

// The panel over the lower part of the video while shadowing practice is
// on: while a take records, a pulsing red dot, the line and a stop button;
// afterwards the review buttons (record again, hear my voice, hear the
// line, previous, next, exit), in a wide or a compact arrangement. It keeps
// no state: the page builds it anew from the practice state on each change
// and receives every press as a callback.

#include "core/subtitles/subtitle_line.h"
#include "ui/player/shadowing_phase.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

// A labelled button of the panel: icon, 6-pixel gap and label on a rounded
// box; primary in the accent colour, plain in white. Never dimmed.
class ShadowActionButton final : public QAbstractButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ShadowActionButton)

 public:
  static constexpr int kIconSize = 17;
  static constexpr int kGap = 6;
  static constexpr int kLabelSize = 13;
  static constexpr int kRadius = 12;

  ShadowActionButton(const QString& icon, const QString& label, std::function<void()> onPressed,
                     bool isPrimary, std::optional<QColor> accentColor = std::nullopt, bool expand = false,
                     QWidget* parent = nullptr);

  bool isPrimary() const { return m_isPrimary; }
  bool expands() const { return m_expand; }
  QString iconName() const { return m_icon; }
  QColor accentColor() const { return m_accent; }
  QColor fillColor() const;
  QColor borderColor() const;
  QColor contentColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_icon;
  std::function<void()> m_onPressed;
  bool m_isPrimary;
  QColor m_accent;
  bool m_expand;
};

// A square icon button of the panel with a tooltip. Without a press
// callback it is inert and drawn at 40 %; its tooltip still shows.
class ShadowIconButton final : public QAbstractButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ShadowIconButton)

 public:
  static constexpr int kRadius = 12;

  ShadowIconButton(const QString& icon, const QString& tooltip, std::function<void()> onPressed, bool isLarge,
                   bool isSelected = false, QWidget* parent = nullptr);

  QString iconName() const { return m_icon; }
  QString tooltipText() const { return m_tooltip; }
  bool isLarge() const { return m_isLarge; }
  bool isSelected() const { return m_isSelected; }
  // False without a press callback.
  bool isActionable() const { return static_cast<bool>(m_onPressed); }
  int side() const { return m_isLarge ? 44 : 40; }
  int iconSize() const { return m_isLarge ? 21 : 20; }
  QColor fillColor() const;
  QColor borderColor() const;

  QSize sizeHint() const override { return {side(), side()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_icon;
  QString m_tooltip;
  std::function<void()> m_onPressed;
  bool m_isLarge;
  bool m_isSelected;
};

// The red dot of a running take; its animation lives as long as the dot.
class PulsingRecDot final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PulsingRecDot)

 public:
  static constexpr int kSize = 12;
  static constexpr int kPeriodMs = 900;
  static constexpr double kLowest = 0.25;

  explicit PulsingRecDot(QWidget* parent = nullptr);
  double opacity() const { return m_opacity; }
  QVariantAnimation* _controller();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<QVariantAnimation> m_controller;
  double m_opacity = 1.0;
};

class ShadowingOverlay final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ShadowingOverlay)

 public:
  static constexpr int kCompactBelow = 640;
  static constexpr int kMaxWidth = 640;
  static constexpr int kCompactMargin = 12;
  static constexpr int kWideMargin = 16;
  static constexpr int kAboveBottom = 102;
  static constexpr int kEdgeWidth = 3;
  static constexpr int kCardRadius = 16;

  ShadowingOverlay(ShadowingPhase phase, std::optional<SubtitleLine> line, int takeCount, bool hasTake,
                   std::function<void()> onRecord, std::function<void()> onNext,
                   std::function<void()> onPlayMyVoice, std::function<void()> onReplayOriginal,
                   std::function<void()> onExit, std::function<void()> onStopEarly, bool isPlayingVoice,
                   bool hasPrevious, std::function<void()> onPrevious, QWidget* parent = nullptr);

  // Whether a window of this width gets the compact panel.
  static bool isCompactFor(int windowWidth) { return windowWidth < kCompactBelow; }
  // Where the panel sits in a video area of `area`, `height` tall.
  static QRect placement(QSize area, int windowWidth, int height);

  bool isCompact() const;
  QColor accentColor() const;
  // The panel's height at `width`, its content laid out for its window.
  int preferredHeight(int width);

  ShadowingPhase phase() const { return m_phase; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ensureContent();
  void buildRecording(bool compact);
  void buildWideReview();
  void buildCompactReview();
  QString lineText() const;

  ShadowingPhase m_phase;
  std::optional<SubtitleLine> m_line;
  int m_takeCount;
  bool m_hasTake;
  std::function<void()> m_onRecord;
  std::function<void()> m_onNext;
  std::function<void()> m_onPlayMyVoice;
  std::function<void()> m_onReplayOriginal;
  std::function<void()> m_onExit;
  std::function<void()> m_onStopEarly;
  bool m_isPlayingVoice;
  bool m_hasPrevious;
  std::function<void()> m_onPrevious;
  std::optional<bool> m_builtCompact;
};
