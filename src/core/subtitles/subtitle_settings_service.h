#pragma once

// The subtitle size the user chose, kept in the preference store.

#include <QCoroTask>
#include <QString>

#include <optional>

enum class SubtitleFontSize { small, medium, large };

// "small", "medium", "large".
QString subtitleFontSizeName(SubtitleFontSize size);
// The value of exactly that name (case matters), or nullopt.
std::optional<SubtitleFontSize> subtitleFontSizeFromName(const QString& name);
// Logical pixels the subtitle text is drawn at: 14, 16, 18.
int subtitleFontPixelSize(SubtitleFontSize size);
// "SubtitleFontSize.<name>".
QString toString(SubtitleFontSize size);

// Holds nothing; each call reaches the preference store anew. A write the
// store refuses fails the call.
class SubtitleSettingsService {
 public:
  static constexpr const char* kFontSizeKey = "subtitle_font_size";

  // Medium when nothing usable is stored.
  QCoro::Task<SubtitleFontSize> getFontSize() const;
  // Completes once the name is written; throws AppException when refused.
  QCoro::Task<void> setFontSize(SubtitleFontSize size) const;
};
