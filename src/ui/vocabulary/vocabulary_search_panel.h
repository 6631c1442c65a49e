#pragma once

// The player's side panel over the lines of the playing video: "Saved" lists
// the words the user marked in it, "Search" finds a word, phrase or
// expression in every line. A card seeks the video to its line; its word
// chip also hands the word to the player after half a second when the
// player gave a word-tap handler.

#include "ui/vocabulary/vocabulary_search_panel_model.h"

#include <QWidget>

class SavedWordsTab;
class SearchTab;
class VocabularyPanelFrame;

class VocabularySearchPanel final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VocabularySearchPanel)

 public:
  VocabularySearchPanel(VideoPlayerController* controller, QList<SubtitleLine> lines,
                        VocabularyWordTap onWordTap = {}, VocabularyWait wait = {},
                        QWidget* parent = nullptr);

  VocabularySearchPanelModel* model() const { return m_model; }
  VocabularyPanelFrame* frame() const { return m_frame; }
  SearchTab* searchTab() const { return m_searchTab; }
  SavedWordsTab* savedTab() const { return m_savedTab; }
  // The host's new lines: the panel stays, its saved words load again.
  void setLines(QList<SubtitleLine> lines) { m_model->setLines(std::move(lines)); }

 private:
  void refreshSaved();
  void refreshSearch();
  QWidget* savedCard(int index);
  QWidget* resultCard(int index);

  VocabularySearchPanelModel* m_model;
  SavedWordsTab* m_savedTab;
  SearchTab* m_searchTab;
  VocabularyPanelFrame* m_frame;
};
