#pragma once

// A file chosen in a file dialog: its name with extension and its URI. Kept
// as a value so that callers can hold and copy the results of a pick.

#include <QString>
#include <QUrl>

#include <optional>

class PlatformFile {
 public:
  PlatformFile(QString name, QUrl uri, QString kind = QStringLiteral("PlatformFile"));

  const QString& name() const { return m_name; }
  const QUrl& uri() const { return m_uri; }
  // The file-system path of a "file" URI; nothing for any other scheme.
  std::optional<QString> path() const;

  bool operator==(const PlatformFile& other) const { return m_name == other.m_name && m_uri == other.m_uri; }
  QString toString() const;

  // A file on the local disk, as Qt's dialogs give it.
  static PlatformFile fromLocalPath(const QString& path);

 private:
  QString m_name;
  QUrl m_uri;
  QString m_kind;
};

// A file record made from a path that the Windows dialog returned; its name
// and URI follow Windows path rules whatever platform reads it.
class WindowsPlatformFile : public PlatformFile {
 public:
  // Throws std::invalid_argument for an empty path.
  explicit WindowsPlatformFile(const QString& path);
};
