#pragma once

// The one window of the application: frameless, with the overlay host over
// the whole of it and the root view as its page area.

#include <QWidget>

class OverlayHost;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  OverlayHost* overlayHost() const { return m_overlayHost; }
  // The root view, beneath every dialog and notification.
  void setContent(QWidget* root);

  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 800;

 private:
  OverlayHost* m_overlayHost = nullptr;
};
