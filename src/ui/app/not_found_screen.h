#pragma once

// Shown for a location that no route matches: says so and offers the way home.

#include <QWidget>

class NotFoundScreen : public QWidget {
  Q_OBJECT
 public:
  explicit NotFoundScreen(const QString& location, QWidget* parent = nullptr);
};
