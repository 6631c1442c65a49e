#pragma once

// Transcripts of videos as the service keeps them: per video id, transcript
// objects with their line payload and per-line linguistic contexts. Other
// modules look a line up by its context id (a saved word's sentence).

#include "dev_service.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dev {

struct TranscriptState {
  struct Line {
    double start = 0;
    double end = 0;
    std::string text;
    std::string contextId;  // a new one when empty
  };
  struct ContextHit {
    std::string videoId;
    std::string subtitleId;
    std::string text;
    double start = 0;
  };

  std::map<std::string, std::vector<Json>> byVideo;

  // Both adders replace a transcript of the same language and list the new
  // one first, where the player takes its lines from.

  // Builds a transcript with "subtitles" lines and a context (tokens and
  // multi-word expressions) per line, and stores it under the video.
  Json& addTranscript(DevService& service, const std::string& videoId, const std::string& language,
                      const std::vector<Line>& lines);
  // Stores a transcript whose payload is the subtitle file's text ("raw").
  Json& addRawTranscript(DevService& service, const std::string& videoId, const std::string& language,
                         const std::string& format, const std::string& text);
  // The line of that context id among the transcripts of the videos that
  // `readable` accepts (by video id).
  std::optional<ContextHit> findContext(const std::string& contextId,
                                        const std::function<bool(const std::string&)>& readable) const;
  Json& store(const std::string& videoId, Json transcript);

  // The cues of an SRT or WebVTT text; nullopt when no cue was found.
  static std::optional<std::vector<Line>> parseCues(const std::string& text);

  // A small rule-based analysis of one line: tokens with lemma, universal
  // part of speech, head and relation, and the multi-word expressions found.
  static Json analyse(const std::string& text, const std::string& contextId, Json& tokenToMwe);
};

}  // namespace dev
