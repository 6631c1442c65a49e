/*
 * Holds the entries of a lesson post and carries them through picking files, preparing a
 * thumbnail, uploading and posting. The longer steps run as coroutines, which change the fields
 * after a wait and announce it with changed. Two counters guard against answers that come too
 * late: one numbers thumbnail requests, the other counts edits to what would be sent. A submit
 * reuses an upload that still matches the entries, sends the video when there is none, and then
 * posts; if the post fails, the next submit can skip the upload. An edit to the entries therefore
 * has to call forgetUpload().
 */
#include "ui/studio/create_post_dialog_model.h"

#include "core/auth/auth_provider.h"
#include "core/base/exceptions.h"
#include "core/library/kept_lesson_uploads.h"
#include "ui/kit/text_controller.h"
#include "ui/pickers/file_picker.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QCoro::Task<std::optional<PlatformFile>> pickWithDialog(FileType type,
                                                        std::optional<QStringList> extensions) {
  return FilePicker::pickFile(type, std::move(extensions));
}

QCoro::Task<std::optional<QString>> firstNonBlackFrame(QString videoFile) {
  const VideoService videos;
  return videos.extractFirstNonBlackThumbnail(std::move(videoFile));
}

// Fills each seam on its own, so a caller can replace one and keep the default of the other.
CreatePostDialogModel::Seams withDefaults(CreatePostDialogModel::Seams seams) {
  if (!seams.pickFile) seams.pickFile = &pickWithDialog;
  if (!seams.extractFrame) seams.extractFrame = &firstNonBlackFrame;
  return seams;
}

}  // namespace

CreatePostDialogModel::CreatePostDialogModel(QList<TeacherFolder> collections,
                                             std::optional<QString> collectionId, Seams seams,
                                             QObject* parent)
    : QObject(parent),
      m_seams(withDefaults(std::move(seams))),
      m_titleController(new TextController(this)),
      m_descriptionController(new TextController(this)),
      m_languageController(new TextController(this)) {
  // Set before the signals are connected, so the default does not count as an edit.
  m_languageController->setText(QStringLiteral("en"));
  // The caller fixes the collection; without one the first of the list
  // takes the lesson.
  if (collectionId) {
    // A given id is taken without looking it up in the list. With no id and an empty list it stays
    // unset, and firstFailedCheck() then refuses the submit.
    m_collectionId = std::move(collectionId);
  } else if (!collections.isEmpty()) {
    m_collectionId = collections.first().id;
  }
  for (TextController* text : {m_titleController, m_descriptionController, m_languageController})
    connect(text, &TextController::textChanged, this, &CreatePostDialogModel::forgetUpload);
}

CreatePostDialogModel::~CreatePostDialogModel() {
  // Deletes just the frames this model took over from extraction; an image picked by the user is
  // not in m_madeFrames and stays on disk.
  for (const QString& frame : std::as_const(m_madeFrames)) QFile::remove(frame);
}

QString CreatePostDialogModel::primaryLabel() const {
  if (m_uploading) return QStringLiteral("Uploading\u2026");
  if (m_preparingThumbnail && !m_thumbnailFile) return QStringLiteral("Preparing thumbnail\u2026");
  return QStringLiteral("Submit for review");
}

// A search for a thumbnail holds the submit back only while there is no thumbnail. Missing entries
// do not count here, so that submit() can name them.
bool CreatePostDialogModel::canSubmit() const {
  return !m_uploading && !(m_preparingThumbnail && !m_thumbnailFile);
}

