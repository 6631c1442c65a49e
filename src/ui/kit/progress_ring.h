#pragma once

// The indeterminate circular progress indicator of the kit.

#include <QColor>
#include <QWidget>

class QVariantAnimation;

class ProgressRing : public QWidget {
  Q_OBJECT

 public:
  ProgressRing(int size, qreal strokeWidth, const QColor& color, QWidget* parent = nullptr);

  void setColor(const QColor& color);
  QColor color() const { return m_color; }
  void setStrokeWidth(qreal width) {
    m_stroke = width;
    update();
  }
  qreal strokeWidth() const { return m_stroke; }
  int ringSize() const { return m_size; }
  QSize sizeHint() const override { return QSize(m_size, m_size); }
  // Paints the indicator at the given phase (0 to 1) into rect; used by views
  // that draw a ring without owning a widget for it.
  static void paintRing(QPainter& painter, const QRectF& rect, qreal strokeWidth, const QColor& color,
                        qreal phase);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int m_size;
  qreal m_stroke;
  QColor m_color;
  QVariantAnimation* m_spin;
};
