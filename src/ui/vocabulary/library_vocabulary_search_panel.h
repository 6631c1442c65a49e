#pragma once

// The side panel of the library screens over a list of videos: "Saved" lists
// the words marked in any of them, "Search" finds text across all their
// transcripts, which the panel loads itself and keeps. Choosing an entry
// hands the video, the line's start and the word to the host.

#include "ui/vocabulary/library_vocabulary_panel_model.h"

#include <QWidget>

class LibrarySearchTab;
class LibraryVocabularyTab;
class VocabularyPanelFrame;

class LibraryVocabularySearchPanel final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LibraryVocabularySearchPanel)

 public:
  LibraryVocabularySearchPanel(QList<Video> videos, LibraryNavigate onNavigate, QWidget* parent = nullptr);

  LibraryVocabularyPanelModel* model() const { return m_model; }
  VocabularyPanelFrame* frame() const { return m_frame; }
  LibraryVocabularyTab* savedTab() const { return m_savedTab; }
  LibrarySearchTab* searchTab() const { return m_searchTab; }
  // The host rebuilt with another list.
  void setVideos(QList<Video> videos) { m_model->setVideos(std::move(videos)); }

 private:
  LibraryVocabularyPanelModel* m_model;
  LibraryVocabularyTab* m_savedTab;
  LibrarySearchTab* m_searchTab;
  VocabularyPanelFrame* m_frame;
};
