/*
 * Points the Studio's posting slot at the free function showCreatePostDialog.
 */
#include "ui/app/app_studio_posting.h"

#include "ui/studio/create_post_dialog.h"
#include "ui/studio/studio_slots.h"

void installAppStudioPosting() { StudioSlots::instance().showCreatePostDialog = &showCreatePostDialog; }
