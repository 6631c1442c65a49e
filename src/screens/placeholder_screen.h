#pragma once

// Stands in for a screen whose subsystem is not built yet: shows the route's
// title and nothing more.

#include <QWidget>

class QLabel;

class PlaceholderScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PlaceholderScreen(const QString& title, QWidget* parent = nullptr);
  QString title() const;

 private:
  QLabel* m_title = nullptr;
};
