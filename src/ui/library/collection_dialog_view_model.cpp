/*
 * Holds the form of the collection dialog and runs its two long operations, preparing a thumbnail
 * and saving. Setters store a value and emit changed, from which a view can read everything again.
 * Picking an image starts the making of a square copy; a generation counter decides whether that
 * copy still belongs to the current pick, and a save waits until m_processing is false. On success
 * the stored collection is kept and closeRequested is emitted; on failure the error text is set
 * and the form stays usable.
 */
#include "ui/library/collection_dialog_view_model.h"

#include "core/base/exceptions.h"
#include "core/library/record_edits.h"
#include "ui/kit/text_controller.h"
#include "ui/pickers/file_picker.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace {

const QStringList kVisibilities{QStringLiteral("public"), QStringLiteral("subscribers"),
                                QStringLiteral("private")};

bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// A visibility the dialog does not know shows as "public"; it is sent only
// when the user chooses one.
QString shownVisibility(const TeacherFolder& folder) {
  return kVisibilities.contains(folder.visibility) ? folder.visibility : QStringLiteral("public");
}

}  // namespace

CollectionDialogViewModel::CollectionDialogViewModel(QList<TeacherFolder> folders,
                                                     std::optional<TeacherFolder> initialFolder,
                                                     std::optional<QString> initialParentFolderId,
                                                     QObject* parent)
    : QObject(parent),
      m_folders(std::move(folders)),
      m_initialFolder(std::move(initialFolder)),
      m_titleController(new TextController(this)),
      m_descriptionController(new TextController(this)) {
  if (m_initialFolder) {
    const TeacherFolder& folder = *m_initialFolder;
    m_titleController->setText(folder.title);
    m_descriptionController->setText(folder.description.value_or(QString()));
    m_tags = folder.tagList();
    m_visibility = shownVisibility(folder);
    m_parentFolderId = folder.parentFolderId;
  } else {
    m_parentFolderId = std::move(initialParentFolderId);
  }
}

CollectionDialogViewModel::~CollectionDialogViewModel() {
  // Only prepared squares are listed here, including those made for an image that was later
  // replaced or removed.
  for (const QString& square : std::as_const(m_preparedSquares)) QFile::remove(square);
}

QString CollectionDialogViewModel::dialogTitle() const {
  return isEditMode() ? QStringLiteral("Edit Collection") : QStringLiteral("New Collection");
}

QString CollectionDialogViewModel::dialogSubtitle() const {
  return isEditMode()
             ? QStringLiteral("Update this collection\u2019s thumbnail, description and tags.")
             : QStringLiteral("Organize lessons into a collection with a thumbnail, description and tags.");
}

QString CollectionDialogViewModel::primaryLabel() const {
  if (isEditMode()) return QStringLiteral("Save changes");
  return m_saving ? QStringLiteral("Creating\u2026") : QStringLiteral("Create collection");
}

std::optional<QString> CollectionDialogViewModel::storedThumbnailUrl() const {
  if (!m_initialFolder) return std::nullopt;
  return m_initialFolder->thumbnailUrl;
}

QList<CollectionDialogViewModel::ParentChoice> CollectionDialogViewModel::parentChoices() const {
  QList<ParentChoice> choices{{std::nullopt, QStringLiteral("No parent (top level)")}};
  for (const TeacherFolder& folder : m_folders) {
    // A missing parent id and an empty one both mean top level. A collection inside another is not
    // offered, so the choices never lead to a third level.
    if (folder.parentFolderId.value_or(QString()).isEmpty()) choices.append({folder.id, folder.title});
  }
  return choices;
}

QString CollectionDialogViewModel::parentTitle() const {
  if (m_parentFolderId.value_or(QString()).isEmpty()) return parentChoices().first().title;
  for (const TeacherFolder& folder : m_folders) {
    if (folder.id == *m_parentFolderId) return folder.title;
  }
  // The parent is not among the known collections, so there is no title to show.
  return QString();
}

void CollectionDialogViewModel::setParentFolderId(std::optional<QString> id) {
  if (!isParentChoiceEnabled()) return;
  m_parentFolderId = std::move(id);
  Q_EMIT changed();
}

void CollectionDialogViewModel::setVisibility(const QString& visibility) {
  // An unknown value or the current one is ignored without a signal, so a control that sets its
  // own value again causes no loop.
  if (!kVisibilities.contains(visibility) || visibility == m_visibility) return;
  m_visibility = visibility;
  Q_EMIT changed();
}

void CollectionDialogViewModel::setTags(const QStringList& tags) {
  m_tags = tags;
  Q_EMIT changed();
}

void CollectionDialogViewModel::pickThumbnail() {
  if (m_processing) return;
  m_tasks.launch(_pickThumbnail(), QStringLiteral("Picking a thumbnail"));
}

void CollectionDialogViewModel::removeThumbnail() {
  // Raising the counter makes a preparation still running miss its match, so its square cannot
  // bring the removed image back.
  ++m_imageGeneration;
  m_pickedImage.reset();
  m_squareImage.reset();
  Q_EMIT changed();
}

void CollectionDialogViewModel::save() {
  if (m_saving) return;
  m_tasks.launch(_create(), QStringLiteral("Saving the collection"));
}

