#pragma once

// The clip section on the back of a word card: a progress box while the
// clip loads, "Load Video" while it is not loaded, else the black clip box
// (the picture at its aspect ratio, the subtitle strip, the round play
// button while paused); under it always "Open full video player". It draws
// a ReviewClipModel it does not own and follows its changes; the player's
// own reports only toggle the play button.

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class ReviewClipModel;
class SmallSubtitleOverlay;
class StyledButton;
class VideoPlayerController;

// The black box of a loaded clip, clipped to its rounded shape.
class ReviewClipBox final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReviewClipBox)

 public:
  static constexpr int kHeight = 200;
  static constexpr int kRadius = 12;
  static constexpr int kPlayButtonSize = 56;

  ReviewClipBox(ReviewClipModel* model, QString targetWord, QWidget* parent = nullptr);

  QWidget* picture() const { return m_picture; }
  SmallSubtitleOverlay* strip() const { return m_strip; }
  QWidget* playButton() const { return m_playButton; }
  // The lines arrived after the box was built: the strip joins it.
  void syncStrip();
  void syncPlayButton();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();

  QPointer<ReviewClipModel> m_model;
  QString m_targetWord;
  QPointer<VideoPlayerController> m_player;
  QWidget* m_picture = nullptr;
  SmallSubtitleOverlay* m_strip = nullptr;
  QWidget* m_playButton = nullptr;
};

class ReviewClipSection final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReviewClipSection)

 public:
  enum class Face { none, loading, loadButton, clip };

  // `closeDialog` closes the dialog that holds the card, as Escape does.
  ReviewClipSection(ReviewClipModel* model, QString targetWord, std::function<void()> closeDialog,
                    QWidget* parent = nullptr);

  Face face() const { return m_face; }
  ReviewClipBox* clipBox() const;

 private:
  void sync();
  void showFace(Face face);
  // "Open full video player": the dialog closes, then the player at the
  // card's time stamp replaces the current location.
  void openFullPlayer();

  QPointer<ReviewClipModel> m_model;
  QString m_targetWord;
  std::function<void()> m_closeDialog;
  QVBoxLayout* m_column = nullptr;
  QWidget* m_faceWidget = nullptr;
  Face m_face = Face::none;
  QPointer<VideoPlayerController> m_shownPlayer;
};
