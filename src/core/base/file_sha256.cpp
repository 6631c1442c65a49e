/*
 * Streams a file through OpenSSL's digest in 1 MiB blocks, so memory use stays constant whatever
 * the file size; a failed step gives nullopt, never a partial digest.
 */
#include "core/base/file_sha256.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

std::optional<QByteArray> sha256HexOfFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 read = file.read(block.data(), block.size());
    // A negative count is a read error and zero is the end, so an empty file still yields a
    // digest.
    if (read < 0) return std::nullopt;
    if (read == 0) break;
    if (EVP_DigestUpdate(context.get(), block.constData(), static_cast<size_t>(read)) != 1)
      return std::nullopt;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
  return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex();
}
