#pragma once

// The entries of the vocabulary panels: saved words (one per word, or per
// word and video in the library) and search hits, each with its line.

#include "core/library/video.h"
#include "core/subtitles/subtitle_line.h"

#include <QString>

#include <optional>

// A saved word of one video: the mark on its earliest line.
struct VocabularyItem {
  QString highlightWord;  // trimmed, lower-cased; unique in the list
  SubtitleLine line;
  std::optional<QString> labelHeader;
};

struct SearchResult {
  QString matchedText;  // shown as the entry's word and handed on as it is
  SubtitleLine line;
};

struct LibrarySearchResult {
  QString matchedText;
  SubtitleLine line;
  Video video;  // the owner of the line
};

// One per word and video.
struct LibraryVocabularyItem {
  QString highlightWord;
  SubtitleLine line;
  Video video;
  std::optional<QString> labelHeader;
};

// The library's index of lines by context id.
struct SubtitleLineWithVideo {
  SubtitleLine line;
  Video video;
};
