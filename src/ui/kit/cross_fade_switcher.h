#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// Holds one view and cross-fades to the next (300 ms unless told).
class CrossFadeSwitcher : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDurationMs = 300;

  explicit CrossFadeSwitcher(QWidget* parent = nullptr, int durationMs = kDurationMs);

  QWidget* current() const { return m_current; }
  // The old view is deleted once it has faded out.
  void setCurrent(QWidget* view, bool animate = true);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QVBoxLayout* m_layout;
  QPointer<QWidget> m_current;
  QPointer<QWidget> m_leaving;
  int m_durationMs;
};
