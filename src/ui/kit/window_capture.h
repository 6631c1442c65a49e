#pragma once

// A picture of a widget as the window system shows it, for screenshots and
// galleries. Under the X server it is read from the server's framebuffer,
// so it shows how the window was composed (a GL surface and the views over
// it, a popup over the window); elsewhere it is the widget's own rendering.

#include <QPixmap>

class QWidget;

QPixmap captureAsShown(QWidget* widget);

// The picture read from the X server only: null on another platform, for a
// hidden window or when the server gives nothing. Tests that check how the
// window was composed use it, so that they cannot pass on the widget's own
// rendering.
QPixmap captureFromWindowSystem(QWidget* widget);
