#pragma once

// Creator Studio's posting dialog as the application has it: the lesson
// posting dialog of the studio feature. The Studio's own tests keep the
// stand-in of its slot.

// Fills the posting slot of StudioSlots.
void installAppStudioPosting();
