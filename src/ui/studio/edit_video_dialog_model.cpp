/*
 * Keeps the edited state of one lesson and turns it into a request to the service. The constructor
 * copies the lesson's texts and tags into editable fields, while m_video stays as it was opened.
 * Saving builds two updates, one from m_video and one from the fields, and hands both to
 * sendVideoEdit. Changes to the tags, the thumbnail, the saving flag or the error text emit
 * changed(), and a successful save ends in closeRequested(true).
 */
#include "ui/studio/edit_video_dialog_model.h"

#include "core/auth/auth_provider.h"
#include "core/base/exceptions.h"
#include "core/library/kept_lesson_uploads.h"
#include "core/library/record_edits.h"
#include "ui/kit/text_controller.h"
#include "ui/pickers/file_picker.h"

#include <QFileInfo>

namespace {

// Text of spaces alone counts as blank, so a stored description of that kind is not taken as
// something to clear.
bool isBlankText(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

// "a, ,b " gives "a" and "b"; a lesson with no tags gives an empty list, since the single empty
// piece is dropped.
QStringList lessonTags(const Video& video) {
  QStringList out;
  for (const QString& piece : video.tags.value_or(QString()).split(QLatin1Char(','))) {
    const QString tag = piece.trimmed();
    if (!tag.isEmpty()) out << tag;
  }
  return out;
}

// m_video is declared before _tags and so is initialised first; lessonTags must read it and not
// the parameter, which has been moved from.
EditVideoDialogModel::EditVideoDialogModel(Video video, QObject* parent)
    : QObject(parent),
      m_video(std::move(video)),
      m_titleController(new TextController(this)),
      m_descriptionController(new TextController(this)),
      _tags(lessonTags(m_video)) {
  m_titleController->setText(m_video.title.value_or(QString()));
  m_descriptionController->setText(m_video.description.value_or(QString()));
}

EditVideoDialogModel::~EditVideoDialogModel() = default;

void EditVideoDialogModel::setTags(const QStringList& tags) {
  _tags = tags;
  Q_EMIT changed();
}

void EditVideoDialogModel::pickThumbnail() {
  if (m_saving) return;
  m_tasks.launch(_pickThumbnail(), QStringLiteral("pick thumbnail"));
}

void EditVideoDialogModel::removeThumbnail() {
  if (m_saving || !m_thumbnailFile) return;
  m_thumbnailFile.reset();
  Q_EMIT changed();
}

void EditVideoDialogModel::save() {
  if (m_saving) return;
  m_tasks.launch(_save(), QStringLiteral("save lesson"));
}

QCoro::Task<void> EditVideoDialogModel::_pickThumbnail() {
  std::optional<QString> path;
  try {
    auto picking = m_tasks.guarded(FilePicker::pickFile(FileType::image));
    const std::optional<PlatformFile> picked = co_await picking;
    // A pick that was cancelled leaves path unset, and the file chosen earlier stays.
    if (picked) path = picked->path();
  } catch (const std::exception& e) {
    Q_EMIT noticeRequested(QStringLiteral("Error selecting image: ") + exceptionText(e));
    co_return;
  }
  // A file gone by now would be sent as nothing while the dialog showed it chosen.
  if (!path || path->isEmpty() || !QFileInfo(*path).isFile()) co_return;
  m_thumbnailFile = *path;
  Q_EMIT changed();
}

VideoUpdate EditVideoDialogModel::updateFor(const QString& title) const {
  VideoUpdate update{.videoId = m_video.id, .title = title};
  const QString description = m_descriptionController->text().trimmed();
  if (!description.isEmpty())
    update.description = description;
  else if (!isBlankText(m_video.description))
    update.description = QString();
  if (!_tags.isEmpty())
    update.tags = _tags.join(QLatin1Char(','));
  else if (!lessonTags(m_video).isEmpty())
    update.tags = QString();
  update.thumbnailPath = m_thumbnailFile;
  return update;
}

VideoUpdate EditVideoDialogModel::openedUpdate() const {
  // The lesson as the dialog showed it, by the rules of what is sent.
  VideoUpdate opened{.videoId = m_video.id, .title = m_video.title.value_or(QString()).trimmed()};
  if (!isBlankText(m_video.description)) opened.description = m_video.description->trimmed();
  // Stored "a, ,b" becomes "a,b", the form updateFor() joins, so untouched tags are equal in both
  // updates.
  if (!lessonTags(m_video).isEmpty()) opened.tags = lessonTags(m_video).join(QLatin1Char(','));
  return opened;
}

QCoro::Task<void> EditVideoDialogModel::_save() {
  const QString title = m_titleController->text().trimmed();
  if (title.isEmpty()) {
    m_errorText = QStringLiteral("A title is required.");
    Q_EMIT changed();
    co_return;
  }
  // Set before the first co_await, so that a second save() returns at its check.
  m_saving = true;
  m_errorText.reset();
  Q_EMIT changed();
  // A lesson uploaded whose post failed is the teacher's own once they edit
  // it: the dialog that sent it, submitted again, no longer posts it.
  if (const std::optional<User>& user = AuthProvider::instance().user())
    KeptLessonUploads(user->id).drop(m_video.id);
  try {
    auto saving = m_tasks.guarded(sendVideoEdit(m_videoService, openedUpdate(), updateFor(title)));
    co_await saving;
  } catch (const std::exception& e) {
    // Cleared so that the teacher can save again; after a success it stays set, and further saves
    // and picks are ignored.
    m_saving = false;
    m_errorText = exceptionText(e);
    Q_EMIT changed();
    co_return;
  }
  Q_EMIT closeRequested(true);
}
