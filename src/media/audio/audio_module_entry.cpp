// The entry point of the microphone module (see media/audio_recorder_module.h).

#include "media/audio/qt_audio_recorder.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT AudioRecorder* quorvane_create_audio_recorder() { return new QtAudioRecorder(); }
