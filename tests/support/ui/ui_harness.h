#pragma once

// A window like the application's for widget tests and screenshots: the
// theme applied, an overlay host filling a top-level window, and the page
// area on the gradient background.

#include "ui/kit/overlay_host.h"
#include "ui/kit/styled_widgets.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>

class KitWindow : public QWidget {
 public:
  explicit KitWindow(QSize size = QSize(1280, 800));

  OverlayHost* host() const { return m_host; }
  // Replaces the page shown under the overlays.
  void setPage(QWidget* page);
  QWidget* page() const { return m_page; }
  // Shows the window and waits until it is exposed.
  bool showAndWait();

 private:
  OverlayHost* m_host;
  QWidget* m_page = nullptr;
};

// Applies the theme once per process.
void applyKitTheme();

// Where screenshots go: $QUORVANE_GALLERY_DIR, else "gallery" in the
// working folder (the build folder under ctest).
QString galleryDir();
// Saves the widget as the window system shows it (captureAsShown) into
// galleryDir()/name.
bool saveScreenshot(QWidget* widget, const QString& name);

// Waits until no modal route and no toast of the host is animating.
bool waitForOverlaysIdle(OverlayHost* host);

// Clicks the middle of root's child called name once it is shown and laid
// out. A view rebuilt on a change holds new children that have no size until
// its layout runs, and a click at the middle of one would miss it.
bool clickWhenShown(QWidget* root, const QString& name);
