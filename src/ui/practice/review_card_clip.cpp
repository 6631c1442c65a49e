/*
 * Puts a clip behind the word card: ReviewCardContent asks the slot's create function for one, and
 * the default is a ReviewSourceClip that passes the card's calls on to the ReviewClipModel it
 * owns.
 */
#include "ui/practice/review_card_clip.h"

#include "ui/practice/review_clip_model.h"
#include "ui/practice/review_clip_section.h"

#include <utility>

namespace {

ReviewCardClipSlot sourceClipSlot() {
  ReviewCardClipSlot slot;
  slot.create = [](const ReviewCardArgs& args) -> std::unique_ptr<ReviewCardClip> {
    return std::make_unique<ReviewSourceClip>(args);
  };
  return slot;
}

}  // namespace

ReviewCardClip::~ReviewCardClip() = default;

ReviewCardClipSlot& ReviewCardClipSlot::instance() {
  static ReviewCardClipSlot slot = sourceClipSlot();
  return slot;
}

// Assigns to the one static slot instead of replacing it, so a reference taken from instance()
// stays valid and sees the default again.
void ReviewCardClipSlot::reset() { instance() = sourceClipSlot(); }

ReviewSourceClip::ReviewSourceClip(const ReviewCardArgs& args)
    : m_targetWord(args.frontText), m_model(std::make_unique<ReviewClipModel>(args.video, args.timestamp)) {}

ReviewSourceClip::~ReviewSourceClip() = default;

void ReviewSourceClip::_initializeVideoData() { m_model->_initializeVideoData(); }

bool ReviewSourceClip::hasVideo() const { return m_model->video().has_value(); }

bool ReviewSourceClip::isLoadedOrLoading() const { return m_model->isLoaded() || m_model->isLoading(); }

void ReviewSourceClip::_loadVideo() { m_model->startLoad(); }

void ReviewSourceClip::stop() { m_model->stop(); }

void ReviewSourceClip::release() { m_model->release(); }

QWidget* ReviewSourceClip::_buildVideoSection() {
  // The section only borrows the model, which this clip owns, so the section has to go before the
  // clip.
  return new ReviewClipSection(m_model.get(), m_targetWord, m_closeDialog);
}
