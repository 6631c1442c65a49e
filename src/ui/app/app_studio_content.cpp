/*
 * Fills two Studio slots: a factory that moves its arguments into a new lesson card, and the
 * function that opens the subscribers dialog.
 */
#include "ui/app/app_studio_content.h"

#include "ui/studio/studio_slots.h"
#include "ui/studio/studio_video_card.h"
#include "ui/studio/subscribers_tab.h"

#include <utility>

void installAppStudioContent() {
  StudioSlots& slots = StudioSlots::instance();
  slots.lessonCard = [](StudioLessonCardArgs args) -> QWidget* {
    return new StudioVideoCard(std::move(args));
  };
  slots.showSubscribersDialog = &_showSubscribersDialog;
}
