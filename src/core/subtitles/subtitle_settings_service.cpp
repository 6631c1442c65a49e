/*
 * Maps the subtitle sizes to names and pixels, and keeps the chosen one in the preference store
 * under its name. Writing and reading share one name function, so a stored name reads back as the
 * same size; anything else reads as medium.
 */
#include "core/subtitles/subtitle_settings_service.h"

#include "core/base/exceptions.h"
#include "core/platform/key_value_store.h"

QString subtitleFontSizeName(SubtitleFontSize size) {
  switch (size) {
    case SubtitleFontSize::small:
      return QStringLiteral("small");
    case SubtitleFontSize::medium:
      return QStringLiteral("medium");
    case SubtitleFontSize::large:
      return QStringLiteral("large");
  }
  // Reached only by a value outside the enumerators, which is treated as medium here and in the
  // pixel sizes.
  return QStringLiteral("medium");
}

std::optional<SubtitleFontSize> subtitleFontSizeFromName(const QString& name) {
  for (auto size : {SubtitleFontSize::small, SubtitleFontSize::medium, SubtitleFontSize::large}) {
    if (subtitleFontSizeName(size) == name) return size;
  }
  return std::nullopt;
}

int subtitleFontPixelSize(SubtitleFontSize size) {
  switch (size) {
    case SubtitleFontSize::small:
      return 14;
    case SubtitleFontSize::medium:
      return 16;
    case SubtitleFontSize::large:
      return 18;
  }
  return 16;
}

// Not the stored form: "SubtitleFontSize.large" in the store would read back as medium.
QString toString(SubtitleFontSize size) {
  return QStringLiteral("SubtitleFontSize.") + subtitleFontSizeName(size);
}

QCoro::Task<SubtitleFontSize> SubtitleSettingsService::getFontSize() const {
  const std::optional<QString> stored = KeyValueStore::instance().getString(QLatin1String(kFontSizeKey));
  if (!stored) co_return SubtitleFontSize::medium;
  // An unknown name gives the same size as a missing entry, without an error.
  co_return subtitleFontSizeFromName(*stored).value_or(SubtitleFontSize::medium);
}

QCoro::Task<void> SubtitleSettingsService::setFontSize(SubtitleFontSize size) const {
  if (!KeyValueStore::instance().trySetString(QLatin1String(kFontSizeKey), subtitleFontSizeName(size)))
    throw AppException(QStringLiteral("Could not save the subtitle size"));
  co_return;
}
