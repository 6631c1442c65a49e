#pragma once

// The size rules of utils/responsive applied to the window that holds a view.

#include "ui/theme/responsive.h"

class QWidget;

// Logical width and height of the window that shows `context`.
double windowWidthOf(const QWidget* context);
double windowHeightOf(const QWidget* context);

bool isCompactWidth(const QWidget* context);
double dialogWidth(const QWidget* context, double requestedWidth);
