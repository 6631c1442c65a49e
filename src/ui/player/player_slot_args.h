#pragma once

// The arguments of the views that the player page hosts but later work
// builds: the subtitle panel, the vocabulary search panel of the video, the
// word panel of a tapped word and the shadowing overlay. The page hands them
// to the slots of PlayerSlots; until those views exist, stand-ins show them.

#include "core/base/json.h"
#include "core/player/video_player_controller.h"
#include "core/subtitles/subtitle_line.h"
#include "ui/player/shadowing_phase.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Word, position in whole seconds, word index, token index, line.
using PlayerWordTap = std::function<void(const QString&, double, std::optional<qint64>, std::optional<qint64>,
                                         std::optional<SubtitleLine>)>;

struct SubtitlePanelArgs {
  VideoPlayerController* controller = nullptr;
  QList<SubtitleLine> subtitles;
  PlayerWordTap onWordTap;
  bool isPaused = false;
};

struct VocabularySearchPanelArgs {
  VideoPlayerController* controller = nullptr;
  QList<SubtitleLine> lines;
  PlayerWordTap onWordTap;  // none in the wide layout: choosing an entry only seeks
};

struct WordPanelArgs {
  QString word;
  std::optional<QString> sentence;
  QString videoId;
  std::optional<QString> subtitleId;
  std::optional<QString> subtitleContextId;
  std::optional<qint64> wordIndex;
  std::optional<qint64> tokenIndex;
  // Token index (as decimal text) -> {"text", "tokenIndex"}, in the line's token order.
  std::optional<Json> tokens;
  std::optional<MweMap> tokenToMwe;
  // Called with the saved word once it was saved under a label.
  std::function<void(const QString&)> onSaved;
};

// The shadowing panel's fields, built from the practice state on each change.
struct ShadowingOverlayArgs {
  ShadowingPhase phase = ShadowingPhase::review;
  std::optional<SubtitleLine> line;
  int takeCount = 0;
  bool hasTake = false;
  std::function<void()> onRecord;
  std::function<void()> onNext;
  std::function<void()> onPlayMyVoice;
  std::function<void()> onReplayOriginal;
  std::function<void()> onExit;
  std::function<void()> onStopEarly;
  bool isPlayingVoice = false;
  bool hasPrevious = false;
  std::function<void()> onPrevious;
};
