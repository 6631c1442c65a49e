/*
 * Looks up the size of the top-level window around a view and feeds it to the width rules.
 */
#include "ui/kit/window_metrics.h"

#include <QWidget>

#include <cmath>

double windowWidthOf(const QWidget* context) {
  // No view gives NaN, with which every ordered comparison is false.
  if (!context) return std::nan("");
  return context->window()->width();
}

double windowHeightOf(const QWidget* context) {
  if (!context) return std::nan("");
  return context->window()->height();
}

bool isCompactWidth(const QWidget* context) { return isCompactWidth(windowWidthOf(context)); }

double dialogWidth(const QWidget* context, double requestedWidth) {
  return dialogWidth(windowWidthOf(context), requestedWidth);
}
