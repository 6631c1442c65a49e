#pragma once

// Where files that the application removes from the user's disk go: the
// platform's recycle bin, so that a mistaken removal can be undone.
// Production uses the system's bin; tests install a folder of their own.
// Implementations may be called from a worker thread.

#include <QString>

#include <memory>

class RecycleBin {
 public:
  virtual ~RecycleBin() = default;
  // True when the file now lies in the bin; false leaves it where it was
  // (no bin on this system, or the move failed).
  virtual bool moveToTrash(const QString& path) = 0;

  static RecycleBin& instance();
  static void setInstance(std::unique_ptr<RecycleBin> bin);
};

class SystemRecycleBin final : public RecycleBin {
 public:
  bool moveToTrash(const QString& path) override;
};

// Moves files into one folder, keeping their names unique there.
class FolderRecycleBin final : public RecycleBin {
 public:
  explicit FolderRecycleBin(QString folder);
  bool moveToTrash(const QString& path) override;
  const QString& folder() const { return m_folder; }

 private:
  QString m_folder;
};
