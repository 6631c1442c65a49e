#pragma once

// An on/off switch: a pill track with a round knob that slides across in
// 150 ms. It is a check box underneath, so Space toggles it, it takes the
// focus with Tab and accessibility reports it as a check box.

#include <QCheckBox>

class QVariantAnimation;

class ToggleSwitch final : public QCheckBox {
  Q_OBJECT

 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override { return QSize(52, 32); }
  QSize minimumSizeHint() const override { return sizeHint(); }
  // 0 off, 1 on; between the two while sliding.
  qreal knobPosition() const { return m_position; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
  void checkStateSet() override;
  void nextCheckState() override;

 private:
  void slideTo(bool on);

  qreal m_position = 0;
  QVariantAnimation* m_slide;
};
