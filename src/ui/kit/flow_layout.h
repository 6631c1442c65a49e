#pragma once

// A layout that places its items in a row and wraps them onto further runs
// when the width runs out; each run is aligned left, right or centred, or
// justified (the room left over spread between its items), and its items are
// centred across the run. An item wider than the run is narrowed to it, and
// one whose height follows its width takes the height of that width.

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8, int runSpacing = 8);
  ~FlowLayout() override;

  void setRunAlignment(Qt::Alignment alignment) {
    m_runAlignment = alignment;
    invalidate();
  }

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(m_items.size()); }
  QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  static QSize placedSize(const QLayoutItem* item, int width);
  int doLayout(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> m_items;
  int m_spacing;
  int m_runSpacing;
  Qt::Alignment m_runAlignment = Qt::AlignLeft;
};