QCoro::Task<void> CollectionDialogViewModel::_pickThumbnail() {
  std::optional<QString> path;
  try {
    auto picking = m_tasks.guarded(FilePicker::pickFile(FileType::image));
    const std::optional<PlatformFile> picked = co_await picking;
    if (picked) path = picked->path();
  } catch (const std::exception& e) {
    Q_EMIT noticeRequested(QStringLiteral("Error selecting image: ") + exceptionText(e));
    co_return;
  }
  if (!path || !QFileInfo::exists(*path)) co_return;
  // Raised before _processThumbnail starts, which reads the counter as the number of its own pick.
  ++m_imageGeneration;
  m_pickedImage = *path;
  // shownImage prefers the square, so an old one left here would hide the newly picked image.
  m_squareImage.reset();
  Q_EMIT changed();
  auto processing = _processThumbnail(*path);
  co_await processing;
}

QCoro::Task<void> CollectionDialogViewModel::_processThumbnail(QString file) {
  // Remembered before the wait to compare afterwards. Say image A is picked as 1 and removed,
  // which makes 2: the square of A comes back with 1 and is not taken.
  const quint64 generation = m_imageGeneration;
  const TaskScope::Alive alive = m_tasks.alive();
  m_processing = true;
  Q_EMIT changed();
  // A local copy, because the wait below can outlast this object and its members.
  const VideoService videos = m_videoService;
  auto preparing = videos.prepareSquareThumbnail(file);
  // Unlike the other waits this one is not wrapped in m_tasks.guarded: the code after it has work
  // to do even when the dialog is gone. No member may be touched before alive is tested.
  const std::optional<QString> square = co_await preparing;
  if (!alive) {
    // The dialog closed meanwhile: nobody will send or delete this square.
    if (square) QFile::remove(*square);
    co_return;
  }
  // Listed even when its generation is out of date, so that the destructor deletes it too.
  if (square) m_preparedSquares << *square;
  m_processing = false;
  // A failed preparation leaves no square: the picked image itself is used.
  if (generation == m_imageGeneration) m_squareImage = square;
  // Also wakes a save that waits in _create, so it must come after m_processing is false and the
  // square is stored.
  Q_EMIT changed();
}

// Three answers: text to store, an empty string to clear, or no value to leave the field out. A
// stored "Intro" edited to spaces gives the empty string; the same spaces in a new collection give
// no value.
std::optional<QString> CollectionDialogViewModel::descriptionToSend() const {
  const QString description = m_descriptionController->text().trimmed();
  if (!description.isEmpty()) return description;
  // Editing away a description that was set clears it; leaving it out
  // would keep the old one.
  if (isEditMode() && !isBlank(m_initialFolder->description)) return QString();
  return std::nullopt;
}

std::optional<QString> CollectionDialogViewModel::tagsToSend() const {
  // The tags "algebra" and "grade 9" go out as "algebra,grade 9". As with the description, an
  // empty string is sent only when there were tags to clear.
  if (!m_tags.isEmpty()) return m_tags.join(QLatin1Char(','));
  if (isEditMode() && !m_initialFolder->tagList().isEmpty()) return QString();
  return std::nullopt;
}

FolderUpdate CollectionDialogViewModel::openedUpdate() const {
  // The collection as the dialog showed it, by the rules of what is sent.
  const TeacherFolder& folder = *m_initialFolder;
  // Trimmed and joined exactly as _create does it, so a field the user left alone has the same
  // value in both updates. A change to one side's rules has to be made on the other as well.
  FolderUpdate opened{.title = folder.title.trimmed(), .visibility = shownVisibility(folder)};
  if (!isBlank(folder.description)) opened.description = folder.description->trimmed();
  if (!folder.tagList().isEmpty()) opened.tags = folder.tagList().join(QLatin1Char(','));
  return opened;
}

QCoro::Task<void> CollectionDialogViewModel::_create() {
  const QString title = m_titleController->text().trimmed();
  if (title.isEmpty()) {
    m_errorText = QStringLiteral("A title is required.");
    Q_EMIT changed();
    co_return;
  }
  // Set before the first wait, so a second save() is refused from here on. The blank title
  // returned earlier and leaves saving possible.
  m_saving = true;
  m_errorText.reset();
  Q_EMIT changed();
  // The picture goes out once it is ready: the square a later dialog makes
  // of the same picture is the same bytes, so a create in doubt is found
  // under the same name, where the original picked picture would name it
  // apart and send it again.
  while (m_processing) {
    auto squared = m_tasks.guarded(
        awaitSignal(this, &CollectionDialogViewModel::changed, std::chrono::milliseconds(-1)));
    co_await squared;
  }
  try {
    if (isEditMode()) {
      FolderUpdate update{.title = title,
                          .description = descriptionToSend(),
                          .visibility = m_visibility,
                          .thumbnailPath = shownImage(),
                          .tags = tagsToSend()};
      auto saving = m_tasks.guarded(sendFolderEdit(m_folderService, m_initialFolder->id, openedUpdate(), update));
      m_savedFolder = co_await saving;
    } else {
      std::optional<QString> parent = m_parentFolderId;
      // An empty id means top level, the same as none, and is not sent as a parent.
      if (parent && parent->isEmpty()) parent.reset();
      NewFolder folder{.title = title,
                       .description = descriptionToSend(),
                       .visibility = m_visibility,
                       .parentFolderId = parent,
                       .thumbnailPath = shownImage(),
                       .scope = kScope,
                       .tags = tagsToSend()};
      // The owner's collections as the dialog opened with them: none of
      // them is the one a lost answer made.
      auto saving = m_tasks.guarded(m_folderService.createFolder(folder, heldIdsOf(m_folders)));
      m_savedFolder = co_await saving;
    }
  } catch (const std::exception& e) {
    // Cleared so that the user can correct the form and save again.
    m_saving = false;
    m_errorText = exceptionText(e);
    Q_EMIT changed();
    co_return;
  }
  // m_saving stays true after a success, so no second save can start while the dialog is closing.
  Q_EMIT closeRequested(true);
}
