#include "ui/practice/review_card_clip.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/library/video.h"

#include <QDateTime>
#include <QWidget>

#include <utility>

namespace {

ReviewCardClipSlot emptyClipSlot() {
  ReviewCardClipSlot slot;
  slot.create = [](const ReviewCardArgs& args) -> std::unique_ptr<ReviewCardClip> {
    return std::make_unique<EmptyReviewCardClip>(args);
  };
  return slot;
}

bool absentOrNull(const Json& object, const char* key) { return !object.contains(key) || object[key].is_null(); }

}  // namespace

ReviewCardClip::~ReviewCardClip() = default;

ReviewCardClipSlot& ReviewCardClipSlot::instance() {
  static ReviewCardClipSlot slot = emptyClipSlot();
  return slot;
}

void ReviewCardClipSlot::reset() { instance() = emptyClipSlot(); }

EmptyReviewCardClip::EmptyReviewCardClip(ReviewCardArgs args) : m_args(std::move(args)) {}

void EmptyReviewCardClip::_initializeVideoData() {
  if (m_args.isManual || !m_args.video) return;
  // The service leaves out what a card's copy of its video does not need.
  Json object = **m_args.video;
  if (!object.is_object()) {
    AppLogger::debug(QStringLiteral("Error initializing video data: not an object"));
    return;
  }
  if (absentOrNull(object, "visibility")) object["visibility"] = "private";
  if (absentOrNull(object, "created_at"))
    object["created_at"] = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
  if (absentOrNull(object, "is_published")) object["is_published"] = false;
  try {
    (void)Video::fromJson(object);
    m_hasVideo = true;
  } catch (const AppException& error) {
    AppLogger::debug(QStringLiteral("Error initializing video data: ") + error.message());
  }
}

QWidget* EmptyReviewCardClip::_buildVideoSection() {
  auto* slot = new QWidget;
  slot->setObjectName(QStringLiteral("review-card-clip-slot"));
  return slot;
}
