/*
 * Implements the platform interfaces with Qt's desktop services, clipboard and application state.
 */
#include "ui/app/desktop_platform.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

bool DesktopUrlLauncher::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

std::optional<QString> DesktopClipboard::readText() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return std::nullopt;
  const QString text = clipboard->text();
  // An empty clipboard and one without text both come back as no value.
  if (text.isEmpty()) return std::nullopt;
  return text;
}

bool DesktopClipboard::writeText(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(text);
  // The platform may refuse silently (no owner on a bare X session): read back.
  return clipboard->text() == text;
}

// Starting from the current state keeps a later report of the same state from counting as a
// return.
DesktopAppLifecycle::DesktopAppLifecycle() : m_state(QGuiApplication::applicationState()) {
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          &DesktopAppLifecycle::applicationStateChanged);
}

void DesktopAppLifecycle::applicationStateChanged(Qt::ApplicationState state) {
  const bool returned = state == Qt::ApplicationActive && m_state != Qt::ApplicationActive;
  // Stored before the signal, so a report arriving while resumed is being handled compares with
  // the new state.
  m_state = state;
  if (returned) Q_EMIT resumed();
}
