#pragma once

// The source clip of a word card, as the review card sees it: the entry
// points the card calls (read the video at start, load after the first turn
// to the back, stop on the turn to the front, release when the card goes)
// and the section it places on the back. The card gets its clip from
// ReviewCardClipSlot; until the real clip exists the slot gives EmptyReviewCardClip,
// which reads the video and shows an empty slot where the clip will stand.

#include "ui/practice/review_session.h"

#include <QString>

#include <functional>
#include <memory>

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
};

struct ReviewCardClipSlot {
  std::function<std::unique_ptr<ReviewCardClip>(const ReviewCardArgs&)> create;

  static ReviewCardClipSlot& instance();
  static void reset();
};

class EmptyReviewCardClip final : public ReviewCardClip {
 public:
  explicit EmptyReviewCardClip(ReviewCardArgs args);

  void _initializeVideoData() override;
  bool hasVideo() const override { return m_hasVideo; }
  bool isLoadedOrLoading() const override { return m_loaded; }
  void _loadVideo() override { m_loaded = true; }
  void stop() override {}
  void release() override {}
  QWidget* _buildVideoSection() override;

 private:
  ReviewCardArgs m_args;
  bool m_hasVideo = false;
  bool m_loaded = false;
};
