/*
 * Builds the folder endpoint paths from ids that first pass one shared check, so a refused id
 * throws before there is a path to request.
 */
#include "core/library/library_paths.h"

#include "core/base/exceptions.h"
#include "core/config/api_endpoints.h"

namespace library_paths {

const QString& checkedId(const QString& id) {
  if (id == QLatin1String(".") || id == QLatin1String("..")) {
    throw AppException(
        QStringLiteral("Refused to send the id \"%1\": an id of dots only is not a path segment").arg(id));
  }
  // The caller's own reference comes back, so the result must not outlive the id passed in.
  return id;
}

QString folder(const QString& id) { return ApiEndpoints::folder(checkedId(id)); }
QString foldersForTeacher(const QString& teacherId) {
  return ApiEndpoints::foldersForTeacher(checkedId(teacherId));
}
QString publishFolder(const QString& id) { return ApiEndpoints::publishFolder(checkedId(id)); }
QString unpublishFolder(const QString& id) { return ApiEndpoints::unpublishFolder(checkedId(id)); }

}  // namespace library_paths
