#pragma once

// Where the views that later work builds plug into the player page: the
// subtitle panel, the vocabulary search panel of the video, the word panel
// and the shadowing overlay. Each slot builds a view from the arguments its
// view takes; until the real view exists, a stand-in shows the arguments.
// The application's wiring (or a test) replaces a slot; reset() brings the
// stand-ins back.

#include "ui/player/player_slot_args.h"

#include <functional>

class QWidget;

struct PlayerSlots {
  std::function<QWidget*(const SubtitlePanelArgs&)> subtitlePanel;
  std::function<QWidget*(const VocabularySearchPanelArgs&)> vocabularySearchPanel;
  // The page's lines changed (another transcript) while its vocabulary
  // panel stays: the panel built by the slot above gets them.
  std::function<void(QWidget* panel, const QList<SubtitleLine>& lines)> vocabularyLines;
  std::function<QWidget*(const WordPanelArgs&)> wordPanel;
  // The shadowing overlay in the subtitle overlay's place while shadowing.
  std::function<QWidget*(const ShadowingOverlayArgs&)> shadowingOverlay;

  static PlayerSlots& instance();
  static void reset();
};
