/*
 * Builds a random UUID text from 16 bytes, fixing the version and variant bits before writing them
 * as hex.
 */
#include "core/base/client_event_id.h"

#include <QRandomGenerator>

#include <array>

QString generateClientEventId() {
  std::array<quint8, 16> bytes{};
  for (auto& b : bytes) b = static_cast<quint8>(QRandomGenerator::system()->bounded(256));
  // Keeps the low four bits and sets the version: 0xAB becomes 0x4B.
  bytes[6] = static_cast<quint8>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<quint8>((bytes[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789abcdef";
  QString out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += QLatin1Char('-');
    out += QLatin1Char(hex[bytes[i] >> 4]);
    out += QLatin1Char(hex[bytes[i] & 0x0F]);
  }
  return out;
}
