#pragma once

// Stands in for a screen whose subsystem is not built yet: a page frame with
// the route's title and nothing more.

#include <QWidget>

class DesktopLayout;
class TextView;

class PlaceholderScreen : public QWidget {
  Q_OBJECT
 public:
  // The feed and the sign-in pages have no back button; every other page has one.
  explicit PlaceholderScreen(const QString& title, bool showBackButton = true, QWidget* parent = nullptr);
  QString title() const;
  DesktopLayout* frame() const { return m_frame; }

 private:
  DesktopLayout* m_frame = nullptr;
  TextView* m_title = nullptr;
};
