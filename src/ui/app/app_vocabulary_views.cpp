/*
 * Supplies the vocabulary widgets to two hosts: the player through its slots, the library screens
 * through an installed factory object. In both, new data reaches an existing panel by way of a
 * plain QWidget pointer that is cast back to the panel's class, and a widget of another class is
 * left untouched.
 */
#include "ui/app/app_vocabulary_views.h"

#include "ui/player/embedded_video_player.h"
#include "ui/player/player_slots.h"
#include "ui/vocabulary/library_vocabulary_search_panel.h"
#include "ui/vocabulary/vocabulary_search_panel.h"

#include <memory>

QWidget* AppLibraryViews::createVocabularyPanel(const VocabularyPanelArgs& args) {
  auto* panel = new LibraryVocabularySearchPanel(args.videos, args.onNavigate);
  panel->setObjectName(args.key);
  return panel;
}

void AppLibraryViews::setPanelVideos(QWidget* panel, const QList<Video>& videos) {
  if (auto* vocabulary = qobject_cast<LibraryVocabularySearchPanel*>(panel)) vocabulary->setVideos(videos);
}

QWidget* AppLibraryViews::createClipPlayer(const ClipPlayerArgs& args) {
  auto* player = new EmbeddedVideoPlayer(args.video, args.start, args.word, args.onClose);
  // The key travels as a dynamic property, so it can be read through the plain QWidget pointer.
  player->setProperty("clipKey", args.key);
  return player;
}

void installAppVocabularyViews() {
  PlayerSlots& slots = PlayerSlots::instance();
  slots.vocabularySearchPanel = [](const VocabularySearchPanelArgs& args) -> QWidget* {
    return new VocabularySearchPanel(args.controller, args.lines, args.onWordTap);
  };
  slots.vocabularyLines = [](QWidget* panel, const QList<SubtitleLine>& lines) {
    if (auto* vocabulary = qobject_cast<VocabularySearchPanel*>(panel)) vocabulary->setLines(lines);
  };
  LibraryEmbeddedViews::install(std::make_unique<AppLibraryViews>());
}
