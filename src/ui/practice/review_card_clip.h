#pragma once

// The source clip of a word card, as the review card sees it: the entry
// points the card calls (read the video at start, load after the first turn
// to the back, stop on the turn to the front, release when the card goes)
// and the section it places on the back. The card gets its clip from
// ReviewCardClipSlot, which gives ReviewSourceClip unless a test put another
// clip there.

#include "ui/practice/review_session.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QWidget;

class ReviewCardClip {
 public:
  virtual ~ReviewCardClip();

  // Reads the card's "video" object; a video that cannot be read leaves
  // the card without a clip.
  virtual void _initializeVideoData() = 0;
  // A video was read.
  virtual bool hasVideo() const = 0;
  // Loaded or loading: the card starts no second load.
  virtual bool isLoadedOrLoading() const = 0;
  virtual void _loadVideo() = 0;
  // The card turned to its front: the clip stops and its player pauses.
  virtual void stop() = 0;
  // The card goes away: the clip's players, after the card's own parts.
  virtual void release() = 0;
  // The clip section of the back; a new widget each call.
  virtual QWidget* _buildVideoSection() = 0;

  // What "Open full video player" does first: close the card's dialog as
  // Escape does. The card sets it.
  void setCloseDialog(std::function<void()> close) { m_closeDialog = std::move(close); }

 protected:
  std::function<void()> m_closeDialog;
};

struct ReviewCardClipSlot {
  std::function<std::unique_ptr<ReviewCardClip>(const ReviewCardArgs&)> create;

  static ReviewCardClipSlot& instance();
  static void reset();
};

class ReviewClipModel;

// The clip of a word card over ReviewClipModel: the slot's default.
class ReviewSourceClip final : public ReviewCardClip {
 public:
  explicit ReviewSourceClip(const ReviewCardArgs& args);
  ~ReviewSourceClip() override;

  void _initializeVideoData() override;
  bool hasVideo() const override;
  bool isLoadedOrLoading() const override;
  void _loadVideo() override;
  void stop() override;
  void release() override;
  QWidget* _buildVideoSection() override;

  ReviewClipModel* model() const { return m_model.get(); }

 private:
  QString m_targetWord;
  std::unique_ptr<ReviewClipModel> m_model;
};
