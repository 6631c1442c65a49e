#pragma once

// Tells views that a user's review state on this computer has changed (a
// grade, a card added or removed, a merge with the service's cards), so
// that counts read from it, such as the due badge, can be read again.

#include <QObject>
#include <QString>

class ReviewStateEvents : public QObject {
  Q_OBJECT
 public:
  static ReviewStateEvents& instance();
  void notifyChanged(const QString& userId) { Q_EMIT changed(userId); }

 Q_SIGNALS:
  void changed(const QString& userId);
};
