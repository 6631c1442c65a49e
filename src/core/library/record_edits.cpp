/*
 * Sends a form's edits as a three-way merge of what the form opened with, what it closed with and
 * what the service holds now. The send functions read the record, hand the three states to a merge
 * function and write its result. Each merge starts from the edited form, so a field not merged by
 * name goes out as the form left it. Descriptions and tags have rules of their own, because
 * clearing one takes "", while an already blank one is sent as no value.
 */
#include "core/library/record_edits.h"

#include "core/base/edit_merge.h"

#include <QStringList>

namespace {

// Blank pieces are dropped, so " a, ,b" gives a and b, and no text gives an empty list.
QStringList tagsOf(const std::optional<QString>& joined) {
  QStringList out;
  if (!joined) return out;
  for (const QString& piece : joined->split(QLatin1Char(','))) {
    const QString tag = piece.trimmed();
    if (!tag.isEmpty()) out << tag;
  }
  return out;
}

bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// A text the service clears only when it is sent as "": a user who emptied
// the field sends "" while the record still holds something, else nothing.
std::optional<QString> clearedOrNone(const std::optional<QString>& current) {
  return isBlank(current) ? std::nullopt : std::optional<QString>(QString());
}

std::optional<QString> mergedDescription(const std::optional<QString>& opened,
                                         const std::optional<QString>& edited,
                                         const std::optional<QString>& current) {
  // The user left the field alone, so the service's present value wins over the text the form
  // showed.
  if (edited == opened) return current;
  return isBlank(edited) ? clearedOrNone(current) : edited;
}

// A form without tags sends none; one with tags adds and removes only the
// tags the user added or removed.
std::optional<QString> mergedTags(const std::optional<QString>& opened, const std::optional<QString>& edited,
                                  const std::optional<QString>& current) {
  if (!opened && !edited) return std::nullopt;
  // With "a,b" opened, "a,c" edited and "a,b,d" on the service, b goes, c is added, and d, which
  // the form never showed, stays.
  const QStringList tags = listAfterEdit(tagsOf(current), tagsOf(opened), tagsOf(edited));
  if (tags.isEmpty()) return clearedOrNone(current);
  return tags.join(QLatin1Char(','));
}

}  // namespace

FolderUpdate mergeFolderEdit(const FolderUpdate& opened, const FolderUpdate& edited, const TeacherFolder& current) {
  FolderUpdate out = edited;
  out.title = editedOr(opened.title, edited.title, current.title);
  out.description = mergedDescription(opened.description, edited.description, current.description);
  out.visibility = editedOr(opened.visibility, edited.visibility, current.visibility);
  out.tags = mergedTags(opened.tags, edited.tags, current.tags);
  return out;
}

VideoUpdate mergeVideoEdit(const VideoUpdate& opened, const VideoUpdate& edited, const Video& current) {
  VideoUpdate out = edited;
  // The record's title may be absent, in which case it takes part in the merge as an empty text.
  out.title = editedOr(opened.title, edited.title, current.title.value_or(QString()));
  out.description = mergedDescription(opened.description, edited.description, current.description);
  out.tags = mergedTags(opened.tags, edited.tags, current.tags);
  return out;
}

QCoro::Task<TeacherFolder> sendFolderEdit(TeacherFolderService folders, QString folderId, FolderUpdate opened,
                                          FolderUpdate edited) {
  auto read = folders.getFolder(folderId);
  const TeacherFolder current = co_await read;
  auto write = folders.updateFolder(folderId, mergeFolderEdit(opened, edited, current));
  co_return co_await write;
}

QCoro::Task<Video> sendVideoEdit(VideoService videos, VideoUpdate opened, VideoUpdate edited) {
  auto read = videos.getVideo(edited.videoId);
  const Video current = co_await read;
  auto write = videos.updateVideo(mergeVideoEdit(opened, edited, current));
  co_return co_await write;
}
