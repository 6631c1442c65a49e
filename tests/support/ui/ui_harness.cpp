/*
 * Builds the test window and the waits that make clicks and screenshots repeatable. The page sits
 * in a gradient container, which goes to the overlay host, so modals and toasts lie above it. The
 * waits run the event loop until a condition holds, and their bool result tells the caller whether
 * it did.
 */
#include "support/ui/ui_harness.h"

#include "support/core/await.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/window_capture.h"

#include <QGraphicsEffect>
#include <QTest>
#include <QVBoxLayout>

KitWindow::KitWindow(QSize size) {
  applyKitTheme();
  setAttribute(Qt::WA_DontShowOnScreen, false);
  resize(size);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_host = new OverlayHost(this);
  layout->addWidget(m_host);
  setPage(new QWidget());
}

void KitWindow::setPage(QWidget* page) {
  auto* background = new AppGradientContainer(page);
  // Keeps the bare page, so page() returns what the test passed in and not the gradient container
  // around it.
  m_page = page;
  m_host->setPages(background);
}

bool KitWindow::showAndWait() {
  show();
  if (!QTest::qWaitForWindowExposed(this)) return false;
  // Focus only reaches views of the active window. Xvfb without a window
  // manager sometimes drops the first activation request of a run, so ask
  // again before giving up.
  for (int attempt = 0; attempt < 3; ++attempt) {
    activateWindow();
    if (QTest::qWaitForWindowActive(this, 2000)) return true;
  }
  return false;
}

void applyKitTheme() {
  static bool applied = false;
  if (applied) return;
  applied = true;
  AppTheme::apply(*qApp);
}

QString galleryDir() {
  QString dir = qEnvironmentVariable("QUORVANE_GALLERY_DIR");
  if (dir.isEmpty()) dir = QDir::current().filePath(QStringLiteral("gallery"));
  QDir().mkpath(dir);
  return dir;
}

bool saveScreenshot(QWidget* widget, const QString& name) {
  const QString path = QDir(galleryDir()).filePath(name);
  return captureAsShown(widget).save(path);
}

bool clickWhenShown(QWidget* root, const QString& name) {
  QWidget* target = nullptr;
  const bool shown = spinUntil([&] {
    target = root->findChild<QWidget*>(name);
    return target && target->isVisible() && !target->size().isEmpty();
  });
  // The click stays outside the polled condition, which may run many times, so the target gets one
  // click at most.
  if (shown) QTest::mouseClick(target, Qt::LeftButton);
  return shown;
}

bool waitForOverlaysIdle(OverlayHost* host) {
  return spinUntil([host] {
    for (ModalRoute* route : host->modalRoutes()) {
      if (route->isAnimating() || route->isClosing()) return false;
    }
    QWidget* toast = GlassNotification::current();
    // A toast counts as still animating for as long as it carries a graphics effect.
    return !toast || !toast->graphicsEffect();
  });
}
