// Transcripts of videos. An uploaded SRT or WebVTT file is split into lines
// and analysed like the service's own pipeline would; other formats are kept
// as their text.
#include <httplib.h>
#include "access_rules.h"
#include "dev_service.h"
#include "library_state.h"
#include "request_fields.h"
#include "transcript_state.h"

#include <optional>

using dev::DevService;
using dev::Json;
using dev::TranscriptState;

namespace {

std::string lowerFormat(std::string format) {
  for (auto& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return format == "webvtt" ? "vtt" : format;
}

std::string formatFromName(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string("unknown") : lowerFormat(name.substr(dot + 1));
}

}  // namespace

DEVSERVICE_ROUTES(subtitles) {
  // The id is taken from the request as sent: the decoded path would let an
  // id holding "/" look like further segments.
  service.userRoute("GET", R"(/subtitles/video/(.+))",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      const std::optional<std::string> videoId =
                          dev::rawSegment(req, "/api/v1/subtitles/video/");
                      if (!videoId) return DevService::sendDetail(res, 404, "Not Found");
                      // A lesson's lines are read by whoever may read the lesson.
                      if (!dev::transcriptReadableBy(service.module<dev::LibraryState>(), *videoId, user))
                        return DevService::sendDetail(res, 404, "Video not found");
                      const auto& byVideo = service.module<TranscriptState>().byVideo;
                      auto it = byVideo.find(*videoId);
                      Json list = Json::array();
                      if (it != byVideo.end()) {
                        for (const auto& transcript : it->second) list.push_back(transcript);
                      }
                      DevService::sendJson(res, 200, list);
                    });

  service.userRoute("POST", "/subtitles/upload",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      const std::string videoId = dev::queryParam(req, "video_id");
                      const std::string language = dev::queryParam(req, "language");
                      if (videoId.empty() || language.empty()) {
                        return DevService::sendDetail(res, 422, "video_id and language are required");
                      }
                      // A lesson's transcript changes as the lesson does: a reader's upload
                      // would replace its teacher's lines for every viewer.
                      if (!dev::mayChangeTranscript(service.module<dev::LibraryState>(), videoId, user, res))
                        return;
                      auto file = req.files.find("file");
                      if (file == req.files.end() || file->second.filename.empty()) {
                        return DevService::sendDetail(res, 422, "A subtitle file is required");
                      }
                      std::string format = lowerFormat(dev::queryParam(req, "format"));
                      if (format.empty() || format == "unknown")
                        format = formatFromName(file->second.filename);
                      auto& state = service.module<TranscriptState>();
                      const auto cues = (format == "srt" || format == "vtt")
                                            ? TranscriptState::parseCues(file->second.content)
                                            : std::nullopt;
                      if ((format == "srt" || format == "vtt") && !cues) {
                        return DevService::sendDetail(res, 422, "The subtitle file holds no cues");
                      }
                      Json& transcript = cues ? state.addTranscript(service, videoId, language, *cues)
                                              : state.addRawTranscript(service, videoId, language, format,
                                                                       file->second.content);
                      if (cues) transcript["format"] = format;
                      DevService::sendJson(res, 201, transcript);
                    });
}

// Subtitles of the demo videos. The first video's lines are the sentences
// that the demo flashcards were saved from, under the same context ids.
DEVSERVICE_SEED(demo_subtitles) {
  auto g = service.lock();
  auto& state = service.module<TranscriptState>();
  if (!state.byVideo.empty()) return;
  const char* sentences[] = {
      "It was pure serendipity that we met at the station.",
      "She was reluctant to leave the party so early.",
      "The plane will take off in ten minutes.",
      "The doctor gave him a thorough examination.",
      "We wandered through the old town all afternoon.",
      "Don't give up just because it is hard.",
      "He keeps meticulous notes of every experiment.",
      "It was raining; nevertheless, we went out.",
      "The cafe was small but cosy.",
      "The tourists looked bewildered by the map.",
  };
  std::vector<TranscriptState::Line> lines;
  int n = 0;
  for (const char* text : sentences) {
    ++n;
    lines.push_back({12.0 * n - 1.0, 12.0 * n + 3.0, text, "ctx_demo_" + std::to_string(n)});
  }
  Json& sentencesTranscript = state.addTranscript(service, "demo0001-video", "en", lines);
  // The learner saved "take off" under a label: the card's clip colours the
  // expression's words through the line's tokens.
  Json& takeOff = sentencesTranscript["json_payload"]["subtitles"][2];
  takeOff["highlights"] = Json{{"take off", Json{{"word_text", "take off"}, {"label", "Phrasal verb"}}}};
  state.addTranscript(service, "demo0002-video", "en",
                      {{1.0, 4.0, "Nice to meet you. Let me break the ice with a story.", {}},
                       {4.5, 8.0, "We ran out of coffee on the first morning.", {}},
                       {8.5, 12.0, "I really look forward to our next trip together.", {}},
                       // A line too long for the dependency tree's strip: it scrolls.
                       {13.0,
                        19.0,
                        "When the long afternoon finally ended, the tired travellers, who had wandered for "
                        "hours, sat down together near the quiet old station.",
                        {}}});
  state.addRawTranscript(service, "demo0003-video", "en", "srt",
                         "1\n00:00:01,000 --> 00:00:03,500\nWelcome back to the channel.\n\n"
                         "2\n00:00:04,000 --> 00:00:07,000\nToday we look up words we do not know.\n");
}
