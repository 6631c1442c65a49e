/*
 * Fills the library, label, transcript and highlight modules of the service with a fixed data set
 * for one user. Labels come first, then folders, then for each video its record, its transcript
 * and its marks. That order matters: a mark stores the id returned when its label was added and
 * the context id read back from the stored transcript line. The user's old labels and marks are
 * cleared here, while folders and videos are only appended.
 */
#include "vocabulary_scenario.h"

#include "dev_service.h"
#include "highlight_state.h"
#include "label_state.h"
#include "library_state.h"
#include "transcript_state.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace dev {

namespace {

// kVideos must stay a multiple of kVideosPerFolder: with 210 videos the folder loop would still
// make 10 folders, yet folderOf would send the last ten videos to "vocab-f11".
constexpr int kVideos = 200;
constexpr int kLinesPerVideo = 300;
constexpr int kWordsPerVideo = 10;
constexpr int kLabels = 12;
constexpr int kVideosPerFolder = 20;

// Video indexes count from 0 and folder numbers from 1, so 0 to 19 give "vocab-f01" and 199 gives
// "vocab-f10". The format must match the folder ids built in addVocabularyMany, or videos would
// point to folders that do not exist.
std::string folderOf(int video) {
  char id[32];
  std::snprintf(id, sizeof id, "vocab-f%02d", video / kVideosPerFolder + 1);
  return id;
}

// Sentences with the expressions the analysis knows, so searches for
// "take off" or "look up" find expressions as well as plain text.
const char* const kSentences[] = {
    "The plane will take off in ten minutes.",        "Look up the word before you give up on it.",
    "We look forward to meeting the new team.",       "Please take your shoes off at the door.",
    "They ran out of coffee early this morning.",     "A warm joke helps to break the ice.",
    "She keeps a small notebook for every new word.", "Reading the news slowly is good practice.",
    "He told me the story again after dinner.",       "Learning a language takes patience and time.",
    "Could you look it up in the dictionary later?",  "Never give up when the grammar gets hard.",
};

// Raising kLabels without adding colours here would leave null pointers at the end of the array.
const char* const kColors[kLabels] = {"#FF5252", "#FFAB40", "#FFD740", "#69F0AE", "#40C4FF", "#448AFF",
                                      "#7C4DFF", "#E040FB", "#FF4081", "#B2FF59", "#18FFFF", "#FF6E40"};

// Splits on whitespace, strips trailing ".", "?" and ",", then drops words of three bytes or
// fewer. "A warm joke helps to break the ice." gives warm, joke, helps, break.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    while (!word.empty() && (word.back() == '.' || word.back() == '?' || word.back() == ',')) word.pop_back();
    if (word.size() > 3) words.push_back(word);
  }
  return words;
}

}  // namespace

void addVocabularyMany(DevService& service, const std::string& userId) {
  auto& library = service.module<LibraryState>();
  auto& transcripts = service.module<TranscriptState>();
  auto& labels = service.module<LabelState>();
  auto& highlights = service.module<HighlightState>().highlights;
  labels.labelsOf(userId).clear();
  // Other users' marks stay. This user's must go along with the labels cleared above, since they
  // hold label ids.
  std::erase_if(highlights, [&](const HighlightState::Highlight& h) { return h.userId == userId; });
  std::vector<std::string> labelIds;
  for (int i = 0; i < kLabels; ++i) {
    char header[32];
    std::snprintf(header, sizeof header, "Label %02d", i + 1);
    labelIds.push_back(labels.add(service, userId, header, kColors[i]).value("id", std::string()));
  }
  constexpr int kSentenceCount = static_cast<int>(std::size(kSentences));
  // Twenty videos to a folder, so that the library shows them.
  for (int f = 0; f < kVideos / kVideosPerFolder; ++f) {
    LibraryState::Folder folder;
    char text[32];
    std::snprintf(text, sizeof text, "vocab-f%02d", f + 1);
    folder.id = text;
    folder.ownerId = userId;
    std::snprintf(text, sizeof text, "Lessons %02d", f + 1);
    folder.title = text;
    folder.createdAt = folder.updatedAt = "2026-03-01T10:00:00Z";
    library.folders.push_back(std::move(folder));
  }
  for (int v = 0; v < kVideos; ++v) {
    char id[32];
    std::snprintf(id, sizeof id, "vocab%03d-video", v + 1);
    char title[32];
    std::snprintf(title, sizeof title, "Lesson %03d", v + 1);
    // Every fiftieth video has no title: its cards say "Untitled".
    const Json titleValue = v % 50 == 49 ? Json(nullptr) : Json(title);
    library.videos.push_back(Json{{"id", id},
                                  {"owner_id", userId},
                                  {"folder_id", folderOf(v)},
                                  {"type", "local"},
                                  {"storage_ref", std::string("Vocabulary/") + id + ".mp4"},
                                  {"duration", kLinesPerVideo * 4.0},
                                  {"title", titleValue},
                                  {"description", nullptr},
                                  {"visibility", "private"},
                                  {"is_published", false},
                                  {"created_at", "2026-03-01T10:00:00Z"},
                                  {"updated_at", "2026-03-01T10:00:00Z"}});
    std::vector<TranscriptState::Line> lines;
    lines.reserve(kLinesPerVideo);
    for (int l = 0; l < kLinesPerVideo; ++l) {
      // Lines start 4 apart and last 3.5, so the last one runs from 1196 to 1199.5, inside the
      // video's duration of 1200. Adding v shifts the cycle, so neighbouring videos start on
      // different sentences.
      lines.push_back({l * 4.0, l * 4.0 + 3.5, kSentences[(v + l) % kSentenceCount], {}});
    }
    Json& transcript = transcripts.addTranscript(service, id, "en", lines);
    // The lines keep their expressions; their token lists and word timings
    // go, or the 200 transcripts would weigh over a gigabyte.
    for (Json& line : transcript["json_payload"]["subtitles"]) {
      line.erase("tokens");
      line.erase("words");
    }
    for (Json& context : transcript["contexts"]) context.erase("tokens");
    const Json& stored = transcript["json_payload"]["subtitles"];
    // Ten marks per video, each a different word of a different line.
    for (int k = 0; k < kWordsPerVideo; ++k) {
      // 29 and 300 share no factor, so the indexes 0, 29, 58 up to 261 never repeat a line.
      const Json& line = stored[static_cast<std::size_t>(k * 29 % kLinesPerVideo)];
      const std::vector<std::string> words = wordsOf(line.value("text", std::string()));
      const std::string word =
          words.empty() ? std::string("word") : words[static_cast<std::size_t>(k) % words.size()];
      highlights.push_back(
          {userId, Json{{"id", service.newId("hl")},
                        {"subtitle_context_id", line.value("subtitle_context_id", std::string())},
                        {"highlight_word", word},
                        {"word_idx", 0},
                        {"label_id", labelIds[static_cast<std::size_t>((v + k) % kLabels)]},
                        {"context_text", line.value("text", std::string())},
                        {"created_at", "2026-03-02T10:00:00Z"},
                        {"updated_at", nullptr}}});
    }
  }
}

}  // namespace dev
