#pragma once

// The state of the "Add Subtitles" dialog without widgets: the tracks
// embedded in a local video, extracting one of them or uploading a picked
// subtitle file to the service, and the result the dialog closes with.

#include "core/base/async.h"
#include "core/base/json.h"
#include "core/library/video.h"
#include "core/library/video_service.h"
#include "ui/player/subtitle_selection.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class SubtitleTrackSelector {
 public:
  // Tracks of pictures, not text: they cannot be extracted.
  static bool isImageBasedSubtitle(const QString& codec);
};

class SubtitleSelectionModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SubtitleSelectionModel)

 public:
  static inline const QString kProcessingMessage = QStringLiteral("Processing and merging subtitles...");

  // `heldTranscripts`: the ids of the video's transcripts as the player
  // last read them; none of them can be the one an upload made.
  SubtitleSelectionModel(Video video, bool replace, bool hasExisting, HeldIds heldTranscripts,
                         QObject* parent = nullptr);

  // Starts the detection of the embedded tracks.
  void start();

  QCoro::Task<void> _detectEmbeddedTracks();
  QCoro::Task<void> _extractAndSaveSubtitle(int position);
  QCoro::Task<void> _uploadSubtitleFile();
  // Fire-and-forget forms for the view's taps.
  void extract(int position);
  void upload();
  // "Cancel" (no result) with lines already there, else "Skip".
  void pressSecondary();

  static QString _mapExtensionToFormat(const QString& extension);
  static std::optional<QString> _mapCodecToFormat(const QString& codec);
  // The text of a picked file; throws when it is missing, unreadable or
  // not UTF-8.
  static QString readSubtitleFile(const QString& path);

  const Video& video() const { return m_video; }
  bool replace() const { return m_replace; }
  bool hasExisting() const { return m_hasExisting; }
  const QList<Json>& tracks() const { return m_tracks; }
  bool isDetecting() const { return m_isDetecting; }
  bool isExtracting() const { return m_isExtracting; }
  bool isProcessing() const { return m_isProcessing; }
  const std::optional<QString>& errorMessage() const { return m_errorMessage; }
  const QString& processingMessage() const { return m_processingMessage; }
  // The footer's buttons and the track cards take taps.
  bool isBusy() const { return m_isExtracting || m_isProcessing; }
  QString secondaryLabel() const;

 Q_SIGNALS:
  void changed();
  // An error notification.
  void notify(const QString& message);
  // The dialog closes with this result (none: "Cancel").
  void finished(std::optional<SubtitleSelectionResult> result);

 private:
  void set(bool& flag, bool value);

  VideoService m_service;
  Video m_video;
  bool m_replace;
  bool m_hasExisting;
  HeldIds m_heldTranscripts;
  QList<Json> m_tracks;
  bool m_isDetecting = true;
  bool m_isExtracting = false;
  bool m_isProcessing = false;
  std::optional<QString> m_errorMessage;
  QString m_processingMessage;
  TaskScope m_tasks{QStringLiteral("SubtitleSelectionDialog")};
};
