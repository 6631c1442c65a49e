#pragma once

// The kit's tool tip: a dark rounded box under the view it explains, shown
// after the pointer has rested on the view for 500 ms and kept for 2 s. It is
// drawn inside the window (never as a window of its own) and keeps 16 from
// the window's left and right edges.

#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;

enum class PreferredPosition { below, above };

class ModernTooltip : public QObject {
  Q_OBJECT

 public:
  static constexpr int kWaitMs = 500;
  static constexpr int kShowMs = 2000;
  static constexpr int kGap = 8;
  static constexpr int kEdgeMargin = 16;

  // Attaches a tool tip to child (replacing one attached before) and returns
  // it; it lives as long as child.
  static ModernTooltip* attach(QWidget* child, const QString& message,
                               PreferredPosition position = PreferredPosition::below);
  static ModernTooltip* of(const QWidget* child);

  QString message() const { return m_message; }
  void setMessage(const QString& message);
  PreferredPosition preferredPosition() const { return m_position; }
  // The box while shown, else nullptr.
  QWidget* bubble() const { return m_bubble; }
  void showNow();
  void hideNow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ModernTooltip(QWidget* child, const QString& message, PreferredPosition position);

  QWidget* m_child;
  QString m_message;
  PreferredPosition m_position;
  QTimer* m_wait;
  QTimer* m_stay;
  QPointer<QWidget> m_bubble;
};
