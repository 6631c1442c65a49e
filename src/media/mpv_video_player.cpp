#include "media/mpv_video_player.h"

#include "core/base/logger.h"

#include <mpv/client.h>

#include <clocale>

void MpvVideoPlayer::initializeEngine() {
  // Qt sets the locale from the environment when the application object is
  // created; libmpv parses numbers with the C locale only.
  std::setlocale(LC_NUMERIC, "C");
  // The version the player was built against: asking the library would map
  // libmpv before the first frame (see MpvLibrary).
  const unsigned long version = MPV_CLIENT_API_VERSION;
  AppLogger::debug(
      QStringLiteral("Media engine ready"),
      Json{{"mpvClientApi", QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xffff).toStdString()}});
}

void MpvVideoPlayer::registerWith() {
  // The playback back end installs itself here once the player exists; until
  // then the video controller has no implementation and nothing plays.
}
