#pragma once

// The vocabulary panels where their hosts ask for them: the player's slot
// (and its hook for new lines) and the library screens' factory with its
// panel and its clip player.

#include "ui/library/library_embedded_views.h"

class AppLibraryViews final : public LibraryEmbeddedViews {
 public:
  QWidget* createVocabularyPanel(const VocabularyPanelArgs& args) override;
  void setPanelVideos(QWidget* panel, const QList<Video>& videos) override;
  QWidget* createClipPlayer(const ClipPlayerArgs& args) override;
};

// Fills the player's vocabulary slot and installs AppLibraryViews.
void installAppVocabularyViews();
