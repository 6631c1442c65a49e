/*
 * Guards both ends of a tool run: the input path must name an existing file, and the output must
 * parse to a JSON object.
 */
#include "core/media_tools/media_input.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"

#include <QFileInfo>

namespace media_detail {

QString localInput(const QString& file) {
  const QFileInfo info(file);
  // isFile follows symbolic links, so a link to a regular file passes.
  if (file.isEmpty() || !info.isFile()) throw AppException(QStringLiteral("Not a local file: ") + file);
  return info.absoluteFilePath();
}

QString cutStderr(const QString& text) {
  constexpr qsizetype kStderrCut = 300;
  return text.left(kStderrCut);
}

Json parseJsonObject(const QString& output) {
  Json value = Json::parse(output.toStdString());
  if (!value.is_object()) throw AppException(QStringLiteral("The output is not a JSON object"));
  return value;
}

}  // namespace media_detail