// Takes either separator, whatever the platform. For C:\clips\a.mp4 the last cut is at 8 and the
// name starts at 9; with no separator both searches give -1, and mid(0) returns the whole path.
QString CreatePostDialogModel::fileNameOf(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

void CreatePostDialogModel::setTags(const QStringList& tags) {
  if (m_uploading || tags == m_tags) return;
  m_tags = tags;
  forgetUpload();
  Q_EMIT changed();
}

void CreatePostDialogModel::pickVideo() {
  if (m_uploading) return;
  m_tasks.launch(_pickVideo(), QStringLiteral("Picking a video"));
}

void CreatePostDialogModel::pickSubtitle() {
  if (m_uploading) return;
  m_tasks.launch(_pickSubtitle(), QStringLiteral("Picking subtitles"));
}

void CreatePostDialogModel::pickThumbnail() {
  if (m_uploading) return;
  m_tasks.launch(_pickThumbnail(), QStringLiteral("Picking a thumbnail"));
}

void CreatePostDialogModel::removeThumbnail() {
  if (m_uploading) return;
  // Makes a running search stale, so its frame is deleted on arrival. That stale branch leaves
  // m_preparingThumbnail alone, hence the reset here; without it the label would keep saying that
  // a thumbnail is being prepared.
  ++m_thumbnailRequestCounter;
  m_preparingThumbnail = false;
  m_thumbnailFile.reset();
  forgetUpload();
  Q_EMIT changed();
}

void CreatePostDialogModel::autoThumbnail() {
  if (!canAutoThumbnail()) return;
  ++m_thumbnailRequestCounter;
  // Has to be cleared first, as _autoExtractThumbnail() returns at once when a thumbnail is set.
  m_thumbnailFile.reset();
  forgetUpload();
  Q_EMIT changed();
  m_tasks.launch(_autoExtractThumbnail(*m_videoFile), QStringLiteral("Preparing a thumbnail"));
}

void CreatePostDialogModel::submit() {
  if (!canSubmit()) return;
  m_tasks.launch(_submit(), QStringLiteral("Submitting a lesson"));
}

// Gives a path only when an existing file was picked; a cancelled pick ends quietly with an empty
// optional, while an exception also raises a notice that starts with the caller's prefix.
QCoro::Task<std::optional<QString>> CreatePostDialogModel::pickExisting(FileType type,
                                                                        std::optional<QStringList> extensions,
                                                                        QString errorPrefix) {
  std::optional<QString> path;
  try {
    auto picking = m_tasks.guarded(m_seams.pickFile(type, std::move(extensions)));
    const std::optional<PlatformFile> picked = co_await picking;
    if (picked) path = picked->path();
  } catch (const std::exception& e) {
    Q_EMIT noticeRequested(errorPrefix + exceptionText(e));
    co_return std::nullopt;
  }
  // A pick that ends after the submit began changes nothing: the entries
  // are locked while they are sent.
  if (!path || !QFileInfo(*path).isFile() || m_uploading) co_return std::nullopt;
  co_return path;
}

QCoro::Task<void> CreatePostDialogModel::_pickVideo() {
  auto picking = pickExisting(FileType::video, std::nullopt, QStringLiteral("Error selecting video: "));
  const std::optional<QString> path = co_await picking;
  if (!path) co_return;
  ++m_thumbnailRequestCounter;
  m_videoFile = *path;
  m_preparingThumbnail = false;
  // A new video drops any thumbnail, also one chosen by hand.
  m_thumbnailFile.reset();
  forgetUpload();
  Q_EMIT changed();
  auto extracting = _autoExtractThumbnail(*path);
  co_await extracting;
}

QCoro::Task<void> CreatePostDialogModel::_pickSubtitle() {
  auto picking = pickExisting(FileType::custom, QStringList{QStringLiteral("vtt")},
                              QStringLiteral("Error selecting subtitles: "));
  const std::optional<QString> path = co_await picking;
  if (!path) co_return;
  m_subtitleFile = *path;
  forgetUpload();
  Q_EMIT changed();
}

QCoro::Task<void> CreatePostDialogModel::_pickThumbnail() {
  auto picking = pickExisting(FileType::image, std::nullopt, QStringLiteral("Error selecting image: "));
  const std::optional<QString> path = co_await picking;
  if (!path) co_return;
  ++m_thumbnailRequestCounter;
  m_preparingThumbnail = false;
  m_thumbnailFile = *path;
  forgetUpload();
  Q_EMIT changed();
}

QCoro::Task<void> CreatePostDialogModel::_autoExtractThumbnail(QString videoFile) {
  if (m_thumbnailFile) co_return;
  // The number identifies this search. If it is 3 and the user removes the thumbnail meanwhile,
  // the counter becomes 4, and the late frame is thrown away.
  const quint64 request = ++m_thumbnailRequestCounter;
  const TaskScope::Alive alive = m_tasks.alive();
  m_preparingThumbnail = true;
  Q_EMIT changed();
  // The tools cannot be stopped: the search runs to its end even when the
  // dialog has closed, and only its answer is dropped then.
  auto extracting = m_seams.extractFrame(videoFile);
  const std::optional<QString> frame = co_await extracting;
  // Comes before any use of a member: the model may be gone by now, and the frame's file would be
  // left behind with nobody to delete it.
  if (!alive) {
    if (frame) QFile::remove(*frame);
    co_return;
  }
  if (request != m_thumbnailRequestCounter) {
    // A later request, a picked image, a removal or a new video came in.
    if (frame) QFile::remove(*frame);
    co_return;
  }
  m_preparingThumbnail = false;
  if (frame) {
    if (!m_thumbnailFile && m_videoFile == videoFile && !m_uploading) {
      // From here the destructor is responsible for the file; a frame that is not adopted has to
      // be deleted on the spot.
      m_madeFrames << *frame;
      m_thumbnailFile = *frame;
      forgetUpload();
    } else {
      QFile::remove(*frame);
    }
  }
  Q_EMIT changed();
}

// Reports just the first gap, and a title of spaces counts as missing. Once it passes, the three
// optionals that currentSource() dereferences are set.
std::optional<QString> CreatePostDialogModel::firstFailedCheck() const {
  if (m_titleController->text().trimmed().isEmpty()) return QStringLiteral("A title is required.");
  if (!m_collectionId) return QStringLiteral("Choose a collection first.");
  if (!m_videoFile) return QStringLiteral("Choose a video file (MP4 or MOV, up to 50 MB).");
  if (!m_subtitleFile) return QStringLiteral("A WebVTT (.vtt) subtitle file is required.");
  return std::nullopt;
}

CreatePostDialogModel::UploadSource CreatePostDialogModel::currentSource() const {
  UploadSource source{.videoFile = *m_videoFile,
                      .subtitleFile = *m_subtitleFile,
                      .thumbnailFile = m_thumbnailFile,
                      .collectionId = *m_collectionId,
                      .title = m_titleController->text().trimmed(),
                      .language = m_languageController->text().trimmed()};
  if (source.language.isEmpty()) source.language = QStringLiteral("en");
  const QString description = m_descriptionController->text().trimmed();
  if (!description.isEmpty()) source.description = description;
  if (!m_tags.isEmpty()) source.tags = m_tags.join(QLatin1Char(','));
  return source;
}

// Clearing the id is not enough while an upload is under way, since there is no id yet; the raised
// generation keeps _submit() from storing it afterwards.
void CreatePostDialogModel::forgetUpload() {
  ++m_sourceGeneration;
  m_keptUploadId.reset();
}

void CreatePostDialogModel::setError(std::optional<QString> text) {
  m_errorText = std::move(text);
  Q_EMIT changed();
}

TeacherVideoUpload CreatePostDialogModel::uploadOf(const UploadSource& source) {
  return TeacherVideoUpload{.description = source.description,
                            .folderId = source.collectionId,
                            .language = source.language,
                            .subtitleFile = source.subtitleFile,
                            .tags = source.tags,
                            .thumbnailFile = source.thumbnailFile,
                            .title = source.title,
                            .videoFile = source.videoFile};
}

// The upload, kept for the account before anything else can happen: a post
// that fails, a dialog closed or a process ended before it then posts this
// upload next time instead of sending the video again. Its attempt is in
// doubt for the account before it goes out, so that an answer that never
// came (the application ended while it was on its way) is looked for before
// the video is sent again.
QCoro::Task<QString> CreatePostDialogModel::uploadAndKeep(VideoService videos, KeptLessonUploads::Source source,
                                                          std::optional<QString> userId) {
  // Without a signed-in user there is no account to file the attempt under, so it stays empty and
  // the upload is not kept.
  const LessonAttempt attempt = userId ? KeptLessonUploads::attemptOf(*userId, source) : LessonAttempt{};
  auto uploading = videos.uploadTeacherVideo(source.upload, attempt);
  const Video video = co_await uploading;
  if (userId) KeptLessonUploads(*userId).keep(video.id, source);
  co_return video.id;
}

QCoro::Task<void> CreatePostDialogModel::postAndForget(PostService posts, QString videoId, QString title,
                                                       std::optional<QString> description,
                                                       std::optional<QString> userId) {
  // In doubt for the account as the upload is: a post whose answer never
  // came is looked for before the lesson is posted again.
  auto posting = posts.createPost(videoId, title, description,
                                  userId ? std::make_shared<StoredCreateDoubts>(*userId) : nullptr);
  co_await posting;
  // Reached only when the post succeeded; after an exception the kept upload remains for the next
  // try.
  if (userId) KeptLessonUploads(*userId).drop(videoId);
}

QCoro::Task<void> CreatePostDialogModel::_submit() {
  if (std::optional<QString> failed = firstFailedCheck()) {
    setError(std::move(failed));
    co_return;
  }
  // Set before setError(), whose changed signal makes the dialog lock its entries.
  m_uploading = true;
  setError(std::nullopt);
  const UploadSource source = currentSource();
  const KeptLessonUploads::Source kept{
      uploadOf(source), source.thumbnailFile.has_value() && m_madeFrames.contains(*source.thumbnailFile)};
  // Copies: the calls below may outlive the dialog.
  const VideoService videos = m_videoService;
  PostService posts = m_postService;
  const std::optional<User>& user = AuthProvider::instance().user();
  // Copied before the first wait, so the lookup, the kept upload and the post's record all use one
  // account even if the signed-in user changes.
  const std::optional<QString> userId = user ? std::optional<QString>(user->id) : std::nullopt;
  // An entry changed while the video was sent makes that upload stale for
  // the next submit.
  const quint64 sourceGeneration = m_sourceGeneration;
  // Looks for the upload in order of cost: the id from an earlier try in this dialog, then one
  // kept for the account, and last a new upload.
  std::optional<QString> videoId = m_keptUploadId;
  try {
    if (!videoId && userId) {
      auto looking = m_tasks.guarded(KeptLessonUploads::stillKept(*userId, kept));
      videoId = co_await looking;
    }
    if (!videoId) {
      auto uploading = m_tasks.guarded(uploadAndKeep(videos, kept, userId));
      videoId = co_await uploading;
    }
    // If the generation was 7 at the start and is 8 now, this post still uses the upload, but the
    // id is not stored for the next submit.
    if (sourceGeneration == m_sourceGeneration) m_keptUploadId = videoId;
    auto posting = m_tasks.guarded(postAndForget(posts, *videoId, source.title, source.description, userId));
    co_await posting;
  } catch (const std::exception& e) {
    m_uploading = false;
    setError(exceptionText(e));
    co_return;
  }
  // m_uploading stays true after success, so no second submit can start while the dialog closes.
  Q_EMIT closeRequested(true);
}
