#pragma once

// The placeholder of a collection without a picture (or whose picture
// failed): a folder symbol on a diagonal indigo-to-violet gradient. The
// cards paint it under their picture; the header shows it as a view.

#include <QWidget>

class QPainter;

class FolderGradient final : public QWidget {
  Q_OBJECT

 public:
  // `iconSize` 0: 40 % of the shorter side.
  explicit FolderGradient(qreal radius, int iconSize = 0, QWidget* parent = nullptr);

  static void paint(QPainter& painter, const QRectF& box, qreal radius, qreal iconSize);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal m_radius;
  int m_iconSize;
};
