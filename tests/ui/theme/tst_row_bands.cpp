// Boxes painted in bands of rows (to keep their fills on the painting thread)
// give the pixels of the box painted whole: no seam, no row painted twice,
// with the whole window as the clip or a clip of several rectangles, as a
// window's repaint of a few damaged areas gives.

#include "ui/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <optional>

Q_DECLARE_METATYPE(BoxDecoration)
Q_DECLARE_METATYPE(std::optional<QRegion>)

namespace {

constexpr QSize kCanvas(240, 420);

QImage canvas() {
  QImage image(kCanvas, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0x20, 0x24, 0x30));
  return image;
}

// The box as a single path fill and a single stroke: what the banded
// painting must reproduce.
void paintWhole(QPainter& painter, const BoxDecoration& box, const QRectF& rect) {
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(rect, box.radius, box.radius);
  painter.setPen(Qt::NoPen);
  if (box.color.isValid()) painter.fillPath(shape, box.color);
  if (box.gradient) painter.fillPath(shape, box.gradient->at(rect));
  if (!box.border.isNone()) {
    const qreal inset = box.border.width / 2;
    painter.setPen(QPen(box.border.color, box.border.width));
    painter.setBrush(Qt::NoBrush);
    const qreal r = std::max<qreal>(0, box.radius - inset);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), r, r);
  }
}

int largestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      largest = std::max({largest, std::abs(qRed(left[x]) - qRed(right[x])),
                          std::abs(qGreen(left[x]) - qGreen(right[x])),
                          std::abs(qBlue(left[x]) - qBlue(right[x])),
                          std::abs(qAlpha(left[x]) - qAlpha(right[x]))});
    }
  }
  return largest;
}

}  // namespace

class RowBandsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void boxPaintedInBandsMatchesTheWholeBox_data() {
    QTest::addColumn<BoxDecoration>("box");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<std::optional<QRegion>>("clip");
    const QColor fill(0x3B, 0x82, 0xF6, 90);
    const BorderSide border{QColor(255, 255, 255, 60), 1};
    const LinearGradientSpec gradient{{-1, -1}, {1, 1}, {{0.0, QColor(0x8B, 0x5C, 0xF6)}, {1.0, QColor(0x3B, 0x82, 0xF6)}}};
    // Damaged areas: a frame around a dialog, and two strips crossing the
    // box's corners and its straight rows.
    QRegion frame(QRect(QPoint(0, 0), kCanvas));
    frame -= QRegion(40, 60, 160, 300);
    const QRegion strips = QRegion(0, 5, kCanvas.width(), 37) + QRegion(100, 150, 90, 250);
    struct Shape {
      const char* name;
      BoxDecoration box;
      QRectF rect;
    };
    const Shape shapes[] = {
        {"tall box with a border", BoxDecoration{.radius = 16, .color = fill, .border = border}, QRectF(10, 10, 200, 380)},
        {"tall box of a large radius", BoxDecoration{.radius = 28, .color = fill, .border = border}, QRectF(10, 10, 200, 380)},
        {"short box", BoxDecoration{.radius = 12, .color = fill, .border = border}, QRectF(10, 20, 200, 70)},
        {"pill", BoxDecoration{.radius = 20, .color = fill, .border = border}, QRectF(10, 30, 200, 40)},
        {"box off whole pixels", BoxDecoration{.radius = 16, .color = fill, .border = border}, QRectF(10.5, 10.25, 200, 300)},
        {"gradient badge", BoxDecoration{.radius = 12, .gradient = gradient}, QRectF(20, 20, 32, 32)},
        {"tall gradient panel", BoxDecoration{.radius = 16, .gradient = gradient, .border = border}, QRectF(10, 10, 200, 380)},
    };
    for (const Shape& shape : shapes) {
      QTest::addRow("%s, whole canvas", shape.name) << shape.box << shape.rect << std::optional<QRegion>();
      QTest::addRow("%s, a frame", shape.name) << shape.box << shape.rect << std::optional<QRegion>(frame);
      QTest::addRow("%s, two strips", shape.name) << shape.box << shape.rect << std::optional<QRegion>(strips);
    }
  }
  void boxPaintedInBandsMatchesTheWholeBox() {
    QFETCH(BoxDecoration, box);
    QFETCH(QRectF, rect);
    QFETCH(std::optional<QRegion>, clip);
    QImage banded = canvas();
    QImage whole = canvas();
    {
      QPainter painter(&banded);
      if (clip) painter.setClipRegion(*clip);
      box.paint(painter, rect);
    }
    {
      QPainter painter(&whole);
      if (clip) painter.setClipRegion(*clip);
      paintWhole(painter, box, rect);
    }
    QCOMPARE(largestDifference(banded, whole), 0);
  }
};

QTEST_MAIN(RowBandsTest)
#include "tst_row_bands.moc"
