#pragma once

// A picture of a widget as the window system shows it, for screenshots and
// galleries. Under the X server it is read from the server's framebuffer,
// so it shows how the window was composed (a GL surface and the views over
// it, a popup over the window); elsewhere it is the widget's own rendering.

#include <QPixmap>

class QWidget;

QPixmap captureAsShown(QWidget* widget);
