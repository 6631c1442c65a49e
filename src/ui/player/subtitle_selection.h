#pragma once

// What the add-subtitles dialog answers: a track was uploaded or extracted
// (the player loads the transcripts again), or the user skipped.

#include <QString>

enum class SubtitleSelectionType { uploaded, extracted, skip };

// "SubtitleSelectionType." followed by the value's name.
QString subtitleSelectionTypeText(SubtitleSelectionType type);

struct SubtitleSelectionResult {
  SubtitleSelectionType type = SubtitleSelectionType::skip;
};
