/*
 * Finds the subtitle tracks of a local video and stores a chosen subtitle on the service, either
 * extracted from a track or read from a picked file. The public calls launch coroutines in one
 * task scope. These move the flags and messages the dialog draws from and emit changed after each
 * step. Both ways fill a NewSubtitle, hand it to createSubtitle() and emit finished only when that
 * succeeds. Failures take different routes: detection only logs, extraction sets the error
 * message, and an upload sends notify.
 */
#include "ui/player/subtitle_selection_model.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/media_tools/media_tools.h"
#include "core/media_tools/tool_runner.h"
#include "ui/pickers/file_picker.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <exception>
#include <string>
#include <utility>

namespace {

// Keeps a missing or non-string value (nullopt) apart from an empty string, which lets callers
// choose a default with value_or().
std::optional<QString> textOf(const Json& track, const char* key) {
  if (!track.is_object()) return std::nullopt;
  const auto it = track.find(key);
  if (it == track.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

// Asked both when a card is drawn and again before extraction, so the look of a card and what a
// tap does follow the same rule.
bool SubtitleTrackSelector::isImageBasedSubtitle(const QString& codec) {
  return MediaTools::isImageBasedSubtitleCodec(codec);
}

SubtitleSelectionModel::SubtitleSelectionModel(Video video, bool replace, bool hasExisting,
                                               HeldIds heldTranscripts, QObject* parent)
    : QObject(parent),
      m_video(std::move(video)),
      m_replace(replace),
      m_hasExisting(hasExisting),
      m_heldTranscripts(std::move(heldTranscripts)) {}

void SubtitleSelectionModel::start() {
  m_tasks.launch(_detectEmbeddedTracks(), QStringLiteral("detect subtitle tracks"));
}

// Emits only on a real change. Steps that alter several fields write them directly instead and
// emit changed once at the end.
void SubtitleSelectionModel::set(bool& flag, bool value) {
  if (flag == value) return;
  flag = value;
  Q_EMIT changed();
}

QString SubtitleSelectionModel::secondaryLabel() const {
  return m_hasExisting ? QStringLiteral("Cancel") : QStringLiteral("Skip");
}

// Ignored while busy, because finished closes the dialog and would do so in the middle of a
// running step. The two outcomes match secondaryLabel(): Cancel gives no result, Skip gives an
// explicit one.
void SubtitleSelectionModel::pressSecondary() {
  if (isBusy()) return;
  if (m_hasExisting) {
    Q_EMIT finished(std::nullopt);
  } else {
    Q_EMIT finished(SubtitleSelectionResult{SubtitleSelectionType::skip});
  }
}

// Ignores case, so "WEBVTT" gives "WebVTT". An extension outside the list gives "unknown" and does
// not stop the upload.
QString SubtitleSelectionModel::_mapExtensionToFormat(const QString& extension) {
  const QString lower = extension.toLower();
  if (lower == QLatin1String("srt")) return QStringLiteral("SRT");
  if (lower == QLatin1String("vtt") || lower == QLatin1String("webvtt")) return QStringLiteral("WebVTT");
  if (lower == QLatin1String("ass") || lower == QLatin1String("ssa")) return QStringLiteral("ASS");
  return QStringLiteral("unknown");
}

// Takes codec names as well as extensions, so "subrip" gives "SRT". Anything else, such as
// "mov_text", gives nullopt and leaves the default to the caller.
std::optional<QString> SubtitleSelectionModel::_mapCodecToFormat(const QString& codec) {
  const QString lower = codec.toLower();
  if (lower == QLatin1String("srt") || lower == QLatin1String("subrip")) return QStringLiteral("SRT");
  if (lower == QLatin1String("vtt") || lower == QLatin1String("webvtt")) return QStringLiteral("WebVTT");
  if (lower == QLatin1String("ass") || lower == QLatin1String("ssa")) return QStringLiteral("ASS");
  return std::nullopt;
}

QString SubtitleSelectionModel::readSubtitleFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw AppException(
        QStringLiteral("Cannot read %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  // Bad bytes are refused, not replaced: the service would keep the damage.
  QStringDecoder decoder(QStringDecoder::Utf8);
  // The type must be spelled out as QString: the decoder returns a lazy object that decodes on
  // conversion, and hasError() tells nothing about these bytes before that.
  QString text = decoder(bytes);
  if (decoder.hasError()) throw AppException(QStringLiteral("The file is not valid UTF-8 text."));
  return text;
}

// Any way out ends the detecting state. On an error the track list stays as it was and the user
// sees no error text, since the upload remains possible.
QCoro::Task<void> SubtitleSelectionModel::_detectEmbeddedTracks() {
  try {
    if (!m_video.isLocal()) {
      set(m_isDetecting, false);
      co_return;
    }
    const std::optional<QString> path = co_await m_tasks.guarded(m_video.getResolvedFilePath());
    if (!path || !QFileInfo(*path).isFile()) {
      set(m_isDetecting, false);
      co_return;
    }
    m_tracks = co_await m_tasks.guarded(m_service.detectSubtitleTracks(*path));
    // Written directly, not through set(), so that changed is emitted for the new tracks whatever
    // the flag was before.
    m_isDetecting = false;
    Q_EMIT changed();
  } catch (const std::exception& e) {
    media_console::print(QStringLiteral("Error detecting subtitle tracks: ") + exceptionText(e));
    set(m_isDetecting, false);
  }
}

// Works in two stages: extracting, with the chooser still shown, then processing, while the
// service stores the text. A failure in either returns to the chooser with an error message.
QCoro::Task<void> SubtitleSelectionModel::_extractAndSaveSubtitle(int position) {
  if (!m_video.isLocal() || position < 0 || position >= m_tracks.size() || isBusy()) co_return;
  // A copy, so the track's codec and language stay the same across the awaits below.
  const Json track = m_tracks[position];
  if (SubtitleTrackSelector::isImageBasedSubtitle(textOf(track, "codec").value_or(QString()))) co_return;
  m_isExtracting = true;
  m_errorMessage.reset();
  Q_EMIT changed();
  NewSubtitle subtitle;
  try {
    const std::optional<QString> path = co_await m_tasks.guarded(m_video.getResolvedFilePath());
    if (!path) throw PlainError(QStringLiteral("Failed to resolve video file path"));
    if (!QFileInfo(*path).isFile()) throw PlainError(QStringLiteral("Video file not found"));
    const Json result = co_await m_tasks.guarded(m_service.extractSubtitleLocally(position, *path));
    // Only a JSON true counts as success; a missing key or the string "true" is a failure. A
    // result that is no object makes value() throw, which the handler below catches as well.
    if (result.value("subtitle_extracted", Json(false)) != Json(true)) {
      throw PlainError(textOf(result, "error").value_or(QStringLiteral("Failed to extract subtitle")));
    }
    subtitle.content = textOf(result, "subtitle_data").value_or(QString());
    std::optional<QString> format;
    // A format named by the result wins even if it maps to nothing: the track's codec is consulted
    // only when the result names none.
    if (const auto given = textOf(result, "subtitle_format")) {
      format = _mapCodecToFormat(*given);
    } else if (const auto codec = textOf(track, "codec"); codec && !codec->isEmpty()) {
      format = _mapCodecToFormat(*codec);
    }
    subtitle.format = format.value_or(QStringLiteral("unknown"));
    subtitle.language = textOf(track, "language").value_or(QStringLiteral("en"));
    // The made-up file name needs an extension that fits the format: "WebVTT" gives
    // "subtitle.vtt", "ASS" gives "subtitle.ass", and "unknown" falls back to "subtitle.srt".
    const QString extension = subtitle.format == QLatin1String("unknown")  ? QStringLiteral("srt")
                              : subtitle.format == QLatin1String("WebVTT") ? QStringLiteral("vtt")
                                                                           : subtitle.format.toLower();
    subtitle.fileName = QStringLiteral("subtitle.") + extension;
    subtitle.videoId = m_video.id;
  } catch (const std::exception& e) {
    const QString text = exceptionText(e);
    media_console::print(QStringLiteral("Error extracting subtitle: ") + text);
    m_errorMessage = text;
    m_isExtracting = false;
    Q_EMIT changed();
    co_return;
  }
  // Both flags switch before the single changed, so the dialog goes straight to the processing
  // view without drawing an idle chooser in between.
  m_isExtracting = false;
  m_isProcessing = true;
  m_processingMessage = kProcessingMessage;
  Q_EMIT changed();
  try {
    co_await m_tasks.guarded(m_service.createSubtitle(std::move(subtitle), m_heldTranscripts));
  } catch (const std::exception& e) {
    m_isProcessing = false;
    m_errorMessage = QStringLiteral("Failed to process subtitle: ") + exceptionText(e);
    Q_EMIT changed();
    co_return;
  }
  m_isProcessing = false;
  Q_EMIT changed();
  // Emitted last, since it closes the dialog.
  Q_EMIT finished(SubtitleSelectionResult{SubtitleSelectionType::extracted});
}

QCoro::Task<void> SubtitleSelectionModel::_uploadSubtitleFile() {
  if (isBusy()) co_return;
  NewSubtitle subtitle;
  try {
    auto picking =
        FilePicker::pickFile(FileType::custom, QStringList{QStringLiteral("srt"), QStringLiteral("vtt"),
                                                           QStringLiteral("ass"), QStringLiteral("ssa")});
    const std::optional<PlatformFile> picked = co_await m_tasks.guarded(std::move(picking));
    const std::optional<QString> path = picked ? picked->path() : std::nullopt;
    // Covers a cancelled pick and a picked file without a path; both end quietly with the chooser
    // unchanged.
    if (!path) co_return;
    subtitle.content = readSubtitleFile(*path);
    const qsizetype dot = path->lastIndexOf(QLatin1Char('.'));
    // Takes the part after the last dot: "film.en.SRT" gives "srt" and so "SRT". Without a dot the
    // whole path is looked up and normally ends as "unknown".
    subtitle.format = _mapExtensionToFormat(dot >= 0 ? path->mid(dot + 1).toLower() : *path);
    // The name after the last separator of either platform.
    subtitle.fileName = QFileInfo(*path).fileName();
    subtitle.language = QStringLiteral("en");
    subtitle.videoId = m_video.id;
  } catch (const std::exception& e) {
    const QString text = exceptionText(e);
    media_console::print(QStringLiteral("Error uploading subtitle: ") + text);
    Q_EMIT notify(QStringLiteral("Failed to upload subtitle: ") + text);
    co_return;
  }
  // Set only once the file has been read, so the chooser stays up while the picker is open.
  m_isProcessing = true;
  m_processingMessage = kProcessingMessage;
  Q_EMIT changed();
  try {
    co_await m_tasks.guarded(m_service.createSubtitle(std::move(subtitle), m_heldTranscripts));
  } catch (const std::exception& e) {
    m_isProcessing = false;
    // The chooser is restored first, then the notification is shown over it.
    Q_EMIT changed();
    Q_EMIT notify(QStringLiteral("Failed to process subtitle: ") + exceptionText(e));
    co_return;
  }
  m_isProcessing = false;
  Q_EMIT changed();
  Q_EMIT finished(SubtitleSelectionResult{SubtitleSelectionType::uploaded});
}

void SubtitleSelectionModel::extract(int position) {
  m_tasks.launch(_extractAndSaveSubtitle(position), QStringLiteral("extract subtitle"));
}

void SubtitleSelectionModel::upload() {
  m_tasks.launch(_uploadSubtitleFile(), QStringLiteral("upload subtitle"));
}
