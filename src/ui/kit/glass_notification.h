#pragma once

// The toast of the application: one frosted notification at the top right
// of the window. A new toast replaces the one shown at once; a zero duration
// keeps it until its close button or action is pressed.
//
//   GlassNotification::show(this, tr("Saved"), {.type = GlassNotificationType::success});

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

enum class GlassNotificationType { success, error, warning, info };

struct GlassNotificationOptions {
  GlassNotificationType type = GlassNotificationType::info;
  std::chrono::milliseconds duration = std::chrono::seconds(3);
  QString actionLabel;
  std::function<void()> onAction;  // the action button shows only with both
};

class GlassNotification {
 public:
  // Shows a toast in the overlay host of `context`; nothing when there is none.
  static void show(QWidget* context, const QString& message, GlassNotificationOptions options = {});
  static void show(QWidget* context, const QString& message, GlassNotificationType type) {
    show(context, message, GlassNotificationOptions{.type = type});
  }

  // The toast now shown (entering, resting or leaving), or nullptr.
  static QWidget* current();

  static QColor accentOf(GlassNotificationType type);
  static QString iconOf(GlassNotificationType type);
};
