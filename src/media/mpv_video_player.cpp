#include "media/mpv_video_player.h"

#include "core/base/logger.h"

#include <mpv/client.h>

#include <clocale>

void MpvVideoPlayer::initializeEngine() {
  // Qt sets the locale from the environment when the application object is
  // created; libmpv parses numbers with the C locale only.
  std::setlocale(LC_NUMERIC, "C");
  const unsigned long version = mpv_client_api_version();
  AppLogger::debug(
      QStringLiteral("Media engine ready"),
      Json{{"mpvClientApi", QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xffff).toStdString()}});
}

void MpvVideoPlayer::registerWith() {
  // The playback back end installs itself here once the player exists; until
  // then the video controller has no implementation and nothing plays.
}
