/*
 * Turns the dialog's answer into its text form; skip leaves the switch, so a value outside the
 * enum reads as skip too.
 */
#include "ui/player/subtitle_selection.h"

QString subtitleSelectionTypeText(SubtitleSelectionType type) {
  switch (type) {
    case SubtitleSelectionType::uploaded:
      return QStringLiteral("SubtitleSelectionType.uploaded");
    case SubtitleSelectionType::extracted:
      return QStringLiteral("SubtitleSelectionType.extracted");
    case SubtitleSelectionType::skip:
      break;
  }
  return QStringLiteral("SubtitleSelectionType.skip");
}
