#pragma once

// The temporary files a workspace copy writes before it renames them over
// their target: ".copying-" and eight hexadecimal digits, in the target's
// directory. A copy cut short (the application killed, the computer turned
// off) leaves its file, as large as the video, where nothing lists it and
// where it keeps the directory from being removed with its folder. The next
// copy into that directory and the next sync remove such a file at once
// (not to the recycle bin: it is no one's video, only part of a file that
// still lies at its source), unless a copy of this run is writing it.
// Blocking: used on worker threads, from any number at once.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace workspace_partial_copies {

// A name of the form copies write.
bool isPartialCopyName(const QString& fileName);

// A new temporary file name in `directory`, known as being written from
// construction until destruction.
class Writing final {
 public:
  explicit Writing(const QString& directory);
  ~Writing();
  Q_DISABLE_COPY_MOVE(Writing)

  const QString& path() const { return m_path; }

 private:
  QString m_path;
};

// Removes each of `paths` that has a partial copy's name, is a regular file
// (not a link) and is not being written by a copy of this run; gives the
// paths removed.
QStringList removeLeftovers(const QStringList& paths);

// The same for the partial copies directly in `directory`.
QStringList removeLeftoversIn(const QString& directory);

}  // namespace workspace_partial_copies
