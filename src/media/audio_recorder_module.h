#pragma once

// The microphone back end as the application installs it. Qt Multimedia
// brings some thirty libraries with it (the sound server's client, audio
// codecs), whose loading took about 10 ms of every start. Outside Windows
// the recorder (media/audio) is therefore a module of its own,
// libquorvane_audio beside the executable, loaded by the first recorder
// that is made: the shadowing overlay's. The module calls back into the
// executable for the logger and the exception type, the names that
// media/audio/host_symbols.list exports. On Windows the recorder is linked
// in and installed directly.

#include <QString>

namespace AudioRecorderModule {

// Installs the factory of recorders. `modulePath` names another module
// file (without its suffix) than the one beside the executable.
void registerWith(const QString& modulePath = {});

// The module beside the executable, without its platform suffix.
QString defaultPath();

}  // namespace AudioRecorderModule
