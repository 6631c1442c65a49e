#pragma once

// The set-up of tests of the workspace: a signed-in environment with a
// workspace folder, a recycle bin and the library's workspace bridge
// installed, and the log lines written meanwhile. A test class derives from
// it beside QObject and calls setUp from init() and tearDown from cleanup().

#include "core/workspace/workspace_service.h"
#include "support/core/test_env.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct FolderSeed {
  QString id;
  QString title;
  QString parent;  // "" at the top level
  QString scope = QStringLiteral("local");
};

struct VideoSeed {
  QString id;
  QString title;
  QString folder;  // "" at the top level
  QString ref;     // "{S}" stands for the sources folder outside the workspace
  QString type = QStringLiteral("local");
};

// Writes a file, making its directories; the path, or "" on failure.
QString writeFile(const QString& path, const QByteArray& bytes = "video bytes");
// "x/" makes an empty directory below `base`, anything else a file.
void makeEntry(const QString& base, const QString& entry);
// Every file and directory below `root` ("dir/" for a directory, also for a
// link to one, which is not followed), sorted.
QStringList entriesBelow(const QString& root);

class WorkspaceFixture {
 protected:
  // `rootName`: the workspace folder inside the environment's temporary
  // folder, chosen by the signed-in learner.
  void setUp(const QString& rootName);
  void tearDown();
  // Makes `path` the workspace folder of `account`.
  void setWorkspace(const QString& path) const;

  // The signed-in learner's library on the service is replaced by these.
  void seedLibrary(const QList<FolderSeed>& folders, const QList<VideoSeed>& videos);
  // The storage reference the service holds for a video ("/" separators).
  std::optional<QString> storageRefOnService(const QString& videoId);

  std::unique_ptr<TestEnv> env;
  // The account signed in; the library's workspace steps work in its folder.
  QString account;
  // The workspace service of that account.
  WorkspaceService workspace{QString()};
  QString root;
  QString bin;
  QString sources;
  QStringList logged;
};
