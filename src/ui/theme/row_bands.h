#pragma once

// Painting a tall translucent box without the raster engine's thread pool.
//
// The raster engine hands a fill of more than about a hundred spans (one to
// three per row of a shape) to its thread pool and waits for it. For the
// panels and cards of a screen, waking those threads cost more than the
// fill itself, and far more on a busy machine. A tall box is painted in
// pieces instead: its top and bottom rows, where the corners are, by the
// box's own painting clipped to small bands of them; the rows between, where
// the box is straight, by `middle` for each band of at most 32 rows, which
// paints them with whole-pixel rectangles (a band's fill stays on the
// painting thread).

#include <QPainter>
#include <QRect>
#include <QTransform>

#include <algorithm>
#include <cmath>

constexpr int kPaintBandRows = 32;

// Where a box is rounded, each pixel of a curve has a coverage of its own and
// so a span of its own: the top row of a corner of 16 holds a dozen. Those
// rows are painted in bands of at most 8.
constexpr int kCurveBandRows = 8;

// Whether the painter maps whole pixels one to one (a scaled one would need
// clips between pixels).
inline bool mapsWholePixels(const QPainter& painter) {
  const QTransform& transform = painter.deviceTransform();
  return transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx()) &&
         transform.dy() == std::floor(transform.dy());
}

// Paints `whole` once per band of `bandRows` rows of `rows`, clipped to it.
template <typename Whole>
void paintClippedBands(QPainter& painter, const QRect& rows, int bandRows, Whole whole) {
  for (int top = rows.top(); top <= rows.bottom(); top += bandRows) {
    painter.save();
    painter.setClipRect(QRect(rows.left(), top, rows.width(), std::min(bandRows, rows.bottom() + 1 - top)),
                        Qt::IntersectClip);
    whole();
    painter.restore();
  }
}

// `box`: the shape's pixels; `capRows`: rows at each end that hold its
// corners. `whole()` paints the whole shape; `middle(band)` paints the
// straight rows of `band`. Without a painter that maps whole pixels one to
// one, whole() alone; a short box is whole() in bands of 8 rows.
template <typename Whole, typename Middle>
void paintTallBox(QPainter& painter, const QRect& box, int capRows, Whole whole, Middle middle) {
  if (!mapsWholePixels(painter)) {
    whole();
    return;
  }
  // The caps reach one pixel beyond the box for antialiased edges.
  const QRect outer = box.adjusted(-1, -1, 1, 1);
  if (box.height() < 2 * capRows + 2 * kPaintBandRows) {
    paintClippedBands(painter, outer, kCurveBandRows, whole);
    return;
  }
  const int middleTop = box.top() + capRows;
  const int middleBottom = box.bottom() - capRows;  // inclusive
  for (const QRect& cap : {QRect(QPoint(outer.left(), outer.top()), QPoint(outer.right(), middleTop - 1)),
                           QRect(QPoint(outer.left(), middleBottom + 1), QPoint(outer.right(), outer.bottom()))}) {
    paintClippedBands(painter, cap, kCurveBandRows, whole);
  }
  for (int top = middleTop; top <= middleBottom; top += kPaintBandRows) {
    const QRect band(QPoint(box.left(), top), QPoint(box.right(), std::min(middleBottom, top + kPaintBandRows - 1)));
    painter.save();
    middle(band);
    painter.restore();
  }
}

// A short antialiased shape with a border (a chip, a pill, a switch) has up to
// five spans a row: past about twenty rows it reaches the thread pool too. It
// is painted once per band of 16 rows (or `bandRows`), clipped to it; a
// band's pixels are the ones the whole shape gives them.
constexpr int kSmallBandRows = 16;

template <typename Whole>
void paintInRowBands(QPainter& painter, const QRect& box, Whole whole, int bandRows = kSmallBandRows) {
  if (!mapsWholePixels(painter) || box.height() <= bandRows) {
    whole();
    return;
  }
  paintClippedBands(painter, box.adjusted(-1, -1, 1, 1), bandRows, whole);
}
