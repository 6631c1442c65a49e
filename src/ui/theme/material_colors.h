#pragma once

// Shades of the Material Design palette that views name by their palette
// name (the subtitle panel's chips, the part-of-speech colours), and the
// part-of-speech table that the subtitle panel and the dependency tree share.

#include <QColor>
#include <QString>

#include <optional>

namespace MaterialColors {

inline QColor blueAccent() { return QColor::fromRgb(0xFF448AFF); }
inline QColor blueAccent100() { return QColor::fromRgb(0xFF82B1FF); }
inline QColor grey300() { return QColor::fromRgb(0xFFE0E0E0); }
inline QColor tealAccent() { return QColor::fromRgb(0xFF64FFDA); }
inline QColor grey() { return QColor::fromRgb(0xFF9E9E9E); }
inline QColor grey400() { return QColor::fromRgb(0xFFBDBDBD); }
inline QColor grey600() { return QColor::fromRgb(0xFF757575); }
inline QColor orange() { return QColor::fromRgb(0xFFFF9800); }
inline QColor red() { return QColor::fromRgb(0xFFF44336); }
inline QColor green() { return QColor::fromRgb(0xFF4CAF50); }

}  // namespace MaterialColors

// The colour of a universal part-of-speech tag, compared exactly as stored:
// eleven tags have one, every other tag (and a token without one) none.
std::optional<QColor> partOfSpeechColor(const std::optional<QString>& upos);
