#pragma once

// A QString path as a std::filesystem path without going through the
// process's narrow locale (UTF-8 on every platform).

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <string>

inline std::filesystem::path toFsPath(const QString& path) {
  const QByteArray utf8 = path.toUtf8();
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()),
                                             static_cast<std::size_t>(utf8.size())));
}

inline QString fromFsPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}
