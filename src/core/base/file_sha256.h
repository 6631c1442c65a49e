#pragma once

// SHA-256 of a file's bytes, read in large blocks. Uses OpenSSL's digest,
// which takes the processor's SHA instructions where they exist; Qt's own
// implementation runs at about half the speed of `sha256sum`.

#include <QByteArray>
#include <QString>

#include <optional>

// Lower-case hexadecimal digest, or nothing when the file cannot be read.
std::optional<QByteArray> sha256HexOfFile(const QString& path);
