#pragma once

// What the root shows while the stored session is being restored.

#include <QWidget>

class LoadingScreen : public QWidget {
  Q_OBJECT
 public:
  explicit LoadingScreen(QWidget* parent = nullptr);
};
