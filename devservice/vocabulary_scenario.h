#pragma once

// "vocabulary-many": the demo learner's library as 200 local videos of 300
// analysed lines each (their multi-word expressions) in ten folders, with
// 2,000 saved words under 12 labels, for looking at the vocabulary panels.

#include <string>

namespace dev {

class DevService;

// Adds the videos, transcripts, labels and marks; the caller cleared the
// library first.
void addVocabularyMany(DevService& service, const std::string& userId);

}  // namespace dev
