#pragma once

// The card below the video in the player's compact layout: the line at the
// playback position as wrapping word chips coloured by the user's label or
// the part of speech, the expression of the pointed word, the line's
// dependency tree behind a toggle, and word taps while the video is paused.
// It follows the position by itself and never drives playback.

#include "ui/player/player_slot_args.h"
#include "ui/player/subtitle_panel_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;
class WordChipsArea;

class SubtitlePanel final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SubtitlePanel)
  // The host mirrors its playing state into a panel it keeps.
  Q_PROPERTY(bool isPaused READ isPaused WRITE setIsPaused)

 public:
  SubtitlePanel(VideoPlayerController* controller, QList<SubtitleLine> subtitles, PlayerWordTap onWordTap,
                bool isPaused, QWidget* parent = nullptr);
  explicit SubtitlePanel(const SubtitlePanelArgs& args, QWidget* parent = nullptr);
  ~SubtitlePanel() override;

  SubtitlePanelModel& model() { return *m_model; }
  bool isPaused() const { return m_model->isPaused(); }
  void setIsPaused(bool isPaused) { m_model->setIsPaused(isPaused); }
  // The word chips of the line, in word order.
  QList<QWidget*> wordChips() const;

  static constexpr int kChipFontSize = 17;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  QWidget* buildHeader();
  QWidget* buildEmptyState();
  QWidget* _buildWord(const QString& word, qsizetype position);

  std::unique_ptr<SubtitlePanelModel> m_model;
  QVBoxLayout* m_layout;
  QPointer<QWidget> m_content;
  QPointer<WordChipsArea> m_chips;
};
