#pragma once

// The "Add Subtitles" dialog of the player. Until the dialog with its track
// list and file upload is built, show() opens a plain dialog that offers
// "Skip" (or "Cancel" when the video already has lines), so the player's two
// roads into it (no transcript, the header's add-or-replace button) work and
// are testable now. Tests answer it through the seam.

#include "core/library/video.h"
#include "ui/player/subtitle_selection.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

class SubtitleSelectionDialog {
 public:
  using ShowFunction =
      std::function<QCoro::Task<std::optional<SubtitleSelectionResult>>(QWidget*, Video, bool, bool)>;

  // Not dismissed by a click outside. With `hasExisting` the secondary
  // button reads "Cancel" and gives no result, else "Skip".
  static QCoro::Task<std::optional<SubtitleSelectionResult>> show(QWidget* context, Video video, bool replace,
                                                                  bool hasExisting);
  // Replaces what show() does; an empty function restores the dialog.
  static void setShowForTesting(ShowFunction function);
};
