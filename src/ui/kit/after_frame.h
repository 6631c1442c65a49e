#pragma once

// Work queued to run once `widget` has been painted in a frame: what the
// user sees first is painted before the work starts (an update check, fonts
// no screen needs yet). A widget that is never painted never runs it; a
// widget deleted before it runs drops it.

#include <functional>

class QWidget;

void runAfterNextFrame(QWidget* widget, std::function<void()> action);
