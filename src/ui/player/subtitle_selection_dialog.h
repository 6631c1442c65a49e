#pragma once

// The "Add Subtitles" dialog of the player: the subtitle tracks embedded in
// a local video, of which one is extracted on a tap, and the upload of a
// subtitle file the user picks. Either way the text is stored on the
// service and the dialog closes with a result that tells the player to load
// the transcripts again. Tests may answer it through the seam.

#include "core/library/video.h"
#include "core/net/create_once.h"
#include "ui/kit/app_dialog.h"
#include "ui/player/subtitle_selection.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QVBoxLayout;
class SubtitleSelectionModel;

class SubtitleSelectionDialog final : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SubtitleSelectionDialog)

 public:
  using ShowFunction =
      std::function<DialogTask<std::optional<SubtitleSelectionResult>>(QWidget*, Video, bool, bool, HeldIds)>;

  // `heldTranscripts`: the ids of the video's transcripts the player shows
  // from; an upload whose answer is lost is never taken for one of them.
  SubtitleSelectionDialog(Video video, bool replace, bool hasExisting, HeldIds heldTranscripts,
                          QWidget* parent = nullptr);
  ~SubtitleSelectionDialog() override;

  SubtitleSelectionModel& model() { return *m_model; }

  // Not dismissed by a click outside. Completes once the dialog is gone.
  static DialogTask<std::optional<SubtitleSelectionResult>> show(QWidget* context, Video video, bool replace,
                                                                 bool hasExisting, HeldIds heldTranscripts);
  // Replaces what show() does; an empty function restores the dialog.
  static void setShowForTesting(ShowFunction function);

 private:
  void refresh();
  QWidget* buildChooser();
  QWidget* buildProcessing();
  QWidget* buildTrackCard(int position);

  SubtitleSelectionModel* m_model;
  QVBoxLayout* m_holder;
  QWidget* m_view = nullptr;
};
