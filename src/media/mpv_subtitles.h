#pragma once

// libmpv's own subtitle rendering stays off: the application draws subtitles.

#include "media/mpv_player.h"

#include <QCoroTask>

// Sets "sid", "secondary-sid" and "sub-auto" to "no", in this order, each
// awaited, when a native libmpv instance backs the player; else nothing.
QCoro::Task<void> disableMpvSubtitles(MpvPlayer* player);
