/*
 * Builds the sorted lists of saved words, for one video and for the whole library. Both collectors
 * first index the lines by context id, then let placeMarks match the highlights against that index
 * and keep one mark per word and group, and finally copy the survivors into items and sort them.
 * They differ in the group: one video uses a single empty group, the library uses the video id.
 */
#include "core/vocabulary/saved_words.h"

#include "core/base/json.h"
#include "core/subtitles/highlight_fields.h"

#include <algorithm>
#include <utility>

namespace {

template <typename Entry>
struct Placed {
  // The entry pointer leads into the caller's index, which must stay alive and unchanged until the
  // items have been copied out.
  QString word;
  const Entry* entry = nullptr;
  std::optional<QString> labelHeader;
};

// The marks on the entries of `index` (context id -> entry), one per word
// and group, each on the entry with the smallest start. The key is a pair:
// a word and a video id are never confused, whatever ":" they hold.
template <typename Entry, typename StartOf, typename GroupOf>
QList<Placed<Entry>> placeMarks(const QList<Json>& highlights, const QHash<QString, Entry>& index,
                                StartOf startOf, GroupOf groupOf, const Json& labels) {
  QList<Placed<Entry>> placed;
  // Holds positions in the list rather than pointers, since the list may move its elements as it
  // grows.
  QHash<std::pair<QString, QString>, qsizetype> placeOfKey;
  for (const Json& mark : highlights) {
    const std::optional<QString> contextId = highlightText(mark, "subtitle_context_id");
    if (!contextId) continue;
    const auto entry = index.constFind(*contextId);
    // A mark on an unknown line is dropped before its word and label are read, so a wrong kind of
    // value in those goes unreported.
    if (entry == index.constEnd()) continue;
    const std::optional<QString> word = highlightText(mark, "highlight_word");
    if (!word) continue;
    Placed<Entry> next{word->trimmed().toLower(), &*entry,
                       labelHeaderOf(labels, highlightText(mark, "label_id"))};
    // The word is copied into the key because next is moved from below.
    const std::pair<QString, QString> key{next.word, groupOf(*entry)};
    const auto known = placeOfKey.constFind(key);
    if (known == placeOfKey.constEnd()) {
      placeOfKey.insert(key, placed.size());
      placed.push_back(std::move(next));
    } else if (startOf(*placed[*known].entry) > startOf(*entry)) {
      // The replacement takes over the old position. With starts 12, 5 and 5 for one word, the
      // second mark replaces the first and the third changes nothing.
      placed[*known] = std::move(next);
    }
  }
  return placed;
}

}  // namespace

QList<VocabularyItem> collectSavedWords(const QList<Json>& highlights, const QList<SubtitleLine>& lines,
                                        const Json& labels) {
  QHash<QString, SubtitleLine> index;
  for (const SubtitleLine& line : lines) {
    // If two lines share a context id, the later one replaces the earlier.
    if (line.subtitleContextId) index.insert(*line.subtitleContextId, line);
  }
  const auto placed = placeMarks(
      highlights, index, [](const SubtitleLine& line) { return line.start; },
      [](const SubtitleLine&) { return QString(); }, labels);
  QList<VocabularyItem> items;
  items.reserve(placed.size());
  for (const auto& mark : placed) items.push_back({mark.word, *mark.entry, mark.labelHeader});
  // Words are unique here, so there are no ties whose order could matter.
  std::sort(items.begin(), items.end(), [](const VocabularyItem& a, const VocabularyItem& b) {
    return a.highlightWord < b.highlightWord;
  });
  return items;
}

QList<LibraryVocabularyItem> collectLibrarySavedWords(const QList<Json>& highlights,
                                                      const QList<Video>& videos,
                                                      const QHash<QString, QList<SubtitleLine>>& transcripts,
                                                      const Json& labels) {
  // The index points into the cache and the list instead of copying a
  // line and a video for each of tens of thousands of lines.
  struct Place {
    // Both pointers lead into the caller's arguments, which are only read here and outlast the
    // index.
    const SubtitleLine* line;
    const Video* video;
  };
  QHash<QString, Place> index;
  qsizetype lineCount = 0;
  // Counts lines without a context id too, so the reserved room is an upper bound for a list of
  // distinct videos.
  for (const Video& video : videos) lineCount += transcripts.value(video.id).size();
  index.reserve(lineCount);
  for (const Video& video : videos) {
    const auto lines = transcripts.constFind(video.id);
    if (lines == transcripts.constEnd()) continue;
    for (const SubtitleLine& line : *lines) {
      if (line.subtitleContextId) index.insert(*line.subtitleContextId, Place{&line, &video});
    }
  }
  // Grouping by video id keeps a word marked in two videos as two items, and starts are compared
  // only within one video.
  const auto placed = placeMarks(
      highlights, index, [](const Place& place) { return place.line->start; },
      [](const Place& place) { return place.video->id; }, labels);
  QList<LibraryVocabularyItem> items;
  items.reserve(placed.size());
  for (const auto& mark : placed) {
    items.push_back({mark.word, *mark.entry->line, *mark.entry->video, mark.labelHeader});
  }
  // Two videos may share a title, or both have none; the stable sort then leaves their items for
  // the same word in the order in which the marks were first met.
  std::stable_sort(items.begin(), items.end(),
                   [](const LibraryVocabularyItem& a, const LibraryVocabularyItem& b) {
                     if (a.highlightWord != b.highlightWord) return a.highlightWord < b.highlightWord;
                     return a.video.title.value_or(QString()) < b.video.title.value_or(QString());
                   });
  return items;
}

quint32 highlightColor(const LabelColors& colors, const std::optional<QString>& labelHeader) {
  if (!labelHeader) return LabelService::kDefaultColor;
  return colors.colorOf(*labelHeader).value_or(LabelService::kDefaultColor);
}
