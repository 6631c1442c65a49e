#pragma once

// Creator Studio's views where its slots ask for them: the lesson card of
// an open collection and the Studio menu's "Subscribers" dialog. The
// dashboard's own tests keep the stand-ins.

// Fills StudioSlots' lesson card and subscribers dialog.
void installAppStudioContent();
