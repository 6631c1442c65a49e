#include "media/audio_recorder_module.h"

#include "core/base/json.h"
#include "core/platform/audio_recorder.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include "media/audio/qt_audio_recorder.h"
#else
#include "core/base/logger.h"

#include <QHash>
#include <QLibrary>
#endif

#include <memory>

namespace {

#ifndef Q_OS_WIN
using CreateRecorder = AudioRecorder* (*)();

// Loaded once and never unloaded: the recorders it made run its code. A
// module that cannot be loaded is reported once, and every recorder then
// has no device.
CreateRecorder resolve(const QString& path) {
  static QHash<QString, CreateRecorder> resolved;
  if (const auto found = resolved.constFind(path); found != resolved.cend()) return *found;
  QLibrary library(path);
  // Every name it takes from the executable is bound now: a missing one
  // fails the load here rather than a call in the middle of a take.
  library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  auto create = reinterpret_cast<CreateRecorder>(library.resolve("quorvane_create_audio_recorder"));
  if (!create) {
    AppLogger::warning(QStringLiteral("Microphone recording is unavailable: its module cannot be loaded"),
                       Json{{"module", path.toStdString()}, {"error", library.errorString().toStdString()}});
  }
  resolved.insert(path, create);
  return create;
}
#endif

}  // namespace

namespace AudioRecorderModule {

QString defaultPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/quorvane_audio"); }

void registerWith(const QString& modulePath) {
#ifdef Q_OS_WIN
  Q_UNUSED(modulePath);
  QtAudioRecorder::registerWith();
#else
  const QString path = modulePath.isEmpty() ? defaultPath() : modulePath;
  AudioRecorder::setFactory([path]() -> std::unique_ptr<AudioRecorder> {
    if (const CreateRecorder create = resolve(path)) return std::unique_ptr<AudioRecorder>(create());
    return AudioRecorder::withoutDevice();
  });
#endif
}

}  // namespace AudioRecorderModule
