#pragma once

// Service paths of the library that carry an id. An id made only of dots
// ("." or "..") is refused before anything is sent: percent-encoding leaves
// dots as they are and URL normalisation would turn "/folders/.." into
// another resource.

#include <QString>

namespace library_paths {

// Throws AppException for an id of dots only; gives the id otherwise.
const QString& checkedId(const QString& id);

QString folder(const QString& id);
QString foldersForTeacher(const QString& teacherId);
QString publishFolder(const QString& id);
QString unpublishFolder(const QString& id);

}  // namespace library_paths
