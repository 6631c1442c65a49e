#pragma once

// Starting a program detached from the application (the downloaded
// installer). Production starts it with QProcess::startDetached; tests install
// the recording launcher, which starts nothing.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // True when the program was started. Arguments are passed as a list, never
  // through a shell.
  virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;

  static ProcessLauncher& instance();
  static void setInstance(std::unique_ptr<ProcessLauncher> launcher);
};

class QProcessLauncher : public ProcessLauncher {
 public:
  bool startDetached(const QString& program, const QStringList& arguments) override;
};

class RecordingProcessLauncher : public ProcessLauncher {
 public:
  struct Launch {
    QString program;
    QStringList arguments;
  };
  bool startDetached(const QString& program, const QStringList& arguments) override;

  QList<Launch> launches;
  bool succeed = true;  // what startDetached answers
};
