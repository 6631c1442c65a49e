/*
 * Builds the top-level window around an overlay host that fills it, and passes the root view on to
 * that host.
 */
#include "ui/app/main_window.h"

#include "ui/kit/overlay_host.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("main-window"));
  setWindowTitle(QStringLiteral("Quorvane"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_overlayHost = new OverlayHost(this);
  layout->addWidget(m_overlayHost);

  QSize size(kDefaultWidth, kDefaultHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    // Shrunk before the move, since centring uses the final size: 1280 x 800 on a 1024 x 768 work
    // area becomes 1024 x 768.
    size = size.boundedTo(available.size());
    move(available.center() - QPoint(size.width() / 2, size.height() / 2));
  }
  resize(size);
}

void MainWindow::setContent(QWidget* root) { m_overlayHost->setPages(root); }
