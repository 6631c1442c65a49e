#pragma once

// The state of one pronunciation button: its flags and its sound-only
// player, made at the first press (a word with six pronunciations starts no
// player until one is played) from the link held then. Only http and https
// links are opened: libmpv would also read local paths, file:// and its own
// pseudo-protocols. Dropping the model disposes of its player, also one
// still opening.

#include "core/base/async.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class VideoPlayerController;

class DictionaryAudioModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DictionaryAudioModel)

 public:
  explicit DictionaryAudioModel(QString url, QObject* parent = nullptr);
  ~DictionaryAudioModel() override;

  bool isLoading() const { return m_loading; }
  bool isPlaying() const { return m_playing; }
  bool isLoaded() const { return m_loaded; }
  const QString& url() const { return m_url; }
  VideoPlayerController* player() const { return m_player.get(); }

  // Playing: pause; loaded: play again (from the start after the end); else
  // open the link and play it. Ignored while loading.
  void press();

  static bool isWebLink(const QUrl& url);

 Q_SIGNALS:
  void changed();
  // A press or the playback failed; the flags are cleared.
  void failed();

 private:
  QCoro::Task<void> open();
  QCoro::Task<void> resume();
  QCoro::Task<void> pause();
  void onPlayerChanged();
  void fail(const QString& reason);

  QString m_url;
  bool m_loading = false;
  bool m_playing = false;
  bool m_loaded = false;
  std::unique_ptr<VideoPlayerController> m_player;
  TaskScope m_scope{QStringLiteral("DictionaryAudioButton")};
};
