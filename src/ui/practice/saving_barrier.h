#pragma once

// Over the practice page's body while a flashcard is saved or deleted: a
// faint black veil that takes the pointer, the keys and the focus (it
// cannot be dismissed), with a thin running bar across its top edge. The
// title bar above it stays usable.

#include <QWidget>

class QVariantAnimation;

class SavingBarrier final : public QWidget {
  Q_OBJECT

 public:
  explicit SavingBarrier(QWidget* parent = nullptr);

  // The running bar ("manual-card-saving", "Saving flashcard").
  QWidget* bar() const { return m_bar; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  QWidget* m_bar;
};
