/*
 * Builds the name and URI of a picked file from its path, with Qt's rules for local files and the
 * Windows rules of file_dialog for WindowsPlatformFile, and turns a file URI back into a native
 * path.
 */
#include "ui/pickers/platform_file.h"

#include "ui/pickers/file_dialog_text.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

PlatformFile::PlatformFile(QString name, QUrl uri, QString kind)
    : m_name(std::move(name)), m_uri(std::move(uri)), m_kind(std::move(kind)) {}

std::optional<QString> PlatformFile::path() const {
  if (m_uri.scheme() != QLatin1String("file")) return std::nullopt;
  return QDir::toNativeSeparators(m_uri.toLocalFile());
}

QString PlatformFile::toString() const {
  return m_kind + QStringLiteral("(name: ") + m_name + QStringLiteral(", uri: ") + m_uri.toString() +
         QLatin1Char(')');
}

PlatformFile PlatformFile::fromLocalPath(const QString& path) {
  return PlatformFile(QFileInfo(path).fileName(), QUrl::fromLocalFile(path));
}

namespace {
// Returns its argument, so the check can sit in the base-class initializer, where no statement
// fits.
const QString& nonEmpty(const QString& path) {
  if (path.isEmpty()) throw std::invalid_argument("path cannot be empty when creating WindowsPlatformFile");
  return path;
}
}  // namespace

WindowsPlatformFile::WindowsPlatformFile(const QString& path)
    : PlatformFile(file_dialog::windowsPathFileName(nonEmpty(path)), file_dialog::windowsPathToFileUrl(path),
                   QStringLiteral("WindowsPlatformFile")) {}
