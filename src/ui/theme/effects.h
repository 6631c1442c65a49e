#pragma once

// Painting helpers for the glass look of the kit: Gaussian blur of an image
// (backdrops of dialogs and toasts) and soft box shadows.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>

// The image blurred with a Gaussian of the given standard deviation in
// logical pixels (scaled by the image's device pixel ratio). Large sigmas are
// blurred on a reduced copy, which looks the same and costs far less.
QImage gaussianBlur(const QImage& source, qreal sigma);

// Flutter-style shadow blur radius to the standard deviation it stands for.
inline qreal blurRadiusToSigma(qreal blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

struct BoxShadowSpec {
  QColor color;
  QPointF offset;
  qreal blurRadius = 0;
  qreal spreadRadius = 0;
};

// Paints a soft shadow of a rounded rectangle; the shadow images are cached
// by size, radius, blur and colour.
void paintBoxShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const BoxShadowSpec& shadow);

// How far a shadow reaches outside its box on each side.
qreal shadowExtent(const BoxShadowSpec& shadow);
