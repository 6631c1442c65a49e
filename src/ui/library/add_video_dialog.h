#pragma once

// Adding video files from the disk to the library: pick any number of video
// files, register them with the service one after another while a progress
// dialog covers the calling view, and report the outcome in one
// notification.

#include "ui/kit/app_dialog.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

class TextView;

// "Registering videos": a spinner and the number of files. It has no close
// button and no actions; only the end of the registrations closes it.
class RegistrationProgressDialog final : public AppDialog {
  Q_OBJECT

 public:
  explicit RegistrationProgressDialog(int count, QWidget* parent = nullptr);

  int count() const { return m_count; }
  TextView* progressView() const { return m_text; }
  // "Registering 1 video...", "Registering 3 videos...".
  static QString progressText(int count);

 private:
  int m_count;
  TextView* m_text = nullptr;
};

class AddVideoDialog final {
 public:
  static inline const QStringList kExtensions{QStringLiteral("mp4"),  QStringLiteral("mkv"),
                                              QStringLiteral("avi"),  QStringLiteral("mov"),
                                              QStringLiteral("webm"), QStringLiteral("flv")};

  // Never raises. `context` is the calling view; once it is gone nothing is
  // shown over it any more (the registrations still finish, and the
  // progress dialog still closes).
  static QCoro::Task<void> showAndRegister(QWidget* context, QString folderId);
};
