/*
 * Declares a small display widget that keeps an icon's name, colour and size and paints from them.
 */
#pragma once

// One Material icon of the assets in one colour.

#include <QColor>
#include <QWidget>

class IconView : public QWidget {
  Q_OBJECT

 public:
  IconView(const QString& name, const QColor& color, int size, QWidget* parent = nullptr);

  QString iconName() const { return m_name; }
  void setIconName(const QString& name);
  QColor color() const { return m_color; }
  void setColor(const QColor& color);
  int iconSize() const { return m_size; }
  void setIconSize(int size);

  QSize sizeHint() const override { return QSize(m_size, m_size); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_name;
  QColor m_color;
  // Serves as both the side of the widget and the pixel size of the icon, so setIconSize() changes
  // the two together.
  int m_size;
};
