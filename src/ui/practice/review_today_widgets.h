/*
 * Both widgets draw themselves and report a left click through a std::function, without signals.
 * Their owner pushes new counts in, and the tile keeps its hover and lift across such updates, so
 * it should be updated in place, not recreated.
 */
#pragma once

// The Today tab's own widgets: the hero, the deck chip and the box tile.

#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;
class StyledButton;
class TextView;
class IconView;

class DeckChip final : public QWidget {
  Q_OBJECT

 public:
  DeckChip(const QString& icon, const QString& label, int count, bool selected, std::function<void()> onTap);
  bool isSelected() const { return m_selected; }
  void setCount(int count);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void fitWidth();

  // Fixed for the chip's lifetime; it selects the gradient and white content.
  bool m_selected;
  // Zero or less hides the badge.
  int m_count;
  std::function<void()> m_onTap;
};

class BoxTile final : public QWidget {
  Q_OBJECT

 public:
  explicit BoxTile(int box, QWidget* parent = nullptr);
  // The tap exists only when `onTap` is set.
  void update(int total, int due, std::function<void()> onTap);
  bool hovered() const { return m_hovered; }
  qreal lift() const { return m_lift; }
  bool hasTap() const { return bool(m_onTap); }
  QColor numberColor() const;
  QString bottomIcon() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void animateLift();
  QColor color() const;

  // Counted from 1: the view's boxTile() looks up index box - 1.
  int m_box;
  int m_total = 0;
  int m_due = 0;
  std::function<void()> m_onTap;
  bool m_hovered = false;
  // Pixels the face is raised, from 0 at rest to 8 when hovered with cards due.
  qreal m_lift = 0;
  QVariantAnimation* m_liftAnimation;
};
