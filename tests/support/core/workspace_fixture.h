#pragma once

// The set-up of tests of the workspace: a signed-in environment with a
// workspace folder, a recycle bin and the library's workspace bridge
// installed, and the log lines written meanwhile. A test class derives from
// it beside QObject and calls setUp from init() and tearDown from cleanup().

#include "support/core/test_env.h"

#include <QString>
#include <QStringList>

#include <memory>

class WorkspaceFixture {
 protected:
  // `rootName`: the workspace folder inside the environment's temporary folder.
  void setUp(const QString& rootName);
  void tearDown();
  static void setWorkspace(const QString& path);

  std::unique_ptr<TestEnv> env;
  QString root;
  QString bin;
  QString sources;
  QStringList logged;
};
