/*
 * Switches three subtitle properties off one by one; a null or non-native player is left alone.
 */
#include "media/mpv_subtitles.h"

QCoro::Task<void> disableMpvSubtitles(MpvPlayer* player) {
  if (!player || !player->isNative()) co_return;
  for (const char* name : {"sid", "secondary-sid", "sub-auto"}) {
    auto setting = player->setProperty(QString::fromLatin1(name), QStringLiteral("no"));
    co_await setting;
  }
}
